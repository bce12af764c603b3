// Cover previews (coalesced, one decode at a time on the global pool, each
// result written to a PNG and announced with coverPreviewReady) and the
// preview of a media file outside the project.

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTransform>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include "core/MediaAssetPreviewPlayer.h"
#include "core/MediaSourceReader.h"
#include "core/VideoFrameYuv420.h"
#include "project/CompositionLayer.h"
#include "project/PageState.h"
#include "project/Project.h"
#include "session/PlaybackController.h"
#include "session/detail/CompositionQuery.h"
#include "utils/Log.h"

namespace jx {

namespace {
constexpr int kTimelineBoxW = 672;
constexpr int kTimelineBoxH = 320;
constexpr double kWideAspect = 2.1;
constexpr int kCropBoxW = 1280;
constexpr int kCropBoxH = 720;
constexpr int kTimelineShortSide = 320;
constexpr int kCropShortSide = 720;
constexpr int64_t kFirstFrameOffsetUs = 16'667;
constexpr int kPngQuality = 80;
// A picture side beyond any decoder's output: refusing it keeps the RGB
// buffer far from the limits of its size arithmetic.
constexpr int kMaxDimension = 16384;
const char *const kCoverFileName = "jx_cover_preview.png";

// The default composer: the bottom visual layer of the snapshot at the time,
// baked to cover the output box. Works only on the snapshot copy it is given.
QImage composeBottomLayer(const EditorSession::CompositionSnapshot &snapshot, int64_t timeUs, int w, int h) {
    if (!snapshot.layers)
        return {};
    const std::vector<CompositionLayer> &layers = *snapshot.layers;
    const CompositionLayer *bottom = nullptr;
    for (size_t i : detail::activeLayerPositions(layers, snapshot.queryIndex.get(), timeUs)) {
        const CompositionLayer &l = layers[i];
        if ((l.kind != kLayerKindVideo && l.kind != kLayerKindPhoto) || l.sourcePath.empty())
            continue;
        if (!bottom || l.zOrder < bottom->zOrder)
            bottom = &l;
    }
    if (!bottom)
        return {};
    CoverDecodeRequest request;
    request.path = bottom->sourcePath;
    request.isPhoto = bottom->kind == kLayerKindPhoto;
    request.sourceUs = bottom->sourceUsAt(timeUs);
    request.decodeWidth = w;
    request.decodeHeight = h;
    request.outWidth = w;
    request.outHeight = h;
    request.rotation = bottom->rotation;
    return PlaybackController::decodeCoverFrameSync(request);
}
} // namespace

struct PlaybackController::CoverJob {
    CoverDecodeRequest request;
    qlonglong targetMs = 0;
    bool cropPreview = false;
    int composeWidth = 0;
    int composeHeight = 0;
    EditorSession::CompositionSnapshot snapshot; // taken on the GUI thread
};

void PlaybackController::setCoverComposer(CoverComposer composer) {
    coverComposer_ = composer ? std::make_shared<const CoverComposer>(std::move(composer)) : nullptr;
}

// --- Requests -----------------------------------------------------------------------

void PlaybackController::requestCoverPreview(qlonglong timelineMs) {
    const qlonglong clamped = std::max<qlonglong>(0, timelineMs);
    SPDLOG_DEBUG("requestCoverPreview: timelineMs={} clamped={} busy={} pending={}", timelineMs, clamped,
                 coverPreviewBusy_, coverPendingMs_);
    coverPendingMs_ = clamped;
    coverPendingUuid_.clear();
    if (!coverPreviewBusy_)
        kickOffCoverPreview();
}

void PlaybackController::requestCoverPreviewForUuid(const QString &uuid, qlonglong timelineMs) {
    const qlonglong clamped = std::max<qlonglong>(0, timelineMs);
    SPDLOG_DEBUG("requestCoverPreviewForUuid: uuid={} timelineMs={} clamped={} busy={} pending={}", uuid.toStdString(),
                 timelineMs, clamped, coverPreviewBusy_, coverPendingMs_);
    coverPendingMs_ = clamped;
    coverPendingUuid_ = uuid;
    if (!coverPreviewBusy_)
        kickOffCoverPreview();
}

void PlaybackController::kickOffCoverPreview() {
    while (!coverPreviewBusy_ && coverPendingMs_ >= 0) {
        const qlonglong t = coverPendingMs_;
        const QString uuid = coverPendingUuid_;
        coverPendingMs_ = -1;
        coverPendingUuid_.clear();
        coverInflightMs_ = t;
        CoverJob job;
        const bool resolved =
            uuid.isEmpty() ? resolveCoverSourceAt(t, &job.request) : resolveCoverSourceForUuid(uuid, t, &job.request);
        if (!resolved) {
            SPDLOG_DEBUG("kickOffCoverPreview: resolve failed targetMs={} uuid='{}'", t, uuid.toStdString());
            coverInflightMs_ = -1;
            Q_EMIT session_->coverPreviewReady(QUrl(), t);
            continue;
        }
        coverPreviewBusy_ = true;
        job.targetMs = t;
        job.cropPreview = !uuid.isEmpty();
        if (job.cropPreview) {
            job.request.decodeWidth = job.request.outWidth > 0 ? job.request.outWidth : kCropBoxW;
            job.request.decodeHeight = job.request.outHeight > 0 ? job.request.outHeight : kCropBoxH;
        } else {
            const QSize canvas = session_->projectCanvasSize();
            int w = kTimelineBoxW, h = kTimelineBoxH;
            if (canvas.width() > 0 && canvas.height() > 0) {
                const double aspect = double(canvas.width()) / canvas.height();
                if (aspect >= kWideAspect)
                    h = std::max(1, int(std::lround(kTimelineBoxW / aspect)));
                else
                    w = std::max(1, int(std::lround(aspect * kTimelineBoxH)));
            }
            job.request.decodeWidth = w;
            job.request.decodeHeight = h;
            job.snapshot = session_->compositionSnapshot();
        }
        job.composeWidth = job.request.outWidth > 0 ? job.request.outWidth : job.request.decodeWidth;
        job.composeHeight = job.request.outHeight > 0 ? job.request.outHeight : job.request.decodeHeight;
        SPDLOG_DEBUG("kickOffCoverPreview: launching worker targetMs={} sourceUs={} path='{}' isCropPreview={}", t,
                     job.request.sourceUs, job.request.path, job.cropPreview);
        const std::shared_ptr<const CoverComposer> composer = coverComposer_;
        QPointer<PlaybackController> self(this);
        coverWorker_ = QtConcurrent::run(QThreadPool::globalInstance(), [job = std::move(job), composer, self] {
            SPDLOG_DEBUG("coverPreview worker: begin decode targetMs={} isCropPreview={}", job.targetMs,
                         job.cropPreview);
            QImage image;
            if (job.cropPreview)
                image = decodeCoverFrameSync(job.request);
            else if (composer)
                image = (*composer)(job.snapshot, job.targetMs * 1000, job.composeWidth, job.composeHeight);
            else
                image = composeBottomLayer(job.snapshot, job.targetMs * 1000, job.composeWidth, job.composeHeight);
            SPDLOG_DEBUG("coverPreview worker: decode finished targetMs={} isNull={} W={} H={}", job.targetMs,
                         image.isNull(), image.width(), image.height());
            // The controller waits for this worker before it goes, so self
            // is either alive here or already cleared.
            if (self) {
                const qlonglong targetMs = job.targetMs;
                QMetaObject::invokeMethod(
                    self.data(), [self, image, targetMs] {
                        if (self)
                            self->onCoverPreviewDecoded(image, targetMs);
                        else
                            SPDLOG_DEBUG("coverPreview GUI callback: session destroyed; dropping result targetMs={}",
                                         targetMs);
                    },
                    Qt::QueuedConnection);
                SPDLOG_DEBUG("coverPreview worker: posted GUI callback targetMs={}", job.targetMs);
            } else {
                SPDLOG_DEBUG("coverPreview worker: session gone before GUI dispatch targetMs={}", job.targetMs);
            }
        });
        return;
    }
}

void PlaybackController::onCoverPreviewDecoded(const QImage &image, qlonglong targetMs) {
    SPDLOG_DEBUG("onCoverPreviewDecoded: targetMs={} isNull={} W={} H={}", targetMs, image.isNull(), image.width(),
                 image.height());
    const QUrl url = saveCoverPreviewImage(image);
    if (image.isNull())
        SPDLOG_WARN("onCoverPreviewDecoded: decode failed at timelineMs={}", targetMs);
    coverPreviewBusy_ = false;
    coverInflightMs_ = -1;
    Q_EMIT session_->coverPreviewReady(url, targetMs);
    kickOffCoverPreview();
}

QUrl PlaybackController::saveCoverPreviewImage(const QImage &image) {
    if (image.isNull())
        return {};
    // A per-user folder, and a write that lands whole: QML may be reading the
    // previous picture while the next one is written.
    QString folder = coverFolder_;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/jx");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + QLatin1String(kCoverFileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG", kPngQuality) || !file.commit()) {
        SPDLOG_WARN("saveCoverPreviewImage: save failed '{}'", path.toStdString());
        return {};
    }
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("v=") + QString::number(++coverPreviewSerial_));
    return url;
}

