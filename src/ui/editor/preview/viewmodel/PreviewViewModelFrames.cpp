// The view model's pictures outside the GL preview: clip stills for the
// inspector, the hover frames of library assets, the eyedropper's colour and
// the drag cursor stack.

#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>

#include "core/IMediaSourceCache.h"
#include "core/thumbs/ThumbnailExtractor.h"
#include "project/CompositionLayer.h"
#include "project/MediaInfo.h"
#include "project/VideoSlice.h"
#include "session/EditorSession.h"
#include "ui/editor/preview/FilterThumbProvider.h"
#include "ui/editor/preview/HoverFramePreviewProvider.h"
#include "ui/editor/preview/PreviewFrameImages.h"
#include "utils/Log.h"
#include "utils/WorkerThread.h"

namespace jx {

// State of the hover jobs. seq is written on the GUI thread and read by the
// worker (relaxed is enough: it only decides whether a result is still
// wanted); frames is touched by the one worker thread only.
struct ForeignHoverState {
    std::atomic<int> seq{0};
    ForeignFrameCache frames;
};

namespace {

// Inspector stills: long side 240, decoded at twice that so the decoder's
// even rounding does not change the shape; the eyedropper reads a frame fitted in 960.
constexpr int kStillLongSide = 240;
constexpr int kStillDecodeBox = 2 * kStillLongSide;
constexpr int kSampleBox = 960;
constexpr int kHoverPhotoW = 960, kHoverPhotoH = 540;

const CompositionLayer *findVideoLayer(const CompositionFrame &frame, const std::string &uuid) {
    for (const CompositionLayer *l : frame.visibleLayers())
        if (l && l->kind == kLayerKindVideo && l->sliceUuid == uuid && !l->sourcePath.empty()) return l;
    return nullptr;
}

int pixelIndex(double t, int size) { return std::min(int(std::lround((size - 1) * t)), size - 1); }

} // namespace

void PreviewViewModel::setHoverFrameProvider(HoverFramePreviewProvider *provider) { hoverFrameProvider_ = provider; }

void PreviewViewModel::setFilterThumbProvider(FilterThumbProvider *provider) { filterThumbProvider_ = provider; }

QString PreviewViewModel::updateFilterThumbFrame(const QString &uuid) try {
    if (!filterThumbProvider_ || !session_ || !session_->hasProject() || uuid.isEmpty()) return {};
    const VideoSlice *slice = session_->findVideoSlice(uuid.toStdString());
    if (!slice) return {};
    const QString source = QString::fromStdString(slice->mediaInfo.imagePath);
    const QString hash = session_->assetHashFromImagePath(source);
    if (hash.isEmpty()) return {};
    QImage image;
    if (slice->mediaInfo.type == kMediaTypePhoto) {
        image.load(source);
        if (image.isNull() && !slice->mediaInfo.imagePreviewPath.empty())
            image.load(QString::fromStdString(slice->mediaInfo.imagePreviewPath));
        if (image.isNull()) {
            SPDLOG_WARN("PreviewViewModel: filter thumb photo load failed uuid={} source='{}'", uuid.toStdString(),
                        source.toStdString());
            return {};
        }
        if (std::max(image.width(), image.height()) > kStillLongSide)
            image = image.scaled(kStillLongSide, kStillLongSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image = image.convertToFormat(QImage::Format_RGB888);
    } else {
        VideoFrameYuv420 frame;
        // The playhead may lie where the source has no frame: the in-point always has one.
        bool ok = decodeSliceFrameAtPlayhead(uuid, &frame, kStillDecodeBox);
        if (!ok && session_->mediaSourceCache() && !source.isEmpty())
            ok = session_->mediaSourceCache()->readVideoFrameAt(slice->mediaInfo.imagePath, slice->beginUs, &frame,
                                                                kStillDecodeBox, kStillDecodeBox, 0) == 0;
        if (!ok) return {};
        image = decodedFrameToRgbImage(frame, kStillLongSide);
    }
    if (image.isNull()) return {};
    filterThumbProvider_->setThumbFrame(hash, image);
    SPDLOG_DEBUG("PreviewViewModel: filter thumb frame updated uuid={} hash={}", uuid.toStdString(),
                 hash.toStdString());
    return hash;
} catch (...) {
    reportEntryFailure("PreviewViewModel::updateFilterThumbFrame");
    return {};
}

void PreviewViewModel::clearFilterThumbFrame(const QString &assetHash) try {
    if (!filterThumbProvider_ || assetHash.isEmpty()) return;
    filterThumbProvider_->clearThumbFrame(assetHash);
    SPDLOG_DEBUG("PreviewViewModel: filter thumb frame cleared hash={}", assetHash.toStdString());
} catch (...) {
    reportEntryFailure("PreviewViewModel::clearFilterThumbFrame");
}

bool PreviewViewModel::decodeSliceFrameAtPlayhead(const QString &uuid, VideoFrameYuv420 *frame, int box) {
    if (!frame || !session_ || !session_->hasProject() || uuid.isEmpty()) return false;
    const std::string id = uuid.toStdString();
    const VideoSlice *slice = session_->findVideoSlice(id);
    IMediaSourceCache *cache = session_->mediaSourceCache();
    if (!slice || slice->mediaInfo.type == kMediaTypePhoto || !cache) return false;
    const CompositionFrame cf = session_->compositionFrameAtUs(session_->effectivePlayheadMs() * 1000);
    std::string path = slice->mediaInfo.imagePath;
    int64_t sourceUs = slice->beginUs;
    if (const CompositionLayer *l = findVideoLayer(cf, id)) {
        path = l->sourcePath;
        sourceUs = l->sourceUsAt(cf.timeUs);
    }
    if (path.empty()) return false;
    // Both sides given: the decoder scales while converting, never a full-size frame here.
    return cache->readVideoFrameAt(path, sourceUs, frame, box, box, 0) == 0;
}

QUrl PreviewViewModel::sliceFrameUrl(const QString &uuid) try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty()) return {};
    const VideoSlice *slice = session_->findVideoSlice(uuid.toStdString());
    if (!slice) return {};
    if (slice->mediaInfo.type == kMediaTypePhoto)
        return slice->mediaInfo.imagePath.empty() ? QUrl()
                                                  : QUrl::fromLocalFile(QString::fromStdString(slice->mediaInfo.imagePath));
    VideoFrameYuv420 frame;
    if (!decodeSliceFrameAtPlayhead(uuid, &frame, kStillDecodeBox)) return {};
    const QImage image = decodedFrameToRgbImage(frame, kStillLongSide);
    return image.isNull() ? QUrl() : pngDataUrl(image);
} catch (...) {
    reportEntryFailure("PreviewViewModel::sliceFrameUrl");
    return {};
}

