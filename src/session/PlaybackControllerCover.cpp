// Cover previews (coalesced, one decode at a time on the global pool, each
// result written to a PNG and announced with coverPreviewReady) and the
// preview of a media file outside the project.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTransform>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include "core/MediaAssetPreviewPlayer.h"
#include "project/CompositionLayer.h"
#include "project/PageState.h"
#include "project/Project.h"
#include "session/CoverFrames.h"
#include "session/CoverFxGpu.h"
#include "session/CoverFrames.h"
#include "session/PlaybackController.h"
#include "utils/Log.h"
#include "utils/WorkerThread.h"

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
const char *const kCoverFileName = "jx_cover_preview.png";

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

void PlaybackController::requestCoverPreview(qlonglong timelineMs) try {
    const qlonglong clamped = std::max<qlonglong>(0, timelineMs);
    SPDLOG_DEBUG("requestCoverPreview: timelineMs={} clamped={} busy={} pending={}", timelineMs, clamped,
                 coverPreviewBusy_, coverPendingMs_);
    coverPendingMs_ = clamped;
    coverPendingUuid_.clear();
    if (!coverPreviewBusy_)
        kickOffCoverPreview();
} catch (...) {
    reportEntryFailure("PlaybackController::requestCoverPreview");
}

void PlaybackController::requestCoverPreviewForUuid(const QString &uuid, qlonglong timelineMs) try {
    const qlonglong clamped = std::max<qlonglong>(0, timelineMs);
    SPDLOG_DEBUG("requestCoverPreviewForUuid: uuid={} timelineMs={} clamped={} busy={} pending={}", uuid.toStdString(),
                 timelineMs, clamped, coverPreviewBusy_, coverPendingMs_);
    coverPendingMs_ = clamped;
    coverPendingUuid_ = uuid;
    if (!coverPreviewBusy_)
        kickOffCoverPreview();
} catch (...) {
    reportEntryFailure("PlaybackController::requestCoverPreviewForUuid");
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
            job.request.width = job.request.outWidth > 0 ? job.request.outWidth : kCropBoxW;
            job.request.height = job.request.outHeight > 0 ? job.request.outHeight : kCropBoxH;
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
            job.request.width = w;
            job.request.height = h;
            job.snapshot = session_->compositionSnapshot();
            session_->coverFxGpu(); // the worker composes on it; made here, on the GUI thread
        }
        job.composeWidth = job.request.outWidth > 0 ? job.request.outWidth : job.request.width;
        job.composeHeight = job.request.outHeight > 0 ? job.request.outHeight : job.request.height;
        SPDLOG_DEBUG("kickOffCoverPreview: launching worker targetMs={} sourceUs={} path='{}' isCropPreview={}", t,
                     job.request.sourceUs, job.request.path, job.cropPreview);
        const std::shared_ptr<const CoverComposer> composer = coverComposer_;
        QPointer<PlaybackController> self(this);
        // The session outlives this worker: it deletes the controller, which
        // waits for the worker, before anything the composition reads goes.
        const EditorSession *session = session_;
        coverWorker_ = QtConcurrent::run(QThreadPool::globalInstance(), [job = std::move(job), composer, self,
                                                                         session] {
            SPDLOG_DEBUG("coverPreview worker: begin decode targetMs={} isCropPreview={}", job.targetMs,
                         job.cropPreview);
            QImage image;
            // A decode that throws delivers no picture, like a failed one.
            (void)runGuarded("coverPreview worker", [&] {
                if (job.cropPreview)
                    image = decodeCoverFrameSync(job.request);
                else if (composer)
                    image = (*composer)(job.snapshot, job.targetMs * 1000, job.composeWidth, job.composeHeight);
                else
                    image = session->composeCoverFromSnapshot(job.snapshot, job.targetMs * 1000, job.composeWidth,
                                                              job.composeHeight);
            });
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

QString PlaybackController::coverPreviewPath() const {
    QString folder = coverFolder_;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/jx");
    return folder + QLatin1Char('/') + QLatin1String(kCoverFileName);
}

void PlaybackController::removeCoverPreviewFile() { QFile::remove(coverPreviewPath()); }

QUrl PlaybackController::saveCoverPreviewImage(const QImage &image) {
    if (image.isNull())
        return {};
    // A per-user folder, and a write that lands whole: QML may be reading the
    // previous picture while the next one is written.
    const QString path = coverPreviewPath();
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG", kPngQuality) || !file.commit()) {
        SPDLOG_WARN("saveCoverPreviewImage: save failed '{}'", path.toStdString());
        return {};
    }
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("v=") + QString::number(++coverPreviewSerial_));
    return url;
}

