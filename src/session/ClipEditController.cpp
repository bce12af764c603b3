#include "session/ClipEditController.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "editor/CommandStack.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "session/ThumbnailServices.h"
#include "session/TimelineDragController.h"
#include "session/detail/NextSelection.h"
#include "session/detail/SecondaryTracks.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {
namespace {

using Kind = EditorSession::ItemLocation::Kind;

using detail::shortUuid;
using detail::trackHolding;

// The secondary tracks of a main-track delete, and whether the delete left
// fewer items on them than the copy holds.
struct SecondaryClampSnapshot : detail::SecondaryTracks {
    bool changed = false;
};

struct PinnedLane {
    std::string uuid;
    int laneIndex = 0;
};

// Pulls the playhead back to the page's end when an edit shortened the page
// below it; true when it moved.
bool clampPlayheadToDuration(EditorSession &session) {
    const int64_t limit = std::max<int64_t>(0, session.durationMs() * 1000);
    if (limit >= session.playheadUs())
        return false;
    session.setPlayheadUs(limit);
    return true;
}

// The atlas of a video source is keyed by the stem of its asset file name.
std::string atlasHashOfMediaPath(const std::string &path) {
    return path.empty() ? std::string() : std::filesystem::u8path(path).stem().string();
}

void emitDurations(EditorSession &session) {
    Q_EMIT session.projectDurationMsChanged();
    Q_EMIT session.durationMsChanged();
}

} // namespace

ClipEditController::ClipEditController(EditorSession *session) : QObject(session), session_(session) {}

void ClipEditController::pushAndNotify(std::unique_ptr<UndoCommand> command) {
    session_->commandStack().push(std::move(command));
    session_->notifyUndoStateChanged();
}

// --- Queries --------------------------------------------------------------------------

bool ClipEditController::isClipLocked(const QString &clipId) const try {
    // QML asks this from every delegate binding; one trace per change of the
    // asked identifier keeps the log readable.
    thread_local QString lastTraced;
    if (clipId != lastTraced) {
        lastTraced = clipId;
        SPDLOG_DEBUG("[QML-SEL] isClipLocked sid='{}'", clipId.left(8).toStdString());
    }
    if (!session_->hasProject() || clipId.isEmpty())
        return false;
    const std::string uuid = clipId.toStdString();
    if (const VideoSlice *s = session_->findVideoSlice(uuid))
        return s->lockedInEditor;
    if (const MusicItem *m = session_->findMusicItem(uuid))
        return m->locked;
    if (const SubtitleItem *t = session_->findSubtitleItem(uuid))
        return t->locked;
    return false;
} catch (...) {
    reportEntryFailure("ClipEditController::isClipLocked");
    return {};
}

bool ClipEditController::isBlankSlice(const QString &sliceUuid) const try {
    if (!session_->hasProject() || sliceUuid.isEmpty())
        return false;
    const VideoSlice *s = session_->findVideoSlice(sliceUuid.toStdString());
    return s && s->mediaInfo.type == kMediaTypeBlank;
} catch (...) {
    reportEntryFailure("ClipEditController::isBlankSlice");
    return {};
}

SubtitleItemPlace ClipEditController::locateSubtitleItem(const std::string &uuid) const {
    SubtitleItemPlace place;
    if (!session_->hasProject())
        return place;
    if (const SubtitleTrack *t = trackHolding(session_->project().page().subtitleTracks, uuid, &place.row)) {
        place.trackUuid = QString::fromStdString(t->uuid);
        place.found = true;
    }
    return place;
}

// --- Locks ----------------------------------------------------------------------------

