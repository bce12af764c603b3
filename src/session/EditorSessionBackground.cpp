// Background work around playback and a hidden window, and the asset keys of
// filmstrip atlases.

#include <QFileInfo>

#include "session/EntryGuard.h"

#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "session/EditorSession.h"
#include "session/ThumbnailServices.h"
#include "utils/Log.h"

namespace jx {

// The filmstrip atlas registry, for QML's thumbnail strips.
QObject *EditorSession::atlasRegistryObject() const { return thumbnails_ ? thumbnails_->atlasRegistry() : nullptr; }

QString EditorSession::assetHashFromImagePath(const QString &path) const try {
    if (path.isEmpty())
        return {};
    // completeBaseName keeps everything before the last dot.
    return QFileInfo(path).completeBaseName();
} catch (...) {
    reportEntryFailure("assetHashFromImagePath");
    return {};
}

QString EditorSession::pendingAssetHash(const QString &sliceUuid) const try { return pendingAssetKeys_.value(sliceUuid); } catch (...) {
    reportEntryFailure("pendingAssetHash");
    return {};
}

void EditorSession::setPendingAssetHash(const QString &sliceUuid, const QString &key) {
    if (sliceUuid.isEmpty() || pendingAssetKeys_.value(sliceUuid) == key)
        return;
    if (key.isEmpty())
        pendingAssetKeys_.remove(sliceUuid);
    else
        pendingAssetKeys_.insert(sliceUuid, key);
    Q_EMIT pendingAssetHashChanged(sliceUuid);
}

void EditorSession::setBackgroundActivityPaused(bool paused) {
    if (paused == backgroundActivityPaused_)
        return;
    backgroundActivityPaused_ = paused;
    SPDLOG_INFO("EditorSession: background activity paused -> {}", paused);
    // The flag governs proxy encoding only; without a proxy manager in the
    // session there is nothing to pause.
}

} // namespace jx
