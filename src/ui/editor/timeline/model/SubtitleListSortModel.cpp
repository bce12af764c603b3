#include "SubtitleListSortModel.h"

#include "session/EntryGuard.h"

#include "SubtitleListModel.h"

namespace jx {

SubtitleListSortModel::SubtitleListSortModel(QObject *parent) : QSortFilterProxyModel(parent) {
    setSortRole(SubtitleListModel::StartMsRole);
    setDynamicSortFilter(false);
}

int SubtitleListSortModel::roleOf(const char *name) const {
    if (!sourceModel())
        return -1;
    const auto roles = sourceModel()->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        if (it.value() == name)
            return it.key();
    return -1;
}

void SubtitleListSortModel::resort() {
    sort(-1);
    sort(0, Qt::AscendingOrder);
}

void SubtitleListSortModel::setSourceModel(QAbstractItemModel *model) {
    for (const QMetaObject::Connection &c : connections_)
        disconnect(c);
    connections_.clear();
    QSortFilterProxyModel::setSourceModel(model);
    resort();
    if (model) {
        const auto structural = [this] {
            checkOrder();
            refreshGroupKey();
        };
        connections_.push_back(connect(model, &QAbstractItemModel::rowsInserted, this, structural));
        connections_.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, structural));
        connections_.push_back(connect(model, &QAbstractItemModel::modelReset, this, structural));
        connections_.push_back(
            connect(model, &QAbstractItemModel::dataChanged, this, &SubtitleListSortModel::checkOrder));
    }
    refreshGroupKey();
}

void SubtitleListSortModel::checkOrder() {
    const int start = sortRole();
    for (int r = 0; r + 1 < rowCount(); ++r)
        if (index(r, 0).data(start).toDouble() > index(r + 1, 0).data(start).toDouble()) {
            resort();
            return;
        }
}

void SubtitleListSortModel::refreshGroupKey() {
    QAbstractItemModel *src = sourceModel();
    if (!src || referenceUuid_.isEmpty())
        return;
    const int idRole = roleOf("id"), keyRole = roleOf("captionGroupKey");
    for (int r = 0; r < src->rowCount(); ++r) {
        const QModelIndex i = src->index(r, 0);
        if (i.data(idRole).toString() != referenceUuid_)
            continue;
        const QString key = i.data(keyRole).toString();
        if (key != groupKey_) {
            groupKey_ = key;
            invalidateFilter();
        }
        return;
    }
}

bool SubtitleListSortModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    QAbstractItemModel *src = sourceModel();
    if (!src)
        return false;
    const QModelIndex i = src->index(sourceRow, 0, sourceParent);
    if (!i.data(roleOf("autoCaptionGenerated")).toBool())
        return false;
    return i.data(roleOf("captionGroupKey")).toString() == groupKey_;
}

void SubtitleListSortModel::setReferenceUuid(const QString &uuid) {
    if (uuid == referenceUuid_)
        return;
    referenceUuid_ = uuid;
    refreshGroupKey();
    Q_EMIT referenceUuidChanged();
}

int SubtitleListSortModel::proxyRowForSourceRow(int sourceRow) const try {
    QAbstractItemModel *src = sourceModel();
    if (!src || sourceRow < 0 || sourceRow >= src->rowCount())
        return -1;
    const QModelIndex p = mapFromSource(src->index(sourceRow, 0));
    return p.isValid() ? p.row() : -1;
} catch (...) {
    reportEntryFailure("SubtitleListSortModel::proxyRowForSourceRow");
    return {};
}

} // namespace jx
