#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

#include "av/FakeHardware.h"
#include "core/MediaSourceReader.h"
#include "core/ReaderFixtures.h"
#include "support/LogCapture.h"

namespace {

using namespace jx;
using jx::test::customFixture;
using jx::test::gopClip;
using jx::test::LogCapture;
using jx::test::ScopedEnv;

// Readers in these tests decode in software unless a test installs a fake backend.
class ReaderTest : public ::testing::Test {
protected:
    ScopedEnv noHw{"JX_DISABLE_HWACCEL", "1"};
};

// The Y plane of a reader picture without its row padding.
std::string tightLuma(const VideoFrameYuv420 &f) {
    std::string y;
    for (int r = 0; r < f.height; ++r)
        y.append(reinterpret_cast<const char *>(f.planes[0].data()) + size_t(r) * size_t(f.strides[0]),
                 size_t(f.width));
    return y;
}

TEST_F(ReaderTest, OpenReportsStreamFacts) {
    const auto path = gopClip("facts.mp4", 2.0, 30, 30, true);
    ASSERT_FALSE(path.empty());
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    const auto info = r.info();
    EXPECT_TRUE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_EQ(info.width, 160);
    EXPECT_EQ(info.height, 120);
    EXPECT_DOUBLE_EQ(info.fps, 30.0);
    EXPECT_NEAR(double(info.durationUs), 2.0e6, 0.05e6);
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.rotationDeg, 0);
    r.close();
    EXPECT_FALSE(r.isOpen());
    EXPECT_EQ(r.info().width, 0);
}

TEST_F(ReaderTest, KeyframeIntervalChoosesStrategy) {
    struct Case {
        const char *name;
        double seconds;
        int gop;
        int64_t interval;
        SeekStrategy strategy;
    } cases[] = {
        {"gop1s.mp4", 6.0, 30, 1000000, SeekStrategy::Aggressive},
        {"gop4s.mp4", 20.0, 120, 4000000, SeekStrategy::Default},
        // a single keyframe spanning 3 s of video: the span is the interval
        {"gop_single3s.mp4", 3.0, 1000, 2966666, SeekStrategy::Default},
        // a single keyframe within less than 2 s: no interval, H.264 is aggressive by codec
        {"gop_single1s.mp4", 1.5, 1000, 0, SeekStrategy::Aggressive},
    };
    for (const auto &c : cases) {
        const auto path = gopClip(c.name, c.seconds, c.gop);
        ASSERT_FALSE(path.empty()) << c.name;
        MediaSourceReader r;
        ASSERT_EQ(r.open(path), 0) << c.name;
        EXPECT_NEAR(double(r.keyframeIntervalUs()), double(c.interval), 40000.0) << c.name;
        EXPECT_EQ(r.seekStrategy(), c.strategy) << c.name;
    }
}

TEST_F(ReaderTest, AnswersTheExactFrameAtTheRequestedTime) {
    const auto path = gopClip("exact.mp4", 4.0, 45);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    // Forward, far forward, backward across keyframes, repeated.
    const int framesAt[] = {0, 7, 8, 44, 45, 46, 90, 31, 3, 100, 119};
    for (int k : framesAt) {
        const double t = k / 30.0;
        VideoFrameYuv420 f;
        ASSERT_EQ(r.readVideoFrameAtNativeSize(int64_t(std::llround(t * 1e6)), &f), 0) << k;
        EXPECT_NEAR(double(f.ptsUs), t * 1e6, 1.0) << k;
        ASSERT_TRUE(f.usable());
        EXPECT_FALSE(f.isNv12);
        EXPECT_EQ(f.strides[0], 160);
        EXPECT_EQ(f.strides[1], 96);
        EXPECT_EQ(f.planes[0].size(), 160u * 120u);
        EXPECT_EQ(f.planes[1].size(), 96u * 60u);
        const std::string ref = jx::test::referenceYuv(path, t, "exact_" + std::to_string(k) + ".yuv");
        ASSERT_GE(ref.size(), 160u * 120u);
        EXPECT_TRUE(tightLuma(f) == ref.substr(0, 160 * 120)) << "frame " << k << " differs from ffmpeg's";
    }
}

