#pragma once
// Composes the project cover on the GPU: a worker thread named "CoverFxGpu"
// with the export's offscreen render target takes one compose job at a time,
// runs the shared frame builder over the job's own copy of the frame
// description (each job decodes the single frames it needs), draws the layer
// stack as the export draws it, reads the canvas back and hands the picture
// to the waiting caller through a rendezvous. The caller waits at most the
// compose timeout and then gets no picture.
//
// Threads: construct and destroy on the application (GUI) thread, which also
// creates the renderer's context, so the worker never waits for the GUI
// thread; any thread may then call composeFrame, which blocks it until the
// answer or the timeout. mutex_ guards jobs_ and stopping_; each
// rendezvous's own mutex guards its answer. A caller never holds both; the
// worker takes mutex_ before a rendezvous only while draining.

#include <QImage>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "render/FrameBuilder.h"
#include "utils/WorkerThread.h"

namespace jx {

class ExportRenderTarget;

class CoverFxGpu {
public:
    static constexpr int kDefaultComposeTimeoutMs = 10000;

    // One queued frame; owns its description, so it outlives a caller that
    // gave up waiting.
    struct Job {
        FrameDescription description; // its width x height is the picture's size
        int64_t timeUs = 0;
    };

    // Composes one job into a premultiplied picture of the description's
    // size (null on failure). The default draws with the worker's renderer.
    using Painter = std::function<QImage(Job &job)>;

    explicit CoverFxGpu(QString shaderDir, Painter painter = {});
    ~CoverFxGpu();
    CoverFxGpu(const CoverFxGpu &) = delete;
    CoverFxGpu &operator=(const CoverFxGpu &) = delete;

    // The frame of description at timeUs (premultiplied ARGB32 of the
    // description's size), or null: for a size that is not positive, on a
    // failure or after the timeout.
    QImage composeFrame(FrameDescription description, int64_t timeUs);

    void setComposeTimeoutMs(int ms) { timeoutMs_ = ms; }
    // How often the renderer was initialised (tests: one per canvas size change).
    int rendererInitCount() const { return initCount_; }

private:
    struct Rendezvous {
        std::mutex mutex;
        std::condition_variable done;
        QImage result;
        bool finished = false;
        void answer(QImage image);
    };
    struct Queued {
        std::shared_ptr<Job> job;
        std::shared_ptr<Rendezvous> rendezvous;
    };

    void workerLoop();
    QImage composeWithRenderer(Job &job);

    QString shaderDir_;
    Painter painter_;
    std::unique_ptr<ExportRenderTarget> target_; // context made here, used only by the worker
    int rendererWidth_ = 0, rendererHeight_ = 0; // worker thread
    std::atomic<int> initCount_{0};
    std::atomic<int> timeoutMs_{kDefaultComposeTimeoutMs};
    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::deque<Queued> jobs_; // mutex_
    bool stopping_ = false;   // mutex_
    WorkerThread thread_;
};

} // namespace jx
