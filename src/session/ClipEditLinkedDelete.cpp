// The linked delete of a main-track slice: the items pinned above it go,
// move or shrink with it, all in one undo entry.

#include <memory>

#include "session/EntryGuard.h"

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/LinkedDeletePlan.h"
#include "session/PinManager.h"
#include "session/TimelineDragController.h"
#include "session/detail/SecondaryTracks.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {

bool ClipEditController::removeClip(const QString &uuid) try {
    if (session_->hasProject() && !uuid.isEmpty()) {
        const PageState &page = session_->project().page();
        if (!page.videoTracks.empty() && page.videoTracks.front().items.size() == 1 &&
            page.videoTracks.front().items.front().uuid == uuid.toStdString()) {
            SPDLOG_WARN("removeClip: refusing to delete '{}' -- last slice on main track", uuid.toStdString());
            return false;
        }
    }
    SPDLOG_TRACE("[{}] enter clipId={} linkLayers={} activeMacro={}", "removeClip", uuid.toStdString(),
                 session_->linkLayersEnabled(), session_->isMacroOpen());
    if (session_->linkLayersEnabled() && tryRunLinkedMainDeleteMacro(uuid))
        return true;
    return removeClipUnlinked(uuid, false);
} catch (...) {
    reportEntryFailure("ClipEditController::removeClip");
    return {};
}

bool ClipEditController::tryRunLinkedMainDeleteMacro(const QString &clipId) {
    if (!session_->hasProject() || isClipLocked(clipId))
        return false;
    const std::string uuid = clipId.toStdString();
    if (session_->findMusicItem(uuid) || session_->findSubtitleItem(uuid))
        return false;
    PageState &page = session_->project().page();
    int section = -1;
    const VideoTrack *track = detail::trackHolding(page.videoTracks, uuid, &section);
    if (!track || track != &page.videoTracks.front())
        return false;
    const int64_t removedDurationUs = track->items[static_cast<size_t>(section)].displayDurationUs;
    PinManager::rebuildAllPins(page);
    const LinkedDeletePlan plan = planLinkedMainDelete(page, section);
    if (plan.empty())
        return false;

    EditorSession *session = session_;
    auto snapshot = std::make_shared<detail::SecondaryTracks>();
    const QString pageId = session_->currentPageId();
    const int64_t savedPlayheadUs = session_->playheadUs();
    // Notifications after the other tracks were rewritten wholesale or shifted.
    const auto tracksRewritten = [session, pageId] {
        Q_EMIT session->project().stateChanged();
        session->rebuildCompositionSnapshot();
        session->drag()->broadcastItemChanged(pageId);
    };
    const bool ownMacro = !session_->isMacroOpen();
    if (ownMacro)
        session_->beginMacro("Delete (linked)");
    CommandStack &stack = session_->commandStack();
    stack.push(std::make_unique<LambdaCommand>(
        "Link: preserve playhead", [] { return true; },
        [session, savedPlayheadUs] {
            if (!session->hasProject())
                return;
            session->setPlayheadUs(savedPlayheadUs);
            Q_EMIT session->playheadMsChanged();
        }));
    stack.push(std::make_unique<LambdaCommand>(
        "Link: snapshot secondaries",
        [session, snapshot] {
            if (!session->hasProject())
                return false;
            snapshot->take(session->project().page());
            return true;
        },
        [session, snapshot, tracksRewritten] {
            if (!session->hasProject())
                return;
            snapshot->restoreInto(session->project().page());
            session->rebuildUuidIndex();
            tracksRewritten();
            Q_EMIT session->audioTracksChanged();
            Q_EMIT session->subtitleTracksChanged();
            Q_EMIT session->videoTracksChanged();
            Q_EMIT session->projectDurationMsChanged();
            Q_EMIT session->durationMsChanged();
        }));
    for (const LinkedDeletePlan::CascadeEntry &entry : plan.cascade) {
        const QString id = QString::fromStdString(entry.uuid);
        if (entry.kind == 1)
            removeMusicClip(id);
        else if (entry.kind == 2)
            removeSubtitleClip(id);
        else
            removeClipUnlinked(id, false);
    }
    if (!plan.survivors.empty() || !plan.straddlers.empty() || !plan.straddleStarts.empty())
        stack.push(std::make_unique<LambdaCommand>(
            "Link: shift survivors + shrink straddlers",
            [session, plan, removedDurationUs, tracksRewritten] {
                if (!session->hasProject())
                    return false;
                applyShiftPlan(session->project().page(), plan, -removedDurationUs);
                tracksRewritten();
                return true;
            },
            [session, plan, tracksRewritten] {
                if (!session->hasProject())
                    return;
                applyShiftPlan(session->project().page(), plan, 0);
                tracksRewritten();
            }));
    removeClipUnlinked(clipId, true);
    if (ownMacro)
        session_->endMacro();
    SPDLOG_INFO("EditorSession::tryRunLinkedMainDeleteMacro: section={} cascade={} survivors={} straddlers={} "
                "straddleStarts={}",
                section, plan.cascade.size(), plan.survivors.size(), plan.straddlers.size(),
                plan.straddleStarts.size());
    return true;
}

} // namespace jx
