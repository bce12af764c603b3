// Adding and removing tracks. A removal is one undo entry holding the kind's
// whole track list as it was, so undo gives back the items, their order and
// the track numbering exactly; a track with a locked item is not removed.

#include <memory>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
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

} // namespace

QString ClipEditController::addSubtitleTrack() {
    if (!session_->hasProject())
        return {};
    const QString uuid = QString::fromStdString(session_->project().addSubtitleTrack());
    Q_EMIT session_->subtitleTracksChanged();
    return uuid;
}

bool ClipEditController::removeVideoTrack(const QString &trackUuid) {
    EditorSession *s = session_;
    return removeTrackUndoable(
        s, &PageState::videoTracks, trackUuid, "removeVideoTrack",
        [s] {
            Q_EMIT s->videoTracksChanged();
            Q_EMIT s->photoTracksChanged();
            announceDuration(s);
        },
        [](Project &p, const std::string &u) { return p.removeVideoTrack(u); });
}

bool ClipEditController::removeAudioTrack(const QString &trackUuid) {
    EditorSession *s = session_;
    return removeTrackUndoable(
        s, &PageState::audioTracks, trackUuid, "removeAudioTrack",
        [s] {
            Q_EMIT s->audioTracksChanged();
            announceDuration(s);
        },
        [](Project &p, const std::string &u) { return p.removeAudioTrack(u); });
}

bool ClipEditController::removeSubtitleTrack(const QString &trackUuid) {
    EditorSession *s = session_;
    return removeTrackUndoable(
        s, &PageState::subtitleTracks, trackUuid, "removeSubtitleTrack",
        [s] {
            Q_EMIT s->subtitleTracksChanged();
            Q_EMIT s->subtitlesChanged();
            announceDuration(s);
        },
        [](Project &p, const std::string &u) { return p.removeSubtitleTrack(u); });
}

} // namespace jx
