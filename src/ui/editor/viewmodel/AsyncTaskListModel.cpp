#include "AsyncTaskListModel.h"

#include "session/EntryGuard.h"

#include <algorithm>

#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {

AsyncTaskListModel::AsyncTaskListModel(EditorSession *session, QObject *parent)
    : QAbstractListModel(parent), session_(session) {
    if (!session)
        return;
    connect(session, &EditorSession::cutoutJobStarted, this, &AsyncTaskListModel::onJobStarted);
    connect(session, &EditorSession::cutoutJobProgress, this, &AsyncTaskListModel::onJobProgress);
    connect(session, &EditorSession::cutoutJobFinished, this, [this](const QString &uuid) { onJobEnded(uuid); });
    connect(session, &EditorSession::cutoutJobCancelled, this, &AsyncTaskListModel::onJobEnded);
    connect(session, &EditorSession::projectChanged, this, &AsyncTaskListModel::clear);
}

int AsyncTaskListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AsyncTaskListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0 ||
        index.row() >= rows_.size())
        return {};
    const Row &row = rows_.at(index.row());
    switch (role) {
    case TaskUuidRole: return row.uuid;
    case TaskKindRole: return QStringLiteral("cutout");
    case ProgressRole: return row.progress;
    case ThumbnailUrlRole: return QStringLiteral("image://jxasynctaskthumb/%1").arg(row.uuid);
    default: return {};
    }
}

QHash<int, QByteArray> AsyncTaskListModel::roleNames() const {
    return {{TaskUuidRole, "taskUuid"}, {TaskKindRole, "taskKind"}, {ProgressRole, "progress"},
            {ThumbnailUrlRole, "thumbnailUrl"}};
}

int AsyncTaskListModel::averageProgress() const {
    if (rows_.isEmpty())
        return 0;
    qint64 sum = 0;
    for (const Row &r : rows_)
        sum += r.progress;
    return static_cast<int>(sum / rows_.size());
}

int AsyncTaskListModel::indexOf(const QString &uuid) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).uuid == uuid)
            return i;
    return -1;
}

void AsyncTaskListModel::cancelTask(const QString &uuid) try {
    if (!session_)
        return;
    EffectsController *effects = session_->effects();
    if (!effects) {
        SPDLOG_WARN("AsyncTaskListModel::cancelTask: no cutout job control for uuid='{}'", uuid);
        return;
    }
    effects->cancelCutoutJob(uuid);
} catch (...) {
    reportEntryFailure("AsyncTaskListModel::cancelTask");
}

void AsyncTaskListModel::onJobStarted(const QString &uuid) {
    if (indexOf(uuid) >= 0)
        return;
    const int n = count();
    beginInsertRows(QModelIndex(), n, n);
    rows_.append(Row{uuid, 0});
    endInsertRows();
    Q_EMIT countChanged();
    Q_EMIT averageProgressChanged();
}

void AsyncTaskListModel::onJobProgress(const QString &uuid, int percent) {
    const int i = indexOf(uuid);
    if (i < 0)
        return;
    // A job may report past its bounds; the ring and the average stay in 0..100.
    rows_[i].progress = std::clamp(percent, 0, 100);
    const QModelIndex idx = index(i);
    Q_EMIT dataChanged(idx, idx, {ProgressRole});
    Q_EMIT averageProgressChanged();
}

void AsyncTaskListModel::onJobEnded(const QString &uuid) {
    const int i = indexOf(uuid);
    if (i < 0)
        return;
    beginRemoveRows(QModelIndex(), i, i);
    rows_.remove(i);
    endRemoveRows();
    Q_EMIT countChanged();
    Q_EMIT averageProgressChanged();
}

void AsyncTaskListModel::clear() {
    if (rows_.isEmpty())
        return;
    SPDLOG_INFO("AsyncTaskListModel: project changed, dropping {} job row(s)", rows_.size());
    beginResetModel();
    rows_.clear();
    endResetModel();
    Q_EMIT countChanged();
    Q_EMIT averageProgressChanged();
}

} // namespace jx