bool ClipEditController::applyClipLocked(const std::string &uuid, bool locked) {
    if (!session_->hasProject())
        return false;
    Project &project = session_->project();
    const QString pageId = session_->currentPageId();
    // Writes the flag when it differs; the item signal follows the write.
    std::function<void()> announce;
    const auto trackOf = [](const auto &tracks, int i) {
        return QString::fromStdString(tracks[static_cast<size_t>(i)].uuid);
    };
    const auto write = [&](bool &flag, const char *kind, auto &&signal) {
        if (flag == locked)
            return;
        flag = locked;
        SPDLOG_INFO("setClipLocked: {} uuid={} locked={}", kind, uuid, locked);
        announce = signal;
    };
    if (auto loc = project.locateVideoSlice(uuid)) {
        const QString track = trackOf(project.page().videoTracks, loc->trackIndex);
        const int row = loc->row;
        write(loc->item().lockedInEditor, "video/photo",
              [=, s = session_] { Q_EMIT s->clipChanged(pageId, row, -1, track); });
    } else if (auto m = project.locateMusicItem(uuid)) {
        const QString track = trackOf(project.page().audioTracks, m->trackIndex);
        const int row = m->row;
        write(m->item().locked, "music", [=, s = session_] { Q_EMIT s->musicChanged(pageId, row, track); });
    } else if (auto t = project.locateSubtitleItem(uuid)) {
        const QString track = trackOf(project.page().subtitleTracks, t->trackIndex);
        const int row = t->row;
        write(t->item().locked, "subtitle", [=, s = session_] { Q_EMIT s->subtitleChanged(pageId, row, track); });
    } else {
        SPDLOG_WARN("setClipLocked: uuid '{}' not found", uuid);
        return false;
    }
    if (!announce)
        return true; // already so: nothing written, signalled or counted
    project.markModified();
    announce();
    session_->noteClipLockChanged(QString::fromStdString(uuid));
    return true;
}

bool ClipEditController::setClipLocked(const QString &uuidQ, bool locked) try {
    if (!session_->hasProject() || uuidQ.isEmpty())
        return false;
    const std::string uuid = uuidQ.toStdString();
    if (!session_->findVideoSlice(uuid) && !session_->findMusicItem(uuid) && !session_->findSubtitleItem(uuid)) {
        SPDLOG_WARN("setClipLocked: uuid '{}' not found", uuid);
        return false;
    }
    if (isClipLocked(uuidQ) == locked)
        return false;
    pushAndNotify(std::make_unique<SetClipLockCommand>(
        uuid, !locked, locked, [this](const std::string &id, bool flag) { return applyClipLocked(id, flag); }));
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::setClipLocked");
    return {};
}

// --- Deletes ----------------------------------------------------------------------------

std::optional<bool> ClipEditController::dispatchOrResolveDeleteTrack(const QString &clipId) {
    if (!session_->hasProject()) {
        SPDLOG_ERROR("removeClip: no project");
        return false;
    }
    if (isClipLocked(clipId)) {
        SPDLOG_WARN("removeClip: clip '{}' is locked", clipId.toStdString());
        return false;
    }
    const std::string uuid = clipId.toStdString();
    SPDLOG_INFO("[PIP-DELETE] removeClip entry uuid={}...", shortUuid(uuid));
    if (session_->findMusicItem(uuid)) {
        SPDLOG_INFO("[PIP-DELETE] removeClip dispatch->music uuid={}...", shortUuid(uuid));
        return removeMusicClip(clipId);
    }
    if (session_->findSubtitleItem(uuid)) {
        SPDLOG_INFO("[PIP-DELETE] removeClip dispatch->subtitle uuid={}...", shortUuid(uuid));
        return removeSubtitleClip(clipId);
    }
    if (!session_->findVideoSlice(uuid)) {
        SPDLOG_ERROR("removeClip: uuid not found: {}", uuid);
        return false;
    }
    return std::nullopt;
}

void ClipEditController::releaseAtlasIfUnreferenced(const MediaInfo &media) {
    ThumbnailServices *thumbs = session_->thumbnailServices();
    if (media.type != kMediaTypeVideo || !thumbs || !thumbs->atlasRegistry() || !session_->hasProject())
        return;
    const std::string hash = atlasHashOfMediaPath(media.imagePath);
    if (hash.empty())
        return;
    for (const VideoTrack &t : session_->project().page().videoTracks)
        for (const VideoSlice &s : t.items)
            if (s.mediaInfo.type == kMediaTypeVideo && atlasHashOfMediaPath(s.mediaInfo.imagePath) == hash)
                return;
    SPDLOG_INFO("releaseAtlasIfUnreferenced: no remaining slice uses hash={}, invalidating atlas", hash);
    thumbs->atlasRegistry()->invalidate(QString::fromStdString(hash));
}

