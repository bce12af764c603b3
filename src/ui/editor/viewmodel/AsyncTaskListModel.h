#pragma once
// The background jobs running for the open project, one row per video slice
// whose cutout matte is being computed. Rows follow the session's job
// reports; a project change clears them, since the jobs of a closed project
// will never report their end to this list, and a leftover row would keep
// the export guard shut. GUI thread only.

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

namespace jx {

class EditorSession;

class AsyncTaskListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(bool hasActiveTasks READ hasActiveTasks NOTIFY countChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int averageProgress READ averageProgress NOTIFY averageProgressChanged)

public:
    enum Roles { TaskUuidRole = Qt::UserRole + 1, TaskKindRole, ProgressRole, ThumbnailUrlRole };
    Q_ENUM(Roles)

    explicit AsyncTaskListModel(EditorSession *session = nullptr, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool hasActiveTasks() const { return !rows_.isEmpty(); }
    int count() const { return static_cast<int>(rows_.size()); }
    int averageProgress() const;

    Q_INVOKABLE void cancelTask(const QString &uuid);

public Q_SLOTS:
    // The session's cutout job reports.
    void onJobStarted(const QString &uuid);
    void onJobProgress(const QString &uuid, int percent);
    void onJobEnded(const QString &uuid);
    void clear();

Q_SIGNALS:
    void countChanged();
    void averageProgressChanged();

private:
    struct Row {
        QString uuid;
        int progress = 0;
    };
    int indexOf(const QString &uuid) const;

    QPointer<EditorSession> session_;
    QVector<Row> rows_;
};

} // namespace jx
