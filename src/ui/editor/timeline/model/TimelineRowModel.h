#pragma once
// The common core of the timeline's list models: one row per item of one
// track, kept as the model's own list of item uuids. Every change of the
// track, however the session announces it, is applied by comparing that list
// with the track's current items and announcing the difference between Qt's
// begin and end calls, so the row count never runs ahead of the
// announcements and no row ever points at freed memory. Item fields are
// looked up through the session by uuid on each read.
//
// The sub-lane layout of the track is cached per uuid and recomputed after
// a change. GUI thread only.

#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "project/LaneLayout.h"

namespace jx {

class EditorSession;

class TimelineRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int subLaneCount READ subLaneCount NOTIFY subLaneCountChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)

public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    Q_INVOKABLE int subLaneCount();
    bool isEmpty() const { return rows_.empty(); }
    QString trackUuid() const { return trackUuid_; }
    // The uuid shown at `row`, empty outside the rows.
    QString uuidAt(int row) const;
    Q_INVOKABLE int rowForUuid(const QString &uuid) const;

Q_SIGNALS:
    void subLaneCountChanged();
    void isEmptyChanged();

protected:
    TimelineRowModel(EditorSession *session, const QString &trackUuid, QObject *parent);

    // The uuids of the track's items that are rows, in storage order.
    virtual std::vector<std::string> currentRowUuids() const = 0;
    // The lane input of the whole track; empty when the track has a single lane.
    virtual std::vector<LaneItem> laneItems() const = 0;
    // True while the layout must be recomputed on every read.
    virtual bool lanesVolatile() const { return false; }
    virtual QList<int> laneRoles() const = 0;

    // Applies the track's current items to the rows, then refreshes the lanes;
    // `announceLanes` adds a dataChanged over every row's lane roles.
    void syncRows(bool announceLanes);
    // Rebuilds the rows from scratch inside a model reset.
    void resetRows();
    void refreshAll(const QList<int> &roles);
    void refreshRow(int row, const QList<int> &roles);
    void recomputeLanes();

    int subLaneOf(const std::string &uuid);
    int depthOf(const std::string &uuid);
    const std::string &rowUuid(int row) const { return rows_[static_cast<size_t>(row)]; }
    bool validRow(const QModelIndex &index) const;
    // Whether a session signal naming `signalTrack` concerns this model. A
    // model without a track uuid follows the first track of its kind
    // (`firstTrack`, empty when there is none); `emptyAccepted` says whether a
    // signal naming no track concerns it.
    bool matchesTrack(const QString &signalTrack, const std::string &firstTrack, bool emptyAccepted) const;
    template <typename Track>
    bool acceptsIn(const std::vector<Track> &tracks, const QString &signalTrack, bool emptyAccepted) const {
        return matchesTrack(signalTrack, tracks.empty() ? std::string() : tracks.front().uuid, emptyAccepted);
    }
    // The uuid of the track shown among `tracks`, empty when it is not there.
    template <typename Track>
    std::string resolveTrackIn(const std::vector<Track> &tracks) const {
        if (trackUuid_.isEmpty())
            return tracks.empty() ? std::string() : tracks.front().uuid;
        const std::string wanted = trackUuid_.toStdString();
        for (const Track &t : tracks)
            if (t.uuid == wanted)
                return t.uuid;
        return {};
    }

    QPointer<EditorSession> session_;
    QString trackUuid_;

private:
    void emitCountChanges(int lanesBefore, bool emptyBefore);

    std::vector<std::string> rows_;
    std::unordered_map<std::string, int> lanes_;
    std::unordered_map<std::string, int> depths_;
    int subLaneCount_ = 1;
    bool lanesDirty_ = true;
};

} // namespace jx
