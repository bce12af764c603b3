// The three-thread playback pipeline on generated clips: delivery order,
// bounded queues, the display window, seeks, end of stream and shutdown.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "av/AVDecoder.h"
#include "core/PlaybackPipeline.h"
#include "fakes/WaitFor.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"

namespace jx {
namespace {

using namespace std::chrono_literals;
using test::waitFor;


std::filesystem::path clip(int fps, double seconds = 3.0, bool audio = true)
{
    test::VideoFixtureOptions o;
    o.fps = fps;
    o.seconds = seconds;
    o.withAudio = audio;
    return test::makeVideoFixture("pipe_" + std::to_string(fps) + "_" + std::to_string(int(seconds)) +
                                      (audio ? "_av.mp4" : "_v.mp4"),
                                  o);
}

// Every picture a key frame: the worst case for stale pictures after a seek.
std::filesystem::path intraOnlyClip()
{
    const auto dir = clip(30).parent_path();
    const auto out = dir / "pipe_intra.mp4";
    if (!std::filesystem::exists(out))
        test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=6", "-c:v", "libx264", "-preset",
                         "ultrafast", "-g", "1", "-pix_fmt", "yuv420p", out.string()});
    return out;
}

// Plays and takes frames by following each head's own time, so the test does
// not depend on wall-clock pacing.
std::vector<int64_t> takeFrames(PlaybackPipeline &p, int count, int timeoutMs = 5000)
{
    std::vector<int64_t> pts;
    waitFor(
        [&] {
            auto r = p.renderTick(pts.empty() ? 0 : pts.back() + 33333, pts.empty());
            if (r.hasFrame)
                pts.push_back(r.frame->ptsUs);
            return int(pts.size()) >= count;
        },
        timeoutMs);
    return pts;
}

TEST(PlaybackPipeline, SyncWindowFollowsTheFrameRate)
{
    struct Case {
        double fps;
        int64_t tolerance;
    };
    for (const Case c : {Case{30, 16666}, Case{60, 16000}, Case{24, 20833}, Case{10, 40000}, Case{0, 20833}})
        EXPECT_EQ(PlaybackPipeline::computeSyncTolerance(c.fps), c.tolerance) << c.fps;

    for (auto [fps, lookahead, tol] : {std::tuple{24, 20833, 20833}, std::tuple{60, 8333, 16000}}) {
        PlaybackPipeline p;
        ASSERT_TRUE(p.open(clip(fps, 2).string()));
        EXPECT_EQ(p.stats().displayLookaheadUs, lookahead) << fps;
        EXPECT_EQ(p.stats().syncToleranceUs, tol) << fps;
    }
}

TEST(PlaybackPipeline, DeliversEveryFrameInOrder)
{
    PlaybackPipeline p;
    ASSERT_TRUE(p.open(clip(30).string()));
    EXPECT_TRUE(p.hasVideo());
    EXPECT_TRUE(p.hasAudio());
    p.play();
    const auto pts = takeFrames(p, 60);
    ASSERT_EQ(pts.size(), 60u);
    EXPECT_EQ(pts.front(), 0);
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_NEAR(pts[i] - pts[i - 1], 33333, 1) << i;
    EXPECT_EQ(p.stats().dropped, 0);
    EXPECT_EQ(p.lastDisplayedPtsUs(), pts.back());
    ASSERT_TRUE(p.lastDisplayedFrame().has_value());
    EXPECT_EQ(p.lastDisplayedFrame()->width, 320);
    EXPECT_GE(p.waitForAudioPrebuffer(3, 2000), 3);
}

