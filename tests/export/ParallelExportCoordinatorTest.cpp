// The parallel export coordinator against scripted pipelines and a recording
// sink: the worker plan, frame order, audio placement, and every way a run
// ends (cancel, worker failure, sink failure, abandoned worker).

#include <condition_variable>
#include <gtest/gtest.h>

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>

#include "export/ExportInternal.h"
#include "export/ParallelExportCoordinator.h"
#include "utils/ThreadReaper.h"

namespace {

using Coordinator = jx::ParallelExportCoordinator;

jx::ExportConfig configWithFrames(int frames, int fps = 30, int width = 64, int height = 36) {
    jx::ExportConfig c;
    c.width = width;
    c.height = height;
    c.fps = fps;
    jx::ExportSegment s;
    s.startUs = 0;
    s.endUs = static_cast<int64_t>(frames) * 1000000 / fps;
    c.segments.push_back(s);
    return c;
}

struct Recorded {
    std::mutex mutex;
    std::vector<int32_t> frames;
    std::vector<std::pair<int64_t, int32_t>> audio; // (start, count) per pushed frame
    int64_t audioSamples = 0;
    bool flushed = false;
    int singleRuns = 0;
    std::vector<std::pair<int32_t, int32_t>> ranges;
};

class RecordingSink : public Coordinator::Sink {
public:
    RecordingSink(std::shared_ptr<Recorded> r, int failAt) : r_(std::move(r)), failAt_(failAt) {}
    int open(const jx::ExportConfig &) override { return 0; }
    int pushFrame(jx::ExportRenderedFrame &frame) override {
        if (frame.frameIndex == failAt_) return jx::kEncoderFail;
        std::lock_guard lock(r_->mutex);
        r_->frames.push_back(frame.frameIndex);
        if (frame.audioFrameCount > 0) r_->audio.emplace_back(frame.audioStartSample, frame.audioFrameCount);
        r_->audioSamples += static_cast<int64_t>(frame.audioSamples.size()) / 2;
        ++encoded_;
        return 0;
    }
    int flushAndClose() override {
        r_->flushed = true;
        return 0;
    }
    int32_t framesEncoded() const override { return encoded_; }
    bool zeroCopyActive() const override { return false; }

private:
    std::shared_ptr<Recorded> r_;
    int failAt_;
    int32_t encoded_ = 0;
};

// A render-only pipeline that renders its range with abutting audio blocks
// (the last one may run past the export's end), failing
// with failCode at failFrame.
struct ScriptedPipelines {
    std::shared_ptr<Recorded> r = std::make_shared<Recorded>();
    int failFrame = -1;
    int failCode = jx::kRenderFail;
    int sinkFailAt = -1;
    bool holdWorkers = false; // workers do not return before release()
    std::mutex holdMutex;
    std::condition_variable holdCv;
    bool released = false;
    int held = 0; // workers waiting in their hold or not yet past it

    void release() {
        {
            std::lock_guard lock(holdMutex);
            released = true;
        }
        holdCv.notify_all();
    }
    // True once every held worker has left its hold.
    bool waitAllLeft() {
        std::unique_lock lock(holdMutex);
        return holdCv.wait_for(lock, std::chrono::seconds(30), [this] { return held == 0; });
    }
    int padFrame = -1; // this frame's audio block runs 50 samples long

