// The project cover: the user's choice (a timeline frame, an image of their
// own, or nothing) turned into "Cover/cover.png" and the page's list
// thumbnail, refreshed by itself 350 ms after edits settle, and the queries
// of the cover dialog, the cover button and the export dialog.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include "core/thumbs/ThumbnailExtractor.h"
#include "project/CompositionLayer.h"
#include "project/CoverModel.h"
#include "project/Project.h"
#include "session/CoverFxGpu.h"
#include "session/EditorSession.h"
#include "session/ExportController.h"
#include "session/PlaybackController.h"
#include "utils/Log.h"

namespace jx {

namespace fs = std::filesystem;

namespace {
constexpr int kCoverShortSide = 1080;
constexpr int kListThumbShortSide = 600;
constexpr int kCoverQuality = 90;
constexpr int kListThumbQuality = 85;
constexpr int kCoverRefreshMs = 350;
constexpr int kPinnedKey = static_cast<int>(CoverType::Photo);
const char *const kPickDirKey = "editor/lastCoverPickDir";

QString qpath(const fs::path &p) { return QString::fromStdString(p.string()); }

QImage downscaleShortSide(const QImage &image, int limit) {
    if (image.isNull())
        return {};
    const int s = std::min(image.width(), image.height());
    if (s <= 0)
        return {};
    if (limit >= s)
        return image.copy();
    const double k = double(limit) / s;
    return image.scaled(int(std::lround(image.width() * k)), int(std::lround(image.height() * k)),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool savePngAtomic(const QImage &image, const QString &target, int quality) {
    const QString temporary = target + QStringLiteral(".tmp");
    if (!image.save(temporary, "PNG", quality)) {
        QFile::remove(temporary);
        return false;
    }
    if (QFile::rename(temporary, target))
        return true;
    QFile::remove(target);
    if (QFile::rename(temporary, target))
        return true;
    QFile::remove(temporary);
    return false;
}

QUrl coverFileUrl(const QString &path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("v=%1").arg(info.lastModified().toMSecsSinceEpoch()));
    return url;
}

const VideoSlice *firstMainClipWithMedia(const PageState &page) {
    if (page.videoTracks.empty())
        return nullptr;
    for (const VideoSlice &slice : page.videoTracks.front().items)
        if (!slice.mediaInfo.imagePath.empty())
            return &slice;
    return nullptr;
}
} // namespace

void EditorSession::wireCoverRefresh() {
    // The export carries the project's cover: the user's file when one was
    // chosen, else the frame composed on a worker from a locked copy of the
    // composition snapshot (composeCoverAtUs reads nothing else).
    ExportController::Services &exportHooks = exporter_->services();
    exportHooks.userPinnedCover = [this] { return isUserPinnedCover(); };
    exportHooks.composeCoverAt = [this](int64_t timeUs, int width, int height) {
        return composeCoverAtUs(timeUs, width, height);
    };
    coverTimer_.setSingleShot(true);
    coverTimer_.setInterval(kCoverRefreshMs);
    connect(&coverTimer_, &QTimer::timeout, this, &EditorSession::onCoverRefreshTimer);
    // Edits in quick succession lead to one refresh.
    connect(project_.get(), &Project::stateChanged, this, [this] {
        if (project_->isOpen())
            coverTimer_.start();
    });
    connect(this, &EditorSession::playingChanged, this, [this] {
        if (!project_->isOpen()) {
            coverRefreshPending_ = false;
        } else if (!playing() && coverRefreshPending_) {
            coverRefreshPending_ = false;
            coverTimer_.start();
        }
    });
}

void EditorSession::onCoverRefreshTimer() {
    if (!project_->isOpen())
        return;
    if (playing() || (playback_ && playback_->trimAuditioning())) {
        coverRefreshPending_ = true;
        return;
    }
    if (previewOverrideUs() != -1)
        return;
    if (compositionFrameAtUs(effectivePlayheadMs() * 1000).transition.active)
        return;
    if (project_->folder().brief().coverModel.type == static_cast<int>(CoverType::Normal))
        writeProjectCover();
}

QImage EditorSession::composeCoverAtUs(int64_t timeUs, int width, int height) const {
    // Workers call this: only the locked snapshot copy is read, never the
    // project, which the GUI thread may be changing. A closed project
    // publishes an empty snapshot, which composes to a null image.
    return composeCoverFromSnapshot(compositionSnapshot(), timeUs, width, height);
}

QImage EditorSession::composeCoverFromSnapshot(const CompositionSnapshot &snapshot, int64_t timeUs, int width,
                                               int height) const {
    if (width <= 0 || height <= 0 || !snapshot.layers)
        return {};
    // A time with nothing to see (music only, past the end) has no cover.
    if (coverFrameFromSnapshot(snapshot, timeUs).visibleLayers().empty())
        return {};
    CoverFxGpu *gpu = coverFxGpuReady_.load(std::memory_order_acquire);
    if (!gpu && QThread::currentThread() == thread())
        gpu = coverFxGpu();
    if (!gpu) {
        SPDLOG_WARN("composeCover: the cover worker is not made yet; no picture");
        return {};
    }
    // The whole timeline at the output size: the builder brings it to the
    // time and decides the frame as the export does.
    FrameDescription description;
    description.width = width;
    description.height = height;
    description.layers = *snapshot.layers;
    if (snapshot.transitionWindows)
        description.transitions = *snapshot.transitionWindows;
    scaleBordersToFrameWidth(description, snapshot.canvasWidth);
    return gpu->composeFrame(std::move(description), timeUs);
}

void EditorSession::setCoverFromFrame(qlonglong timelineTimestampUs) try {
    if (!project_->isOpen() || !firstMainClipWithMedia(project_->page()))
        return;
    CoverModel &model = project_->folder().brief().coverModel;
    model.type = static_cast<int>(CoverType::Timeline);
    model.timestampUs = std::max<qlonglong>(0, timelineTimestampUs);
    project_->markModified();
    writeProjectCover();
    Q_EMIT usageEvent(QStringLiteral("cover_set"), {{QStringLiteral("source"), QStringLiteral("frame")}});
} catch (...) {
    reportEntryFailure("setCoverFromFrame");
}

void EditorSession::setCoverFromImage(const QString &sourcePath) try {
    if (!project_->isOpen() || sourcePath.isEmpty())
        return;
    if (!QFileInfo(sourcePath).isFile()) {
        SPDLOG_WARN("setCoverFromImage: source missing '{}'", sourcePath.toStdString());
        return;
    }
    const QImage image(sourcePath);
    if (image.isNull()) {
        SPDLOG_WARN("setCoverFromImage: cannot decode '{}'", sourcePath.toStdString());
        return;
    }
    const QSize canvas = projectCanvasSize();
    const double aspect = double(std::max(1, canvas.width())) / std::max(1, canvas.height());
    const int W = image.width(), H = image.height();
    int cropW = W, cropH = H;
    if (double(W) / H > aspect)
        cropW = int(std::lround(H * aspect));
    else if (double(W) / H < aspect)
        cropH = int(std::lround(W / aspect));
    cropW = std::clamp(cropW, 1, W);
    cropH = std::clamp(cropH, 1, H);
    const QImage reduced =
        downscaleShortSide(image.copy(std::max(0, (W - cropW) / 2), std::max(0, (H - cropH) / 2), cropW, cropH),
                           kCoverShortSide);
    if (reduced.isNull()) {
        SPDLOG_WARN("setCoverFromImage: crop/downsample produced null");
        return;
    }
    const fs::path folder = project_->projectDir() / kCoverFolderName;
    QDir().mkpath(qpath(folder));
    const QString uuidText = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::string name =
        QCryptographicHash::hash(uuidText.toUtf8(), QCryptographicHash::Md5).toHex().toStdString() + ".png";
    const QString target = qpath(folder / name);
    if (!reduced.save(target, "PNG", kCoverQuality)) {
        SPDLOG_WARN("setCoverFromImage: source save failed '{}'", target.toStdString());
        return;
    }
    CoverModel &model = project_->folder().brief().coverModel;
    model.type = static_cast<int>(CoverType::Photo);
    model.timestampUs = 0;
    model.typeFilenameMap[kPinnedKey] = name;
    project_->markModified();
    writeProjectCover();
    Q_EMIT usageEvent(QStringLiteral("cover_set"), {{QStringLiteral("source"), QStringLiteral("image")}});
} catch (...) {
    reportEntryFailure("setCoverFromImage");
}

void EditorSession::resetCover() try {
    if (!project_->isOpen())
        return;
    CoverModel &model = project_->folder().brief().coverModel;
    model.type = static_cast<int>(CoverType::Normal);
    model.timestampUs = 0;
    model.typeFilenameMap.clear();
    project_->markModified();
    writeProjectCover();
    Q_EMIT usageEvent(QStringLiteral("cover_reset"), {});
} catch (...) {
    reportEntryFailure("resetCover");
}

void EditorSession::writeProjectCover() {
    if (!project_->isOpen())
        return;
    if (!project_->folder().rootExists()) {
        // A cover alone would recreate the vanished folder as a husk.
        SPDLOG_WARN("writeProjectCover: the project folder '{}' is gone; no cover written",
                    project_->projectDir().generic_string());
        return;
    }
    const PageState &page = project_->page();
    const VideoSlice *first = firstMainClipWithMedia(page);
    if (!first)
        return;
    const QSize canvas = projectCanvasSize();
    const int cw = std::max(1, canvas.width()), ch = std::max(1, canvas.height());
    const int W = cw > ch ? int(std::lround(double(cw) * kCoverShortSide / ch)) : kCoverShortSide;
    const int H = cw > ch ? kCoverShortSide : int(std::lround(double(ch) * kCoverShortSide / cw));
    const CoverModel &model = project_->folder().brief().coverModel;
    SPDLOG_INFO("writeProjectCover: coverType={} canvas={}x{} target={}x{} firstCropRectF L={:.4f} T={:.4f} R={:.4f} "
                "B={:.4f} angle={:.4f} firstBeginUs={} firstIsReverse={} firstImageWH={}x{}",
                model.type, cw, ch, W, H, first->mCropRectF.left, first->mCropRectF.top, first->mCropRectF.right,
                first->mCropRectF.bottom, first->mCropRectF.angle, first->beginUs, first->isReverse,
                first->mediaInfo.imageWidth, first->mediaInfo.imageHeight);
    const fs::path coverFolder = project_->projectDir() / kCoverFolderName;
    QDir().mkpath(qpath(coverFolder));

    QImage image;
    if (model.type == static_cast<int>(CoverType::Photo)) {
        const auto pinned = model.typeFilenameMap.find(kPinnedKey);
        if (pinned == model.typeFilenameMap.end() || pinned->second.empty()) {
            SPDLOG_WARN("writeProjectCover (Photo): pinned filename empty; skipping cover.png rewrite");
            return;
        }
        const QString pinnedPath = qpath(coverFolder / pinned->second);
        const QImage loaded(pinnedPath);
        if (loaded.isNull()) {
            SPDLOG_WARN("writeProjectCover (Photo): pinned cover '{}' missing — skipping cover.png rewrite",
                        pinnedPath.toStdString());
            return;
        }
        image = downscaleShortSide(loaded, kCoverShortSide);
        if (image.isNull()) {
            SPDLOG_WARN("writeProjectCover (Photo): rescale produced null for '{}' — skipping rewrite",
                        pinnedPath.toStdString());
            return;
        }
    } else if (model.type == static_cast<int>(CoverType::Timeline)) {
        image = composeCoverAtUs(model.timestampUs, W, H);
    }
    if (image.isNull()) {
        // The generated cover: the first clip of the main track.
        if (first->mediaInfo.type == kMediaTypeVideo) {
            image = composeCoverAtUs(first->startTimeUs, W, H);
            if (image.isNull()) {
                SPDLOG_WARN("writeProjectCover: composeCoverAtUs failed for '{}'; skipping cover.png rewrite this "
                            "cycle",
                            first->mediaInfo.imagePath);
                return;
            }
        } else {
            image = ThumbnailExtractor::extractThumbnailImage(QString::fromStdString(first->mediaInfo.imagePath), W, H);
        }
    }
    if (image.isNull()) {
        SPDLOG_WARN("project cover: extraction returned null for '{}'", first->mediaInfo.imagePath);
        return;
    }
    const QString coverPath = qpath(coverFolder / "cover.png");
    if (!savePngAtomic(image, coverPath, kCoverQuality)) {
        SPDLOG_WARN("project cover: save failed '{}'", coverPath.toStdString());
        return;
    }
    const fs::path pageFolder = project_->folder().pageDir();
    if (!project_->pageId().empty()) {
        QDir().mkpath(qpath(pageFolder));
        const QImage thumb = downscaleShortSide(image, kListThumbShortSide);
        const QString thumbPath = qpath(pageFolder / "coverImage.png");
        if (!thumb.isNull() && savePngAtomic(thumb, thumbPath, kListThumbQuality))
            QFile::remove(qpath(pageFolder / "thumb.jpg"));
        else
            SPDLOG_WARN("project cover: list-thumb save failed '{}'", thumbPath.toStdString());
    }
    // Legacy covers of older versions; best effort.
    std::error_code error;
    if (fs::is_directory(project_->projectDir(), error)) {
        for (const auto &entry : fs::directory_iterator(project_->projectDir(), error))
            if (entry.is_regular_file(error) && entry.path().stem() == "cover_custom")
                fs::remove(entry.path(), error);
        fs::remove(project_->projectDir() / "cover.jpg", error);
    }
    SPDLOG_INFO("project cover: saved '{}' ({}x{})", coverPath.toStdString(), image.width(), image.height());
    Q_EMIT coverChanged();
}

int EditorSession::currentCoverType() const try {
    return project_->isOpen() ? project_->folder().brief().coverModel.type : 0;
} catch (...) {
    reportEntryFailure("currentCoverType");
    return {};
}

qlonglong EditorSession::currentCoverFrameMs() const try {
    if (!project_->isOpen())
        return 0;
    const CoverModel &model = project_->folder().brief().coverModel;
    return model.type == static_cast<int>(CoverType::Timeline) ? model.timestampUs / 1000 : 0;
} catch (...) {
    reportEntryFailure("currentCoverFrameMs");
    return {};
}

bool EditorSession::isUserPinnedCover() const try {
    return project_->isOpen() && project_->folder().brief().coverModel.type != 0;
} catch (...) {
    reportEntryFailure("isUserPinnedCover");
    return {};
}

QString EditorSession::currentCoverImagePath() const try {
    if (!project_->isOpen())
        return {};
    for (const fs::path &candidate :
         {project_->projectDir() / kCoverFolderName / "cover.png", project_->projectDir() / "cover.jpg"})
        if (QFileInfo(qpath(candidate)).isFile())
            return qpath(candidate);
    return {};
} catch (...) {
    reportEntryFailure("currentCoverImagePath");
    return {};
}

QUrl EditorSession::currentCoverImageUrl() const try {
    const QString path = currentCoverImagePath();
    return path.isEmpty() ? QUrl() : coverFileUrl(path);
} catch (...) {
    reportEntryFailure("currentCoverImageUrl");
    return {};
}

QString EditorSession::lastCoverPickDir() const try {
    const QString stored = QSettings().value(QLatin1String(kPickDirKey)).toString();
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::homePath() : pictures;
} catch (...) {
    reportEntryFailure("lastCoverPickDir");
    return {};
}

void EditorSession::rememberCoverPickDir(const QString &dir) try {
    if (!dir.isEmpty())
        QSettings().setValue(QLatin1String(kPickDirKey), dir);
} catch (...) {
    reportEntryFailure("rememberCoverPickDir");
}

} // namespace jx
