#pragma once
// The items of one audio track (music, sound effects, voice-overs) as a QML
// list model. Every audio track, the first included, is laid out in lanes.

#include "TimelineRowModel.h"

namespace jx {

struct MusicItem;

class MusicListModel : public TimelineRowModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum MusicRoles {
        IdRole = Qt::UserRole + 1,
        StartMsRole,
        DurationMsRole,
        AssetPathRole,
        VolumeRole,
        FadeInMsRole,
        FadeOutMsRole,
        NameRole,
        SelectedRole,
        MediaBeginUsRole,
        MediaDurationUsRole,
        LaneIndexRole,
        SubLaneIndexRole,
        ConcurrentCountRole,
        AudioTypeRole,
        KeyframesRole,
    };
    Q_ENUM(MusicRoles)

    explicit MusicListModel(EditorSession *session = nullptr, const QString &trackUuid = {},
                            QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void onMusicInserted(const QString &pageId, int row, const QString &trackUuid);
    Q_INVOKABLE void onMusicRemoved(const QString &pageId, int row, const QString &trackUuid);
    Q_INVOKABLE void onMusicChanged(const QString &pageId, int row, const QString &trackUuid);
    Q_INVOKABLE void onSelectionChanged();

protected:
    std::vector<std::string> currentRowUuids() const override;
    std::vector<LaneItem> laneItems() const override;
    QList<int> laneRoles() const override { return {SubLaneIndexRole, ConcurrentCountRole}; }

private:
    bool accepts(const QString &signalTrack) const;
    std::string resolvedTrackUuid() const;
};

} // namespace jx
