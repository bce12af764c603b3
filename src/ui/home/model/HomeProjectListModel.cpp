#include "ui/home/model/HomeProjectListModel.h"

#include <QColor>
#include <QDateTime>

namespace jx {

namespace {

QString formatUnitsAgo(std::int64_t n, const char *singular, const char *plural) {
    if (n == 1) return QStringLiteral("1 %1 ago").arg(QLatin1String(singular));
    return QStringLiteral("%1 %2 ago").arg(n).arg(QLatin1String(plural));
}

} // namespace

QString formatDurationLabel(std::int64_t durationMs) {
    if (durationMs <= 0) return QStringLiteral("0:00");
    const std::int64_t s = durationMs / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString formatAgoLabel(std::int64_t lastModifiedMs, std::int64_t nowMs) {
    const std::int64_t diff = nowMs - lastModifiedMs;
    if (lastModifiedMs <= 0 || diff < 60'000) return QStringLiteral("just now");
    if (diff < 3'600'000) return formatUnitsAgo(diff / 60'000, "min", "mins");
    if (diff < 86'400'000) return formatUnitsAgo(diff / 3'600'000, "hour", "hours");
    const std::int64_t days = diff / 86'400'000;
    if (days == 1) return QStringLiteral("yesterday");
    if (days < 7) return formatUnitsAgo(days, "day", "days");
    if (days < 30) return formatUnitsAgo(days / 7, "week", "weeks");
    if (days < 365) return formatUnitsAgo(days / 30, "month", "months");
    return formatUnitsAgo(days / 365, "year", "years");
}

QString formatAgoLabel(std::int64_t lastModifiedMs) {
    return formatAgoLabel(lastModifiedMs, QDateTime::currentMSecsSinceEpoch());
}

HomeProjectListModel::HomeProjectListModel(QObject *parent) : QAbstractListModel(parent) {}

int HomeProjectListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant HomeProjectListModel::data(const QModelIndex &index, int role) const {
    const int row = index.row();
    if (row < 0 || row >= int(entries_.size())) return {};
    const HomeProjectEntry &e = entries_[size_t(row)];
    switch (role) {
    case ProjectIdRole: return e.projectId;
    case TitleRole: return e.title;
    case ClipCountRole: return e.clipCount;
    case AgoLabelRole: return formatAgoLabel(e.lastModifiedMs);
    case LastModifiedMsRole: return qint64(e.lastModifiedMs);
    case DurationLabelRole: return formatDurationLabel(e.durationMs);
    case ThumbColorRole: return QColor(QStringLiteral("#1C1E21"));
    case CoverPathRole: return e.coverPath;
    case IsImportedRole: return e.isImported;
    case AvatarPathRole: return e.avatarPath;
    default: return {};
    }
}

QHash<int, QByteArray> HomeProjectListModel::roleNames() const {
    return {
        {ProjectIdRole, "projectId"},       {TitleRole, "title"},
        {ClipCountRole, "clipCount"},       {AgoLabelRole, "agoLabel"},
        {LastModifiedMsRole, "lastModifiedMs"}, {DurationLabelRole, "durationLabel"},
        {ThumbColorRole, "thumbColor"},     {CoverPathRole, "coverPath"},
        {IsImportedRole, "isImported"},     {AvatarPathRole, "avatarPath"},
    };
}

void HomeProjectListModel::setEntries(std::vector<HomeProjectEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

bool HomeProjectListModel::removeByProjectId(const QString &projectId) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].projectId != projectId) continue;
        beginRemoveRows(QModelIndex(), int(i), int(i));
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        endRemoveRows();
        return true;
    }
    return false;
}

int HomeProjectListModel::insertByLastModified(HomeProjectEntry entry) {
    size_t at = 0;
    while (at < entries_.size() && entries_[at].lastModifiedMs > entry.lastModifiedMs) ++at;
    beginInsertRows(QModelIndex(), int(at), int(at));
    entries_.insert(entries_.begin() + std::ptrdiff_t(at), std::move(entry));
    endInsertRows();
    return int(at);
}

bool HomeProjectListModel::updateEntry(const HomeProjectEntry &entry) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].projectId != entry.projectId) continue;
        entries_[i] = entry;
        const QModelIndex idx = index(int(i));
        Q_EMIT dataChanged(idx, idx);
        return true;
    }
    return false;
}

const HomeProjectEntry *HomeProjectListModel::find(const QString &projectId) const {
    for (const auto &e : entries_)
        if (e.projectId == projectId) return &e;
    return nullptr;
}

} // namespace jx
