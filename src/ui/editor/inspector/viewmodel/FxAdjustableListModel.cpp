#include "ui/editor/inspector/viewmodel/FxAdjustableListModel.h"

#include <cmath>

namespace jx {
namespace {

// Everything but the current value: rows that agree here are the same slider.
bool sameShape(const FxAdjustableRow &a, const FxAdjustableRow &b) {
    return a.key == b.key && a.labelKey == b.labelKey && a.minValue == b.minValue && a.maxValue == b.maxValue &&
           a.stepValue == b.stepValue && a.resetValue == b.resetValue;
}

// A NaN on either side counts as a change, so it is never kept by accident.
bool valueDiffers(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }

} // namespace

FxAdjustableListModel::FxAdjustableListModel(QObject *parent) : QAbstractListModel(parent) {}

int FxAdjustableListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FxAdjustableListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0 ||
        index.row() >= static_cast<int>(rows_.size()))
        return {};
    const FxAdjustableRow &r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case KeyRole:
        return r.key;
    case LabelKeyRole:
        return r.labelKey;
    case MinValueRole:
        return r.minValue;
    case MaxValueRole:
        return r.maxValue;
    case CurrentValueRole:
        return r.currentValue;
    case StepValueRole:
        return r.stepValue;
    case ResetValueRole:
        return r.resetValue;
    default:
        return {};
    }
}

QHash<int, QByteArray> FxAdjustableListModel::roleNames() const {
    return {{KeyRole, "key"},
            {LabelKeyRole, "labelKey"},
            {MinValueRole, "minValue"},
            {MaxValueRole, "maxValue"},
            {CurrentValueRole, "currentValue"},
            {StepValueRole, "stepValue"},
            {ResetValueRole, "resetValue"}};
}

void FxAdjustableListModel::setRows(std::vector<FxAdjustableRow> rows) {
    bool sameShapes = rows.size() == rows_.size();
    for (size_t i = 0; sameShapes && i < rows.size(); ++i)
        sameShapes = sameShape(rows[i], rows_[i]);
    if (sameShapes) {
        bool changed = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (valueDiffers(rows[i].currentValue, rows_[i].currentValue)) {
                rows_[i].currentValue = rows[i].currentValue;
                changed = true;
            }
        }
        if (changed)
            Q_EMIT dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1), {CurrentValueRole});
        return;
    }
    const bool countChanges = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

} // namespace jx