QUrl PreviewViewModel::mainVideoFrameUrl() try {
    if (!session_ || !session_->hasProject() || !session_->mediaSourceCache()) return {};
    const CompositionFrame cf = session_->compositionFrameAtUs(session_->effectivePlayheadMs() * 1000);
    for (const CompositionLayer *l : cf.visibleLayers()) {
        if (!l || (l->kind != kLayerKindVideo && l->kind != kLayerKindPhoto) || l->sourcePath.empty()) continue;
        if (l->kind == kLayerKindPhoto) return QUrl::fromLocalFile(QString::fromStdString(l->sourcePath));
        VideoFrameYuv420 frame;
        if (session_->mediaSourceCache()->readVideoFrameAt(l->sourcePath, l->sourceUsAt(cf.timeUs), &frame,
                                                           kStillDecodeBox, kStillDecodeBox, 0) != 0)
            return {};
        const QImage image = decodedFrameToRgbImage(frame, kStillLongSide);
        return image.isNull() ? QUrl() : pngDataUrl(image);
    }
    return {};
} catch (...) {
    reportEntryFailure("PreviewViewModel::mainVideoFrameUrl");
    return {};
}

void PreviewViewModel::requestForeignAssetFrame(const QString &path, int assetType, qlonglong atUs) try {
    if (!foreign_) foreign_ = std::make_shared<ForeignHoverState>();
    if (!workerPool_) {
        workerPool_ = std::make_unique<QThreadPool>();
        workerPool_->setMaxThreadCount(1);  // jobs run one at a time, in order
    }
    // First, also for an empty path: every earlier request is stale from here on.
    const int seq = foreign_->seq.fetch_add(1, std::memory_order_relaxed) + 1;
    if (path.isEmpty()) return;
    auto state = foreign_;
    if (assetType != 0) {
        IMediaSourceCache *cache = session_ ? session_->mediaSourceCache() : nullptr;
        if (!cache) return;
        const std::string file = path.toStdString();
        workerPool_->start([this, state, cache, file, atUs, seq] {
            const auto decode = [&] { return state->frames.frameAt(cache, file, atUs); };
            const QImage image = guardedCall("PreviewViewModel hover frame", decode, QImage());
            if (image.isNull() || state->seq.load(std::memory_order_relaxed) != seq) return;
            QMetaObject::invokeMethod(this, [this, image, seq] { deliverForeignFrame(image, seq); },
                                      Qt::QueuedConnection);
        });
        return;
    }
    workerPool_->start([this, state, path, seq] {
        const auto decode = [&] { return ThumbnailExtractor::extractImageFit(path, kHoverPhotoW, kHoverPhotoH); };
        const QImage image = guardedCall("PreviewViewModel hover photo", decode, QImage());
        if (image.isNull() || state->seq.load(std::memory_order_relaxed) != seq) return;
        QMetaObject::invokeMethod(this, [this, image, seq] { deliverForeignFrame(image, seq); }, Qt::QueuedConnection);
    });
} catch (...) {
    reportEntryFailure("PreviewViewModel::requestForeignAssetFrame");
}