QUrl PlaybackController::decodeCoverPreviewFrame(qlonglong timelineMs) {
    CoverDecodeRequest resolved;
    if (!resolveCoverSourceAt(timelineMs, &resolved))
        return {};
    CoverDecodeRequest request;
    request.path = resolved.path;
    request.sourceUs = resolved.sourceUs;
    request.isPhoto = resolved.isPhoto;
    request.decodeWidth = kTimelineBoxW;
    request.decodeHeight = kTimelineBoxH;
    const QImage image = decodeCoverFrameSync(request);
    if (image.isNull()) {
        SPDLOG_WARN("decodeCoverPreviewFrame: decode failed at timelineMs={}", timelineMs);
        return {};
    }
    return saveCoverPreviewImage(image);
}

// --- Resolving the source of a cover ----------------------------------------------------

int64_t PlaybackController::coverSampleSourceUs(const VideoSlice &clip, int64_t s) {
    const int64_t b = clip.beginUs;
    if (!clip.isReverse)
        return s > b ? s : b + kFirstFrameOffsetUs;
    const int64_t e = b < clip.endUs ? clip.endUs : (clip.mediaInfo.durationUs > b ? clip.mediaInfo.durationUs : b);
    return std::max(b, s > b ? e - (s - b) : e - kFirstFrameOffsetUs);
}

