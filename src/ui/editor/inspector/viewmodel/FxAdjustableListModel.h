#pragma once
// The sliders of the FX sheet's settings overlay: one row per adjustable
// value of the selected effect (its loop period and the parameters it
// declares). Rows are replaced as a whole; when only current values differ
// the rows are updated in place, so a slider being dragged keeps its state,
// and only a change of shape resets the list. GUI thread only.

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace jx {

struct FxAdjustableRow {
    QString key;
    QString labelKey;
    double minValue = 0.0;
    double maxValue = 1.0;
    double currentValue = 0.0;
    double stepValue = 0.01;
    double resetValue = 0.0;
};

class FxAdjustableListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by FxPanelViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        LabelKeyRole,
        MinValueRole,
        MaxValueRole,
        CurrentValueRole,
        StepValueRole,
        ResetValueRole,
    };

    explicit FxAdjustableListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<FxAdjustableRow> &rows() const { return rows_; }
    // Takes the rows over; see the header comment for what is emitted.
    void setRows(std::vector<FxAdjustableRow> rows);

Q_SIGNALS:
    void countChanged();

private:
    std::vector<FxAdjustableRow> rows_;
};

} // namespace jx
