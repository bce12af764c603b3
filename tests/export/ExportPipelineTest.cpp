#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "av/SoftwareEncoder.h"
#include "export/ExportOutput.h"
#include "export/ExportPipeline.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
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

ExportConfig audioOnlyConfig(const std::filesystem::path &out, const std::filesystem::path &tone)
{
    ExportConfig c;
    c.outputPath = out.string();
    c.width = 64;
    c.height = 36;
    c.shaderDir = "unused";
    c.audioOnly = true;
    c.audioBitRate = 128000;
    ExportSegment s;
    s.kind = kLayerKindAudio;
    s.sourcePath = tone.string();
    s.endUs = 1000000;
    c.segments = {s};
    return c;
}

} // namespace

TEST(ExportPipeline, AudioOnlyExportWritesMp3AndReportsNoFrames)
{
    test::TempDir dir;
    const auto tone = test::makeAudioFixture("pipe_tone.wav", 1.5);
    const auto out = dir / "a.mp3";
    test::LogCapture log;
    ExportPipeline pipeline;
    int calls = 0;
    const int rc = pipeline.run(audioOnlyConfig(out, tone), [&](int32_t, int32_t total, double) {
        EXPECT_EQ(total, 30);
        ++calls;
        return true;
    });
    ASSERT_EQ(rc, kExportOk);
    EXPECT_EQ(calls, 30);
    EXPECT_TRUE(log.contains("ExportPipeline: done in"));
    EXPECT_TRUE(log.contains("(0 frames, output="));
    EXPECT_EQ(probe("-show_entries stream=codec_name -of csv=p=0", out.string()), "mp3\n");
    const double seconds = std::stod(probe("-show_entries format=duration -of csv=p=0", out.string()));
    EXPECT_NEAR(seconds, 1.0, 0.06);
}

TEST(ExportPipeline, RefusesASecondRunAndInvalidConfigurationsBeforeOpeningAnything)
{
    test::TempDir dir;
    const auto tone = test::makeAudioFixture("pipe_tone.wav", 1.5);
    ExportConfig bad = audioOnlyConfig(dir / "never.mp3", tone);
    bad.outputPath.clear();
    ExportPipeline first;
    EXPECT_EQ(first.run(bad), kExportNotStarted);
    test::LogCapture log;
    EXPECT_EQ(first.run(audioOnlyConfig(dir / "second.mp3", tone)), kExportNotStarted);
    EXPECT_TRUE(log.contains("ExportPipeline::run called twice on the same instance", spdlog::level::err));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ExportPipeline, CancelAndFailureKeepTheFileThatWasThere)
{
    test::TempDir dir;
    const auto tone = test::makeAudioFixture("pipe_tone.wav", 1.5);
    const auto out = dir / "mine.mp3";
    test::writeFile(out, "precious");
    {
        ExportPipeline pipeline;
        test::LogCapture log;
        const int rc = pipeline.run(audioOnlyConfig(out, tone), [](int32_t frame, int32_t, double) {
            return frame < 10;
        });
        EXPECT_EQ(rc, kCancelled);
        EXPECT_TRUE(log.contains("ExportPipeline: cancelled after"));
        EXPECT_TRUE(log.contains("progress callback returned false at frame 10"));
    }
    {
        std::atomic<bool> cancel{true};
        ExportPipeline pipeline;
        EXPECT_EQ(pipeline.run(audioOnlyConfig(out, tone), {}, &cancel), kCancelled);
    }
    {
        // A video export without a usable renderer fails with the render code.
        ExportConfig c = audioOnlyConfig(out, tone);
        c.audioOnly = false;
        c.shaderDir = "/nonexistent";
        ExportPipeline pipeline;
        EXPECT_NE(pipeline.run(c), kExportOk);
    }
    EXPECT_EQ(test::readFile(out), "precious");
    EXPECT_FALSE(std::filesystem::exists(ExportOutput::temporarySibling(out.string())));
}

TEST(ExportPipeline, SoftwareRetryConfigurationUsesTheSoftwareEncoderAlone)
{
    ExportConfig c;
    c.encoderChain = {"h264_nvenc", "h264_qsv"};
    const ExportConfig retry = withSoftwareEncoder(c);
    ASSERT_EQ(retry.encoderChain.size(), 1u);
    // libx264 on this machine, whose FFmpeg has no libopenh264.
    EXPECT_EQ(retry.encoderChain[0], av::softwareH264Encoder());
    EXPECT_FALSE(av::isHardwareH264Encoder(retry.encoderChain[0]));
}