TEST(PlaybackPipeline, QueuesStayWithinTheirCapacities)
{
    PlaybackPipeline::Capacities caps{4, 8, 3, 2};
    PlaybackPipeline p(caps);
    ASSERT_TRUE(p.open(clip(30).string()));
    p.play();
    // Nobody takes frames: back-pressure must stop the decoder and the reader.
    ASSERT_TRUE(waitFor([&] { return p.videoFrameQueueDepth() == 3; }));
    // The reader is stopped by the full packet queue behind the blocked decoder.
    ASSERT_TRUE(waitFor([&] { return p.videoPacketQueueDepth() == 4; }));
    const auto s = p.stats();
    EXPECT_LE(s.videoPacketPeak, 4);
    EXPECT_LE(s.audioPacketPeak, 8);
    EXPECT_LE(s.videoFramePeak, 3);
    EXPECT_LE(s.audioFramePeak, 2);
    EXPECT_LE(p.videoPacketQueueDepth(), 4);
    EXPECT_EQ(p.waitForAudioPrebuffer(0, 0), 2); // audio frames beyond capacity are dropped, never block
    // Taking frames lets the pipeline run again, still in order.
    const auto pts = takeFrames(p, 20);
    ASSERT_EQ(pts.size(), 20u);
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_GT(pts[i], pts[i - 1]);
}

TEST(PlaybackPipeline, DisplayWindowHoldsShowsAndDropsByHeadTime)
{
    // 24 fps: lookahead and tolerance are both 20833 us.
    test::LogCapture log; // outlives the pipeline, whose threads log
    PlaybackPipeline p;
    ASSERT_TRUE(p.open(clip(24).string()));
    p.play();
    ASSERT_TRUE(waitFor([&] { return p.videoFrameQueueDepth() >= 24; }));
    const int64_t frame = 41667;

    auto early = p.renderTick(-20834, false); // head 0 is 20834 ahead: held back
    EXPECT_FALSE(early.hasFrame);
    EXPECT_EQ(early.deltaUs, 20834);
    auto edge = p.renderTick(-20833, false); // exactly the lookahead: shown
    ASSERT_TRUE(edge.hasFrame);
    EXPECT_EQ(edge.frame->ptsUs, 0);

    // Head is now frame 1; a clock 20834 us past it drops it and shows frame 2.
    auto late = p.renderTick(frame + 20834, false);
    ASSERT_TRUE(late.hasFrame);
    EXPECT_EQ(late.drops, 1);
    EXPECT_NEAR(late.frame->ptsUs, 83333, 5);

    // Ten late frames: nine dropped, the cap reported with its value, no frame.
    const int64_t far = 3 * frame + 9 * frame + 10 * 20834 + 100000000;
    auto capped = p.renderTick(far, false);
    EXPECT_FALSE(capped.hasFrame);
    EXPECT_EQ(capped.drops, 9);
    EXPECT_TRUE(log.contains("drop cap hit (8 per tick)", spdlog::level::debug));
    // The next tick goes on with the frame after the nine dropped ones.
    auto forced = p.renderTick(0, true);
    ASSERT_TRUE(forced.hasFrame);
    EXPECT_NEAR(forced.frame->ptsUs, 500000, 5);
}

TEST(PlaybackPipeline, EmptyQueueAndAudioOnlyReturnNoFrame)
{
    PlaybackPipeline p;
    ASSERT_TRUE(p.open(clip(30).string()));
    // Parked: nothing decoded yet.
    const int32_t before = p.stats().dups;
    auto r = p.renderTick(5000, false);
    EXPECT_FALSE(r.hasFrame);
    EXPECT_EQ(r.ptsUs, 0);
    EXPECT_EQ(r.deltaUs, 0);
    EXPECT_EQ(r.audioUs, 5000);
    EXPECT_EQ(p.stats().dups, before + 1);

    const auto audioOnly = test::makeAudioFixture("pipe_audio.m4a", 2.0);
    PlaybackPipeline a;
    ASSERT_TRUE(a.open(audioOnly.string()));
    EXPECT_FALSE(a.hasVideo());
    EXPECT_TRUE(a.hasAudio());
    a.play();
    EXPECT_GE(a.waitForAudioPrebuffer(3, 2000), 3);
    auto ar = a.renderTick(0, true);
    EXPECT_FALSE(ar.hasFrame);
    EXPECT_EQ(a.stats().dups, 0);
    EXPECT_EQ(a.stats().displayed, 0);
}

