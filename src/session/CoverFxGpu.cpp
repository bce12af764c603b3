#include "session/CoverFxGpu.h"

#include "core/MediaSourceCache.h"
#include "export/ExportConfig.h"
#include "export/ExportFrameBuilder.h"
#include "export/ExportRenderTarget.h"
#include "utils/Log.h"

namespace jx {

void CoverFxGpu::Rendezvous::answer(QImage image) {
    {
        std::lock_guard lock(mutex);
        result = std::move(image);
        finished = true;
    }
    done.notify_one();
}

CoverFxGpu::CoverFxGpu(QString shaderDir, Painter painter)
    : shaderDir_(std::move(shaderDir)), painter_(std::move(painter)) {
    if (!painter_) {
        target_ = std::make_unique<ExportRenderTarget>();
        // The surface and context are made here, on the application thread;
        // the worker adopts them when it first initialises the renderer.
        if (const int rc = target_->prepare(); rc != 0)
            SPDLOG_WARN("CoverFxGpu: preparing the GL context failed rc={}", rc);
        painter_ = [this](Job &job) { return composeWithRenderer(job); };
    }
    thread_ = WorkerThread("CoverFxGpu", [this](std::stop_token) { workerLoop(); });
}

CoverFxGpu::~CoverFxGpu() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    jobReady_.notify_all();
    thread_.join();
}

QImage CoverFxGpu::composeFrame(FrameDescription description, int64_t timeUs) {
    if (description.width <= 0 || description.height <= 0)
        return {};
    auto job = std::make_shared<Job>();
    job->description = std::move(description);
    job->timeUs = timeUs;
    auto rendezvous = std::make_shared<Rendezvous>();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(job), rendezvous});
    }
    jobReady_.notify_one();

    const int timeoutMs = timeoutMs_;
    std::unique_lock lock(rendezvous->mutex);
    if (!rendezvous->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&rendezvous] { return rendezvous->finished; })) {
        SPDLOG_ERROR("CoverFxGpu: compose timed out after {} ms; no cover picture", timeoutMs);
        return {};
    }
    return rendezvous->result.copy();
}

void CoverFxGpu::workerLoop() {
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(mutex_);
            jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                // Release every waiter with no picture.
                for (Queued &q : jobs_) q.rendezvous->answer({});
                jobs_.clear();
                break;
            }
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        QImage result;
        // A job that throws answers with no picture.
        (void)runGuarded("CoverFxGpu compose", [&] { result = painter_(*next.job); });
        next.rendezvous->answer(std::move(result));
    }
    if (target_) target_->shutdown(); // GL objects freed on the thread that owns them
}

QImage CoverFxGpu::composeWithRenderer(Job &job) {
    const FrameDescription &d = job.description;
    if (d.width != rendererWidth_ || d.height != rendererHeight_) {
        const int rc = target_->init(d.width, d.height, shaderDir_.toStdString());
        ++initCount_;
        if (rc != 0) {
            SPDLOG_WARN("CoverFxGpu: OffscreenRenderer::init({}x{}) failed rc={}", d.width, d.height, rc);
            rendererWidth_ = rendererHeight_ = 0;
            return {};
        }
        rendererWidth_ = d.width;
        rendererHeight_ = d.height;
    }
    // The export's sources around the shared builder, private to this job:
    // each picture is decoded once, for this one frame.
    ExportConfig config;
    config.width = d.width;
    config.height = d.height;
    config.fitMode = d.fitMode;
    config.transitions = d.transitions;
    config.segments.reserve(d.layers.size());
    for (const CompositionLayer &layer : d.layers) {
        ExportSegment segment;
        static_cast<CompositionLayer &>(segment) = layer;
        config.segments.push_back(std::move(segment));
    }
    MediaSourceCache cache;
    ExportFrameBuilder builder(config, &cache);
    FrameLists lists;
    LayerStack stack;
    builder.prepare(job.timeUs, &lists);
    builder.build(job.timeUs, lists, &stack);
    std::vector<uint8_t> rgba;
    if (const int rc = target_->compose(stack, builder.plates()); rc != 0) {
        SPDLOG_WARN("CoverFxGpu: composing the cover frame failed rc={}", rc);
        return {};
    }
    if (target_->readRgba(&rgba) != 0 || rgba.size() < size_t(d.width) * d.height * 4) {
        SPDLOG_WARN("CoverFxGpu: reading the cover frame back failed");
        return {};
    }
    // The canvas is opaque: its bytes read as premultiplied as they stand.
    return QImage(rgba.data(), d.width, d.height, 4 * d.width, QImage::Format_RGBA8888_Premultiplied)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace jx
