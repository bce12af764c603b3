#pragma once
// The captions of one caption group (the automatic captions of one source,
// or the cues of one SRT import) of a subtitle list model, in time order.
// The group is the one of the caption named by `referenceUuid`; a uuid the
// source does not hold leaves the group shown as it was.

#include <QList>
#include <QMetaObject>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace jx {

class SubtitleListSortModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString referenceUuid READ referenceUuid WRITE setReferenceUuid NOTIFY referenceUuidChanged)

public:
    explicit SubtitleListSortModel(QObject *parent = nullptr);

    QString referenceUuid() const { return referenceUuid_; }
    void setReferenceUuid(const QString &uuid);
    void setSourceModel(QAbstractItemModel *model) override;
    // The proxy row of a source row; -1 when it is filtered out or out of range.
    Q_INVOKABLE int proxyRowForSourceRow(int sourceRow) const;

Q_SIGNALS:
    void referenceUuidChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void resort();
    void checkOrder();
    void refreshGroupKey();
    int roleOf(const char *name) const;

    QString referenceUuid_;
    QString groupKey_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace jx
