// Adding and removing tracks, and the lane pin of an overlay slice. A removal is one undo entry holding the kind's
// whole track list as it was, so undo gives back the items, their order and
// the track numbering exactly; a track with a locked item is not removed.

#include <algorithm>

#include "session/EntryGuard.h"
#include <initializer_list>
#include <memory>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {
namespace {

bool itemLocked(const VideoSlice &s) { return s.lockedInEditor; }
bool itemLocked(const MusicItem &m) { return m.locked; }
bool itemLocked(const SubtitleItem &t) { return t.locked; }

template <typename Track>
bool removeTrackUndoable(EditorSession *session, std::vector<Track> PageState::*tracks, const QString &trackUuidQ,
                         const char *name, const std::function<void()> &announce,
                         const std::function<bool(Project &, const std::string &)> &remove) {
    if (!session->hasProject() || trackUuidQ.isEmpty())
        return false;
    const std::string uuid = trackUuidQ.toStdString();
    const std::vector<Track> before = session->project().page().*tracks;
    const Track *track = nullptr;
    for (const Track &t : before)
        if (t.uuid == uuid)
            track = &t;
    if (!track) {
        SPDLOG_WARN("{}: track '{}' not found", name, uuid);
        return false;
    }
    for (const auto &item : track->items)
        if (itemLocked(item)) {
            SPDLOG_WARN("{}: track '{}' holds locked item '{}'", name, uuid, item.uuid);
            return false;
        }
    std::vector<QString> held;
    for (const auto &item : track->items)
        held.push_back(QString::fromStdString(item.uuid));
    const QString selected = session->selectedClipId();
    const bool selectionOnTrack = std::find(held.begin(), held.end(), selected) != held.end();
    auto exec = [session, uuid, name, held, announce, remove] {
        if (!session->hasProject() || !remove(session->project(), uuid))
            return false;
        session->rebuildUuidIndex();
        session->rebuildCompositionSnapshot();
        for (const QString &item : held)
            session->remapSelectionUuid(item, QString());
        SPDLOG_INFO("{}: removed '{}' with {} items", name, uuid, held.size());
        announce();
        return true;
    };
    auto undo = [session, tracks, before, announce, selected, selectionOnTrack] {
        if (!session->hasProject())
            return;
        session->project().page().*tracks = before;
        session->project().recalculateDuration();
        session->project().markModified();
        session->rebuildUuidIndex();
        session->rebuildCompositionSnapshot();
        announce();
        if (selectionOnTrack)
            session->setSelectedClipId(selected);
    };
    if (!session->commandStack().push(std::make_unique<LambdaCommand>("Remove Track", exec, undo)))
        return false;
    session->notifyUndoStateChanged();
    return true;
}

void announceDuration(EditorSession *s) {
    Q_EMIT s->projectDurationMsChanged();
    Q_EMIT s->durationMsChanged();
}

// Appends a track through the project and announces it; no undo entry.
QString appendTrack(EditorSession *session, const char *name, std::string (Project::*append)(),
                    std::initializer_list<void (EditorSession::*)()> announce) {
    if (!session->hasProject()) {
        SPDLOG_ERROR("{}: no open project", name);
        return {};
    }
    const std::string uuid = (session->project().*append)();
    SPDLOG_INFO("{}: created '{}'", name, uuid);
    for (auto signal : announce)
        (session->*signal)();
    return QString::fromStdString(uuid);
}

} // namespace

QString ClipEditController::addVideoTrack() try {
    return appendTrack(session_, "addVideoTrack", &Project::addVideoTrack, {&EditorSession::videoTracksChanged});
} catch (...) {
    reportEntryFailure("ClipEditController::addVideoTrack");
    return {};
}

QString ClipEditController::addPhotoTrack() try {
    // A photo row is an overlay video track; its count is announced apart.
    return appendTrack(session_, "addPhotoTrack", &Project::addVideoTrack,
                       {&EditorSession::videoTracksChanged, &EditorSession::photoTracksChanged});
} catch (...) {
    reportEntryFailure("ClipEditController::addPhotoTrack");
    return {};
}

QString ClipEditController::addSubtitleTrack() try {
    return appendTrack(session_, "addSubtitleTrack", &Project::addSubtitleTrack,
                       {&EditorSession::subtitleTracksChanged});
} catch (...) {
    reportEntryFailure("ClipEditController::addSubtitleTrack");
    return {};
}

bool ClipEditController::pinVideoSliceLane(const QString &sliceUuid, int laneIndex) try {
    if (!session_->hasProject() || sliceUuid.isEmpty())
        return false;
    const std::string uuid = sliceUuid.toStdString();
    Project &project = session_->project();
    if (!project.setVideoSliceLane(uuid, laneIndex)) {
        SPDLOG_WARN("pinVideoSliceLane: setVideoSliceLane failed uuid={} lane={}", detail::shortUuid(uuid),
                    laneIndex);
        return false;
    }
    const VideoTrack *track = detail::trackHolding(project.page().videoTracks, uuid);
    const std::string trackUuid = track ? track->uuid : std::string();
    session_->rebuildCompositionSnapshot();
    // Row -1: the lanes of the whole track may be laid out anew.
    Q_EMIT session_->clipChanged(session_->currentPageId(), -1, -1, QString::fromStdString(trackUuid));
    SPDLOG_TRACE("pinVideoSliceLane: uuid={} lane={} track={}", detail::shortUuid(uuid), std::max(0, laneIndex),
                 track ? detail::shortUuid(trackUuid) : std::string("(?)"));
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::pinVideoSliceLane");
    return {};
}

bool ClipEditController::isSubtitleTextLocked(const QString &sliceUuid) const try {
    if (!session_->hasProject() || sliceUuid.isEmpty())
        return false;
    const SubtitleItem *item = session_->findSubtitleItem(sliceUuid.toStdString());
    return item && item->titleType >= 1 && item->titleType <= 4;
} catch (...) {
    reportEntryFailure("ClipEditController::isSubtitleTextLocked");
    return {};
}

bool ClipEditController::removeVideoTrack(const QString &trackUuid) try {
    EditorSession *s = session_;
    return removeTrackUndoable(
        s, &PageState::videoTracks, trackUuid, "removeVideoTrack",
        [s] {
            Q_EMIT s->videoTracksChanged();
            Q_EMIT s->photoTracksChanged();
            announceDuration(s);
        },
        [](Project &p, const std::string &u) { return p.removeVideoTrack(u); });
} catch (...) {
    reportEntryFailure("ClipEditController::removeVideoTrack");
    return {};
}

bool ClipEditController::removeAudioTrack(const QString &trackUuid) try {
    EditorSession *s = session_;
    return removeTrackUndoable(
        s, &PageState::audioTracks, trackUuid, "removeAudioTrack",
        [s] {
            Q_EMIT s->audioTracksChanged();
            announceDuration(s);
        },
        [](Project &p, const std::string &u) { return p.removeAudioTrack(u); });
} catch (...) {
    reportEntryFailure("ClipEditController::removeAudioTrack");
    return {};
}

bool ClipEditController::removeSubtitleTrack(const QString &trackUuid) try {
    EditorSession *s = session_;
    return removeTrackUndoable(
        s, &PageState::subtitleTracks, trackUuid, "removeSubtitleTrack",
        [s] {
            Q_EMIT s->subtitleTracksChanged();
            Q_EMIT s->subtitlesChanged();
            announceDuration(s);
        },
        [](Project &p, const std::string &u) { return p.removeSubtitleTrack(u); });
} catch (...) {
    reportEntryFailure("ClipEditController::removeSubtitleTrack");
    return {};
}

} // namespace jx
