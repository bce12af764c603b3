#pragma once
// Bakes one layer of the project cover with its scripted effects on the GPU:
// a worker thread named "CoverFxGpu" with its own offscreen renderer takes
// one bake job at a time, paints the layer's frame with its effects into a
// canvas-sized plate, reads it back and hands the picture to the waiting
// caller through a rendezvous. The caller waits at most the bake timeout and
// then draws the layer without its effects.
//
// Threads: construct and destroy on the application (GUI) thread, which also
// creates the renderer's context, so the worker never waits for the GUI
// thread. bakeFx blocks its caller and so is refused on the GUI thread: call
// it from the thread that composes the cover. mutex_ guards jobs_ and
// stopping_; each rendezvous's own mutex guards its answer. A caller never
// holds both; the worker takes mutex_ before a rendezvous only while draining.

#include <QImage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/VideoFrameYuv420.h"
#include "project/EffectStates.h"
#include "render/ClipPlatePainter.h"
#include "render/DrawRecords.h"
#include "render/LayerStack.h"
#include "render/PixelRect.h"
#include "utils/WorkerThread.h"

namespace jx {

class OffscreenRenderer;

class CoverFxGpu {
public:
    static constexpr int kDefaultBakeTimeoutMs = 10000;

    // What the caller passes; read only during bakeFx.
    struct BakeRequest {
        const VideoFrameYuv420 *frame = nullptr;
        int fill = 0; // 1: the layer fills its rectangle (scale mode 1001)
        DrawTransform placement;
        SrcCrop crop;
        PixelRect destRect; // canvas pixels
        float opacity = 1.0f;
        int blurType = 0;
        double blurRadius = 0.0;
        const PlateFilterOptions *filter = nullptr;
        const PlateChromaOptions *chroma = nullptr;
        const MaskModel *mask = nullptr;
        const ClipFxParams *fx = nullptr; // required
    };

    // One queued bake; owns copies of everything, so it outlives a caller
    // that gave up waiting.
    struct Job {
        int width = 0, height = 0;
        VideoFrameYuv420 frame;
        std::optional<VideoFrameYuv420> alphaFrame;
        int fill = 0;
        DrawTransform placement;
        SrcCrop crop;
        PixelRect destRect;
        float opacity = 1.0f;
        int blurType = 0;
        double blurRadius = 0.0;
        std::optional<PlateFilterOptions> filter;
        std::string lutPath; // the filter's table, owned here
        std::optional<PlateChromaOptions> chroma;
        std::optional<MaskModel> mask;
        ClipFxParams fx; // its frame pointers point into this job
    };

    // Paints one job into a canvas-sized premultiplied picture (null on
    // failure). The default paints with the worker's offscreen renderer.
    using Painter = std::function<QImage(Job &job)>;

    explicit CoverFxGpu(QString shaderDir, Painter painter = {});
    ~CoverFxGpu();
    CoverFxGpu(const CoverFxGpu &) = delete;
    CoverFxGpu &operator=(const CoverFxGpu &) = delete;

    // The baked canvas-sized picture (premultiplied ARGB32), or null: on the
    // GUI thread, for an unusable request, on a failure or after the timeout.
    QImage bakeFx(int width, int height, const BakeRequest &request);

    void setBakeTimeoutMs(int ms) { timeoutMs_ = ms; }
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
    QImage paintWithRenderer(Job &job);

    QString shaderDir_;
    Painter painter_;
    std::unique_ptr<OffscreenRenderer> renderer_; // context made here, used only by the worker
    int rendererWidth_ = 0, rendererHeight_ = 0;  // worker thread
    std::atomic<int> initCount_{0};
    std::atomic<int> timeoutMs_{kDefaultBakeTimeoutMs};
    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::deque<Queued> jobs_; // mutex_
    bool stopping_ = false;   // mutex_
    WorkerThread thread_;
};

} // namespace jx