bool ClipEditController::removeClipUnlinked(const QString &uuidQ, bool linked) try {
    if (const std::optional<bool> handled = dispatchOrResolveDeleteTrack(uuidQ))
        return *handled;
    const std::string uuid = uuidQ.toStdString();
    const PageState &page = session_->project().page();
    int row = -1;
    const VideoTrack *track = trackHolding(page.videoTracks, uuid, &row);
    if (!track)
        return false;
    SPDLOG_INFO("[PIP-DELETE] removeClip resolved uuid={}... track={}... isPip={}", shortUuid(uuid),
                shortUuid(track->uuid), track != &page.videoTracks.front());
    const VideoSlice copy = track->items[static_cast<size_t>(row)];
    const std::string trackUuid = track->uuid;
    const bool isPip = track != &page.videoTracks.front();
    const bool isPhoto = copy.mediaInfo.type == kMediaTypePhoto;
    const int64_t start = copy.startTimeUs, duration = copy.displayDurationUs, end = start + duration;
    const int64_t playheadAtBuild = session_->playheadUs();
    const QString pageId = session_->currentPageId();
    const QString trackQ = QString::fromStdString(trackUuid);
    std::vector<PinnedLane> pinnedLanes;
    if (isPip)
        for (const VideoSlice &s : track->items)
            if (s.uuid != uuid && s.lanePinned)
                pinnedLanes.push_back({s.uuid, s.laneIndex});
    auto secondary = std::make_shared<SecondaryClampSnapshot>();
    auto clamped = std::make_shared<bool>(false);

    // Only an overlay delete walks on along its track; after a main-track
    // delete the playhead occupancy picks the clip then under the playhead.
    std::string next;
    std::pair<int64_t, int64_t> nextRange{0, 0};
    const bool wasSelected = isPip && session_->selectedClipId() == uuidQ;
    if (wasSelected) {
        next = detail::chooseNextSelectionOnTrack(page.videoTracks, trackUuid, uuid, copy.laneIndex, start,
                                                  playheadAtBuild);
        if (const VideoSlice *n = next.empty() ? nullptr : session_->findVideoSlice(next))
            nextRange = {n->startTimeUs, n->startTimeUs + n->displayDurationUs};
        SPDLOG_INFO("[DEL-SEL] removeClip pre-pick uuid={}... deletedLane={} playheadUs={} next={}", shortUuid(uuid),
                    copy.laneIndex, playheadAtBuild, next.empty() ? std::string("<none>") : shortUuid(next));
    }

    EditorSession *session = session_;
    ClipEditController *self = this;
    auto deleteFn = [self, session, pageId, trackUuid, trackQ, uuid, row, isPip, isPhoto, linked, start, duration,
                     end, secondary, clamped, media = copy.mediaInfo] {
        if (!session->hasProject())
            return false;
        Project &project = session->project();
        // A slice that is no longer there has nothing to remove; closing a
        // gap for it would pull the rest of the track into overlaps.
        if (!project.locateVideoSlice(uuid)) {
            SPDLOG_WARN("removeClip: uuid={} not found; nothing removed", uuid);
            return false;
        }
        SPDLOG_INFO("[PIP-DELETE] deleteFn before remove uuid={}... isPhoto={} isPip={}", shortUuid(uuid), isPhoto,
                    isPip);
        PageState &page = project.page();
        if (!isPip && !linked) {
            secondary->take(page);
        }
        project.removeVideoSlice(uuid);
        SPDLOG_INFO("[PIP-DELETE] deleteFn after remove uuid={}...", shortUuid(uuid));
        self->releaseAtlasIfUnreferenced(media);
        if (session->selectedClipId() == QString::fromStdString(uuid)) {
            SPDLOG_INFO("[PIP-DELETE] deleteFn clear stale selectedClipId uuid={}...", shortUuid(uuid));
            session->setSelectedClipId(QString());
        }
        if (isPip) {
            SPDLOG_INFO("[PIP-DELETE] deleteFn skip ripple (PiP) uuid={}...", shortUuid(uuid));
        } else {
            session->shiftSlicesFrom(trackUuid, start, -duration);
            if (!linked)
                session->shiftOverlayLayersFrom(end, -duration);
        }
        project.recalculateDuration();
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        if (!isPip) {
            const int64_t ph = session->playheadUs();
            if (ph >= start)
                session->setPlayheadUs(std::max<int64_t>(0, ph < end ? start : ph - duration));
        }
        *clamped = clampPlayheadToDuration(*session);
        session->remapSelectionUuid(QString::fromStdString(uuid), QString());
        SPDLOG_INFO("removeClip: uuid={} row={} startUs={} durationUs={} isPip={}", uuid, row, start, duration,
                    isPip);
        Q_EMIT session->clipRemoved(pageId, row, trackQ);
        emitDurations(*session);
        if (!isPip) {
            session->drag()->broadcastItemChanged(pageId);
            if (!linked) {
                detail::SecondaryTracks now;
                now.take(page);
                secondary->changed = now.itemCount() < secondary->itemCount();
                if (secondary->changed) {
                    Q_EMIT session->videoTracksChanged();
                    Q_EMIT session->audioTracksChanged();
                    Q_EMIT session->subtitleTracksChanged();
                }
            }
        }
        Q_EMIT session->playheadMsChanged();
        if (!isPip)
            session->syncCanvasToFirstMainClip();
        SPDLOG_INFO("[PIP-DELETE] deleteFn done uuid={}...", shortUuid(uuid));
        return true;
    };
    auto undoFn = [session, pageId, trackUuid, trackQ, uuid, row, isPip, linked, start, duration, copy,
                   playheadAtBuild, pinnedLanes, secondary, clamped] {
        if (!session->hasProject())
            return false;
        Project &project = session->project();
        if (!isPip)
            session->shiftSlicesFrom(trackUuid, start, duration);
        if (!project.restoreVideoSliceAt(trackUuid, copy, row)) {
            SPDLOG_ERROR("removeClip undo: restoreVideoSliceAt failed at row {} on track '{}'", row, trackUuid);
            if (!isPip)
                session->shiftSlicesFrom(trackUuid, start, -duration);
            return false;
        }
        PageState &page = project.page();
        if (isPip && !pinnedLanes.empty())
            for (VideoTrack &t : page.videoTracks)
                if (t.uuid == trackUuid)
                    for (VideoSlice &s : t.items)
                        for (const PinnedLane &p : pinnedLanes)
                            if (p.uuid == s.uuid)
                                s.laneIndex = p.laneIndex;
        session->upsertUuidLocation(uuid, Kind::VideoSlice, trackUuid, static_cast<size_t>(row));
        if (copy.mediaInfo.type == kMediaTypeVideo && project.isOpen())
            session->ensureAtlasBuilt(QString::fromStdString(atlasHashOfMediaPath(copy.mediaInfo.imagePath)),
                                      QString::fromStdString(copy.mediaInfo.imagePath), copy.rotation);
        if (!isPip && !linked)
            secondary->restoreInto(page);
        project.recalculateDuration();
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        if (!isPip) {
            session->syncCanvasToFirstMainClip();
            if (session->playheadUs() >= start)
                session->setPlayheadUs(session->playheadUs() + duration);
        }
        if (*clamped)
            session->setPlayheadUs(playheadAtBuild);
        SPDLOG_INFO("removeClip undo: restored uuid={} at row={}", uuid, row);
        Q_EMIT session->clipInserted(pageId, row, trackQ);
        emitDurations(*session);
        if (!isPip) {
            session->drag()->broadcastItemChanged(pageId);
            if (!linked && secondary->changed) {
                Q_EMIT session->videoTracksChanged();
                Q_EMIT session->audioTracksChanged();
                Q_EMIT session->subtitleTracksChanged();
            }
        }
        Q_EMIT session->playheadMsChanged();
        return true;
    };
    if (!session_->commandStack().push(std::make_unique<DeleteClipCommand>(uuid, deleteFn, undoFn)))
        return false;
    if (wasSelected)
        applyNextSelection("removeClip", next, nextRange, playheadAtBuild, true);
    session_->notifyUndoStateChanged();
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::removeClipUnlinked");
    return {};
}