namespace {
// Output size whose short side is `shortSide`, following the aspect w:h.
void shortSideSize(int w, int h, int shortSide, int32_t *outW, int32_t *outH) {
    if (h < w) {
        *outW = int32_t(std::lround(double(w) * shortSide / h));
        *outH = shortSide;
    } else {
        *outW = shortSide;
        *outH = int32_t(std::lround(double(h) * shortSide / w));
    }
}
} // namespace

bool PlaybackController::resolveCoverSourceAt(qlonglong ms, CoverDecodeRequest *out) const {
    const PageState *p = page();
    if (!p || p->videoTracks.empty())
        return false;
    const int64_t t = std::max<qlonglong>(0, ms) * 1000;
    const VideoSlice *clip = nullptr;
    int64_t source = 0;
    for (const VideoSlice &s : p->videoTracks.front().items)
        if (!s.mediaInfo.imagePath.empty() && s.startTimeUs <= t && t < s.startTimeUs + s.displayDurationUs) {
            clip = &s;
            source = s.beginUs + int64_t(double(t - s.startTimeUs) * s.mSpeed);
            break;
        }
    if (!clip)
        for (const VideoSlice &s : p->videoTracks.front().items)
            if (!s.mediaInfo.imagePath.empty()) {
                clip = &s;
                source = s.beginUs;
                break;
            }
    if (!clip)
        return false;
    *out = CoverDecodeRequest{};
    out->sourceUs = coverSampleSourceUs(*clip, source);
    out->path = clip->mediaInfo.imagePath;
    out->isPhoto = clip->mediaInfo.type == kMediaTypePhoto;
    out->cropLeft = clip->mCropRectF.left;
    out->cropTop = clip->mCropRectF.top;
    out->cropRight = clip->mCropRectF.right;
    out->cropBottom = clip->mCropRectF.bottom;
    out->cropAngle = clip->mCropRectF.angle;
    out->rotation = clip->rotation;
    shortSideSize(std::max(1, p->renderRatioWidth), std::max(1, p->renderRatioHeight), kTimelineShortSide,
                  &out->outWidth, &out->outHeight);
    return true;
}

bool PlaybackController::resolveCoverSourceForUuid(const QString &uuid, qlonglong ms, CoverDecodeRequest *out) const {
    if (!session_->hasProject() || uuid.isEmpty())
        return false;
    const VideoSlice *clip = session_->findVideoSlice(uuid.toStdString());
    if (!clip || clip->mediaInfo.imagePath.empty())
        return false;
    const int64_t t = std::max<qlonglong>(0, ms) * 1000;
    int64_t source = clip->beginUs;
    if (clip->startTimeUs <= t && t < clip->startTimeUs + clip->displayDurationUs)
        source += int64_t(double(t - clip->startTimeUs) * clip->mSpeed);
    *out = CoverDecodeRequest{};
    out->sourceUs = coverSampleSourceUs(*clip, source);
    out->path = clip->mediaInfo.imagePath;
    out->isPhoto = clip->mediaInfo.type == kMediaTypePhoto;
    out->rotation = clip->rotation;
    const int f = clip->mediaInfo.imageWidth, g = clip->mediaInfo.imageHeight;
    if (f > 0 && g > 0)
        shortSideSize(f, g, kCropShortSide, &out->outWidth, &out->outHeight);
    return true;
}

