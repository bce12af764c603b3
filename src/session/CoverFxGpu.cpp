#include "session/CoverFxGpu.h"

#include <QCoreApplication>
#include <QThread>

#include "render/OffscreenRenderer.h"
#include "utils/Log.h"

namespace jx {

namespace {

bool onApplicationThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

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
        renderer_ = std::make_unique<OffscreenRenderer>();
        // The surface and context are made here, on the application thread;
        // the worker adopts them when it first initialises the renderer.
        if (const int rc = renderer_->prepareContext(); rc != 0)
            SPDLOG_WARN("CoverFxGpu: preparing the GL context failed rc={}", rc);
        painter_ = [this](Job &job) { return paintWithRenderer(job); };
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

QImage CoverFxGpu::bakeFx(int width, int height, const BakeRequest &r) {
    if (width <= 0 || height <= 0 || !r.frame || !r.frame->usable() || !r.fx) return {};
    if (onApplicationThread()) {
        // Waiting here would freeze the window for up to the timeout.
        SPDLOG_WARN("CoverFxGpu: bakeFx called on the GUI thread; drawing this layer without its FX");
        return {};
    }
    auto job = std::make_shared<Job>();
    job->width = width;
    job->height = height;
    job->frame = *r.frame;
    job->fill = r.fill;
    job->placement = r.placement;
    job->crop = r.crop;
    job->destRect = r.destRect;
    job->opacity = r.opacity;
    job->blurType = r.blurType;
    job->blurRadius = r.blurRadius;
    if (r.filter) {
        job->lutPath = r.filter->lutPath ? r.filter->lutPath : "";
        job->filter = *r.filter;
        job->filter->lutPath = job->lutPath.c_str();
    }
    if (r.chroma) job->chroma = *r.chroma;
    if (r.mask) job->mask = *r.mask;
    job->fx = *r.fx;
    job->fx.frame = &job->frame;
    if (r.fx->alphaFrame) {
        job->alphaFrame = *r.fx->alphaFrame;
        job->fx.alphaFrame = &*job->alphaFrame;
    }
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
        SPDLOG_ERROR("CoverFxGpu: bake timed out after {} ms; drawing this layer without its FX", timeoutMs);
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
        // A bake that throws answers with no picture; the layer is drawn
        // without its FX.
        (void)runGuarded("CoverFxGpu bake", [&] { result = painter_(*next.job); });
        next.rendezvous->answer(std::move(result));
    }
    if (renderer_) renderer_->shutdown(); // GL objects freed on the thread that owns them
}

QImage CoverFxGpu::paintWithRenderer(Job &job) {
    if (job.width != rendererWidth_ || job.height != rendererHeight_) {
        const int rc = renderer_->init(job.width, job.height, shaderDir_.toStdString());
        ++initCount_;
        if (rc != 0) {
            SPDLOG_WARN("CoverFxGpu: OffscreenRenderer::init({}x{}) failed rc={}", job.width, job.height, rc);
            rendererWidth_ = rendererHeight_ = 0;
            return {};
        }
        rendererWidth_ = job.width;
        rendererHeight_ = job.height;
    }
    PlateLook look;
    look.transform = job.placement;
    look.crop = job.crop;
    look.plateRect = job.destRect;
    look.opacity = job.opacity;
    look.blurType = job.blurType;
    look.blurStrength = job.blurRadius;
    look.blurCenterX = 0.5;
    look.blurCenterY = 0.5;
    look.borderWidth = 0;
    look.borderColor = 0xFFFFFFFFu;
    look.filter = job.filter ? &*job.filter : nullptr;
    look.chroma = job.chroma ? &*job.chroma : nullptr;
    look.mask = job.mask ? &*job.mask : nullptr;
    QImage result;
    const ClipPlate *plate = renderer_->paintClipPlate(job.frame, job.fill ? kScaleFill : kScaleFit, look, nullptr, &job.fx);
    if (!plate) {
        SPDLOG_WARN("CoverFxGpu: paintClipPlate failed (pool exhausted or invalid src)");
    } else {
        std::vector<uint8_t> rgba;
        if (renderer_->readPlateRgba(plate, &rgba) != 0) {
            SPDLOG_WARN("CoverFxGpu: readPlateRgba failed");
        } else {
            result = QImage(rgba.data(), job.width, job.height, 4 * job.width, QImage::Format_RGBA8888_Premultiplied)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    renderer_->releaseFramePlates();
    return result;
}

} // namespace jx