void ClipEditController::applyNextSelection(const char *name, const std::string &next,
                                            std::pair<int64_t, int64_t> range, int64_t playheadUs,
                                            bool becomesTrimClip) {
    SPDLOG_INFO("[DEL-SEL] {} apply next selection uuid={}", name, next.empty() ? std::string("<empty>") : next);
    const QString nextQ = QString::fromStdString(next);
    session_->setSelectedClipId(nextQ);
    if (next.empty() || !becomesTrimClip)
        return;
    // The next item is put into edit mode so another Delete press reaches
    // it; the playhead jumps onto it when it lies elsewhere.
    session_->setTrimClipId(nextQ);
    if (playheadUs < range.first || playheadUs >= range.second)
        session_->setPlayheadUs((range.first / 1000) * 1000);
}

namespace {

// The music and subtitle deletes share their shape: remove by uuid, restore
// at the row, clamp the playhead to the shortened page and back.
template <typename Item>
struct ItemDeleteTraits;

template <>
struct ItemDeleteTraits<MusicItem> {
    static constexpr const char *name = "removeMusicClip";
    static constexpr Kind kind = Kind::MusicItem;
    static void remove(Project &p, const std::string &u) { p.removeMusicItem(u); }
    static bool restore(Project &p, const std::string &t, const MusicItem &i, int row) {
        return p.restoreMusicItemAt(t, i, row);
    }
    static bool exists(Project &p, const std::string &u) { return p.locateMusicItem(u).has_value(); }
    static void emitRemoved(EditorSession &s, const QString &page, int row, const QString &track) {
        Q_EMIT s.musicRemoved(page, row, track);
    }
    static void emitInserted(EditorSession &s, const QString &page, int row, const QString &track) {
        Q_EMIT s.musicInserted(page, row, track);
    }
};

template <>
struct ItemDeleteTraits<SubtitleItem> {
    static constexpr const char *name = "removeSubtitleClip";
    static constexpr Kind kind = Kind::SubtitleItem;
    static void remove(Project &p, const std::string &u) { p.removeSubtitleItem(u); }
    static bool restore(Project &p, const std::string &t, const SubtitleItem &i, int row) {
        return p.restoreSubtitleItemAt(t, i, row);
    }
    static bool exists(Project &p, const std::string &u) { return p.locateSubtitleItem(u).has_value(); }
    static void emitRemoved(EditorSession &s, const QString &page, int row, const QString &track) {
        Q_EMIT s.subtitleRemoved(page, row, track);
        Q_EMIT s.subtitlesChanged();
    }
    static void emitInserted(EditorSession &s, const QString &page, int row, const QString &track) {
        Q_EMIT s.subtitleInserted(page, row, track);
        Q_EMIT s.subtitlesChanged();
    }
};

template <typename Item>
std::unique_ptr<DeleteClipCommand> makeItemDelete(EditorSession *session, const QString &pageId,
                                                  const std::string &trackUuid, const Item &copy, int row) {
    using T = ItemDeleteTraits<Item>;
    const std::string uuid = copy.uuid;
    const QString trackQ = QString::fromStdString(trackUuid);
    const int64_t playheadAtBuild = session->playheadUs();
    auto clamped = std::make_shared<bool>(false);
    auto exec = [session, pageId, trackQ, uuid, row, clamped] {
        if (!session->hasProject() || !T::exists(session->project(), uuid))
            return false;
        T::remove(session->project(), uuid);
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        session->remapSelectionUuid(QString::fromStdString(uuid), QString());
        // The clamp announces itself: a silent move would leave the view on
        // a playhead past the end of the page.
        *clamped = clampPlayheadToDuration(*session);
        SPDLOG_INFO("{}: uuid={} row={}", T::name, uuid, row);
        T::emitRemoved(*session, pageId, row, trackQ);
        emitDurations(*session);
        return true;
    };
    auto undo = [session, pageId, trackUuid, trackQ, copy, row, playheadAtBuild, clamped] {
        if (!session->hasProject())
            return false;
        if (!T::restore(session->project(), trackUuid, copy, row)) {
            SPDLOG_ERROR("{} undo: restore failed at row {} on track '{}'", T::name, row, trackUuid);
            return false;
        }
        session->upsertUuidLocation(copy.uuid, T::kind, trackUuid, static_cast<size_t>(row));
        session->rebuildCompositionSnapshot();
        if (*clamped)
            session->setPlayheadUs(playheadAtBuild);
        SPDLOG_INFO("{} undo: restored uuid={} at row={}", T::name, copy.uuid, row);
        T::emitInserted(*session, pageId, row, trackQ);
        emitDurations(*session);
        return true;
    };
    return std::make_unique<DeleteClipCommand>(uuid, exec, undo);
}

} // namespace