TEST(PlaybackPipeline, SeekWhilePlayingShowsTheTargetNotAStaleFrame)
{
    // Full queues at the old position are the hard case: a producer blocked
    // on a full queue appends its old picture after the seek emptied it.
    // Both an intra-only clip and one with a key frame every second (where the
    // decoder must be flushed before the new position's key frame).
    for (const auto &file : {intraOnlyClip(), clip(30, 6)}) {
    ASSERT_FALSE(file.empty());
    PlaybackPipeline p;
    ASSERT_TRUE(p.open(file.string()));
    p.play();
    for (int64_t target : {4000000, 500000, 3000000, 100000, 2000000, 0}) {
        ASSERT_TRUE(waitFor([&] { return p.videoFrameQueueDepth() >= 32; })) << target;
        p.seek(target);
        EXPECT_TRUE(p.isSeekPending());
        EXPECT_EQ(p.lastDisplayedPtsUs(), -1);
        EXPECT_FALSE(p.lastDisplayedFrame().has_value());
        PlaybackPipeline::RenderTickResult shown;
        ASSERT_TRUE(waitFor([&] {
            shown = p.renderTick(target, true);
            return shown.hasFrame;
        })) << target;
        EXPECT_GE(shown.frame->ptsUs, target) << target;
        EXPECT_LT(shown.frame->ptsUs, target + 40000) << target;
        EXPECT_FALSE(p.isSeekPending());
        EXPECT_EQ(p.lastDisplayedPtsUs(), shown.frame->ptsUs);
    }
    }
}

TEST(PlaybackPipeline, SeekWhileParkedWaitsForPlay)
{
    PlaybackPipeline p;
    ASSERT_TRUE(p.open(clip(30).string()));
    p.seek(1500000);
    using W = PlaybackPipeline::Worker;
    // Never played: every worker parks at once; the reader keeps the seek for later.
    ASSERT_TRUE(waitFor([&] {
        return p.isWorkerParked(W::Demux) && p.isWorkerParked(W::VideoDecode) &&
               (!p.hasAudio() || p.isWorkerParked(W::AudioDecode));
    }));
    EXPECT_EQ(p.videoFrameQueueDepth(), 0);
    EXPECT_TRUE(p.isSeekPending());
    p.play();
    const auto pts = takeFrames(p, 1);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_GE(pts[0], 1500000);
    EXPECT_LT(pts[0], 1540000);
}

TEST(PlaybackPipeline, EndOfStreamThenSeekPlaysAgain)
{
    PlaybackPipeline p;
    ASSERT_TRUE(p.open(clip(30, 1).string()));
    p.play();
    std::vector<int64_t> pts;
    // Take everything until the stream ends and the queue stays empty.
    waitFor([&] {
        auto r = p.renderTick(0, true);
        if (r.hasFrame)
            pts.push_back(r.frame->ptsUs);
        return pts.size() >= 30;
    });
    EXPECT_EQ(pts.size(), 30u);
    // Once the decoder has drained the end of the stream, nothing more may come.
    ASSERT_TRUE(waitFor([&] { return p.videoDrainedAtEnd(); }));
    EXPECT_FALSE(p.renderTick(0, true).hasFrame);
    // The reader, asleep at the end of the file, wakes for a pause (and parks)
    // and for the seek that follows.
    p.pause();
    ASSERT_TRUE(waitFor([&] { return p.isWorkerParked(PlaybackPipeline::Worker::Demux); }));
    p.seek(0);
    p.play();
    const auto again = takeFrames(p, 5);
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[0], 0);
}

