// Clip predicates the clip toolbar and the bubble menu gate their cells on.

#include "session/ClipEditController.h"

#include "session/EntryGuard.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"

namespace jx {

bool ClipEditController::isOnlyMainSlice(const QString &sliceUuid) const try {
    if (!session_->hasProject() || sliceUuid.isEmpty())
        return false;
    const auto &tracks = session_->project().page().videoTracks;
    if (tracks.empty() || tracks.front().items.size() != 1)
        return false;
    return tracks.front().items.front().uuid == sliceUuid.toStdString();
} catch (...) {
    reportEntryFailure("ClipEditController::isOnlyMainSlice");
    return {};
}

bool EffectsController::canCutoutVideo(const QString &uuid) const try {
    if (!session_->hasProject() || uuid.isEmpty())
        return false;
    const VideoSlice *slice = session_->findVideoSlice(uuid.toStdString());
    return slice && slice->mediaInfo.type == kMediaTypeVideo && !slice->lockedInEditor;
} catch (...) {
    reportEntryFailure("EffectsController::canCutoutVideo");
    return {};
}

} // namespace jx