bool ClipEditController::removeMusicClip(const QString &uuidQ) try {
    if (!session_->hasProject() || isClipLocked(uuidQ))
        return false;
    const std::string uuid = uuidQ.toStdString();
    const PageState &page = session_->project().page();
    int row = -1;
    const AudioTrack *track = trackHolding(page.audioTracks, uuid, &row);
    if (!track)
        return false;
    const MusicItem &item = track->items[static_cast<size_t>(row)];
    const bool wasSelected = session_->selectedClipId() == uuidQ;
    std::string next;
    if (wasSelected) {
        next = detail::chooseNextSelectionOnTrack(page.audioTracks, track->uuid, uuid, item.laneIndex,
                                                  item.startTimeUs, session_->playheadUs());
        SPDLOG_INFO("[DEL-SEL] removeMusicClip pre-pick uuid={} deletedLane={} next={}", uuid, item.laneIndex,
                    next.empty() ? std::string("<none>") : next);
    }
    if (!session_->commandStack().push(makeItemDelete(session_, session_->currentPageId(), track->uuid, item, row)))
        return false;
    if (wasSelected)
        applyNextSelection("removeMusicClip", next, {0, 0}, 0, false);
    session_->notifyUndoStateChanged();
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::removeMusicClip");
    return {};
}

