#pragma once
// The rows of one video track whose media type passes a filter (the clip
// model's video-like slices, the photo model's photos). An empty track uuid
// follows whichever track is first in the project's video track list.

#include "TimelineRowModel.h"

namespace jx {

struct VideoSlice;

class VideoSliceRowModel : public TimelineRowModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    Q_INVOKABLE void onClipInserted(const QString &pageId, int row, const QString &trackUuid);
    Q_INVOKABLE void onClipRemoved(const QString &pageId, int row, const QString &trackUuid);
    Q_INVOKABLE void onClipChanged(const QString &pageId, int row, int roleHint, const QString &trackUuid);
    Q_INVOKABLE void onSelectionChanged();
    Q_INVOKABLE void onTrimChanged();

protected:
    VideoSliceRowModel(EditorSession *session, const QString &trackUuid, int mediaFilter, QObject *parent);

    std::vector<std::string> currentRowUuids() const override;
    std::vector<LaneItem> laneItems() const override;
    // The roles a clipChanged with this hint refreshes (before any per-model step).
    virtual QList<int> rolesForHint(int roleHint) const = 0;
    virtual QList<int> selectedRoles() const = 0;
    virtual QList<int> trimRoles() const = 0;
    // Called for a clipChanged this model accepts, before it is announced.
    virtual void beforeChangeAnnounced(int row, int roleHint, const QString &trackUuid);

    bool acceptsTrack(const QString &signalTrack, bool emptyAccepted) const;
    // The slice at a row, through the session; null when it is gone.
    const VideoSlice *sliceAt(const QModelIndex &index) const;
    // The resolved uuid of the track shown, empty when there is none.
    std::string resolvedTrackUuid() const;
    bool onMainTrack() const;

private:
    int mediaFilter_;
};

} // namespace jx
