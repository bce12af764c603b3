#include "session/CoverFxGpu.h"

#include <QCoreApplication>
#include <QThread>

#include <pthread.h>

#include <algorithm>

#include "render/CanvasBackgroundDesc.h"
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
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "CoverFxGpu");
        workerLoop();
    });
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
        try {
            result = painter_(*next.job);
        } catch (const std::exception &e) {
            SPDLOG_ERROR("CoverFxGpu: bake threw: {}", e.what());
        }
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
    // The layer is drawn alone onto the canvas, which stands in for its
    // plate: placement, crop, opacity, blur, filter, chroma key and mask as
    // the preview draws them. (No effect-script engine is linked into this
    // build, so the effect state adds nothing to the draw.) The canvas is
    // always opaque, so the layer is drawn over black and over white: the
    // difference gives its coverage, the black pass its premultiplied colour.
    const auto drawOver = [&](uint32_t background, std::vector<uint8_t> *out) -> int {
        CanvasBackgroundDesc bg;
        bg.type = 0;
        bg.color = background;
        renderer_->setCanvasBackground(bg);
        const int scaleMode = job.fill ? 1001 : 1000;
        const VideoFrameYuv420 *f = &job.frame;
        const PixelRect &d = job.destRect;
        const DrawTransform &t = job.placement;
        const float *adjust = job.filter ? job.filter->adjust.data() : nullptr;
        const float *hsl = job.filter ? job.filter->hsl.data() : nullptr;
        const bool filterOn = job.filter && job.filter->enabled;
        const bool chromaOn = job.chroma && job.chroma->enabled;
        int rc = renderer_->renderClear();
        renderer_->setOpacity(job.opacity);
        renderer_->setSourceRect(job.crop.srcRect[0], job.crop.srcRect[1], job.crop.srcRect[2], job.crop.srcRect[3]);
        renderer_->setCropAngle(job.crop.cropAngleRad);
        if (rc == 0) {
            if (job.mask && chromaOn)
                rc = renderer_->renderFrameOverlayMaskedChromaKey(f, scaleMode, d.x, d.y, d.width, d.height, t, *job.mask,
                                                                  job.chroma->keyRed, job.chroma->keyGreen,
                                                                  job.chroma->keyBlue, job.chroma->intensity,
                                                                  job.chroma->spill);
            else if (job.mask && filterOn)
                rc = renderer_->renderFrameOverlayMaskedFiltered(f, scaleMode, d.x, d.y, d.width, d.height, t, *job.mask,
                                                                 job.filter->filterId, job.filter->lutIntensity, adjust,
                                                                 hsl, job.lutPath);
            else if (job.mask)
                rc = renderer_->renderFrameOverlayMasked(f, scaleMode, d.x, d.y, d.width, d.height, t, *job.mask);
            else if (chromaOn)
                rc = renderer_->renderFrameOverlayChromaKey(f, scaleMode, d.x, d.y, d.width, d.height, t,
                                                            job.chroma->keyRed, job.chroma->keyGreen, job.chroma->keyBlue,
                                                            job.chroma->intensity, job.chroma->spill);
            else if (filterOn)
                rc = renderer_->renderFrameOverlayFilteredBlurred(f, scaleMode, d.x, d.y, d.width, d.height, t,
                                                                  job.filter->filterId, job.filter->lutIntensity, adjust,
                                                                  hsl, job.blurType, job.blurRadius, 0.5, 0.5, job.lutPath);
            else
                rc = renderer_->renderFrameOverlayBlurred(f, scaleMode, d.x, d.y, d.width, d.height, t, job.blurType,
                                                          job.blurRadius, 0.5, 0.5);
        }
        if (rc != 0) return rc;
        return renderer_->readRgba(out) == 0 ? 0 : 1;
    };
    QImage result;
    std::vector<uint8_t> overBlack, overWhite;
    int rc = drawOver(0xFF000000u, &overBlack);
    if (rc == 0) rc = drawOver(0xFFFFFFFFu, &overWhite);
    if (rc == 1) {
        SPDLOG_WARN("CoverFxGpu: readPlateRgba failed");
    } else if (rc != 0) {
        SPDLOG_WARN("CoverFxGpu: painting the layer failed rc={}", rc);
    } else {
        result = QImage(job.width, job.height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < job.height; ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(result.scanLine(y));
            const uint8_t *b = overBlack.data() + size_t(y) * job.width * 4;
            const uint8_t *w = overWhite.data() + size_t(y) * job.width * 4;
            for (int x = 0; x < job.width; ++x, b += 4, w += 4) {
                // Over white every channel gains 255 x (1 - coverage).
                const int gain = ((w[0] - b[0]) + (w[1] - b[1]) + (w[2] - b[2])) / 3;
                const int alpha = std::clamp(255 - gain, 0, 255);
                row[x] = qRgba(std::min<int>(b[0], alpha), std::min<int>(b[1], alpha), std::min<int>(b[2], alpha),
                               alpha);
            }
        }
    }
    return result;
}

} // namespace jx