bool ClipEditController::removeMusicItem(const QString &id) try {
    // Undoable and lock-aware like every other delete; a selection or edit
    // mode naming the item is cleared by the delete step.
    if (!session_->hasProject() || id.isEmpty() || !session_->findMusicItem(id.toStdString()))
        return false;
    if (isClipLocked(id)) {
        SPDLOG_WARN("removeMusicItem: clip '{}' is locked", id.toStdString());
        return false;
    }
    const std::string uuid = id.toStdString();
    int row = -1;
    const AudioTrack *track = trackHolding(session_->project().page().audioTracks, uuid, &row);
    if (!track)
        return false;
    const MusicItem &item = track->items[static_cast<size_t>(row)];
    if (!session_->commandStack().push(makeItemDelete(session_, session_->currentPageId(), track->uuid, item, row)))
        return false;
    session_->notifyUndoStateChanged();
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::removeMusicItem");
    return {};
}

bool ClipEditController::removeSubtitleClip(const QString &uuidQ) try {
    if (!session_->hasProject() || isClipLocked(uuidQ))
        return false;
    const std::string uuid = uuidQ.toStdString();
    const PageState &page = session_->project().page();
    int row = -1;
    const SubtitleTrack *track = trackHolding(page.subtitleTracks, uuid, &row);
    if (!track)
        return false;
    const SubtitleItem &item = track->items[static_cast<size_t>(row)];
    const bool wasSelected = session_->selectedClipId() == uuidQ;
    std::string next;
    std::pair<int64_t, int64_t> nextRange{0, 0};
    const int64_t playheadUs = session_->playheadUs();
    if (wasSelected) {
        next = detail::chooseNextSelectionOnTrack(page.subtitleTracks, track->uuid, uuid, item.laneIndex,
                                                  item.startTimeUs, playheadUs);
        if (const SubtitleItem *n = next.empty() ? nullptr : session_->findSubtitleItem(next))
            nextRange = {n->startTimeUs, n->endTimeUs};
        SPDLOG_INFO("[DEL-SEL] removeSubtitleClip pre-pick uuid={} deletedLane={} next={}", uuid, item.laneIndex,
                    next.empty() ? std::string("<none>") : next);
    }
    if (!session_->commandStack().push(makeItemDelete(session_, session_->currentPageId(), track->uuid, item, row)))
        return false;
    if (wasSelected)
        applyNextSelection("removeSubtitleClip", next, nextRange, playheadUs, true);
    session_->notifyUndoStateChanged();
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::removeSubtitleClip");
    return {};
}

} // namespace jx