// --- Decoding and baking --------------------------------------------------------------------

QImage PlaybackController::decodeCoverFrameSync(const CoverDecodeRequest &request) {
    const int outW = request.outWidth >= 1 ? request.outWidth : request.decodeWidth;
    const int outH = request.outHeight >= 1 ? request.outHeight : request.decodeHeight;
    if (request.isPhoto) {
        const QImage image(QString::fromStdString(request.path));
        return image.isNull() ? QImage() : bakeCoverImage(image, request, outW, outH, request.rotation);
    }
    SPDLOG_DEBUG("decodeCoverFrameSync: opening reader sourceUs={}", request.sourceUs);
    MediaSourceReader reader;
    reader.setForceSoftwareDecode(true); // always planar 4:2:0, no hardware transfer
    if (reader.open(request.path) != 0) {
        SPDLOG_WARN("decodeCoverFrameSync: reader.open failed for '{}'", request.path);
        return {};
    }
    SPDLOG_DEBUG("decodeCoverFrameSync: reader open OK, calling info()");
    const MediaSourceReader::Info info = reader.info();
    int w = std::max(1, request.decodeWidth), h = std::max(1, request.decodeHeight);
    if (info.width > 0 && info.height > 0) {
        const double aspect = double(info.width) / info.height;
        if (aspect >= double(w) / h)
            h = std::max(1, int(std::lround(w / aspect)));
        else
            w = std::max(1, int(std::lround(h * aspect)));
    }
    w = (w / 2) * 2;
    h = (h / 2) * 2;
    if (w == 0)
        w = 2;
    if (h == 0)
        h = 2;
    SPDLOG_DEBUG("decodeCoverFrameSync: calling readVideoFrameAt sourceUs={} dst={}x{}", request.sourceUs, w, h);
    VideoFrameYuv420 frame;
    const int rc = reader.readVideoFrameAt(std::max<int64_t>(0, request.sourceUs), &frame, w, h);
    SPDLOG_DEBUG("decodeCoverFrameSync: readVideoFrameAt returned rc={} valid={} yuvW={} yuvH={} nv12={}", rc,
                 frame.usable(), frame.width, frame.height, frame.isNv12);
    if (rc != 0 || frame.width <= 0 || frame.height <= 0 || frame.planes[0].empty()) {
        SPDLOG_WARN("decodeCoverFrameSync: readVideoFrameAt failed; returning empty image");
        return {};
    }
    SPDLOG_DEBUG("decodeCoverFrameSync: about to call yuv420ToQImageManual");
    const QImage image = yuv420ToQImageManual(frame);
    SPDLOG_DEBUG("decodeCoverFrameSync: yuv420ToQImageManual returned isNull={} W={} H={}", image.isNull(),
                 image.width(), image.height());
    if (image.isNull())
        return {};
    QImage baked = bakeCoverImage(image, request, outW, outH, request.rotation);
    SPDLOG_DEBUG("decodeCoverFrameSync: baked cover cropRectF L={:.4f} T={:.4f} R={:.4f} B={:.4f} into {}x{}",
                 request.cropLeft, request.cropTop, request.cropRight, request.cropBottom, outW, outH);
    return baked;
}

QImage PlaybackController::yuv420ToQImageManual(const VideoFrameYuv420 &frame) {
    if (frame.width < 1 || frame.height < 1 || frame.planes[0].empty())
        return {};
    if (frame.isNv12) {
        SPDLOG_WARN("yuv420ToQImageManual: NV12 input not supported (cover decode is forced-software so this should "
                    "not happen)");
        return {};
    }
    if (frame.width > kMaxDimension || frame.height > kMaxDimension) {
        SPDLOG_WARN("yuv420ToQImageManual: implausible dims W={} H={}", frame.width, frame.height);
        return {};
    }
    const int64_t w = frame.width, h = frame.height;
    const int64_t chromaW = (w + 1) / 2;
    const int64_t sY = frame.strides[0], sU = frame.strides[1], sV = frame.strides[2];
    if (sY < w || sU < chromaW || sV < chromaW) {
        SPDLOG_WARN("yuv420ToQImageManual: stride too small sY={} sU={} sV={} W={} chromaW={}", sY, sU, sV, w, chromaW);
        return {};
    }
    const int64_t chromaH = (h + 1) / 2;
    if (int64_t(frame.planes[0].size()) < h * sY || int64_t(frame.planes[1].size()) < sU * chromaH ||
        int64_t(frame.planes[2].size()) < sV * chromaH) {
        SPDLOG_WARN("yuv420ToQImageManual: plane buffer smaller than expected");
        return {};
    }
    QImage image(int(w), int(h), QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const auto clamp8 = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t *rowY = frame.planes[0].data() + y * sY;
        const uint8_t *rowU = frame.planes[1].data() + (y / 2) * sU;
        const uint8_t *rowV = frame.planes[2].data() + (y / 2) * sV;
        uint8_t *dst = image.scanLine(int(y));
        for (int64_t x = 0; x < w; ++x) {
            const int c = 298 * rowY[x] - 4768;
            const int d = rowU[x / 2] - 128;
            const int e = rowV[x / 2] - 128;
            dst[3 * x + 0] = clamp8((c + 409 * e + 128) >> 8);
            dst[3 * x + 1] = clamp8((c - 100 * d - 208 * e + 128) >> 8);
            dst[3 * x + 2] = clamp8((c + 516 * d + 128) >> 8);
        }
    }
    return image;
}