void PreviewViewModel::deliverForeignFrame(const QImage &image, int seq) {
    if (!hoverFrameProvider_) return;
    hoverFrameProvider_->setFrame(image);
    Q_EMIT foreignAssetFrameReady(QUrl(QStringLiteral("image://%1/%2").arg(QStringLiteral("jxmediahover")).arg(seq)));
}

QColor PreviewViewModel::sampleSliceColorAtUv(const QString &uuid, QPointF uv) try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty()) return {};
    const std::string id = uuid.toStdString();
    const VideoSlice *slice = session_->findVideoSlice(id);
    if (!slice) return {};
    double x = uv.x(), y = uv.y();
    // uv is a point of the cropped picture: take it into the full source.
    const CompositionFrame cf = session_->compositionFrameAtUs(session_->playheadUs());
    for (const CompositionLayer *l : cf.visibleLayers()) {
        if (!l || l->sliceUuid != id) continue;
        const CropRectF &c = l->cropRect;
        x = std::clamp(c.left + (c.right - c.left) * x, 0.0, 1.0);
        y = std::clamp(c.top + (c.bottom - c.top) * y, 0.0, 1.0);
        break;
    }
    x = std::clamp(x, 0.0, 1.0);
    y = std::clamp(y, 0.0, 1.0);

    if (slice->mediaInfo.type != kMediaTypePhoto) {
        const std::string key = "V:" + id + "@" + std::to_string(session_->effectivePlayheadMs());
        if (key != sampleKey_ || !sampleFrame_) {
            auto frame = std::make_shared<VideoFrameYuv420>();
            if (!decodeSliceFrameAtPlayhead(uuid, frame.get(), kSampleBox) || !frame->usable()) {
                sampleFrame_.reset();
                sampleKey_.clear();
                return {};
            }
            sampleFrame_ = std::move(frame);
            sampleImage_ = QImage();
            sampleKey_ = key;
        }
        const VideoFrameYuv420 &f = *sampleFrame_;
        return yuvPixelColor(f, pixelIndex(x, f.width), pixelIndex(y, f.height));
    }
    const std::string &path = slice->mediaInfo.imagePath;
    if (path.empty()) return {};
    const std::string key = "P:" + path;
    if (key != sampleKey_) {
        sampleImage_ = QImage(QString::fromStdString(path));
        sampleFrame_.reset();
        sampleKey_ = sampleImage_.isNull() ? std::string() : key;
    }
    if (sampleImage_.isNull()) return {};
    return sampleImage_.pixelColor(pixelIndex(x, sampleImage_.width()), pixelIndex(y, sampleImage_.height()));
} catch (...) {
    reportEntryFailure("PreviewViewModel::sampleSliceColorAtUv");
    return {};
}


} // namespace jx