TEST(PlaybackPipeline, OpenCloseAndReopen)
{
    test::LogCapture log;
    PlaybackPipeline p;
    EXPECT_FALSE(p.open("/nonexistent/clip.mp4"));
    EXPECT_TRUE(log.contains("PlaybackPipeline: demuxer open failed for '/nonexistent/clip.mp4'"));
    const auto file = clip(30);
    ASSERT_TRUE(p.open(file.string()));
    EXPECT_FALSE(p.open(file.string()));
    EXPECT_TRUE(log.contains("PlaybackPipeline::open called twice on"));
    p.play();
    ASSERT_EQ(takeFrames(p, 3).size(), 3u);
    // Close while the workers are blocked on full queues must not hang.
    ASSERT_TRUE(waitFor([&] { return p.videoFrameQueueDepth() >= 32; }));
    p.close();
    EXPECT_FALSE(p.hasVideo());
    EXPECT_EQ(p.videoFrameQueueDepth(), 0);
    ASSERT_TRUE(p.open(file.string()));
    p.play();
    const auto pts = takeFrames(p, 5);
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts[0], 0);
}

TEST(PlaybackPipeline, TargetAudioFormatIsValidatedAndLoggedOnChange)
{
    test::LogCapture log;
    PlaybackPipeline p;
    p.setTargetAudioFormat(0, 2);
    EXPECT_TRUE(log.contains("PlaybackPipeline::setTargetAudioFormat: invalid sr=0 ch=2; ignored", spdlog::level::warn));
    p.setTargetAudioFormat(48000, 2); // the initial format: nothing to say
    EXPECT_EQ(log.count("setTargetAudioFormat: sr="), 0);
    p.setTargetAudioFormat(44100, 1);
    p.setTargetAudioFormat(44100, 1);
    EXPECT_EQ(log.count("PlaybackPipeline::setTargetAudioFormat: sr=44100 ch=1"), 1);
}

TEST(PlaybackPipeline, PauseParksTheWorkers)
{
    PlaybackPipeline p;
    ASSERT_TRUE(p.open(clip(30).string()));
    p.play();
    ASSERT_EQ(takeFrames(p, 2).size(), 2u);
    p.pause();
    using W = PlaybackPipeline::Worker;
    // Take what is queued (a decoder blocked on a full frame queue parks once it has room).
    ASSERT_TRUE(waitFor([&] {
        while (p.renderTick(0, true).hasFrame) {
        }
        return p.isWorkerParked(W::VideoDecode);
    }));
    // The parked decoder adds nothing.
    while (p.renderTick(0, true).hasFrame) {
    }
    EXPECT_EQ(p.videoFrameQueueDepth(), 0);
    EXPECT_TRUE(p.isWorkerParked(W::VideoDecode));
    p.play();
    EXPECT_EQ(takeFrames(p, 2).size(), 2u);
}

// Pretends the first pictures live in device memory and cannot be downloaded.
class FailingTransferBackend : public HwDecodeBackend {
public:
    explicit FailingTransferBackend(int failures) : failuresLeft(failures) {}
    bool isHardwareFrame(const AVFrame *) override { return failuresLeft.load() > 0; }
    int transferFrame(AVFrame *, const AVFrame *) override
    {
        --failuresLeft;
        return AVERROR(EIO);
    }
    std::atomic<int> failuresLeft;
};

TEST(PlaybackPipeline, RepeatedDownloadFailuresSwitchToSoftwareAndContinue)
{
    test::LogCapture log;
    const auto file = clip(30);
    setHwDecodeBackendForTesting(std::make_shared<FailingTransferBackend>(3));
    PlaybackPipeline p;
    const bool opened = p.open(file.string());
    setHwDecodeBackendForTesting(nullptr);
    ASSERT_TRUE(opened);
    p.play();
    const auto pts = takeFrames(p, 10);
    ASSERT_EQ(pts.size(), 10u);
    EXPECT_EQ(log.count("PlaybackPipeline: hwframe_transfer rc="), 3);
    EXPECT_TRUE(log.contains("PlaybackPipeline: 3 consecutive hwframe_transfer failures -- falling back to software "
                             "decode"));
    // Playback resumes from the last packet the failing decoder took (decoder
    // delay puts that a few frames ahead), not from the next key frame at 1 s.
    EXPECT_LT(pts.front(), 1000000);
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_NEAR(pts[i] - pts[i - 1], 33333, 1) << i;
}

} // namespace
} // namespace jx