TEST_F(ReaderTest, ToleranceAnswersTheFrameWithin16ms) {
    const auto path = gopClip("exact.mp4", 4.0, 45);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    struct Case {
        int64_t wantUs;
        int64_t expectPts;
    } cases[] = {
        {1000000 + 16000, 1000000},    // 16 ms after a frame: that frame
        {1000000 + 17000, 1033333},    // beyond the tolerance: the next one
        {-500000, 0},                  // negative seeks to 0
        {60000000, 3966666},           // beyond the end: the last frame
    };
    for (const auto &c : cases) {
        VideoFrameYuv420 f;
        ASSERT_EQ(r.readVideoFrameAtNativeSize(c.wantUs, &f), 0) << c.wantUs;
        EXPECT_NEAR(double(f.ptsUs), double(c.expectPts), 1.0) << c.wantUs;
    }
}

TEST_F(ReaderTest, SeekOrDecodeForwardTable) {
    const auto path = gopClip("long20.mp4", 20.0, 300);
    struct Case {
        SeekStrategy strategy;
        int64_t cursorUs;
        int64_t wantUs;
        bool seeks;
    } cases[] = {
        {SeekStrategy::Default, 10000000, 13000000, false},
        {SeekStrategy::Default, 10000000, 16000000, true},
        {SeekStrategy::Aggressive, 10000000, 10066666, false},
        {SeekStrategy::Aggressive, 10000000, 10200000, true},
        {SeekStrategy::Default, 10000000, 9000000, true},
    };
    for (const auto &c : cases) {
        MediaSourceReader r;
        ASSERT_EQ(r.open(path), 0);
        r.setSeekStrategy(c.strategy);
        VideoFrameYuv420 f;
        ASSERT_EQ(r.readVideoFrameAt(c.cursorUs, &f, 0, 0, 0), 0);
        const auto before = r.stats();
        ASSERT_EQ(r.readVideoFrameAt(c.wantUs, &f, 0, 0, 0), 0);
        EXPECT_EQ(r.stats().videoSeeks - before.videoSeeks, c.seeks ? 1 : 0) << c.wantUs;
        EXPECT_NEAR(double(f.ptsUs), double(c.wantUs), 33334.0);
    }
}

TEST_F(ReaderTest, SlightlyEarlierRequestReservesHeldPicture) {
    const auto path = gopClip("exact.mp4", 4.0, 45);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    VideoFrameYuv420 f;
    ASSERT_EQ(r.readVideoFrameAt(2000000, &f, 80, 80, 0), 0);
    const auto s0 = r.stats();
    VideoFrameYuv420 again;
    ASSERT_EQ(r.readVideoFrameAt(2000000 - 10000, &again, 80, 80, 0), 0);
    EXPECT_EQ(r.stats().videoSeeks, s0.videoSeeks);
    EXPECT_EQ(r.stats().videoFramesDecoded, s0.videoFramesDecoded);
    EXPECT_EQ(again.ptsUs, f.ptsUs);
    EXPECT_EQ(again.planes[0], f.planes[0]);
    // Another target size is not re-served from the held picture.
    ASSERT_EQ(r.readVideoFrameAt(2000000 - 10000, &again, 0, 0, 0), 0);
    EXPECT_EQ(r.stats().videoSeeks, s0.videoSeeks + 1);
    // 20 ms back is more than a frame less 16 ms: seek.
    ASSERT_EQ(r.readVideoFrameAt(2000000, &f, 80, 80, 0), 0);
    const auto s1 = r.stats();
    ASSERT_EQ(r.readVideoFrameAt(2000000 - 20000, &again, 80, 80, 0), 0);
    EXPECT_EQ(r.stats().videoSeeks, s1.videoSeeks + 1);
}

