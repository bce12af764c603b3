#pragma once
// The items of one subtitle track (texts, captions, title templates, date
// and location presets) as a QML list model, rows in storage order. While a
// caption is being trimmed its track keeps the lanes it had when the trim
// began; the stack depths follow the trim live.

#include "TimelineRowModel.h"

namespace jx {

struct SubtitleItem;

// The text the timeline shows for a caption.
QString subtitleDisplayText(const SubtitleItem &item);
// "ac:<source>" for an automatic caption, "srt:<import>" for an SRT cue, else empty.
QString subtitleCaptionGroupKey(const SubtitleItem &item);
bool subtitleIsEditable(const SubtitleItem &item);

class SubtitleListModel : public TimelineRowModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum SubtitleRoles {
        IdRole = Qt::UserRole + 1,
        StartMsRole,
        DurationMsRole,
        EndMsRole,
        ContentRole,
        FontFamilyRole,
        FontPointSizeRole,
        BoldRole,
        ItalicRole,
        FillColorRole,
        AlignmentRole,
        SelectedRole,
        LaneIndexRole,
        SubLaneIndexRole,
        ConcurrentCountRole,
        AutoCaptionGeneratedRole,
        CaptionGroupKeyRole,
        IsEditableRole,
        EditableContentRole,
        PlaceholderRole,
        KeyframesRole,
    };
    Q_ENUM(SubtitleRoles)

    explicit SubtitleListModel(EditorSession *session = nullptr, const QString &trackUuid = {},
                               QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first row, in storage order, covering the time; -1 when none does.
    Q_INVOKABLE int rowForTimeMs(qlonglong ms) const;

    Q_INVOKABLE void onSubtitleInserted(const QString &pageId, int row, const QString &trackUuid);
    Q_INVOKABLE void onSubtitleRemoved(const QString &pageId, int row, const QString &trackUuid);
    Q_INVOKABLE void onSubtitleChanged(const QString &pageId, int row, const QString &trackUuid);
    Q_INVOKABLE void onSubtitleTrackBatchChanged(const QString &trackUuid);
    void onSubtitlesRestyled();
    Q_INVOKABLE void onSelectionChanged();

protected:
    std::vector<std::string> currentRowUuids() const override;
    std::vector<LaneItem> laneItems() const override;
    bool lanesVolatile() const override;
    QList<int> laneRoles() const override { return {SubLaneIndexRole, ConcurrentCountRole}; }

private:
    bool accepts(const QString &signalTrack) const;
    std::string resolvedTrackUuid() const;
    const SubtitleItem *itemAtRow(int row) const;

    QString lastSelected_;
};

} // namespace jx
