// Freeze frames and media replacement of the clip edit controller.

#include <filesystem>
#include <memory>
#include <system_error>

#include "editor/CommandStack.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/detail/MainTrackInsert.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {

bool ClipEditController::pushFreezeCommand(const VideoSlice &photo, const std::string &mainTrackUuid,
                                           const std::string &sourceUuid, const std::string &pngPath,
                                           int64_t freezeUs, bool splitFirst) {
    if (!session_->hasProject())
        return false;
    CommandStack &stack = session_->commandStack();
    const bool ownMacro = !session_->isMacroOpen() && stack.beginMacro("Freeze frame");
    const auto closeMacro = [&] {
        if (ownMacro)
            stack.endMacro();
    };
    if (splitFirst && !splitSingleSlice(QString::fromStdString(sourceUuid))) {
        closeMacro(); // empty: no entry
        std::error_code ec;
        std::filesystem::remove(std::filesystem::u8path(pngPath), ec);
        return false;
    }
    const detail::MainTrackInsert insert =
        detail::mainTrackInsert(session_, session_->currentPageId(), mainTrackUuid, photo, freezeUs, false);
    const bool pushed = stack.push(std::make_unique<DuplicateClipCommand>(photo.uuid, insert.place, insert.remove));
    closeMacro();
    session_->notifyUndoStateChanged();
    if (pushed)
        SPDLOG_INFO("freezeFrameAtPlayhead: inserted photo '{}' at {}us (split={})", photo.uuid, freezeUs,
                    splitFirst);
    return pushed;
}

namespace {

// One direction of a replace: the media to apply and, on the main track with
// ripple-on-shrink, the gap to close (redo) or reopen (undo).
struct ReplaceStep {
    SliceMediaReplacement media;
    std::optional<ReverseInfo> reverseInfo;
    int64_t rippleDeltaUs = 0; // new duration minus old duration
    bool closesGap = false;    // redo closes it, undo reopens it first
};

} // namespace

bool ClipEditController::replaceClip(const QString &uuidQ, const SliceMediaReplacement &replacement,
                                     bool rippleOnShrink) {
    if (!session_->hasProject() || isClipLocked(uuidQ))
        return false;
    const std::string uuid = uuidQ.toStdString();
    PageState &page = session_->project().page();
    int row = -1;
    const VideoTrack *track = detail::trackHolding(page.videoTracks, uuid, &row);
    if (!track || replacement.durationUs <= 0)
        return false;
    const VideoSlice &slice = track->items[static_cast<size_t>(row)];
    const bool onMain = track == &page.videoTracks.front();
    const std::string trackUuid = track->uuid;
    const QString trackQ = QString::fromStdString(trackUuid);
    const QString pageId = session_->currentPageId();
    const int64_t start = slice.startTimeUs;
    const int64_t delta = replacement.durationUs - slice.displayDurationUs;
    const bool ripple = rippleOnShrink && onMain && delta < 0;
    const bool typeChanges = replacement.mediaInfo.type != slice.mediaInfo.type;
    ReplaceStep forward{replacement, std::nullopt, delta, ripple};
    ReplaceStep backward{{slice.mediaInfo, slice.beginUs, slice.endUs, slice.displayDurationUs, slice.rotation},
                         slice.reverseInfo,
                         delta,
                         ripple};
    EditorSession *session = session_;
    const auto apply = [session, uuid, trackUuid, trackQ, pageId, start, typeChanges](const ReplaceStep &step,
                                                                                   bool isRedo) {
        if (!session->hasProject())
            return false;
        Project &project = session->project();
        const int64_t newEnd = start + (isRedo ? step.media.durationUs : step.media.durationUs + step.rippleDeltaUs);
        if (!isRedo && step.closesGap) {
            session->shiftSlicesFrom(trackUuid, newEnd, -step.rippleDeltaUs);
            project.recalculateDuration();
        }
        SPDLOG_INFO("replaceClipImpl {}: uuid={:.8} {}={} sliceStartUs={} rippleOnShrink={} rippleDelta={}",
                    isRedo ? "redoFn" : "undoFn", uuid, isRedo ? "newDurUs" : "oldDurUs", step.media.durationUs,
                    start, step.closesGap, step.rippleDeltaUs);
        if (!project.replaceSliceMedia(uuid, step.media))
            return false;
        project.setSliceReverseInfo(uuid, step.reverseInfo);
        if (isRedo && step.closesGap) {
            session->shiftSlicesFrom(trackUuid, start + step.media.durationUs, step.rippleDeltaUs);
            project.recalculateDuration();
        }
        session->rebuildCompositionSnapshot();
        Q_EMIT session->clipChanged(pageId, detail::rowOnTrack(project.page().videoTracks, trackUuid, uuid), -1,
                                    trackQ);
        if (typeChanges)
            Q_EMIT session->videoTracksChanged();
        Q_EMIT session->projectDurationMsChanged();
        Q_EMIT session->durationMsChanged();
        return true;
    };
    if (!session_->commandStack().push(std::make_unique<ReplaceSliceCommand>(
            uuid, [apply, forward] { return apply(forward, true); },
            [apply, backward] { return apply(backward, false); })))
        return false;
    session_->notifyUndoStateChanged();
    SPDLOG_INFO("replaceClip: replaced media for uuid='{}' newDurationUs={}", uuid, replacement.durationUs);
    return true;
}

} // namespace jx
