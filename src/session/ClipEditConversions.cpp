// Conversions between the main track and an overlay track.

#include <algorithm>

#include "session/EntryGuard.h"
#include <memory>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "editor/StructuralCommands.h"
#include "project/LayerBuilder.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/MacroScope.h"
#include "session/PinManager.h"
#include "session/TimelineDragController.h"
#include "session/detail/MainTrackInsert.h"
#include "session/detail/SecondaryTracks.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {
namespace {

using Kind = EditorSession::ItemLocation::Kind;
using detail::rowOnTrack;

void emitDurations(EditorSession &session) {
    Q_EMIT session.projectDurationMsChanged();
    Q_EMIT session.durationMsChanged();
}

} // namespace

bool ClipEditController::convertSliceToMain(const QString &uuidQ) try {
    if (!session_->hasProject() || isClipLocked(uuidQ))
        return false;
    const std::string uuid = uuidQ.toStdString();
    PageState &page = session_->project().page();
    int row = -1;
    VideoTrack *track = detail::trackHolding(page.videoTracks, uuid, &row);
    if (!track || track == &page.videoTracks.front())
        return false;
    const VideoSlice source = track->items[static_cast<size_t>(row)];
    const std::string trackUuid = track->uuid;
    const std::string mainUuid = page.videoTracks.front().uuid;
    // The slot the source's start lies in: before a main slice when the start
    // is in its first half, after it otherwise; past the end, at the end.
    const auto &main = page.videoTracks.front().items;
    int64_t at = page.mainTrackEndUs();
    for (size_t i = 0; i < main.size(); ++i) {
        const VideoSlice &m = main[i];
        if (m.displayDurationUs <= 0 || source.startTimeUs < m.startTimeUs ||
            source.startTimeUs >= m.startTimeUs + m.displayDurationUs)
            continue;
        const double fraction =
            static_cast<double>(source.startTimeUs - m.startTimeUs) / static_cast<double>(m.displayDurationUs);
        const size_t index = fraction > 0.5 ? i + 1 : i;
        if (index < main.size())
            at = main[index].startTimeUs;
        break;
    }
    VideoSlice placed = source;
    placed.uuid = detail::freshItemUuid();
    placed.laneIndex = 0;
    placed.lanePinned = false;
    const QString pageId = session_->currentPageId();
    const QString trackQ = QString::fromStdString(trackUuid);
    EditorSession *session = session_;
    auto remove = [session, pageId, trackQ, uuid, row] {
        if (!session->hasProject() || !session->project().locateVideoSlice(uuid))
            return false;
        session->project().removeVideoSlice(uuid);
        session->project().recalculateDuration();
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        if (session->selectedClipId() == QString::fromStdString(uuid))
            session->setSelectedClipId(QString());
        Q_EMIT session->clipRemoved(pageId, row, trackQ);
        emitDurations(*session);
        return true;
    };
    auto restore = [session, pageId, trackUuid, trackQ, source, row] {
        if (!session->hasProject() || !session->project().restoreVideoSliceAt(trackUuid, source, row))
            return false;
        session->upsertUuidLocation(source.uuid, Kind::VideoSlice, trackUuid, static_cast<size_t>(row));
        session->project().recalculateDuration();
        session->rebuildCompositionSnapshot();
        Q_EMIT session->clipInserted(pageId, row, trackQ);
        emitDurations(*session);
        return true;
    };
    const detail::MainTrackInsert insert = detail::mainTrackInsert(session, pageId, mainUuid, placed, at, false);
    {
        MacroScope macro(*session_, "Convert to main track");
        if (!session_->commandStack().push(std::make_unique<DeleteClipCommand>(uuid, remove, restore))) {
            macro.abort();
            return false;
        }
        // Without the main-track copy the source must not stay deleted.
        if (!session_->commandStack().push(
                std::make_unique<DuplicateClipCommand>(placed.uuid, insert.place, insert.remove))) {
            macro.abort();
            SPDLOG_WARN("convertSliceToMain: placing '{}' on the main track failed; conversion taken back", uuid);
            return false;
        }
    }
    session_->notifyUndoStateChanged();
    SPDLOG_INFO("convertSliceToMain: '{}' -> main at {}us", uuid, at);
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::convertSliceToMain");
    return {};
}

namespace {

// The overlay track a conversion lands on; created on demand, and created
// again under the same uuid on redo so the page comes back identical.
struct PipTargetTrack {
    std::string uuid;
    std::string createdUuid;
    bool createNew = false;
};

} // namespace

