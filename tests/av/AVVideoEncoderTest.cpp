// Candidate chain, state rules and per-encoder settings of the video encoder.

#include <gtest/gtest.h>

#include "av/AVVideoEncoder.h"
#include "av/SoftwareEncoder.h"
#include "support/LogCapture.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace jx {
namespace {

using Names = std::vector<std::string>;

TEST(AVVideoEncoder, ChainDropsEmptyAndRepeatedNamesAndEndsInSoftware)
{
    const std::string sw = av::softwareH264Encoder();
    struct Case {
        Names in;
        Names want;
    };
    const Case cases[] = {
        {{}, {sw}},
        {{"h264_nvenc", "", "h264_nvenc"}, {"h264_nvenc", sw}},
        {{sw, "h264_qsv"}, {sw, "h264_qsv"}},
        {{"h264_qsv", "h264_vaapi", sw, "h264_qsv"}, {"h264_qsv", "h264_vaapi", sw}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AVVideoEncoder::buildChain(c.in), c.want);
}

TEST(AVVideoEncoder, SoftwareEncoderIsWhatTheBuildHas)
{
    const std::string &sw = av::softwareH264Encoder();
    EXPECT_TRUE(sw == "libopenh264" || sw == "libx264");
    EXPECT_NE(avcodec_find_encoder_by_name(sw.c_str()), nullptr);
    EXPECT_FALSE(av::isHardwareH264Encoder(sw));
    for (const char *hw : {"h264_nvenc", "h264_vaapi", "h264_qsv"})
        EXPECT_TRUE(av::isHardwareH264Encoder(hw)) << hw;
}

TEST(AVVideoEncoder, CallsBeforeOpenAndNullPlanesAreRefused)
{
    AVVideoEncoder enc;
    AVVideoEncoder::Config c;
    c.width = 64;
    c.height = 48;
    enc.setConfig(c);
    std::vector<uint8_t> y(64 * 48, 16), uv(32 * 24, 128);
    int delivered = 0;
    auto cb = [&](AVPacket *) { ++delivered; };
    EXPECT_EQ(enc.encodeYuv420(0, y.data(), uv.data(), uv.data(), 64, 32, 32, cb), -22);
    EXPECT_EQ(enc.encodeHwFrame(0, nullptr, cb), -22);
    EXPECT_EQ(enc.flush(cb), 0);
    ASSERT_EQ(enc.openDefaultChain(), 0);
    EXPECT_EQ(enc.encodeYuv420(0, y.data(), nullptr, uv.data(), 64, 32, 32, cb), -22);
    EXPECT_EQ(enc.encodeHwFrame(0, nullptr, cb), -22);
    EXPECT_EQ(delivered, 0);
    // A second open keeps the encoder and ignores the list.
    EXPECT_EQ(enc.open({"h264_nvenc"}), 0);
    EXPECT_EQ(enc.codecName(), av::softwareH264Encoder());
}

TEST(AVVideoEncoder, FlushDeliversEverythingOnceAndEncoderCanReopen)
{
    AVVideoEncoder enc;
    AVVideoEncoder::Config c;
    c.width = 64;
    c.height = 48;
    c.gopSize = 1;
    enc.setConfig(c);
    ASSERT_EQ(enc.openDefaultChain(), 0);
    // Intra-only stays intra-only on the software encoder.
    EXPECT_EQ(enc.codecContext()->gop_size, 1);
    std::vector<uint8_t> y(64 * 48, 80), uv(32 * 24, 128);
    std::vector<int64_t> pts;
    auto cb = [&](AVPacket *p) { pts.push_back(p->pts); };
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(enc.encodeYuv420(i, y.data(), uv.data(), uv.data(), 64, 32, 32, cb), 0);
    ASSERT_EQ(enc.flush(cb), 0);
    ASSERT_EQ(pts.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pts[size_t(i)], i);
    const size_t before = pts.size();
    EXPECT_EQ(enc.flush(cb), 0); // the end was already signalled
    EXPECT_EQ(pts.size(), before);

    enc.close();
    EXPECT_FALSE(enc.isOpen());
    EXPECT_TRUE(enc.codecName().empty());
    EXPECT_EQ(enc.config().width, 64); // configuration survives close
    ASSERT_EQ(enc.openDefaultChain(), 0);
    ASSERT_EQ(enc.encodeYuv420(0, y.data(), uv.data(), uv.data(), 64, 32, 32, cb), 0);
}

TEST(AVVideoEncoder, TimeBaseAndFrameRateFollowTheConfig)
{
    struct Case {
        int fps;
        AVRational tb;
        AVRational wantTb;
        AVRational wantRate;
        const char *shown;
    };
    const Case cases[] = {
        {30, {0, 0}, {1, 30}, {30, 1}, "@30fps"},
        {25, {1001, 30000}, {1001, 30000}, {30000, 1001}, "@29fps"},
        {24, {1, 0}, {1, 24}, {24, 1}, "@24fps"}, // half-set time base is ignored
    };
    for (const auto &cs : cases) {
        test::LogCapture log;
        AVVideoEncoder enc;
        AVVideoEncoder::Config c;
        c.width = 64;
        c.height = 48;
        c.fps = cs.fps;
        c.timeBase = cs.tb;
        enc.setConfig(c);
        ASSERT_EQ(enc.openDefaultChain(), 0);
        EXPECT_EQ(av_cmp_q(enc.codecContext()->time_base, cs.wantTb), 0) << cs.shown;
        EXPECT_EQ(av_cmp_q(enc.codecContext()->framerate, cs.wantRate), 0) << cs.shown;
        EXPECT_TRUE(log.contains(std::string("64x48") + cs.shown)) << cs.shown;
    }
}

TEST(AVVideoEncoder, OddFrameSizeIsRefusedBeforeAnyCandidate)
{
    // 4:2:0 planes have no chroma for the last odd row or column.
    for (auto [w, h] : {std::pair{1919, 1080}, std::pair{1920, 1079}, std::pair{0, 1080}}) {
        test::LogCapture log;
        AVVideoEncoder enc;
        AVVideoEncoder::Config c;
        c.width = w;
        c.height = h;
        enc.setConfig(c);
        EXPECT_EQ(enc.openDefaultChain(), AVERROR(EINVAL)) << w << "x" << h;
        EXPECT_FALSE(enc.isOpen());
        EXPECT_TRUE(log.contains("refused (must be positive and even)", spdlog::level::err));
    }
}

TEST(AVVideoEncoder, UnknownNamesAreSkippedAndHardwareFailuresWarnOnce)
{
    test::LogCapture log;
    AVVideoEncoder enc;
    AVVideoEncoder::Config c;
    c.width = 128;
    c.height = 96;
    c.constrainPeak = true;
    c.bitRate = 0;
    enc.setConfig(c);
    ASSERT_EQ(enc.open({"h264_nvenc", "no_such_encoder"}), 0);
    EXPECT_EQ(enc.codecName(), av::softwareH264Encoder());
    EXPECT_EQ(log.count("AVVideoEncoder: 'h264_nvenc' open failed"), 1);
    EXPECT_EQ(log.count("AVVideoEncoder: 'no_such_encoder' open failed ("), 1);
    // A peak cap without a bit rate sets no rate caps.
    EXPECT_TRUE(log.contains("pre-open h264_nvenc bit_rate=0 rc_max_rate=0 rc_buffer_size=0 constrainPeak=true"));
}

TEST(AVVideoEncoder, VaapiWithoutADeviceFallsThroughToSoftware)
{
    if (std::getenv("JX_TEST_HAS_GPU"))
        GTEST_SKIP();
    test::LogCapture log;
    AVVideoEncoder enc;
    AVVideoEncoder::Config c;
    c.width = 128;
    c.height = 96;
    enc.setConfig(c);
    ASSERT_EQ(enc.open({"h264_vaapi"}), 0);
    EXPECT_EQ(enc.codecName(), av::softwareH264Encoder());
    EXPECT_TRUE(log.contains("AVVideoEncoder: h264_vaapi skipped -- no VA-API device"));
    std::vector<uint8_t> y(128 * 96, 16), uv(64 * 48, 128);
    int packets = 0;
    const auto count = [&](AVPacket *) { ++packets; };
    EXPECT_EQ(enc.encodeYuv420(0, y.data(), uv.data(), uv.data(), 128, 64, 64, count), 0);
    EXPECT_EQ(enc.flush(count), 0);
    EXPECT_GE(packets, 1);
}

} // namespace
} // namespace jx
