#include "TimelineRowModel.h"

#include "session/EntryGuard.h"

#include <algorithm>

#include "session/EditorSession.h"

namespace jx {

TimelineRowModel::TimelineRowModel(EditorSession *session, const QString &trackUuid, QObject *parent)
    : QAbstractListModel(parent), session_(session), trackUuid_(trackUuid) {}

int TimelineRowModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QString TimelineRowModel::uuidAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return {};
    return QString::fromStdString(rows_[static_cast<size_t>(row)]);
}

int TimelineRowModel::rowForUuid(const QString &uuid) const try {
    if (uuid.isEmpty())
        return -1;
    const std::string u = uuid.toStdString();
    const auto it = std::find(rows_.begin(), rows_.end(), u);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
} catch (...) {
    reportEntryFailure("TimelineRowModel::rowForUuid");
    return {};
}

bool TimelineRowModel::validRow(const QModelIndex &index) const {
    return index.isValid() && !index.parent().isValid() && index.column() == 0 && index.row() >= 0 &&
           index.row() < static_cast<int>(rows_.size()) && session_;
}

bool TimelineRowModel::matchesTrack(const QString &signalTrack, const std::string &firstTrack,
                                    bool emptyAccepted) const {
    if (!trackUuid_.isEmpty())
        return signalTrack == trackUuid_;
    if (signalTrack.isEmpty())
        return emptyAccepted;
    return firstTrack.empty() || signalTrack.toStdString() == firstTrack;
}

int TimelineRowModel::subLaneCount() try {
    if (lanesDirty_)
        recomputeLanes();
    return subLaneCount_;
} catch (...) {
    reportEntryFailure("TimelineRowModel::subLaneCount");
    return {};
}

void TimelineRowModel::recomputeLanes() {
    lanes_.clear();
    depths_.clear();
    subLaneCount_ = 1;
    lanesDirty_ = false;
    const std::vector<LaneItem> items = session_ ? laneItems() : std::vector<LaneItem>{};
    if (items.empty())
        return;
    const LaneLayout layout = computeLaneLayout(items);
    for (size_t i = 0; i < items.size(); ++i) {
        lanes_[items[i].uuid] = layout.lanes[i];
        depths_[items[i].uuid] = layout.concurrentCounts[i];
    }
    subLaneCount_ = layout.laneCount;
    lanesDirty_ = lanesVolatile();
}

int TimelineRowModel::subLaneOf(const std::string &uuid) {
    if (lanesDirty_)
        recomputeLanes();
    const auto it = lanes_.find(uuid);
    return it == lanes_.end() ? 0 : it->second;
}

int TimelineRowModel::depthOf(const std::string &uuid) {
    if (lanesDirty_)
        recomputeLanes();
    const auto it = depths_.find(uuid);
    return it == depths_.end() ? 1 : it->second;
}

void TimelineRowModel::emitCountChanges(int lanesBefore, bool emptyBefore) {
    if (subLaneCount_ != lanesBefore)
        Q_EMIT subLaneCountChanged();
    if (rows_.empty() != emptyBefore)
        Q_EMIT isEmptyChanged();
}

void TimelineRowModel::syncRows(bool announceLanes) {
    const int lanesBefore = subLaneCount_;
    const bool emptyBefore = rows_.empty();
    const std::vector<std::string> now = session_ ? currentRowUuids() : std::vector<std::string>{};
    // The changed run lies between the common head and the common tail: it is
    // removed and the new run inserted (a split is one row out, two rows in).
    size_t head = 0;
    while (head < rows_.size() && head < now.size() && rows_[head] == now[head])
        ++head;
    size_t tail = 0;
    while (tail < rows_.size() - head && tail < now.size() - head &&
           rows_[rows_.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const size_t oldMid = rows_.size() - head - tail;
    const size_t newMid = now.size() - head - tail;
    if (oldMid > 0) {
        beginRemoveRows({}, static_cast<int>(head), static_cast<int>(head + oldMid - 1));
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(head),
                    rows_.begin() + static_cast<std::ptrdiff_t>(head + oldMid));
        endRemoveRows();
    }
    if (newMid > 0) {
        beginInsertRows({}, static_cast<int>(head), static_cast<int>(head + newMid - 1));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(head),
                     now.begin() + static_cast<std::ptrdiff_t>(head),
                     now.begin() + static_cast<std::ptrdiff_t>(head + newMid));
        endInsertRows();
    }
    recomputeLanes();
    emitCountChanges(lanesBefore, emptyBefore);
    if (announceLanes)
        refreshAll(laneRoles());
}

void TimelineRowModel::resetRows() {
    const int lanesBefore = subLaneCount_;
    const bool emptyBefore = rows_.empty();
    beginResetModel();
    rows_ = session_ ? currentRowUuids() : std::vector<std::string>{};
    recomputeLanes();
    endResetModel();
    emitCountChanges(lanesBefore, emptyBefore);
}

void TimelineRowModel::refreshAll(const QList<int> &roles) {
    if (rows_.empty())
        return;
    Q_EMIT dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1), roles);
}

void TimelineRowModel::refreshRow(int row, const QList<int> &roles) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        refreshAll(roles);
        return;
    }
    Q_EMIT dataChanged(index(row), index(row), roles);
}

} // namespace jx
