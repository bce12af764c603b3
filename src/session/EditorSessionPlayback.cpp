// The session's side of the transport: the solo pair the preview reads on
// its render thread, and the pipeline-slot operations of the controller.

#include "session/EditorSession.h"

#include "session/EntryGuard.h"
#include "session/PlaybackController.h"

namespace jx {

QObject *EditorSession::playbackObject() const { return playback_; }

bool EditorSession::setPreviewSoloIfChanged(const std::string &uuid, int64_t frozenUs) {
    std::lock_guard lock(previewSoloMutex_);
    if (uuid == previewSoloUuid_ && frozenUs == previewSoloFrozenUs_)
        return false;
    previewSoloUuid_ = uuid;
    previewSoloFrozenUs_ = frozenUs;
    return true;
}

bool EditorSession::clearPreviewSoloUuidIfSet() {
    std::lock_guard lock(previewSoloMutex_);
    if (previewSoloUuid_.empty())
        return false;
    previewSoloUuid_.clear();
    return true;
}

void EditorSession::tearDownPreroll() {
    if (playback_)
        playback_->tearDownPreroll();
}

void EditorSession::tearDownActivePipeline() {
    if (playback_)
        playback_->tearDownActivePipeline();
}

void EditorSession::releaseRetainedPrevPipeline() {
    if (playback_)
        playback_->releaseRetainedPrevPipeline();
}

void EditorSession::refreshPreview() try {
    if (playback_)
        playback_->refreshPreview();
} catch (...) {
    reportEntryFailure("refreshPreview");
}

} // namespace jx