TEST_F(ReaderTest, BackwardScrubSnapsToTheKeyframeUnlessAggressive) {
    const auto path = gopClip("exact.mp4", 4.0, 45);  // keyframes at 0, 1.5 s, 3 s
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    r.setScrubKeyframeSnap(true);
    r.setSeekStrategy(SeekStrategy::Default);
    VideoFrameYuv420 f;
    ASSERT_EQ(r.readVideoFrameAt(3500000, &f, 0, 0, 0), 0);
    ASSERT_EQ(r.readVideoFrameAt(2500000, &f, 0, 0, 0), 0);
    EXPECT_EQ(f.ptsUs, 1500000);  // the keyframe before 2.5 s answers a backward scrub
    // Forward reads are exact.
    ASSERT_EQ(r.readVideoFrameAt(2700000, &f, 0, 0, 0), 0);
    EXPECT_NEAR(double(f.ptsUs), 2700000.0, 1.0);
    // Aggressive readers never snap.
    r.setSeekStrategy(SeekStrategy::Aggressive);
    ASSERT_EQ(r.readVideoFrameAt(2000000, &f, 0, 0, 0), 0);
    EXPECT_EQ(f.ptsUs, 2000000);
    r.resetSeekStrategyToAuto();
    EXPECT_EQ(r.seekStrategy(), SeekStrategy::Aggressive);  // 1.5 s keyframe interval
}

