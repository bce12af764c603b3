#include "session/CutoutController.h"

#include "session/EntryGuard.h"

#include <QFileInfo>
#include <QStringList>

#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

CutoutController::CutoutController(EditorSession *session, QObject *parent) : QObject(parent), session_(session) {}

bool CutoutController::isCutoutImagePath(const QString &path) {
    // Raster kinds the matte model decodes; vector stickers (".svg") and
    // anything else are left alone.
    static const QStringList kinds{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("jfif"),
                                   QStringLiteral("png"),  QStringLiteral("bmp"),  QStringLiteral("webp"),
                                   QStringLiteral("tiff"), QStringLiteral("tif"),  QStringLiteral("ico")};
    return !path.isEmpty() && kinds.contains(QFileInfo(path).suffix().toLower());
}

bool CutoutController::canCutout(const QString &uuid) const try {
    if (!session_->hasProject() || uuid.isEmpty())
        return false;
    const VideoSlice *slice = session_->findVideoSlice(uuid.toStdString());
    if (!slice || slice->mediaInfo.type != kMediaTypePhoto || slice->mediaInfo.isAnimated || slice->lockedInEditor)
        return false;
    return isCutoutImagePath(QString::fromStdString(slice->mediaInfo.imagePath));
} catch (...) {
    reportEntryFailure("CutoutController::canCutout");
    return {};
}

bool CutoutController::requestCutout(const QString &uuid) try {
    if (!canCutout(uuid)) {
        SPDLOG_WARN("requestCutout: slice '{}' cannot be cut out", uuid.toStdString());
        return false;
    }
    SPDLOG_WARN("requestCutout: no photo matting service; slice '{}' left as it is", uuid.toStdString());
    return false;
} catch (...) {
    reportEntryFailure("CutoutController::requestCutout");
    return {};
}

} // namespace jx