    Coordinator::Backends backends(int cores = 8) {
        Coordinator::Backends b;
        b.logicalProcessors = cores;
        b.parallelEnabled = [] { return true; };
        auto self = this;
        b.runPipeline = [self](const jx::ExportConfig &c, const Coordinator::ProgressFn &) -> int {
            if (!c.renderOnly) {
                std::lock_guard lock(self->r->mutex);
                ++self->r->singleRuns;
                return 0;
            }
            {
                std::lock_guard lock(self->r->mutex);
                self->r->ranges.emplace_back(c.rangeFirstFrame, c.rangeEndFrame);
            }
            const auto sampleAt = [&c](int64_t i) {
                return static_cast<int64_t>(c.audioSampleRate) * (i * 1000000 / c.fps) / 1000000;
            };
            struct Hold {
                ScriptedPipelines *s;
                explicit Hold(ScriptedPipelines *p) : s(p) {
                    if (!s->holdWorkers) return;
                    std::lock_guard lock(s->holdMutex);
                    ++s->held;
                }
                ~Hold() {
                    if (!s->holdWorkers) return;
                    std::unique_lock lock(s->holdMutex);
                    s->holdCv.wait(lock, [this] { return s->released; });
                    --s->held;
                    s->holdCv.notify_all();
                }
            } hold{self};
            for (int32_t i = c.rangeFirstFrame; i < c.rangeEndFrame; ++i) {
                if (i == self->failFrame) return self->failCode;
                jx::ExportRenderedFrame f;
                f.frameIndex = i;
                f.pixelKind = jx::ExportPixelKind::PlanarYuv420;
                f.audioStartSample = sampleAt(i) - sampleAt(c.rangeFirstFrame);
                f.audioFrameCount = static_cast<int32_t>(sampleAt(i + 1) - sampleAt(i)) + (i == self->padFrame ? 50 : 0);
                f.audioSamples.assign(static_cast<size_t>(f.audioFrameCount) * 2, 0);
                if (!c.frameSink(std::move(f))) return jx::kCancelled;
            }
            return 0;
        };
        b.makeSink = [self] { return std::make_unique<RecordingSink>(self->r, self->sinkFailAt); };
        return b;
    }
};

} // namespace

TEST(ParallelExportCoordinator, PlanSplitsFramesAmongWorkersAndBoundsTheQueues) {
    struct Case {
        int frames, cores, width, height;
        int workers, chunk, depth;
    } cases[] = {
        {300, 8, 64, 36, 4, 75, 75},
        {119, 8, 64, 36, 1, 119, 119},
        {120, 8, 64, 36, 2, 60, 60},
        {600, 2, 64, 36, 1, 600, 600},
        {3000, 16, 1920, 1080, 4, 750, 126},
        {3000, 16, 3840, 2160, 4, 750, 31},
        {2, 8, 64, 36, 1, 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.cores << " cores, " << c.width);
        const auto p = Coordinator::plan(configWithFrames(c.frames, 30, c.width, c.height), c.cores);
        EXPECT_EQ(p.totalFrames, c.frames);
        EXPECT_EQ(p.workers, c.workers);
        EXPECT_EQ(p.chunk, c.chunk);
        EXPECT_EQ(p.queueDepth, c.depth);
    }
}

TEST(ParallelExportCoordinator, EnvironmentSwitchAcceptsOnlyTheYesWords) {
    const QByteArray saved = qgetenv("JX_EXPORT_PARALLEL");
    for (const char *yes : {"1", "true", "On", "YES"}) {
        qputenv("JX_EXPORT_PARALLEL", yes);
        EXPECT_TRUE(jx::exportParallelEnabled()) << yes;
    }
    for (const char *no : {"0", "", "enable", "2"}) {
        qputenv("JX_EXPORT_PARALLEL", no);
        EXPECT_FALSE(jx::exportParallelEnabled()) << no;
    }
    qunsetenv("JX_EXPORT_PARALLEL");
    EXPECT_FALSE(jx::exportParallelEnabled());
    if (!saved.isNull()) qputenv("JX_EXPORT_PARALLEL", saved);
}

