// The cover's compose worker with a scripted painter: the job's own copy of
// the description, preconditions, the timeout against a stalled job, and
// callers released when the worker goes away.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "session/CoverFxGpu.h"
#include "support/LogCapture.h"

namespace {

// A description of one layer at w x h.
jx::FrameDescription describe(int w, int h) {
    jx::FrameDescription d;
    d.width = w;
    d.height = h;
    jx::CompositionLayer layer;
    layer.sourcePath = "clip.mp4";
    d.layers = {layer};
    return d;
}

// Runs composeFrame off the GUI thread, as the cover workers do.
std::future<QImage> composeOffGui(jx::CoverFxGpu &gpu, int w, int h) {
    return std::async(std::launch::async, [&gpu, w, h] { return gpu.composeFrame(describe(w, h), 100); });
}

struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

} // namespace

TEST(CoverFxGpu, ComposesEachJobFromItsOwnDescriptionOnAnyThread) {
    std::atomic<int> painted{0};
    jx::CoverFxGpu gpu("unused", [&](jx::CoverFxGpu::Job &job) {
        ++painted;
        EXPECT_EQ(job.timeUs, 100);
        EXPECT_EQ(job.description.layers.size(), 1u);
        EXPECT_EQ(job.description.layers.front().sourcePath, "clip.mp4");
        QImage img(job.description.width, job.description.height, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::red);
        return img;
    });
    const QImage composed = composeOffGui(gpu, 32, 18).get();
    ASSERT_FALSE(composed.isNull());
    EXPECT_EQ(composed.size(), QSize(32, 18));
    EXPECT_EQ(painted, 1);

    // A size that is not positive never reaches the worker.
    EXPECT_TRUE(composeOffGui(gpu, 0, 18).get().isNull());
    EXPECT_TRUE(gpu.composeFrame(describe(32, -1), 100).isNull());
    EXPECT_EQ(painted, 1);

    // The GUI thread (the cover writer) waits for its answer too: the worker
    // never waits for the GUI thread.
    EXPECT_EQ(gpu.composeFrame(describe(8, 8), 100).size(), QSize(8, 8));
    EXPECT_EQ(painted, 2);
}

TEST(CoverFxGpu, AStalledJobTimesOutAndItsLateAnswerIsDropped) {
    Gate gate;
    jx::CoverFxGpu gpu("unused", [&](jx::CoverFxGpu::Job &job) {
        gate.wait();
        return QImage(job.description.width, job.description.height, QImage::Format_ARGB32_Premultiplied);
    });
    gpu.setComposeTimeoutMs(100);
    jx::test::LogCapture log;
    EXPECT_TRUE(composeOffGui(gpu, 8, 8).get().isNull());
    EXPECT_TRUE(log.contains("CoverFxGpu: compose timed out after 100 ms; no cover picture"));
    gate.release(); // the worker answers a rendezvous nobody waits for
    gpu.setComposeTimeoutMs(5000);
    EXPECT_FALSE(composeOffGui(gpu, 8, 8).get().isNull());
}

TEST(CoverFxGpu, DestroyingTheWorkerReleasesWaitingCallersWithNoPicture) {
    Gate gate;
    std::future<QImage> first, second;
    std::atomic<bool> painting{false};
    std::thread releaser;
    {
        jx::CoverFxGpu gpu("unused", [&](jx::CoverFxGpu::Job &job) {
            painting = true;
            gate.wait();
            return QImage(job.description.width, job.description.height, QImage::Format_ARGB32_Premultiplied);
        });
        first = composeOffGui(gpu, 8, 8);
        while (!painting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        second = composeOffGui(gpu, 8, 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // queued behind the first
        // Opens the gate while the destructor waits for the running job; it
        // is joined below, so it never touches the gate after the test ends.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.release();
        });
    } // destroyed: the running job finishes, the queued one is drained
    releaser.join();
    EXPECT_FALSE(first.get().isNull());
    EXPECT_TRUE(second.get().isNull());
}