QImage PlaybackController::rotateImageAboutCentre(const QImage &image, double degrees) {
    if (image.isNull() || degrees == 0.0)
        return image.copy();
    QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(image.width() / 2.0, image.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-image.width() / 2.0, -image.height() / 2.0);
    painter.drawImage(0, 0, image);
    painter.end();
    return canvas;
}

QImage PlaybackController::bakeCoverImage(const QImage &image, const CoverDecodeRequest &crop, int outWidth,
                                          int outHeight, int quarterTurns) {
    if (image.isNull() || outWidth <= 0 || outHeight <= 0 || image.width() <= 0 || image.height() <= 0)
        return {};
    const int W = image.width(), H = image.height();
    const auto edge = [](double fraction, int size) {
        if (std::isnan(fraction) || fraction < 0.0)
            return 0;
        return int(std::min<long>(std::lround(double(size) * fraction), size));
    };
    int l = edge(crop.cropLeft, W), t = edge(crop.cropTop, H), r = edge(crop.cropRight, W), b = edge(crop.cropBottom, H);
    if (l >= r || t >= b) {
        l = 0, t = 0, r = W, b = H;
    }
    QImage work = crop.cropAngle != 0.0 ? rotateImageAboutCentre(image, crop.cropAngle) : image;
    if (!(l == 0 && t == 0 && r == W && b == H))
        work = work.copy(l, t, r - l, b - t);
    const int q = ((quarterTurns % 4) + 4) % 4;
    if (q != 0)
        work = work.transformed(QTransform().rotate(q * 90.0), Qt::SmoothTransformation);
    if (work.isNull())
        return {};
    QImage scaled = work.scaled(outWidth, outHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (scaled.isNull())
        return {};
    if (scaled.width() == outWidth && scaled.height() == outHeight)
        return scaled.convertToFormat(QImage::Format_RGB888);
    const int x = std::max(0, (scaled.width() - outWidth) / 2);
    const int y = std::max(0, (scaled.height() - outHeight) / 2);
    return scaled.copy(x, y, outWidth, outHeight).convertToFormat(QImage::Format_RGB888);
}

// --- Foreign preview ----------------------------------------------------------------------

bool PlaybackController::startForeignPreview(const QString &path, int assetType, qlonglong durationMs) {
    pause();
    foreignPlayer_.reset();
    auto player = std::make_unique<MediaAssetPreviewPlayer>(session_->audioMixer());
    if (!player->load(path)) {
        SPDLOG_WARN("foreign preview: failed to load {}", path.toStdString());
        return false;
    }
    player->setKnownDurationUs(durationMs * 1000);
    player->setFrameProvider(frameProvider());
    connect(player.get(), &MediaAssetPreviewPlayer::positionMsChanged, session_, &EditorSession::playheadMsChanged);
    connect(player.get(), &MediaAssetPreviewPlayer::playingChanged, session_, &EditorSession::playingChanged);
    foreignPlayer_ = std::move(player);
    session_->setForeignPreview(path, assetType, durationMs * 1000);
    Q_EMIT session_->previewFrameSourceChanged();
    if (assetType == 1)
        foreignPlayer_->play();
    return true;
}

void PlaybackController::stopForeignPreview() {
    if (!foreignPlayer_)
        return;
    session_->clearForeignPreview();
    foreignPlayer_->stop();
    foreignPlayer_->disconnect(session_);
    foreignPlayer_.reset();
    Q_EMIT session_->previewFrameSourceChanged();
}

} // namespace jx
