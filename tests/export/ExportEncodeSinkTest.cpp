#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "export/ExportEncodeSink.h"
#include "export/ExportOutput.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

using namespace jx;

namespace {

std::string probe(const std::string &args, const std::string &path)
{
    const std::string cmd = "ffprobe -v error " + args + " '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    char buf[256];
    while (pipe && fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

ExportConfig sinkConfig(const std::filesystem::path &out)
{
    ExportConfig c;
    c.outputPath = out.string();
    c.width = 64;
    c.height = 36;
    c.fps = 30;
    c.videoBitRate = 500000;
    c.encoderChain = {"libx264"};
    return c;
}

ExportRenderedFrame grey(int index, uint8_t luma)
{
    ExportRenderedFrame f;
    f.frameIndex = index;
    f.pixelKind = ExportPixelKind::PlanarYuv420;
    f.width = 64;
    f.height = 36;
    f.planeY.assign(64 * 36, luma);
    f.planeU.assign(32 * 18, 128);
    f.planeV.assign(32 * 18, 128);
    f.strideY = 64;
    f.strideU = f.strideV = 32;
    f.audioSamples.assign(1600 * 2, 1000);
    f.audioStartSample = int64_t(index) * 1600;
    f.audioFrameCount = 1600;
    return f;
}

} // namespace

TEST(ExportEncodeSink, WritesVideoAudioAndCoverThenMovesTheFileIntoPlace)
{
    test::TempDir dir;
    const auto cover = dir / "cover.png";
    QImage white(64, 36, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(QString::fromStdString(cover.string())));
    const auto out = dir / "sink.mp4";
    ExportConfig c = sinkConfig(out);
    c.coverPath = cover.string();
    ExportEncodeSink sink;
    ASSERT_EQ(sink.open(c), 0);
    EXPECT_FALSE(sink.zeroCopyActive());
    EXPECT_TRUE(std::filesystem::exists(ExportOutput::temporarySibling(out.string())));
    EXPECT_FALSE(std::filesystem::exists(out));
    for (int i = 0; i < 10; ++i) {
        ExportRenderedFrame f = grey(i, 16);
        ASSERT_EQ(sink.pushFrame(f), 0);
        // The cover replaces the first two pictures only.
        if (i < 2) EXPECT_NEAR(f.planeY[64 * 18 + 32], 235, 2) << i;
        if (i >= 2) EXPECT_EQ(f.planeY[0], 16) << i;
    }
    ExportRenderedFrame none;
    none.frameIndex = 10;
    EXPECT_EQ(sink.pushFrame(none), 0);
    EXPECT_EQ(sink.framesEncoded(), 10);
    ASSERT_EQ(sink.flushAndClose(), 0);
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(ExportOutput::temporarySibling(out.string())));
    EXPECT_EQ(probe("-show_entries stream=codec_name -of csv=p=0", out.string()), "h264\naac\nmjpeg\n");
    EXPECT_EQ(probe("-count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0",
                    out.string()),
              "10\n");
}

TEST(ExportEncodeSink, SecondOpenIsRefused)
{
    test::TempDir dir;
    ExportConfig c = sinkConfig(dir / "x.mp4");
    c.width = 0; // the first open fails
    ExportEncodeSink sink;
    EXPECT_NE(sink.open(c), 0);
    test::LogCapture log;
    EXPECT_EQ(sink.open(c), kExportNotStarted);
    EXPECT_TRUE(log.contains("ExportEncodeSink::open called twice", spdlog::level::err));
}

TEST(ExportEncodeSink, FailureLeavesAnExistingFileUntouched)
{
    test::TempDir dir;
    const auto out = dir / "keep.mp4";
    test::writeFile(out, "the user's own file");
    {
        ExportConfig c = sinkConfig(out);
        c.encoderChain = {"no_such_encoder"};
        c.audioSampleRate = 48000;
        ExportEncodeSink sink;
        // The chain falls back to the software encoder; push frames, then
        // drop the sink without closing it, as a cancelled export does.
        ASSERT_EQ(sink.open(c), 0);
        ExportRenderedFrame f = grey(0, 50);
        ASSERT_EQ(sink.pushFrame(f), 0);
    }
    EXPECT_EQ(test::readFile(out), "the user's own file");
    EXPECT_FALSE(std::filesystem::exists(ExportOutput::temporarySibling(out.string())));
}

TEST(ExportEncodeSink, AudioOnlyWritesMp3WithoutPictures)
{
    test::TempDir dir;
    const auto out = dir / "a.mp3";
    ExportConfig c = sinkConfig(out);
    c.audioOnly = true;
    test::LogCapture log;
    ExportEncodeSink sink;
    ASSERT_EQ(sink.open(c), 0);
    ExportRenderedFrame f = grey(0, 0);
    f.pixelKind = ExportPixelKind::None;
    ASSERT_EQ(sink.pushFrame(f), 0);
    EXPECT_EQ(sink.framesEncoded(), 0);
    ASSERT_EQ(sink.flushAndClose(), 0);
    EXPECT_TRUE(log.contains("ExportEncodeSink: done. frames=0 venc=n/a aenc=n/a"));
    EXPECT_EQ(probe("-show_entries stream=codec_name -of csv=p=0", out.string()), "mp3\n");
}

TEST(ExportZeroCopySwitch, OnlyTheFourOffWordsDisableItInAnyCase)
{
    for (const char *off : {"0", "false", "OFF", "No"}) EXPECT_TRUE(zeroCopyDisabledByEnv(off)) << off;
    for (const char *on : {"1", "", "yes", "offf"}) EXPECT_FALSE(zeroCopyDisabledByEnv(on)) << on;
    EXPECT_FALSE(zeroCopyDisabledByEnv(nullptr));
}
