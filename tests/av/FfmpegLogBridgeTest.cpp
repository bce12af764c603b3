// FFmpeg's messages reach our log named after the component that wrote them,
// at our level for FFmpeg's level, from any number of threads at once.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "av/FfmpegLogBridge.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace jx {
namespace {

// A context whose class names itself, as FFmpeg's codecs and demuxers do.
struct FakeContext {
    const AVClass *cls;
    std::string name;
};

const char *fakeItemName(void *ctx) { return static_cast<FakeContext *>(ctx)->name.c_str(); }

AVClass makeFakeClass() {
    AVClass c{};
    c.class_name = "FakeClass";
    c.item_name = fakeItemName;
    c.version = LIBAVUTIL_VERSION_INT;
    return c;
}
const AVClass kFakeClass = makeFakeClass();

class FfmpegLogBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { installFfmpegLogBridge(); }
};

TEST_F(FfmpegLogBridgeTest, AvLogReachesOurLogWithTheComponentAsSourceAndTheMappedLevel) {
    struct Case {
        int avLevel;
        spdlog::level::level_enum expected;
    };
    const Case cases[] = {
        {AV_LOG_PANIC, spdlog::level::err},
        {AV_LOG_FATAL, spdlog::level::err},
        {AV_LOG_ERROR, spdlog::level::err},
        {AV_LOG_WARNING, spdlog::level::warn},
        {AV_LOG_INFO, spdlog::level::debug},    // FFmpeg's chatter is no warning to the user
        {AV_LOG_VERBOSE, spdlog::level::debug},
        {AV_LOG_ERROR | AV_LOG_C(134), spdlog::level::err},  // a colour hint in the high byte
    };
    FakeContext ctx{&kFakeClass, "h264"};
    for (const Case &c : cases) {
        test::LogCapture log;
        av_log(&ctx, c.avLevel, "decode_slice %d failed\n", c.avLevel);
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << "FFmpeg level " << c.avLevel;
        EXPECT_EQ(lines[0].level, c.expected) << "FFmpeg level " << c.avLevel;
        EXPECT_EQ(lines[0].source, "h264");
        EXPECT_EQ(lines[0].text, "[ffmpeg:h264] decode_slice " + std::to_string(c.avLevel) + " failed");
    }
    // FFmpeg's debug and trace stay out unless FFmpeg's own level is raised.
    test::LogCapture log;
    av_log(&ctx, AV_LOG_DEBUG, "per-packet detail\n");
    av_log(&ctx, AV_LOG_TRACE, "per-bit detail\n");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FfmpegLogBridgeTest, ARealDemuxerNamesItselfAsTheSource) {
    // An MP4 that ends after its file-type box: the demuxer complains that it
    // has no movie header.
    test::TempDir dir;
    const std::string ftyp("\x00\x00\x00\x18" "ftyp" "isom" "\x00\x00\x02\x00" "isomiso2", 24);
    test::writeFile(dir / "cut.mp4", ftyp);
    test::LogCapture log;
    AVFormatContext *format = nullptr;
    EXPECT_LT(avformat_open_input(&format, (dir / "cut.mp4").string().c_str(), nullptr, nullptr), 0);
    bool seen = false;
    for (const auto &line : log.lines()) {
        if (line.text.find("moov atom not found") == std::string::npos) continue;
        seen = true;
        EXPECT_EQ(line.source, "mov,mp4,m4a,3gp,3g2,mj2");
        EXPECT_EQ(line.level, spdlog::level::err);
    }
    EXPECT_TRUE(seen);
}

TEST_F(FfmpegLogBridgeTest, StripsLineBreaksCutsLongMessagesAndNamesContextlessMessagesFfmpeg) {
    test::LogCapture log;
    av_log(nullptr, AV_LOG_WARNING, "plain %s\r\n", "warning");
    av_log(nullptr, AV_LOG_ERROR, "\r\n\n");  // nothing left: dropped
    const std::string longText(1500, 'x');
    av_log(nullptr, AV_LOG_ERROR, "%s", longText.c_str());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "[ffmpeg] plain warning");
    EXPECT_EQ(lines[0].source, "ffmpeg");
    EXPECT_EQ(lines[0].level, spdlog::level::warn);
    EXPECT_EQ(lines[1].text, "[ffmpeg] " + std::string(1023, 'x'));

    // A path separator in a name would leave only its tail in the log's source field.
    log.clear();
    FakeContext ctx{&kFakeClass, "file/udp"};
    av_log(&ctx, AV_LOG_ERROR, "closed\n");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].source, "file_udp");
}

TEST_F(FfmpegLogBridgeTest, MessagesFromManyThreadsArriveWholeAndAttributed) {
    // FFmpeg logs from its slice and frame threads and from every decoder,
    // demuxer and encoder thread of the program at once.
    constexpr int kThreads = 8;
    constexpr int kMessages = 300;
    test::LogCapture log;
    std::vector<FakeContext> contexts;
    for (int t = 0; t < kThreads; ++t) contexts.push_back({&kFakeClass, "worker" + std::to_string(t)});
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&contexts, t] {
            for (int k = 0; k < kMessages; ++k)
                av_log(&contexts[size_t(t)], AV_LOG_WARNING, "message %d of thread %d\n", k, t);
        });
    }
    for (auto &th : threads) th.join();

    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kMessages, 0));
    for (const auto &line : log.lines()) {
        int k = -1, t = -1;
        const std::string prefix = "[ffmpeg:" + line.source + "] ";
        ASSERT_EQ(line.text.rfind(prefix, 0), 0u) << line.text;
        ASSERT_EQ(std::sscanf(line.text.c_str() + prefix.size(), "message %d of thread %d", &k, &t), 2) << line.text;
        ASSERT_TRUE(t >= 0 && t < kThreads && k >= 0 && k < kMessages) << line.text;
        EXPECT_EQ(line.source, "worker" + std::to_string(t));
        ++seen[size_t(t)][size_t(k)];
    }
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kMessages; ++k) EXPECT_EQ(seen[size_t(t)][size_t(k)], 1) << t << ":" << k;
}

} // namespace
} // namespace jx
