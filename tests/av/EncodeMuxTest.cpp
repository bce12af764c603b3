// Video and audio encoders feeding the muxer, checked with ffprobe.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "av/AVAudioEncoder.h"
#include "av/AVMuxer.h"
#include "av/AVVideoEncoder.h"
#include "av/SoftwareEncoder.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace jx {
namespace {

// Runs a shell command and returns its standard output.
std::string capture(const std::string &cmd)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe.get())) > 0)
        out.append(buf, n);
    return out;
}

std::string ffprobe(const std::filesystem::path &file, const std::string &args)
{
    return capture("ffprobe -v error " + args + " -of default=nw=1 '" + file.string() + "' 2>&1");
}

struct Picture {
    int width, height;
    std::vector<uint8_t> y, u, v;
    Picture(int w, int h) : width(w), height(h), y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size()) {}
    void paint(int index)
    {
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                y[size_t(r) * width + c] = uint8_t((r + c + index * 4) & 0xff);
        std::fill(u.begin(), u.end(), uint8_t(64 + index % 64));
        std::fill(v.begin(), v.end(), uint8_t(192 - index % 64));
    }
};

std::vector<int16_t> sineBlock(int64_t startFrame, int frames, int channels, int rate)
{
    std::vector<int16_t> s(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const auto value = int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(startFrame + i) / rate));
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * channels + c] = value;
    }
    return s;
}

// Routes encoder packets into a muxer stream the way the export does.
PacketCallback muxInto(AVMuxer &muxer, int stream, AVRational codecTb, int *failures)
{
    return [&muxer, stream, codecTb, failures](AVPacket *pkt) {
        pkt->stream_index = stream;
        av_packet_rescale_ts(pkt, codecTb, muxer.streamTimeBase(stream));
        if (muxer.writePacket(pkt) < 0)
            ++*failures;
    };
}

TEST(EncodeMux, HardwareChainFallsBackAndWritesMp4WithCover)
{
    test::TempDir dir;
    const auto out = dir / "clip.mp4";
    const auto coverPath = test::makeImageFixture("cover.jpg", 160, 120);
    ASSERT_FALSE(coverPath.empty());
    const std::string coverText = test::readFile(coverPath);
    const std::vector<uint8_t> cover(coverText.begin(), coverText.end());

    test::LogCapture log;
    AVVideoEncoder video;
    AVVideoEncoder::Config vc;
    vc.width = 320;
    vc.height = 240;
    vc.fps = 30;
    vc.bitRate = 1000000;
    vc.gopSize = 30;
    video.setConfig(vc);
    // No hardware encoder opens here: the chain must end in the software encoder.
    ASSERT_EQ(video.open({"h264_nvenc", "h264_qsv"}), 0);
    EXPECT_EQ(video.codecName(), av::softwareH264Encoder());
    EXPECT_TRUE(log.contains("AVVideoEncoder: 'h264_nvenc' open failed", spdlog::level::warn));
    EXPECT_TRUE(log.contains("AVVideoEncoder: 'h264_qsv' open failed", spdlog::level::warn));
    EXPECT_TRUE(log.contains("AVVideoEncoder: opened " + av::softwareH264Encoder() + " 320x240@30fps"));

    AVAudioEncoder audio;
    ASSERT_EQ(audio.open(), 0);

    AVMuxer muxer;
    ASSERT_EQ(muxer.init(out.string(), ""), 0);
    const int vs = muxer.addStream(video.codecContext());
    const int as = muxer.addStream(audio.codecContext());
    ASSERT_EQ(vs, 0);
    ASSERT_EQ(as, 1);
    ASSERT_EQ(muxer.addCoverArt(cover, 160, 120), 0);
    ASSERT_EQ(muxer.open(), 0);
    EXPECT_TRUE(log.contains("AVMuxer: cover art attached as stream[2] (covr)"));

    int failures = 0;
    auto vcb = muxInto(muxer, vs, video.codecContext()->time_base, &failures);
    auto acb = muxInto(muxer, as, audio.codecContext()->time_base, &failures);
    Picture pic(320, 240);
    const int frames = 90;
    int64_t audioFrame = 0;
    for (int i = 0; i < frames; ++i) {
        pic.paint(i);
        ASSERT_EQ(video.encodeYuv420(i, pic.y.data(), pic.u.data(), pic.v.data(), 320, 160, 160, vcb), 0);
        // Audio in uneven blocks: 1600 frames per picture at 48 kHz, split in two.
        for (int part : {700, 900}) {
            const auto block = sineBlock(audioFrame, part, 2, 48000);
            ASSERT_EQ(audio.pushSamples(audioFrame, block.data(), part, acb), 0);
            audioFrame += part;
        }
    }
    ASSERT_EQ(video.flush(vcb), 0);
    ASSERT_EQ(audio.flush(acb), 0);
    ASSERT_EQ(muxer.close(), 0);
    EXPECT_EQ(failures, 0);

    const std::string streams = ffprobe(out, "-show_entries stream=codec_name,codec_type:stream_disposition=attached_pic");
    EXPECT_NE(streams.find("codec_name=h264"), std::string::npos) << streams;
    EXPECT_NE(streams.find("codec_name=aac"), std::string::npos) << streams;
    EXPECT_NE(streams.find("codec_name=mjpeg"), std::string::npos) << streams;
    EXPECT_NE(streams.find("DISPOSITION:attached_pic=1"), std::string::npos) << streams;

    const std::string count = ffprobe(out, "-select_streams v:0 -count_frames -show_entries stream=nb_read_frames");
    EXPECT_NE(count.find("nb_read_frames=90"), std::string::npos) << count;

    const std::string duration = ffprobe(out, "-show_entries format=duration");
    const auto eq = duration.find('=');
    ASSERT_NE(eq, std::string::npos) << duration;
    EXPECT_NEAR(std::stod(duration.substr(eq + 1)), 3.0, 0.1);
}