QUrl PlaybackController::decodeCoverPreviewFrame(qlonglong timelineMs) try {
    CoverDecodeRequest resolved;
    if (!resolveCoverSourceAt(timelineMs, &resolved))
        return {};
    CoverDecodeRequest request;
    request.path = resolved.path;
    request.sourceUs = resolved.sourceUs;
    request.isPhoto = resolved.isPhoto;
    request.width = kTimelineBoxW;
    request.height = kTimelineBoxH;
    const QImage image = decodeCoverFrameSync(request);
    if (image.isNull()) {
        SPDLOG_WARN("decodeCoverPreviewFrame: decode failed at timelineMs={}", timelineMs);
        return {};
    }
    return saveCoverPreviewImage(image);
} catch (...) {
    reportEntryFailure("PlaybackController::decodeCoverPreviewFrame");
    return {};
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
    out->crop = clip->mCropRectF;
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
    const int outW = request.outWidth >= 1 ? request.outWidth : request.width;
    const int outH = request.outHeight >= 1 ? request.outHeight : request.height;
    QImage image;
    if (request.isPhoto)
        image = QImage(QString::fromStdString(request.path));
    else
        image = cover::decodeVideoFrame(request.path, request.sourceUs, request.width, request.height,
                                        "decodeCoverFrameSync");
    if (image.isNull())
        return {};
    QImage baked = bakeCoverImage(image, request.crop, outW, outH, request.rotation);
    SPDLOG_DEBUG("decodeCoverFrameSync: baked cover cropRectF L={:.4f} T={:.4f} R={:.4f} B={:.4f} into {}x{}",
                 request.crop.left, request.crop.top, request.crop.right, request.crop.bottom, outW, outH);
    return baked;
}

QImage PlaybackController::bakeCoverImage(const QImage &image, const CropRectF &crop, int outWidth,
                                          int outHeight, int quarterTurns) {
    if (image.isNull() || outWidth <= 0 || outHeight <= 0 || image.width() <= 0 || image.height() <= 0)
        return {};
    const int W = image.width(), H = image.height();
    const auto edge = [](double fraction, int size) {
        if (std::isnan(fraction) || fraction < 0.0)
            return 0;
        return int(std::min<long>(std::lround(double(size) * fraction), size));
    };
    int l = edge(crop.left, W), t = edge(crop.top, H), r = edge(crop.right, W), b = edge(crop.bottom, H);
    if (l >= r || t >= b) {
        l = 0, t = 0, r = W, b = H;
    }
    QImage work = crop.angle != 0.0 ? cover::rotateImageAboutCentre(image, crop.angle) : image;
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

bool PlaybackController::startForeignPreview(const QString &path, int assetType, qlonglong durationMs) try {
    pause();
    foreignPlayer_.reset();
    auto player = std::make_unique<MediaAssetPreviewPlayer>(mixer());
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
} catch (...) {
    reportEntryFailure("PlaybackController::startForeignPreview");
    return {};
}

void PlaybackController::stopForeignPreview() try {
    if (!foreignPlayer_)
        return;
    session_->clearForeignPreview();
    foreignPlayer_->stop();
    foreignPlayer_->disconnect(session_);
    foreignPlayer_.reset();
    Q_EMIT session_->previewFrameSourceChanged();
} catch (...) {
    reportEntryFailure("PlaybackController::stopForeignPreview");
}

} // namespace jx
