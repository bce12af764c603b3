// Stream selection, cancellation and seeking of the demuxer wrapper.

#include <gtest/gtest.h>

#include "av/AVDemuxer.h"
#include "support/MediaFixtures.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace jx {
namespace {

struct Packet {
    AVPacket *p = av_packet_alloc();
    ~Packet() { av_packet_free(&p); }
};

TEST(AVDemuxer, PicksBestStreamsAndReportsMissingOnes)
{
    struct Case {
        std::filesystem::path file;
        bool video, audio;
    };
    test::VideoFixtureOptions silent;
    silent.withAudio = false;
    silent.seconds = 1;
    const Case cases[] = {
        {test::makeVideoFixture("demux_av.mp4"), true, true},
        {test::makeVideoFixture("demux_v.mp4", silent), true, false},
        {test::makeAudioFixture("demux_a.m4a", 1.0), false, true},
    };
    for (const auto &c : cases) {
        ASSERT_FALSE(c.file.empty());
        AVDemuxer d(c.file.string());
        ASSERT_EQ(d.open(), 0) << c.file;
        EXPECT_EQ(d.videoStreamIndex >= 0, c.video) << c.file;
        EXPECT_EQ(d.audioStreamIndex >= 0, c.audio) << c.file;
        if (!c.video) {
            EXPECT_LT(d.videoStreamIndex, -1) << "a negative FFmpeg code, not the unset -1";
        }
        Packet pkt;
        EXPECT_EQ(d.readPacket(pkt.p), 0);
    }
}

TEST(AVDemuxer, MissingFileFailsAndIsSafeToDestroy)
{
    AVDemuxer d("/nonexistent/file.mp4");
    EXPECT_LT(d.open(), 0);
    EXPECT_EQ(d.formatContext, nullptr);
    Packet pkt;
    EXPECT_LT(d.readPacket(pkt.p), 0);
}

TEST(AVDemuxer, CancellationStopsReadsAndOnlyTokenedDemuxersInstallTheCallback)
{
    const auto file = test::makeVideoFixture("demux_av.mp4");
    std::stop_source source;
    AVDemuxer d(file.string(), source.get_token());
    ASSERT_EQ(d.open(), 0);
    EXPECT_NE(d.formatContext->interrupt_callback.callback, nullptr);
    Packet pkt;
    EXPECT_EQ(d.readPacket(pkt.p), 0);
    av_packet_unref(pkt.p);
    EXPECT_EQ(AVDemuxer::interruptCallback(&d), 0);
    source.request_stop();
    EXPECT_EQ(AVDemuxer::interruptCallback(&d), 1);
    EXPECT_EQ(d.readPacket(pkt.p), kDemuxCancelled);

    // Moving keeps the token and re-points the callback at the new object.
    AVDemuxer moved(std::move(d));
    EXPECT_EQ(moved.formatContext->interrupt_callback.opaque, &moved);
    EXPECT_EQ(moved.readPacket(pkt.p), kDemuxCancelled);

    AVDemuxer plain(file.string());
    ASSERT_EQ(plain.open(), 0);
    EXPECT_EQ(plain.formatContext->interrupt_callback.callback, nullptr);
    int reads = 0;
    while (plain.readPacket(pkt.p) == 0) {
        av_packet_unref(pkt.p);
        ++reads;
    }
    EXPECT_GT(reads, 10);
}

TEST(AVDemuxer, SeekLandsAtOrBeforeTheTarget)
{
    const auto file = test::makeVideoFixture("demux_av.mp4");
    AVDemuxer d(file.string());
    ASSERT_EQ(d.open(), 0);
    const AVStream *vs = d.formatContext->streams[d.videoStreamIndex];
    const int64_t target = av_rescale_q(1500000, AVRational{1, 1000000}, vs->time_base);
    ASSERT_GE(d.seek(d.videoStreamIndex, target), 0);
    Packet pkt;
    int64_t firstVideoPts = AV_NOPTS_VALUE;
    while (d.readPacket(pkt.p) == 0) {
        const bool video = pkt.p->stream_index == d.videoStreamIndex;
        if (video)
            firstVideoPts = pkt.p->pts;
        av_packet_unref(pkt.p);
        if (video)
            break;
    }
    ASSERT_NE(firstVideoPts, AV_NOPTS_VALUE);
    EXPECT_LE(firstVideoPts, target);
    // The fixture has a key frame every second.
    EXPECT_GE(av_rescale_q(firstVideoPts, vs->time_base, AVRational{1, 1000000}), 900000);
}

} // namespace
} // namespace jx