bool ClipEditController::convertSliceToPip(const QString &uuidQ) try {
    if (!session_->hasProject() || isClipLocked(uuidQ))
        return false;
    const std::string uuid = uuidQ.toStdString();
    PageState &page = session_->project().page();
    if (page.videoTracks.empty())
        return false;
    const auto &main = page.videoTracks.front().items;
    const auto it = std::find_if(main.begin(), main.end(), [&](const VideoSlice &s) { return s.uuid == uuid; });
    if (it == main.end() || it->mediaInfo.type == kMediaTypeBlank)
        return false;
    const int row = static_cast<int>(it - main.begin());
    const VideoSlice source = *it;
    const std::string mainUuid = page.videoTracks.front().uuid;
    const int64_t start = source.startTimeUs, duration = source.displayDurationUs, end = start + duration;
    // The next main slice decides how much the track closes up; without one
    // the source was last and a placeholder keeps its place instead.
    std::optional<int64_t> nextStart;
    for (const VideoSlice &s : main)
        if (s.uuid != uuid && s.startTimeUs >= start)
            nextStart = std::min(nextStart.value_or(s.startTimeUs), s.startTimeUs);
    const bool sourceWasLast = !nextStart.has_value();
    const int64_t ripple = sourceWasLast ? duration : *nextStart - start;
    const bool linked = session_->linkLayersEnabled();
    const QString pageId = session_->currentPageId();
    const QString mainQ = QString::fromStdString(mainUuid);
    EditorSession *session = session_;

    auto target = std::make_shared<PipTargetTrack>();
    if (page.videoTracks.size() > 1)
        target->uuid = page.videoTracks[1].uuid;
    else
        target->createNew = true;

    VideoSlice overlay = source;
    overlay.uuid = detail::freshItemUuid();
    overlay.lanePinned = true;
    overlay.transition = TransitionModel{};

    MacroScope macro(*session_, "Convert to PiP");
    CommandStack &stack = session_->commandStack();
    if (sourceWasLast) {
        VideoSlice blank;
        blank.uuid = detail::freshItemUuid();
        blank.mediaInfo.type = kMediaTypeBlank;
        blank.startTimeUs = start;
        blank.displayDurationUs = blank.durationUsWithSpeed = duration;
        SPDLOG_WARN("convertSliceToPip: clear.png unresolved; Blank placeholder will render as empty");
        auto insertBlank = [session, mainUuid, blank, row] {
            if (!session->hasProject() || !session->project().restoreVideoSliceAt(mainUuid, blank, row + 1))
                return false;
            session->project().recalculateDuration();
            session->rebuildUuidIndex();
            session->rebuildCompositionSnapshot();
            emitDurations(*session);
            return true;
        };
        auto removeBlank = [session, pageId, mainQ, mainUuid, blankUuid = blank.uuid] {
            if (!session->hasProject())
                return;
            const int r = rowOnTrack(session->project().page().videoTracks, mainUuid, blankUuid);
            session->project().removeVideoSlice(blankUuid);
            session->project().recalculateDuration();
            session->rebuildUuidIndex();
            session->rebuildCompositionSnapshot();
            if (r >= 0)
                Q_EMIT session->clipRemoved(pageId, r, mainQ);
            emitDurations(*session);
        };
        if (!stack.push(std::make_unique<LambdaCommand>("Convert to PiP: insert Blank placeholder", insertBlank,
                                                        removeBlank))) {
            macro.abort();
            return false;
        }
    }

    auto snapshot = std::make_shared<detail::SecondaryTracks>();
    // The signals of both directions: the main track changed at the row and
    // every other track may have moved.
    auto announce = [session, pageId, mainQ, row](bool inserted) {
        if (inserted)
            Q_EMIT session->clipInserted(pageId, row, mainQ);
        else
            Q_EMIT session->clipRemoved(pageId, row, mainQ);
        Q_EMIT session->clipChanged(pageId, row, -1, mainQ);
        session->drag()->broadcastItemChanged(pageId);
        Q_EMIT session->audioTracksChanged();
        Q_EMIT session->subtitleTracksChanged();
        emitDurations(*session);
        Q_EMIT session->playheadMsChanged();
    };
    auto remove = [session, mainUuid, uuid, start, end, ripple, sourceWasLast, linked, snapshot, announce] {
        if (!session->hasProject() || !session->project().locateVideoSlice(uuid))
            return false;
        PageState &pg = session->project().page();
        if (!sourceWasLast)
            snapshot->take(pg);
        session->project().removeVideoSlice(uuid);
        if (!sourceWasLast) {
            session->shiftSlicesFrom(mainUuid, start, -ripple);
            if (linked) {
                for (size_t t = 1; t < pg.videoTracks.size(); ++t)
                    session->shiftSlicesFrom(pg.videoTracks[t].uuid, end, -ripple);
                for (AudioTrack &t : pg.audioTracks)
                    for (MusicItem &m : t.items)
                        if (m.startTimeUs >= end)
                            m.startTimeUs -= ripple;
                for (SubtitleTrack &t : pg.subtitleTracks)
                    for (SubtitleItem &s : t.items)
                        if (s.startTimeUs >= end) {
                            s.startTimeUs -= ripple;
                            s.endTimeUs -= ripple;
                        }
                PinManager::rebuildAllPins(pg);
            }
        }
        session->project().recalculateDuration();
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        session->remapSelectionUuid(QString::fromStdString(uuid), QString());
        announce(false);
        return true;
    };
    auto restore = [session, mainUuid, source, row, start, ripple, sourceWasLast, linked, snapshot, announce] {
        if (!session->hasProject())
            return false;
        PageState &pg = session->project().page();
        if (!sourceWasLast) {
            snapshot->restoreInto(pg);
            session->shiftSlicesFrom(mainUuid, start, ripple);
        }
        if (!session->project().restoreVideoSliceAt(mainUuid, source, row))
            return false;
        if (linked)
            PinManager::rebuildAllPins(pg);
        session->project().recalculateDuration();
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        announce(true);
        return true;
    };
    if (!stack.push(std::make_unique<DeleteClipCommand>(uuid, remove, restore))) {
        macro.abort();
        return false;
    }

    auto lift = [session, pageId, target, overlay, start] {
        if (!session->hasProject())
            return false;
        Project &project = session->project();
        if (target->createNew) {
            target->uuid = project.addVideoTrack();
            if (target->uuid.empty())
                return false;
            // A redo recreates the track under the uuid of the first run.
            if (target->createdUuid.empty())
                target->createdUuid = target->uuid;
            else
                project.page().videoTracks.back().uuid = target->uuid = target->createdUuid;
            Q_EMIT session->videoTracksChanged();
        }
        VideoSlice copy = overlay;
        for (const VideoTrack &t : project.page().videoTracks)
            if (t.uuid == target->uuid)
                copy.laneIndex = firstFreeLaneOnTrack(t, copy.startTimeUs,
                                                      copy.startTimeUs + copy.displayDurationUs, std::string());
        if (!project.addVideoSliceToTrack(target->uuid, copy))
            return false;
        session->rebuildUuidIndex();
        session->rebuildCompositionSnapshot();
        Q_EMIT session->clipInserted(pageId, rowOnTrack(project.page().videoTracks, target->uuid, copy.uuid),
                                     QString::fromStdString(target->uuid));
        emitDurations(*session);
        session->setPlayheadUs(start / 1000 * 1000);
        session->setSelectedClipIdFromUserClick(QString::fromStdString(copy.uuid));
        return true;
    };
    auto drop = [session, pageId, target, copyUuid = overlay.uuid] {
        if (!session->hasProject() || target->uuid.empty())
            return false;
        Project &project = session->project();
        const int r = rowOnTrack(project.page().videoTracks, target->uuid, copyUuid);
        if (r < 0)
            return false;
        project.removeVideoSlice(copyUuid);
        project.recalculateDuration();
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        session->remapSelectionUuid(QString::fromStdString(copyUuid), QString());
        Q_EMIT session->clipRemoved(pageId, r, QString::fromStdString(target->uuid));
        if (target->createNew && project.removeVideoTrack(target->uuid)) {
            Q_EMIT session->videoTracksChanged();
            target->uuid.clear();
        }
        emitDurations(*session);
        return true;
    };
    // A lift that fails must not leave the source deleted from the main track.
    if (!stack.push(std::make_unique<DuplicateClipCommand>(overlay.uuid, lift, drop))) {
        macro.abort();
        SPDLOG_WARN("convertSliceToPip: lifting '{}' failed; conversion taken back", uuid);
        return false;
    }
    macro.close();
    session_->notifyUndoStateChanged();
    const VideoSlice *lifted = session_->findVideoSlice(overlay.uuid);
    SPDLOG_INFO("convertSliceToPip: '{}' -> PiP track '{}' chosenLane={} (newTrack={}, sourceWasLast={}, "
                "blankInserted={}, linkOn={}, clamped={}, trimmed={})",
                uuid, target->uuid, lifted ? lifted->laneIndex : -1, target->createNew, sourceWasLast, sourceWasLast,
                linked, false, false);
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::convertSliceToPip");
    return {};
}

} // namespace jx
