#include "PhotoListModel.h"

#include "KeyframeRows.h"

#include <QUrl>

#include "project/Project.h"
#include "session/EditorSession.h"

namespace jx {

PhotoListModel::PhotoListModel(EditorSession *session, const QString &trackUuid, QObject *parent)
    : VideoSliceRowModel(session, trackUuid, kMediaTypePhoto, parent) {
    if (session)
        connect(session, &EditorSession::photoTracksChanged, this, &PhotoListModel::resetRows);
    resetRows();
}

QHash<int, QByteArray> PhotoListModel::roleNames() const {
    return {{IdRole, "id"},
            {StartMsRole, "startMs"},
            {DurationMsRole, "durationMs"},
            {AssetPathRole, "assetPath"},
            {ThumbPathRole, "thumbPath"},
            {SelectedRole, "selected"},
            {TrimRole, "trim"},
            {LaneIndexRole, "laneIndex"},
            {SubLaneIndexRole, "subLaneIndex"},
            {ConcurrentCountRole, "concurrentCount"},
            {FxLocalStartMsRole, "fxLocalStartMs"},
            {FxLengthMsRole, "fxLengthMs"},
            {ThumbVersionRole, "thumbVersion"},
            {KeyframesRole, "keyframes"}};
}

QVariant PhotoListModel::data(const QModelIndex &index, int role) const {
    const VideoSlice *s = sliceAt(index);
    if (!s)
        return {};
    auto *self = const_cast<PhotoListModel *>(this); // lanes are a lazily filled cache
    const auto version = thumbVersions_.find(s->uuid);
    const int thumbVersion = version == thumbVersions_.end() ? 0 : version->second;
    switch (role) {
    case KeyframesRole:
        return keyframeRows(s->keyframeContext, int64_t(s->displayDurationUs));
    case IdRole:
        return QString::fromStdString(s->uuid);
    case StartMsRole:
        return s->startTimeUs / 1000.0;
    case DurationMsRole:
        return s->displayDurationUs / 1000.0;
    case AssetPathRole:
        return QString::fromStdString(s->mediaInfo.imagePath);
    case ThumbPathRole: {
        // A file URL built from the path (a bare path glued to "file:///"
        // breaks on names with '#' or '?'), the version as its query.
        if (s->mediaInfo.imagePreviewPath.empty())
            return QString();
        QUrl url = QUrl::fromLocalFile(QString::fromStdString(s->mediaInfo.imagePreviewPath));
        url.setQuery(QStringLiteral("v=%1").arg(thumbVersion));
        return url.toString();
    }
    case SelectedRole:
        return session_->selectedClipId().toStdString() == s->uuid;
    case TrimRole:
        return session_->trimClipId().toStdString() == s->uuid;
    case LaneIndexRole:
        return s->laneIndex;
    case SubLaneIndexRole:
        return s->lanePinned ? s->laneIndex : self->subLaneOf(s->uuid);
    case ConcurrentCountRole:
        return self->depthOf(s->uuid);
    case FxLocalStartMsRole:
        return s->fxParametersArray.empty() ? 0.0 : s->fxParametersArray.front().localStart * 1000.0;
    case FxLengthMsRole:
        return s->fxParametersArray.empty() ? 0.0 : s->fxParametersArray.front().length * 1000.0;
    case ThumbVersionRole:
        return thumbVersion;
    default:
        return {};
    }
}

QList<int> PhotoListModel::rolesForHint(int roleHint) const {
    if (roleHint >= 0)
        return {roleHint};
    if (roleHint == -2)
        return {StartMsRole, DurationMsRole, TrimRole, LaneIndexRole, SubLaneIndexRole, ConcurrentCountRole};
    return {IdRole,        StartMsRole,      DurationMsRole,      AssetPathRole,      ThumbPathRole,  SelectedRole,
            TrimRole,      LaneIndexRole,    SubLaneIndexRole,    ConcurrentCountRole, FxLocalStartMsRole,
            FxLengthMsRole, ThumbVersionRole, KeyframesRole};
}

void PhotoListModel::beforeChangeAnnounced(int row, int roleHint, const QString &trackUuid) {
    if (roleHint != -1 || !session_ || !session_->hasProject())
        return;
    const auto &tracks = session_->project().page().videoTracks;
    const VideoTrack *track = nullptr;
    if (trackUuid.isEmpty())
        track = tracks.empty() ? nullptr : &tracks.front();
    else
        for (const VideoTrack &t : tracks)
            if (t.uuid == trackUuid.toStdString())
                track = &t;
    if (!track)
        return;
    if (row >= 0 && row < static_cast<int>(track->items.size()))
        ++thumbVersions_[track->items[static_cast<size_t>(row)].uuid];
    else
        for (const VideoSlice &s : track->items)
            ++thumbVersions_[s.uuid];
}

} // namespace jx
