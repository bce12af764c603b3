#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "av/AVDecoder.h"
#include "av/FakeHardware.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"

namespace {

using namespace jx;
using av::GpuVendor;
using jx::test::adapter;
using jx::test::FakeAdapterSource;
using jx::test::FakeHwBackend;
using jx::test::kGiB;
using jx::test::LogCapture;
using jx::test::ScopedAdapters;
using jx::test::ScopedBackend;
using jx::test::ScopedEnv;

using M = HwDecodeMode;

// The parameters of a file's first video (or audio) stream.
class StreamParams {
public:
    StreamParams(const std::string &path, AVMediaType type) {
        AVFormatContext *fmt = nullptr;
        if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return;
        avformat_find_stream_info(fmt, nullptr);
        const int idx = av_find_best_stream(fmt, type, -1, -1, nullptr, 0);
        if (idx >= 0) {
            params_ = avcodec_parameters_alloc();
            avcodec_parameters_copy(params_, fmt->streams[idx]->codecpar);
        }
        avformat_close_input(&fmt);
    }
    ~StreamParams() { avcodec_parameters_free(&params_); }
    AVCodecParameters *get() const { return params_; }

private:
    AVCodecParameters *params_ = nullptr;
};

std::string h264Clip() {
    jx::test::VideoFixtureOptions o;
    o.seconds = 1.0;
    o.width = 160;
    o.height = 120;
    return jx::test::makeVideoFixture("dec_h264.mp4", o).string();
}

TEST(HwPriority, ParseTable) {
    struct Case {
        const char *text;
        HwModeList modes;
        int warnings;
        int skipped; // names without a Linux counterpart
    } cases[] = {
        {"d3d11va", {M::VAAPI}, 0, 0},
        {"vaapi", {M::VAAPI}, 0, 0},
        {"D3D11VA", {}, 1, 0},
        {"cuda,d3d11va", {M::NVDEC, M::VAAPI}, 0, 0},
        {"qsv,qsv", {M::QSV, M::QSV}, 0, 0},
        {"dxva2,", {}, 0, 1},
        {"dxva2,qsv", {M::QSV}, 0, 1},
        {",qsv", {M::QSV}, 1, 0},
        {"cuda,,qsv", {M::NVDEC, M::QSV}, 1, 0},
        {" cuda", {}, 1, 0},
        {"nvdec,cuda", {M::NVDEC, M::NVDEC}, 0, 0},
        {"VAAPI", {}, 1, 0},
    };
    for (const auto &c : cases) {
        LogCapture log;
        EXPECT_EQ(parseHwPriorityList(c.text), c.modes) << c.text;
        EXPECT_EQ(log.count("JX_HWACCEL_PRIORITY contains unknown name"), c.warnings) << c.text;
        EXPECT_EQ(log.count("names dxva2, which has no Linux counterpart"), c.skipped) << c.text;
    }
}

TEST(HwPriority, VendorDefaultsAndBugListTable) {
    struct Case {
        const char *label;
        std::vector<av::GpuAdapterInfo> adapters;
        HwModeList primary;
        HwModeList secondary;
        int tier;
    } cases[] = {
        {"none", {}, {M::VAAPI}, {}, -1},
        {"single NVIDIA", {adapter(GpuVendor::NVIDIA, 0x2484, 8 * kGiB, 0, "RTX")}, {M::NVDEC, M::VAAPI}, {}, -1},
        {"Intel + AMD 4 GiB",
         {adapter(GpuVendor::Intel, 0x9bc4, 0, 0, "UHD"), adapter(GpuVendor::AMD, 0x73bf, 4 * kGiB, 1, "RX")},
         {M::VAAPI},
         {M::QSV, M::VAAPI},
         1},
        // Bug-listed models (the test table) lose the broken modes; nothing replaces them.
        {"Intel 0x5912", {adapter(GpuVendor::Intel, 0x5912, 0, 0, "HD 630")}, {}, {}, -1},
        {"Intel 0x3E92", {adapter(GpuVendor::Intel, 0x3E92, 0, 0, "UHD 630")}, {M::QSV}, {}, -1},
        {"NVIDIA 0x1CB6", {adapter(GpuVendor::NVIDIA, 0x1CB6, 4 * kGiB, 0, "GTX")}, {M::NVDEC}, {}, -1},
        {"NVIDIA 2 GiB + NVIDIA 8 GiB",
         {adapter(GpuVendor::NVIDIA, 1, 2 * kGiB, 0, "small"), adapter(GpuVendor::NVIDIA, 2, 8 * kGiB, 1, "big")},
         {M::NVDEC, M::VAAPI},
         {M::NVDEC, M::VAAPI},
         1},
        {"AMD + NVIDIA 6 GiB as secondary",
         {adapter(GpuVendor::AMD, 1, 16 * kGiB, 0, "big"), adapter(GpuVendor::NVIDIA, 2, 6 * kGiB, 1, "mid")},
         {M::VAAPI},
         {M::NVDEC, M::VAAPI},
         2},
        {"Other + Microsoft", {adapter(GpuVendor::Other, 1, 0, 0, "x"), adapter(GpuVendor::Microsoft, 2, 0, 1, "w")},
         {M::VAAPI}, {M::VAAPI}, 0},
    };
    jx::test::ScopedBugTable bugs;
    for (const auto &c : cases) {
        auto src = std::make_shared<FakeAdapterSource>();
        src->list = c.adapters;
        ScopedAdapters scoped(src);
        EXPECT_EQ(computeDefaultHwPriority(), c.primary) << c.label;
        EXPECT_EQ(defaultHwPriorityForSecondary(), c.secondary) << c.label;
        EXPECT_EQ(secondaryAdapterTier(), c.tier) << c.label;
    }
}

TEST(HwPriority, DefaultListLogsAdaptersAndPrimary) {
    {
        ScopedAdapters scoped(std::make_shared<FakeAdapterSource>());
        LogCapture log;
        computeDefaultHwPriority();
        EXPECT_TRUE(log.contains("AVDecoder: adapters=[none]; primary=<none:legacy-fallback>; default HW priority = "
                                 "[VAAPI]"));
        defaultHwPriorityForSecondary();
        EXPECT_TRUE(log.contains("[HW-ROUTE] pip no secondary, using primary cache (no adapters found)"));
    }
    auto src = std::make_shared<FakeAdapterSource>();
    src->list = {adapter(GpuVendor::Intel, 0x9bc4, 128 << 20, 0, "UHD"),
                 adapter(GpuVendor::AMD, 0x73bf, 4 * kGiB, 1, "")};
    ScopedAdapters scoped(src);
    LogCapture log;
    computeDefaultHwPriority();
    EXPECT_TRUE(log.contains("adapters=[UHD(Intel,128MB,budget=128MB,score=45,deviceId=0x9bc4) "
                             "?(AMD,4096MB,budget=4096MB,score=90,deviceId=0x73bf)]; primary=?(score=90)"));
    defaultHwPriorityForSecondary();
    EXPECT_TRUE(log.contains("[HW-ROUTE] pip secondary=UHD modes=[QSV,VAAPI]"));
}

TEST(HwPriority, EnvironmentOverridesDefault) {
    auto src = std::make_shared<FakeAdapterSource>();
    src->list = {adapter(GpuVendor::NVIDIA, 0x2484, 8 * kGiB, 0, "RTX")};
    ScopedAdapters scoped(src);
    {
        ScopedEnv e("JX_DISABLE_HWACCEL", "1");
        ScopedEnv p("JX_HWACCEL_PRIORITY", "qsv");
        EXPECT_TRUE(hwPriorityList().empty());
    }
    {
        ScopedEnv e("JX_DISABLE_HWACCEL", "0");
        ScopedEnv p("JX_HWACCEL_PRIORITY", "D3D11VA");
        EXPECT_TRUE(hwPriorityList().empty());
    }
    {
        // The variable's list skips the driver bug list.
        src->list = {adapter(GpuVendor::Intel, 0x5912, 0, 0, "HD 630")};
        jx::test::ScopedBugTable bugs;
        resetDefaultHwPriorityForTesting();
        ScopedEnv p("JX_HWACCEL_PRIORITY", "qsv,d3d11va");
        EXPECT_EQ(hwPriorityList(), (HwModeList{M::QSV, M::VAAPI}));
    }
    ScopedEnv p("JX_HWACCEL_PRIORITY", nullptr);
    EXPECT_EQ(hwPriorityList(), (HwModeList{M::QSV, M::VAAPI})); // the built-in Linux table refuses nothing
}

TEST(HwPriority, SourceFormatAndHevcAdjustmentsOnNvidia) {
    auto src = std::make_shared<FakeAdapterSource>();
    src->highPerf = jx::test::highPerf(GpuVendor::NVIDIA, 0x2484, 0, "RTX");
    ScopedAdapters scoped(src);
    const HwModeList env = parseHwPriorityList("cuda,d3d11va");
    // 8-bit 4:2:0 HEVC: VAAPI first.
    auto eightBit = preferVaapiForHevc(filterModesForSourceFormat(env, AV_PIX_FMT_YUV420P), AV_CODEC_ID_HEVC);
    EXPECT_EQ(eightBit, (HwModeList{M::VAAPI, M::NVDEC}));
    // 10-bit HEVC: VAAPI removed first, nothing left to reorder.
    LogCapture log;
    auto tenBit = preferVaapiForHevc(filterModesForSourceFormat(env, AV_PIX_FMT_YUV420P10LE), AV_CODEC_ID_HEVC);
    EXPECT_EQ(tenBit, HwModeList{M::NVDEC});
    EXPECT_TRUE(log.contains("source pix_fmt=yuv420p10le (chroma=4:2:0 depth=10) -- removing VAAPI"));
    // 4:2:2 8-bit and H.264 keep their order.
    EXPECT_EQ(filterModesForSourceFormat(env, AV_PIX_FMT_YUV422P), HwModeList{M::NVDEC});
    EXPECT_EQ(preferVaapiForHevc(env, AV_CODEC_ID_H264), env);
    EXPECT_EQ(filterModesForSourceFormat(env, AV_PIX_FMT_NONE), env);
}

TEST(HwPriority, AdjustmentsDoNothingOffNvidiaAndAmd) {
    auto src = std::make_shared<FakeAdapterSource>();
    src->highPerf = jx::test::highPerf(GpuVendor::Intel, 0x9bc4, 0, "UHD");
    ScopedAdapters scoped(src);
    const HwModeList env = {M::NVDEC, M::VAAPI};
    EXPECT_EQ(filterModesForSourceFormat(env, AV_PIX_FMT_YUV420P10LE), env);
    EXPECT_EQ(preferVaapiForHevc(env, AV_CODEC_ID_HEVC), env);
}

TEST(AVDecoderReal, NoDeviceHereEndsInSoftware) {
    const auto path = h264Clip();
    ASSERT_FALSE(path.empty());
    StreamParams params(path, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(params.get(), nullptr);
    {
        ScopedEnv p("JX_HWACCEL_PRIORITY", "cuda,qsv");
        LogCapture log;
        AVDecoder dec(params.get());
        ASSERT_EQ(dec.open(), 0);
        EXPECT_EQ(dec.mode(), M::Software);
        EXPECT_TRUE(log.contains("AVDecoder: HW backend NVDEC failed for codec h264"));
        EXPECT_TRUE(log.contains("AVDecoder: HW backend QSV failed for codec h264"));
        EXPECT_TRUE(log.contains("AVDecoder: opened codec h264 with mode Software"));
    }
    ScopedEnv d("JX_DISABLE_HWACCEL", "1");
    LogCapture log;
    AVDecoder dec(params.get());
    ASSERT_EQ(dec.open(), 0);
    EXPECT_TRUE(log.contains("AVDecoder: opened codec h264 with mode Software"));
    EXPECT_FALSE(log.contains("HW backend"));
}

TEST(AVDecoderReal, AudioOpensInSoftwareWhateverTheEnvironment) {
    const auto path = h264Clip();
    StreamParams params(path, AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(params.get(), nullptr);
    ScopedEnv p("JX_HWACCEL_PRIORITY", "cuda");
    LogCapture log;
    AVDecoder dec(params.get());
    ASSERT_EQ(dec.open(), 0);
    EXPECT_EQ(dec.mode(), M::Software);
    EXPECT_TRUE(log.contains("AVDecoder: opened aac stream as Software (non-video)"));
}

TEST(AVDecoderReal, DecodeDeliversEveryFrame) {
    const auto path = h264Clip();
    AVFormatContext *fmt = nullptr;
    ASSERT_EQ(avformat_open_input(&fmt, path.c_str(), nullptr, nullptr), 0);
    avformat_find_stream_info(fmt, nullptr);
    const int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ScopedEnv d("JX_DISABLE_HWACCEL", "1");
    AVDecoder dec(fmt->streams[v]->codecpar);
    ASSERT_EQ(dec.open(), 0);
    int frames = 0;
    auto count = [&](AVFrame *) {
        ++frames;
        return 0;
    };
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == v) {
            EXPECT_EQ(dec.decode(pkt, count), 0);
        }
        av_packet_unref(pkt);
    }
    EXPECT_EQ(dec.decode(nullptr, count), 0);
    EXPECT_EQ(frames, 30);
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
}

TEST(AVDecoderSeam, ProResLikeCodecWithoutMappingsFallsToSoftware) {
    // A codec without a QSV decoder and without hardware configurations.
    AVCodecParameters *p = avcodec_parameters_alloc();
    p->codec_type = AVMEDIA_TYPE_VIDEO;
    p->codec_id = AV_CODEC_ID_PRORES;
    p->width = 64;
    p->height = 64;
    LogCapture log;
    AVDecoder dec(p);
    dec.setHwPriorityOverride({M::QSV, M::VAAPI});
    ASSERT_EQ(dec.open(), 0);
    EXPECT_EQ(dec.mode(), M::Software);
    EXPECT_TRUE(log.contains("AVDecoder: no QSV decoder mapping for codec prores; skipping", spdlog::level::debug));
    EXPECT_TRUE(log.contains("does not advertise a VAAPI hwaccel config; skipping mode VAAPI",
                             spdlog::level::info));
    EXPECT_TRUE(log.contains("AVDecoder: opened codec prores with mode Software"));
    avcodec_parameters_free(&p);
}

TEST(AVDecoderSeam, RetryBudgetThenSticky) {
    const auto path = h264Clip();
    StreamParams params(path, AVMEDIA_TYPE_VIDEO);
    auto backend = std::make_shared<FakeHwBackend>();
    ScopedBackend scoped(backend);
    LogCapture log;
    AVDecoder dec(params.get());
    dec.setHwPriorityOverride({M::NVDEC, M::QSV, M::VAAPI, M::NVDEC});
    ASSERT_EQ(dec.open(), 0);
    EXPECT_EQ(dec.mode(), M::NVDEC);
    EXPECT_TRUE(log.contains("AVDecoder: opened codec h264 with HW mode NVDEC"));
    EXPECT_EQ(dec.remainingCandidates(), (HwModeList{M::QSV, M::VAAPI, M::NVDEC}));

    // Three rejections in a row: two reopens, then the budget runs out.
    struct Step {
        HwDecodeMode after;
        const char *message;
    } steps[] = {
        {M::QSV, "HW mode NVDEC rejected the source for codec h264; reopened on next candidate QSV"},
        {M::VAAPI, "HW mode QSV rejected the source for codec h264; reopened on next candidate VAAPI"},
        {M::Software, "HW mode VAAPI rejected the source for codec h264 and no HW candidate remains"},
    };
    for (const auto &s : steps) {
        EXPECT_EQ(dec.retryNextHwCandidate(), 0);
        EXPECT_EQ(dec.mode(), s.after);
        EXPECT_TRUE(log.contains(s.message)) << s.message;
        EXPECT_NE(dec.codecContext(), nullptr);
    }
    EXPECT_TRUE(log.contains("HW retry budget (2) exhausted for codec h264; settling on Software"));
    // Software is sticky.
    log.clear();
    EXPECT_EQ(dec.retryNextHwCandidate(), 0);
    EXPECT_EQ(dec.fallbackToSoftware(), 0);
    EXPECT_EQ(dec.mode(), M::Software);
    EXPECT_TRUE(log.lines().empty());
}

TEST(AVDecoderSeam, MissingDeviceTriesNextCandidate) {
    const auto path = h264Clip();
    StreamParams params(path, AVMEDIA_TYPE_VIDEO);
    auto backend = std::make_shared<FakeHwBackend>();
    backend->deviceTypesWithoutDevice = {hwDeviceTypeForMode(M::NVDEC)};
    ScopedBackend scoped(backend);
    LogCapture log;
    AVDecoder dec(params.get());
    dec.setHwPriorityOverride({M::NVDEC, M::QSV});
    ASSERT_EQ(dec.open(), 0);
    EXPECT_EQ(dec.mode(), M::QSV);
    EXPECT_TRUE(log.contains(fmt::format("HW backend NVDEC failed for codec h264 (rc={}", AVERROR(ENODEV))));
    EXPECT_TRUE(dec.remainingCandidates().empty());
    // A per-frame failure switches to software for good.
    EXPECT_EQ(dec.fallbackToSoftware(), 0);
    EXPECT_EQ(dec.mode(), M::Software);
    EXPECT_TRUE(log.contains("per-frame HW failure on codec h264; switching to sticky Software mode"));
}

TEST(AVDecoderSeam, ForceSoftwareWinsOverOverride) {
    const auto path = h264Clip();
    StreamParams params(path, AVMEDIA_TYPE_VIDEO);
    ScopedBackend scoped(std::make_shared<FakeHwBackend>());
    LogCapture log;
    AVDecoder dec(params.get());
    dec.setHwPriorityOverride({M::NVDEC});
    dec.setForceSoftware(true);
    ASSERT_EQ(dec.open(), 0);
    EXPECT_EQ(dec.mode(), M::Software);
    EXPECT_TRUE(log.contains("forced Software for codec h264 (per-instance setForceSoftware override)"));
}

TEST(HwDecodeMode, NamesAndDeviceTypes) {
    EXPECT_STREQ(hwDecodeModeName(M::Software), "Software");
    EXPECT_STREQ(hwDecodeModeName(M::VAAPI), "VAAPI");
    EXPECT_STREQ(hwDecodeModeName(static_cast<M>(2)), "?"); // no Linux counterpart
    EXPECT_STREQ(hwDecodeModeName(M::NVDEC), "NVDEC");
    EXPECT_STREQ(hwDecodeModeName(M::QSV), "QSV");
    EXPECT_STREQ(hwDecodeModeName(static_cast<M>(9)), "?");
    EXPECT_EQ(hwDeviceTypeForMode(M::Software), AV_HWDEVICE_TYPE_NONE);
    EXPECT_EQ(hwDeviceTypeForMode(M::NVDEC), AV_HWDEVICE_TYPE_CUDA);
    EXPECT_EQ(hwDeviceTypeForMode(M::QSV), AV_HWDEVICE_TYPE_QSV);
    EXPECT_EQ(hwDeviceTypeForMode(M::VAAPI), AV_HWDEVICE_TYPE_VAAPI);
    EXPECT_EQ(hwPixelFormatForMode(M::VAAPI), AV_PIX_FMT_VAAPI);
}

} // namespace