TEST(ParallelExportCoordinator, SinglePathWhenOffAudioOnlyOrShort) {
    struct Case {
        const char *name;
        int frames;
        bool enabled, audioOnly;
    } cases[] = {{"switch off", 300, false, false}, {"audio only", 300, true, true}, {"119 frames", 119, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPipelines s;
        auto b = s.backends();
        b.parallelEnabled = [e = c.enabled] { return e; };
        auto config = configWithFrames(c.frames);
        config.audioOnly = c.audioOnly;
        EXPECT_EQ(Coordinator(b).run(config), 0);
        EXPECT_EQ(s.r->singleRuns, 1);
        EXPECT_TRUE(s.r->ranges.empty());
    }
}

TEST(ParallelExportCoordinator, ParallelRunEncodesEveryFrameInOrderWithAbuttingAudio) {
    ScriptedPipelines s;
    s.padFrame = 300;
    auto config = configWithFrames(301);
    int progressCalls = 0;
    int lastDone = 0;
    const int rc = Coordinator(s.backends()).run(config, [&](int32_t done, int32_t total, double) {
        ++progressCalls;
        lastDone = done;
        EXPECT_EQ(total, 301);
        return true;
    });
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(s.r->flushed);
    ASSERT_EQ(s.r->frames.size(), 301u);
    for (int i = 0; i < 301; ++i) ASSERT_EQ(s.r->frames[i], i);
    EXPECT_EQ(progressCalls, 301);
    EXPECT_EQ(lastDone, 301);
    std::sort(s.r->ranges.begin(), s.r->ranges.end());
    EXPECT_EQ(s.r->ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 76}, {76, 152}, {152, 228}, {228, 301}}));

    // Blocks abut across worker boundaries; the over-long last block is cut
    // at the total (301 frames at 30 fps = 10,033,333 us -> 481,599 samples).
    const int64_t total = Coordinator::plan(config, 8).totalAudioSamples;
    EXPECT_EQ(total, 481599);
    int64_t expectedStart = 0;
    for (const auto &[start, count] : s.r->audio) {
        ASSERT_EQ(start, expectedStart);
        expectedStart = start + count;
    }
    EXPECT_EQ(expectedStart, total);
}

TEST(ParallelExportCoordinator, RunEndsWithTheRightCodeAndNoTrailerWhenStopped) {
    struct Case {
        const char *name;
        int failFrame, sinkFailAt;
        bool cancelAtFirst;
        int expected;
    } cases[] = {
        {"cancel on first progress", -1, -1, true, jx::kCancelled},
        {"worker render failure", 200, -1, false, jx::kRenderFail},
        {"first worker fails early", 3, -1, false, jx::kRenderFail},
        {"sink encoder failure", -1, 100, false, jx::kEncoderFail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPipelines s;
        s.failFrame = c.failFrame;
        s.sinkFailAt = c.sinkFailAt;
        const auto started = std::chrono::steady_clock::now();
        const int rc = Coordinator(s.backends()).run(configWithFrames(300),
                                                     [&](int32_t, int32_t, double) { return !c.cancelAtFirst; });
        EXPECT_EQ(rc, c.expected);
        EXPECT_FALSE(s.r->flushed);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20))
            << "every worker stops without reaching the join limit";
    }
}

TEST(ParallelExportCoordinator, AWorkerThatOutlivesTheJoinLimitIsAbandonedSafely) {
    ScriptedPipelines s;
    s.holdWorkers = true;
    auto b = s.backends();
    b.joinTimeoutMs = 20;
    const int rc = Coordinator(b).run(configWithFrames(300), [](int32_t, int32_t, double) { return false; });
    EXPECT_EQ(rc, jx::kRenderFail);
    EXPECT_FALSE(s.r->flushed);
    // The abandoned workers still hold their queues and flags: let them end
    // after the run is gone (sanitizer builds see any use after free).
    EXPECT_GT(jx::ThreadReaper::instance().pending(), 0u);
    s.release();
    EXPECT_TRUE(s.waitAllLeft()) << "the abandoned workers end once released";
    jx::ThreadReaper::instance().joinAll();
    EXPECT_EQ(jx::ThreadReaper::instance().pending(), 0u);
}