TEST(EncodeMux, Mp3PathWithEmptyHintWritesMp3)
{
    test::TempDir dir;
    const auto out = dir / "voice.mp3";
    AVAudioEncoder audio;
    AVAudioEncoder::Config ac;
    ac.codec = AVAudioEncoder::Codec::MP3;
    ac.sampleRate = 44100;
    audio.setConfig(ac);
    ASSERT_EQ(audio.open(), 0);
    EXPECT_EQ(audio.codecContext()->frame_size, 1152);

    AVMuxer muxer;
    ASSERT_EQ(muxer.init(out.string(), ""), 0);
    EXPECT_STREQ(muxer.formatContext()->oformat->name, "mp3");
    const int as = muxer.addStream(audio.codecContext());
    ASSERT_EQ(muxer.open(), 0);
    int failures = 0;
    auto cb = muxInto(muxer, as, audio.codecContext()->time_base, &failures);
    const auto block = sineBlock(0, 44100, 2, 44100);
    ASSERT_EQ(audio.pushSamples(0, block.data(), 44100, cb), 0);
    ASSERT_EQ(audio.flush(cb), 0);
    ASSERT_EQ(muxer.close(), 0);
    EXPECT_EQ(failures, 0);
    const std::string info = ffprobe(out, "-show_entries stream=codec_name:format=format_name");
    EXPECT_NE(info.find("codec_name=mp3"), std::string::npos) << info;
    EXPECT_NE(info.find("format_name=mp3"), std::string::npos) << info;
}

TEST(EncodeMux, MuxerRefusesCallsInTheWrongState)
{
    test::TempDir dir;
    AVMuxer muxer;
    AVPacket *pkt = av_packet_alloc();
    EXPECT_EQ(muxer.writePacket(pkt), AVERROR(EINVAL)); // before init
    EXPECT_EQ(muxer.close(), 0);
    EXPECT_EQ(muxer.streamTimeBase(0).num, 0);

    ASSERT_EQ(muxer.init((dir / "a.mp4").string(), "mp4"), 0);
    EXPECT_STREQ(muxer.formatContext()->oformat->name, "mp4");
    test::LogCapture log;
    EXPECT_EQ(muxer.addCoverArt({}, 10, 10), AVERROR(EINVAL));
    EXPECT_EQ(muxer.addCoverArt({1, 2, 3}, 0, 10), AVERROR(EINVAL));
    EXPECT_EQ(log.count("AVMuxer: addCoverArt rejected"), 2);
    EXPECT_EQ(muxer.formatContext()->nb_streams, 0u);

    AVAudioEncoder audio;
    ASSERT_EQ(audio.open(), 0);
    ASSERT_EQ(muxer.addStream(audio.codecContext()), 0);
    EXPECT_EQ(muxer.writePacket(pkt), AVERROR(EINVAL)); // before open
    ASSERT_EQ(muxer.open(), 0);
    EXPECT_EQ(muxer.addCoverArt({1, 2, 3}, 10, 10), AVERROR(EINVAL)); // after open
    EXPECT_EQ(muxer.formatContext()->nb_streams, 1u);
    for (int index : {-1, 1, 7}) {
        const AVRational tb = muxer.streamTimeBase(index);
        EXPECT_EQ(tb.num, 0) << index;
        EXPECT_EQ(tb.den, 1) << index;
    }
    EXPECT_GT(muxer.streamTimeBase(0).den, 0);
    EXPECT_EQ(muxer.writePacket(nullptr), AVERROR(EINVAL));
    EXPECT_EQ(muxer.close(), 0);
    EXPECT_EQ(muxer.close(), 0); // nothing left to close
    EXPECT_EQ(muxer.writePacket(pkt), AVERROR(EINVAL)); // after close
    av_packet_free(&pkt);
}

TEST(EncodeMux, MuxerOpenFailureLeavesNoFile)
{
    test::TempDir dir;
    AVMuxer muxer;
    const auto target = dir / "missing-folder" / "x.mp4";
    ASSERT_EQ(muxer.init(target.string(), ""), 0);
    AVAudioEncoder audio;
    ASSERT_EQ(audio.open(), 0);
    ASSERT_EQ(muxer.addStream(audio.codecContext()), 0);
    test::LogCapture log;
    EXPECT_LT(muxer.open(), 0);
    EXPECT_TRUE(log.contains("AVMuxer: avio_open failed for"));
    EXPECT_FALSE(muxer.isOpen());
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
} // namespace jx
