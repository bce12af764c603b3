#include "VideoSliceRowModel.h"

#include "session/EntryGuard.h"

#include "project/Project.h"
#include "session/EditorSession.h"

namespace jx {

VideoSliceRowModel::VideoSliceRowModel(EditorSession *session, const QString &trackUuid, int mediaFilter,
                                       QObject *parent)
    : TimelineRowModel(session, trackUuid, parent), mediaFilter_(mediaFilter) {
    if (!session)
        return;
    connect(session, &EditorSession::clipInserted, this, &VideoSliceRowModel::onClipInserted);
    connect(session, &EditorSession::clipRemoved, this, &VideoSliceRowModel::onClipRemoved);
    connect(session, &EditorSession::clipChanged, this, &VideoSliceRowModel::onClipChanged);
    connect(session, &EditorSession::selectedClipIdChanged, this, &VideoSliceRowModel::onSelectionChanged);
    connect(session, &EditorSession::trimClipIdChanged, this, &VideoSliceRowModel::onTrimChanged);
    connect(session, &EditorSession::projectChanged, this, &VideoSliceRowModel::resetRows);
    connect(session, &EditorSession::videoTracksChanged, this, &VideoSliceRowModel::resetRows);
}

std::string VideoSliceRowModel::resolvedTrackUuid() const {
    if (!session_ || !session_->hasProject())
        return {};
    return resolveTrackIn(session_->project().page().videoTracks);
}

bool VideoSliceRowModel::onMainTrack() const {
    if (!session_ || !session_->hasProject())
        return false;
    const auto &tracks = session_->project().page().videoTracks;
    return !tracks.empty() && resolvedTrackUuid() == tracks.front().uuid;
}

bool VideoSliceRowModel::acceptsTrack(const QString &signalTrack, bool emptyAccepted) const {
    if (!session_ || !session_->hasProject())
        return matchesTrack(signalTrack, {}, emptyAccepted);
    return acceptsIn(session_->project().page().videoTracks, signalTrack, emptyAccepted);
}

std::vector<std::string> VideoSliceRowModel::currentRowUuids() const {
    std::vector<std::string> out;
    if (!session_ || !session_->hasProject())
        return out;
    const std::string track = resolvedTrackUuid();
    if (track.empty())
        return out;
    for (const VideoSlice *s : session_->videoSlicesOfTrack(track, mediaFilter_))
        out.push_back(s->uuid);
    return out;
}

std::vector<LaneItem> VideoSliceRowModel::laneItems() const {
    std::vector<LaneItem> items;
    if (!session_ || !session_->hasProject() || onMainTrack())
        return items;
    const std::string wanted = resolvedTrackUuid();
    for (const VideoTrack &t : session_->project().page().videoTracks) {
        if (t.uuid != wanted)
            continue;
        // Videos and photos share the overlay lanes: every slice takes part.
        for (size_t i = 0; i < t.items.size(); ++i) {
            const VideoSlice &s = t.items[i];
            items.push_back({s.startTimeUs, s.startTimeUs + s.displayDurationUs, s.lanePinned, s.laneIndex, s.uuid,
                             static_cast<int>(i)});
        }
    }
    return items;
}

const VideoSlice *VideoSliceRowModel::sliceAt(const QModelIndex &index) const {
    if (!validRow(index) || !session_->hasProject())
        return nullptr;
    return session_->findVideoSlice(rowUuid(index.row()));
}

void VideoSliceRowModel::onClipInserted(const QString &, int, const QString &trackUuid) try {
    if (acceptsTrack(trackUuid, false))
        syncRows(true);
} catch (...) {
    reportEntryFailure("VideoSliceRowModel::onClipInserted");
}

void VideoSliceRowModel::onClipRemoved(const QString &, int, const QString &trackUuid) try {
    if (acceptsTrack(trackUuid, false))
        syncRows(true);
} catch (...) {
    reportEntryFailure("VideoSliceRowModel::onClipRemoved");
}

void VideoSliceRowModel::beforeChangeAnnounced(int, int, const QString &) {}

void VideoSliceRowModel::onClipChanged(const QString &, int row, int roleHint, const QString &trackUuid) try {
    if (!acceptsTrack(trackUuid, true))
        return;
    syncRows(false);
    beforeChangeAnnounced(row, roleHint, trackUuid);
    refreshAll(rolesForHint(roleHint));
} catch (...) {
    reportEntryFailure("VideoSliceRowModel::onClipChanged");
}

void VideoSliceRowModel::onSelectionChanged() try { refreshAll(selectedRoles()); } catch (...) {
    reportEntryFailure("VideoSliceRowModel::onSelectionChanged");
}

void VideoSliceRowModel::onTrimChanged() try { refreshAll(trimRoles()); } catch (...) {
    reportEntryFailure("VideoSliceRowModel::onTrimChanged");
}

} // namespace jx