TEST_F(ReaderTest, ScalerFitsInsideTheBoxWithEvenSizes) {
    struct Case {
        const char *size;
        int targetW, targetH;
        int outW, outH;
    } cases[] = {
        {"640x360", 320, 320, 320, 180},
        {"360x640", 640, 360, 202, 360},  // 360 * 360 / 640 = 202.5 -> 202
        {"320x180", 1920, 1080, 320, 180},  // never enlarged
        {"320x180", 0, 1080, 320, 180},     // no box: native
        {"322x182", 161, 91, 160, 90},      // odd results rounded down to even
    };
    for (const auto &c : cases) {
        const auto path = customFixture(std::string("scale_") + c.size + ".mp4",
                                        {"-f", "lavfi", "-i", std::string("testsrc2=size=") + c.size + ":rate=10:duration=0.5",
                                         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        MediaSourceReader r;
        ASSERT_EQ(r.open(path), 0) << c.size;
        VideoFrameYuv420 f;
        ASSERT_EQ(r.readVideoFrameAt(0, &f, c.targetW, c.targetH, 0), 0);
        EXPECT_EQ(f.width, c.outW) << c.size;
        EXPECT_EQ(f.height, c.outH) << c.size;
        EXPECT_EQ(f.strides[0], (c.outW + 31) / 32 * 32);
        EXPECT_EQ(f.strides[1], ((c.outW + 1) / 2 + 31) / 32 * 32);
        EXPECT_EQ(f.strides[2], f.strides[1]);
        EXPECT_EQ(f.planes[0].size(), size_t(f.strides[0]) * size_t(c.outH));
        EXPECT_EQ(f.planes[2].size(), size_t(f.strides[2]) * size_t((c.outH + 1) / 2));
    }
}

TEST_F(ReaderTest, Nv12SourceKeepsDecoderPitchesAtNativeSize) {
    const auto path = customFixture("nv12.nut", {"-f", "lavfi", "-i", "testsrc2=size=100x60:rate=10:duration=0.5",
                                                 "-c:v", "rawvideo", "-pix_fmt", "nv12"});
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    VideoFrameYuv420 f;
    ASSERT_EQ(r.readVideoFrameAtNativeSize(0, &f), 0);
    EXPECT_TRUE(f.isNv12);
    EXPECT_GE(f.strides[0], 100);
    EXPECT_GE(f.strides[1], 100);
    EXPECT_EQ(f.strides[2], 0);
    EXPECT_EQ(f.planes[0].size(), size_t(f.strides[0]) * 60u);
    EXPECT_EQ(f.planes[1].size(), size_t(f.strides[1]) * 30u);
    EXPECT_TRUE(f.planes[2].empty());
    VideoFrameYuv420 planar;
    ASSERT_TRUE(normaliseFrameToYuv420P(f, &planar));
    VideoFrameYuv420 scaled;
    ASSERT_EQ(r.readVideoFrameAt(0, &scaled, 50, 50, 0), 0);
    EXPECT_FALSE(scaled.isNv12);
    EXPECT_EQ(scaled.width, 50);
    EXPECT_EQ(scaled.height, 30);
}

TEST_F(ReaderTest, BatchDecodesInTimeOrderAndAnswersInRequestOrder) {
    const auto path = gopClip("exact.mp4", 4.0, 45);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    std::vector<MediaSourceReader::ThumbnailRequest> reqs = {{3000000, 80, 60, false},
                                                            {1000000, 80, 60, false},
                                                            {2000000, 0, 0, false}};
    std::vector<uint64_t> order;
    LogCapture log;
    auto responses = r.readVideoFramesAt(reqs, [&](const auto &, uint64_t idx) { order.push_back(idx); });
    ASSERT_EQ(responses.size(), 3u);
    EXPECT_EQ(order, (std::vector<uint64_t>{1, 2, 0}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(responses[i].ok) << i;
        EXPECT_EQ(responses[i].rc, 0);
        EXPECT_EQ(responses[i].wantUs, reqs[i].wantUs);
        EXPECT_NEAR(double(responses[i].ptsUs), double(reqs[i].wantUs), 1.0) << i;
    }
    EXPECT_EQ(responses[0].frame.width, 80);
    EXPECT_EQ(responses[2].frame.width, 160);
    EXPECT_TRUE(log.contains("requests were not sorted by wantUs"));
    EXPECT_TRUE(log.contains("MediaSourceReader: batched 3 requests in 1 cluster total="));
    // The unsorted warning is given once per process.
    log.clear();
    r.readVideoFramesAt(reqs);
    EXPECT_FALSE(log.contains("requests were not sorted"));
}

TEST_F(ReaderTest, BatchKeyframeOnlyAndCancel) {
    const auto path = gopClip("exact.mp4", 4.0, 45);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    auto res = r.readVideoFramesAt({{2000000, 0, 0, true}});
    ASSERT_TRUE(res[0].ok);
    EXPECT_EQ(res[0].ptsUs, 1500000);  // the keyframe at or before 2 s (every 45 frames)
    std::atomic<bool> cancel{true};
    res = r.readVideoFramesAt({{0, 0, 0, false}, {1000000, 0, 0, false}}, {}, &cancel);
    EXPECT_FALSE(res[0].ok);
    EXPECT_EQ(res[0].rc, -22);
    EXPECT_EQ(res[0].ptsUs, INT64_MIN);
}

TEST_F(ReaderTest, DisplayMatrixRotation) {
    const auto base = gopClip("rot_base.mp4", 0.5, 15);
    struct Case {
        const char *tag;
        int expected;
    } cases[] = {{"90", 270}, {"180", 180}, {"270", 90}};
    for (const auto &c : cases) {
        const auto path = customFixture(std::string("rot_") + c.tag + ".mp4",
                                        {"-i", base, "-c", "copy", "-metadata:s:v:0", std::string("rotate=") + c.tag});
        MediaSourceReader r;
        ASSERT_EQ(r.open(path), 0);
        EXPECT_EQ(r.info().rotationDeg, c.expected) << c.tag;
    }
}

TEST_F(ReaderTest, RawStreamWithoutDurationIsScanned) {
    const auto path = customFixture("raw.h264", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=2",
                                                 "-c:v", "libx264", "-preset", "ultrafast", "-f", "h264"});
    LogCapture log;
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    EXPECT_TRUE(log.contains("full-file demux scan estimated durationUs="));
    EXPECT_NEAR(double(r.info().durationUs), 2.0e6, 70000.0);
    // The probes rewound the stream: pictures still decode.
    VideoFrameYuv420 f;
    EXPECT_EQ(r.readVideoFrameAtNativeSize(0, &f), 0);
    EXPECT_TRUE(f.usable());
}

TEST_F(ReaderTest, BadInputGivesClearErrorsNeverACrash) {
    jx::test::TempDir dir;
    const auto garbage = dir / "garbage.mp4";
    std::string noise(20000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    jx::test::writeFile(garbage, noise);
    const auto good = gopClip("facts.mp4", 2.0, 30, 30, true);
    const std::string whole = jx::test::readFile(good);
    const auto truncated = dir / "truncated.mp4";
    jx::test::writeFile(truncated, whole.substr(0, whole.size() / 3));
    const auto empty = dir / "empty.mp4";
    jx::test::writeFile(empty, "");

    for (const auto &p : {garbage, empty, dir / "missing.mp4"}) {
        LogCapture log;
        MediaSourceReader r;
        EXPECT_LT(r.open(p.string()), 0) << p;
        EXPECT_FALSE(r.isOpen());
        EXPECT_TRUE(log.contains("MediaSourceReader: avformat_open_input failed for") ||
                    log.contains("avformat_find_stream_info failed"))
            << p;
        VideoFrameYuv420 f;
        EXPECT_EQ(r.readVideoFrameAtNativeSize(0, &f), AVERROR(EINVAL));
        AudioPcmS16 pcm;
        int status = 0;
        EXPECT_EQ(r.readAudioPcmAt(0, 1024, &pcm, &status), AVERROR(EINVAL));
        EXPECT_EQ(status, 2);
        // A failed open leaves a reader that opens another file.
        EXPECT_EQ(r.open(good), 0);
    }
    // A truncated file (moov at the end) either refuses to open or reads with errors.
    MediaSourceReader r;
    if (r.open(truncated.string()) == 0) {
        VideoFrameYuv420 f;
        for (int64_t t : {0, 500000, 1900000}) r.readVideoFrameAtNativeSize(t, &f);
        AudioPcmS16 pcm;
        r.readAudioPcmAt(0, 4096, &pcm);
    }
}

TEST_F(ReaderTest, SettingsRefusedWhileOpen) {
    const auto path = gopClip("facts.mp4", 2.0, 30, 30, true);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    LogCapture log;
    r.setForceSoftwareDecode(true);
    r.setHwModeOverride({HwDecodeMode::NVDEC});
    EXPECT_TRUE(log.contains("setForceSoftwareDecode(true): reader already open for", spdlog::level::warn));
    EXPECT_TRUE(log.contains("MediaSourceReader::setHwModeOverride: reader already open for", spdlog::level::warn));
    r.close();
    log.clear();
    ScopedEnv hw("JX_DISABLE_HWACCEL", nullptr);
    r.setForceSoftwareDecode(true);
    ASSERT_EQ(r.open(path), 0);
    EXPECT_TRUE(log.contains("forced Software for codec h264"));
}

TEST_F(ReaderTest, KeyframeTimestampsFromIndex) {
    const auto path = gopClip("exact.mp4", 4.0, 45);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    const auto keys = r.getVideoKeyframeTimestampsUs();
    EXPECT_EQ(keys, (std::vector<int64_t>{0, 1500000, 3000000}));
}

TEST(CreationTime, ParseTable) {
    struct Case {
        const char *text;
        int64_t ms;
    } cases[] = {
        {"2024-03-05T10:20:30Z", 1709634030000},
        {"2024-03-05T10:20:30.123456Z", 1709634030000},
        {"2024-03-05T10:20:30+02:00", 1709634030000 - 7200000},
        {"2024-03-05T10:20:30-0130", 1709634030000 + 5400000},
        {"1969-12-31T23:59:59Z", 0},
        {"2024-13-05T10:20:30Z", 0},
        {"2024-03-05 10:20:30", 0},
        {"garbage", 0},
        {"", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(parseCreationTimeMs(c.text), c.ms) << c.text;
}

TEST(CreationTime, ProbedFromContainerTag) {
    const auto path = customFixture("ctime.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=5:duration=0.4",
                                                  "-c:v", "libx264", "-preset", "ultrafast", "-metadata",
                                                  "creation_time=2024-03-05T10:20:30.000000Z"});
    EXPECT_EQ(probeMediaCreationTimeMs(path), 1709634030000);
    EXPECT_EQ(probeMediaCreationTimeMs("/nonexistent/x.mp4"), 0);
}

// Hardware paths replayed through the decoder seam: a get_format rejection
// moves to the next candidate and then to software; a failing download arms
// the sticky software fallback. Each switch answers -11 and the next read seeks.
TEST(ReaderHardwareSeam, GetFormatRejectionWalksCandidatesToSoftware) {
    const auto path = gopClip("exact.mp4", 4.0, 45);
    auto backend = std::make_shared<jx::test::FakeHwBackend>();
    backend->rejectAtGetFormat = true;
    jx::test::ScopedBackend scoped(backend);
    LogCapture log;
    MediaSourceReader r;
    r.setHwModeOverride({HwDecodeMode::NVDEC, HwDecodeMode::QSV});
    ASSERT_EQ(r.open(path), 0);
    EXPECT_EQ(r.videoDecodeMode(), HwDecodeMode::NVDEC);
    VideoFrameYuv420 f;
    EXPECT_EQ(r.readVideoFrameAtNativeSize(1000000, &f), AVERROR(EAGAIN));
    EXPECT_EQ(r.videoDecodeMode(), HwDecodeMode::QSV);
    EXPECT_TRUE(log.contains("MediaSourceReader: HW mode nvdec rejected '" + path +
                             "' at get_format; reopened rc=0 as mode qsv; caller will reseek"));
    EXPECT_EQ(r.readVideoFrameAtNativeSize(1000000, &f), AVERROR(EAGAIN));
    EXPECT_EQ(r.videoDecodeMode(), HwDecodeMode::Software);
    ASSERT_EQ(r.readVideoFrameAtNativeSize(1000000, &f), 0);
    EXPECT_EQ(f.ptsUs, 1000000);
}

TEST(ReaderHardwareSeam, DownloadFailureArmsStickySoftware) {
    const auto path = gopClip("exact.mp4", 4.0, 45);
    auto backend = std::make_shared<jx::test::FakeHwBackend>();
    backend->framesAreHardware = true;
    backend->failTransfers = 1;
    jx::test::ScopedBackend scoped(backend);
    LogCapture log;
    MediaSourceReader r;
    r.setHwModeOverride({HwDecodeMode::QSV});
    ASSERT_EQ(r.open(path), 0);
    VideoFrameYuv420 f;
    EXPECT_EQ(r.readVideoFrameAtNativeSize(500000, &f), AVERROR(EAGAIN));
    EXPECT_TRUE(log.contains("av_hwframe_transfer_data rc=", spdlog::level::warn));
    EXPECT_TRUE(log.contains("hwframe_transfer failure for '" + path + "', fallback to sw armed"));
    EXPECT_EQ(r.videoDecodeMode(), HwDecodeMode::Software);
    ASSERT_EQ(r.readVideoFrameAtNativeSize(500000, &f), 0);
    EXPECT_EQ(f.ptsUs, 500000);
    // A batch stops at a mid-batch switch too.
    MediaSourceReader r2;
    backend->failTransfers = 1;
    r2.setHwModeOverride({HwDecodeMode::QSV});
    ASSERT_EQ(r2.open(path), 0);
    auto res = r2.readVideoFramesAt({{0, 0, 0, false}, {1000000, 0, 0, false}});
    EXPECT_EQ(res[0].rc, AVERROR(EAGAIN));
    EXPECT_EQ(res[1].rc, -22);
    EXPECT_TRUE(log.contains("sw fallback armed mid-batch at wantUs=0; stopping batch"));
}

} // namespace
