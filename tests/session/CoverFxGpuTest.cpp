// The cover's GPU effect bake with a scripted painter: preconditions, the
// refusal on the GUI thread, the timeout against a stalled bake, and callers
// released when the baker goes away.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "session/CoverFxGpu.h"
#include "support/LogCapture.h"

namespace {

jx::VideoFrameYuv420 grayFrame(int w = 16, int h = 16) {
    jx::VideoFrameYuv420 f;
    f.width = w;
    f.height = h;
    f.planes[0].assign(size_t(w) * h, 128);
    f.planes[1].assign(size_t(w / 2) * (h / 2), 128);
    f.planes[2].assign(size_t(w / 2) * (h / 2), 128);
    f.strides = {w, w / 2, w / 2};
    return f;
}

// Runs bakeFx off the GUI thread, as the cover composer does.
std::future<QImage> bakeOffGui(jx::CoverFxGpu &gpu, int w, int h, const jx::CoverFxGpu::BakeRequest &r) {
    return std::async(std::launch::async, [&gpu, w, h, r] { return gpu.bakeFx(w, h, r); });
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

TEST(CoverFxGpu, BakesOffTheGuiThreadWithTheJobsOwnCopies) {
    std::atomic<int> painted{0};
    jx::CoverFxGpu gpu("unused", [&](jx::CoverFxGpu::Job &job) {
        ++painted;
        EXPECT_EQ(job.fx.frame, &job.frame) << "the effect reads the job's copy";
        EXPECT_EQ(std::string(job.filter->lutPath), "look.png");
        QImage img(job.width, job.height, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::red);
        return img;
    });
    const jx::VideoFrameYuv420 frame = grayFrame();
    jx::ClipFxParams fx;
    fx.frame = &frame;
    jx::PlateFilterOptions filter;
    std::string lut = "look.png";
    filter.lutPath = lut.c_str();
    jx::CoverFxGpu::BakeRequest r;
    r.frame = &frame;
    r.fx = &fx;
    r.filter = &filter;

    const QImage baked = bakeOffGui(gpu, 32, 18, r).get();
    ASSERT_FALSE(baked.isNull());
    EXPECT_EQ(baked.size(), QSize(32, 18));
    EXPECT_EQ(painted, 1);

    // Unusable requests never reach the worker.
    jx::CoverFxGpu::BakeRequest noFx = r;
    noFx.fx = nullptr;
    EXPECT_TRUE(bakeOffGui(gpu, 32, 18, noFx).get().isNull());
    const jx::VideoFrameYuv420 empty;
    jx::CoverFxGpu::BakeRequest noFrame = r;
    noFrame.frame = &empty;
    EXPECT_TRUE(bakeOffGui(gpu, 32, 18, noFrame).get().isNull());
    EXPECT_TRUE(bakeOffGui(gpu, 0, 18, r).get().isNull());

    // On the GUI thread the bake is refused at once.
    jx::test::LogCapture log;
    EXPECT_TRUE(gpu.bakeFx(32, 18, r).isNull());
    EXPECT_TRUE(log.contains("CoverFxGpu: bakeFx called on the GUI thread"));
    EXPECT_EQ(painted, 1);
}

TEST(CoverFxGpu, AStalledBakeTimesOutAndItsLateAnswerIsDropped) {
    Gate gate;
    jx::CoverFxGpu gpu("unused", [&](jx::CoverFxGpu::Job &job) {
        gate.wait();
        return QImage(job.width, job.height, QImage::Format_ARGB32_Premultiplied);
    });
    gpu.setBakeTimeoutMs(100);
    const jx::VideoFrameYuv420 frame = grayFrame();
    jx::ClipFxParams fx;
    jx::CoverFxGpu::BakeRequest r;
    r.frame = &frame;
    r.fx = &fx;
    jx::test::LogCapture log;
    EXPECT_TRUE(bakeOffGui(gpu, 8, 8, r).get().isNull());
    EXPECT_TRUE(log.contains("CoverFxGpu: bake timed out after 100 ms; drawing this layer without its FX"));
    gate.release(); // the worker answers a rendezvous nobody waits for
    gpu.setBakeTimeoutMs(5000);
    EXPECT_FALSE(bakeOffGui(gpu, 8, 8, r).get().isNull());
}

TEST(CoverFxGpu, DestroyingTheBakerReleasesWaitingCallersWithNoPicture) {
    Gate gate;
    std::future<QImage> first, second;
    const jx::VideoFrameYuv420 frame = grayFrame();
    jx::ClipFxParams fx;
    jx::CoverFxGpu::BakeRequest r;
    r.frame = &frame;
    r.fx = &fx;
    std::atomic<bool> painting{false};
    std::thread releaser;
    {
        jx::CoverFxGpu gpu("unused", [&](jx::CoverFxGpu::Job &job) {
            painting = true;
            gate.wait();
            return QImage(job.width, job.height, QImage::Format_ARGB32_Premultiplied);
        });
        first = bakeOffGui(gpu, 8, 8, r);
        while (!painting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        second = bakeOffGui(gpu, 8, 8, r);
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // queued behind the first
        // Opens the gate while the destructor waits for the running bake; it
        // is joined below, so it never touches the gate after the test ends.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.release();
        });
    } // destroyed: the running bake finishes, the queued one is drained
    releaser.join();
    EXPECT_FALSE(first.get().isNull());
    EXPECT_TRUE(second.get().isNull());
}
