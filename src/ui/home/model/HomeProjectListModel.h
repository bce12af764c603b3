#pragma once
// One list of the home page: the live projects (the card grid) or the
// trashed ones (the settings trash page). The owner orders the rows; the
// model never sorts.

#include <cstdint>
#include <vector>

#include <QAbstractListModel>
#include <QString>

namespace jx {

struct HomeProjectEntry {
    QString projectId; // the project folder path
    QString title;
    int clipCount = 0;
    std::int64_t durationMs = 0;
    std::int64_t lastModifiedMs = 0; // ms since 1970-01-01 UTC
    QString coverPath;               // file URL with "?v=<lastModifiedTimeMs>", or empty
    bool isImported = false;
    QString avatarPath; // local file path, or empty
};

class HomeProjectListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ProjectIdRole = Qt::UserRole + 1,
        TitleRole,
        ClipCountRole,
        AgoLabelRole,
        LastModifiedMsRole,
        DurationLabelRole,
        ThumbColorRole,
        CoverPathRole,
        IsImportedRole,
        AvatarPathRole,
    };

    explicit HomeProjectListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces every row in one model reset.
    void setEntries(std::vector<HomeProjectEntry> entries);
    // Removes the first row with this project id; false when none matches.
    bool removeByProjectId(const QString &projectId);
    // Inserts before the first row modified at or before the entry (newest
    // first, a tie goes in front); returns the row.
    int insertByLastModified(HomeProjectEntry entry);
    // Replaces the row with the same project id; false when none matches.
    bool updateEntry(const HomeProjectEntry &entry);

    const std::vector<HomeProjectEntry> &entries() const { return entries_; }
    const HomeProjectEntry *find(const QString &projectId) const;

private:
    std::vector<HomeProjectEntry> entries_;
};

// "0:00", "1:00", "75:03": minutes are never folded into hours.
QString formatDurationLabel(std::int64_t durationMs);
// "just now", "3 mins ago", "yesterday", "2 weeks ago", ... (English, a month
// is 30 days and a year 365).
QString formatAgoLabel(std::int64_t lastModifiedMs, std::int64_t nowMs);
QString formatAgoLabel(std::int64_t lastModifiedMs);

} // namespace jx
