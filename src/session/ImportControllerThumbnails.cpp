// Still thumbnails of photo slices made again after the fact: a sticker
// recoloured through its colour map, or an asset about to replace a clip.
// GUI thread.

#include <QImage>

#include "session/EntryGuard.h"

#include <spdlog/spdlog.h>

#include "project/KeyframeEval.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "render/PhotoLoader.h"
#include "session/EditorSession.h"
#include "session/ImportController.h"
#include "session/detail/ImportHelpers.h"

namespace jx {

namespace {

constexpr int kThumbnailEdge = 256;

// The SVG rasterised with its colours replaced, fitted into the thumbnail
// box; null when the recoloured load fails.
QImage recolouredThumbnailFit(const std::string &svgPath, const SvgColorMap &colorMap) {
    RgbaPremulImage pixels;
    const bool loaded = loadPhotoToRgbaPremul(svgPath, &pixels, kThumbnailEdge, &colorMap);
    if (!loaded || pixels.width <= 0 || pixels.height <= 0 ||
        pixels.bytes.size() != size_t(pixels.width) * size_t(pixels.height) * 4) {
        SPDLOG_WARN("regeneratePhotoThumbnailFit: recoloured load failed for '{}'", svgPath);
        return {};
    }
    const QImage wrapped(pixels.bytes.data(), pixels.width, pixels.height, pixels.width * 4,
                         QImage::Format_RGBA8888_Premultiplied);
    // scaled() copies, so the result does not point into `pixels`.
    return wrapped.scaled(kThumbnailEdge, kThumbnailEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool isSvgPath(const QString &path) {
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".svgz"), Qt::CaseInsensitive);
}

} // namespace

bool ImportController::regeneratePhotoThumbnailFit(const QString &sliceUuid) try {
    const Located where = locate(sliceUuid.toStdString(), std::string());
    if (!where.slice) {
        SPDLOG_WARN("regeneratePhotoThumbnailFit: slice '{}' not found", sliceUuid.toStdString());
        return false;
    }
    const MediaInfo &info = where.slice->mediaInfo;
    const QString path = QString::fromStdString(info.imagePath);
    QImage image;
    if (isSvgPath(path) && !where.slice->svgColorMap.empty())
        image = recolouredThumbnailFit(info.imagePath, parseSvgColorMap(where.slice->svgColorMap));
    if (image.isNull())
        image = session_detail::extractImageThumbnail(path, true, kThumbnailEdge);
    if (image.isNull()) {
        SPDLOG_WARN("regeneratePhotoThumbnailFit: extraction failed for '{}'", info.imagePath);
        return false;
    }
    const QString target =
        QString::fromStdString((ProjectFileManager::thumbDir(session_->project().projectDir()) /
                                (sliceUuid.toStdString() + ".png"))
                                   .string());
    if (!image.save(target, "PNG")) {
        SPDLOG_WARN("regeneratePhotoThumbnailFit: failed to save to {}", target.toStdString());
        return false;
    }
    // The file changed under the same name: the views load it again.
    Q_EMIT session_->clipChanged(session_->currentPageId(), where.row, -1, QString::fromStdString(where.trackUuid));
    return true;
} catch (...) {
    reportEntryFailure("ImportController::regeneratePhotoThumbnailFit");
    return {};
}

QString ImportController::saveAssetThumbnail(const QString &sliceUuid, const QString &assetPath) {
    if (!session_->hasProject() || sliceUuid.isEmpty())
        return {};
    const QString thumbDir =
        QString::fromStdString(ProjectFileManager::thumbDir(session_->project().projectDir()).string());
    return session_detail::saveSliceThumbnail(sliceUuid, assetPath, thumbDir, false);
}

} // namespace jx
