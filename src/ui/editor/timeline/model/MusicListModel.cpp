#include "MusicListModel.h"

#include "session/EntryGuard.h"

#include "KeyframeRows.h"

#include "project/Project.h"
#include "session/EditorSession.h"

namespace jx {

MusicListModel::MusicListModel(EditorSession *session, const QString &trackUuid, QObject *parent)
    : TimelineRowModel(session, trackUuid, parent) {
    if (session) {
        connect(session, &EditorSession::musicInserted, this, &MusicListModel::onMusicInserted);
        connect(session, &EditorSession::musicRemoved, this, &MusicListModel::onMusicRemoved);
        connect(session, &EditorSession::musicChanged, this, &MusicListModel::onMusicChanged);
        connect(session, &EditorSession::selectedClipIdChanged, this, &MusicListModel::onSelectionChanged);
        connect(session, &EditorSession::projectChanged, this, &MusicListModel::resetRows);
        connect(session, &EditorSession::audioTracksChanged, this, &MusicListModel::resetRows);
    }
    resetRows();
}

QHash<int, QByteArray> MusicListModel::roleNames() const {
    return {{IdRole, "id"},
            {StartMsRole, "startMs"},
            {DurationMsRole, "durationMs"},
            {AssetPathRole, "assetPath"},
            {VolumeRole, "volume"},
            {FadeInMsRole, "fadeInMs"},
            {FadeOutMsRole, "fadeOutMs"},
            {NameRole, "name"},
            {SelectedRole, "selected"},
            {MediaBeginUsRole, "mediaBeginUs"},
            {MediaDurationUsRole, "mediaDurationUs"},
            {LaneIndexRole, "laneIndex"},
            {SubLaneIndexRole, "subLaneIndex"},
            {ConcurrentCountRole, "concurrentCount"},
            {AudioTypeRole, "audioType"},
            {KeyframesRole, "keyframes"}};
}

std::string MusicListModel::resolvedTrackUuid() const {
    if (!session_ || !session_->hasProject())
        return {};
    return resolveTrackIn(session_->project().page().audioTracks);
}

bool MusicListModel::accepts(const QString &signalTrack) const {
    if (!session_ || !session_->hasProject())
        return matchesTrack(signalTrack, {}, true);
    return acceptsIn(session_->project().page().audioTracks, signalTrack, true);
}

std::vector<std::string> MusicListModel::currentRowUuids() const {
    std::vector<std::string> out;
    const std::string track = resolvedTrackUuid();
    if (track.empty())
        return out;
    for (const MusicItem *m : session_->musicItemsOfTrack(track))
        out.push_back(m->uuid);
    return out;
}

std::vector<LaneItem> MusicListModel::laneItems() const {
    std::vector<LaneItem> items;
    const std::string track = resolvedTrackUuid();
    if (track.empty())
        return items;
    int row = 0;
    for (const MusicItem *m : session_->musicItemsOfTrack(track))
        items.push_back({m->startTimeUs, m->startTimeUs + m->sliceDurationUs, m->lanePinned, m->laneIndex, m->uuid,
                         row++});
    return items;
}

QVariant MusicListModel::data(const QModelIndex &index, int role) const {
    if (!validRow(index) || !session_->hasProject())
        return {};
    const MusicItem *m = session_->findMusicItem(rowUuid(index.row()));
    if (!m)
        return {};
    auto *self = const_cast<MusicListModel *>(this); // lanes are a lazily filled cache
    switch (role) {
    case KeyframesRole:
        return keyframeRows(m->keyframeContext, m->sliceDurationUs);
    case IdRole:
        return QString::fromStdString(m->uuid);
    case StartMsRole:
        return m->startTimeUs / 1000.0;
    case DurationMsRole:
        return qint64(m->sliceDurationUs / 1000);
    case AssetPathRole:
        return QString::fromStdString(m->path);
    case VolumeRole:
        return m->volume;
    case FadeInMsRole:
        return qint64(m->hasFadeIn ? m->fadeInDurationUs / 1000 : 0);
    case FadeOutMsRole:
        return qint64(m->hasFadeOut ? m->fadeOutDurationUs / 1000 : 0);
    case NameRole:
        return QString::fromStdString(m->name);
    case SelectedRole:
        return session_->selectedClipId().toStdString() == m->uuid;
    case MediaBeginUsRole:
        return qint64(m->beginUs);
    case MediaDurationUsRole:
        return qint64(m->sliceDurationUs);
    case LaneIndexRole:
        return m->laneIndex;
    case SubLaneIndexRole:
        return self->subLaneOf(m->uuid);
    case ConcurrentCountRole:
        return self->depthOf(m->uuid);
    case AudioTypeRole:
        return m->mType;
    default:
        return {};
    }
}

void MusicListModel::onMusicInserted(const QString &, int, const QString &trackUuid) try {
    if (accepts(trackUuid))
        syncRows(true);
} catch (...) {
    reportEntryFailure("MusicListModel::onMusicInserted");
}

void MusicListModel::onMusicRemoved(const QString &, int, const QString &trackUuid) try {
    if (accepts(trackUuid))
        syncRows(true);
} catch (...) {
    reportEntryFailure("MusicListModel::onMusicRemoved");
}

void MusicListModel::onMusicChanged(const QString &, int row, const QString &trackUuid) try {
    if (!accepts(trackUuid))
        return;
    syncRows(true);
    refreshRow(row, {});
} catch (...) {
    reportEntryFailure("MusicListModel::onMusicChanged");
}

void MusicListModel::onSelectionChanged() try { refreshAll({SelectedRole}); } catch (...) {
    reportEntryFailure("MusicListModel::onSelectionChanged");
}

} // namespace jx
