// The FX sheet's slider rows: a change of current values alone updates the
// rows in place (one dataChanged for that role, no reset), any other change
// resets the list, and countChanged follows only a change of row count.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

#include "ui/editor/inspector/viewmodel/FxAdjustableListModel.h"

namespace jx {
namespace {

FxAdjustableRow row(const char *key, double current, double maxValue = 1.0) {
    return {QString::fromLatin1(key), QStringLiteral("message.intensity"), 0.0, maxValue, current, 0.01, 0.5};
}

TEST(FxAdjustableListModel, RowsUpdateInPlaceOrResetByShape) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        std::vector<FxAdjustableRow> next;
        int dataChanged, resets, countChanged;
    };
    // Each case starts from the rows a (0.2) and b (0.4).
    const std::vector<Case> cases = {
        {"same values", {row("a", 0.2), row("b", 0.4)}, 0, 0, 0},
        {"one value moved", {row("a", 0.2), row("b", 0.9)}, 1, 0, 0},
        {"a NaN counts as moved", {row("a", nan), row("b", 0.4)}, 1, 0, 0},
        {"another range", {row("a", 0.2), row("b", 0.4, 2.0)}, 0, 1, 0},
        {"another key, same count", {row("a", 0.2), row("c", 0.4)}, 0, 1, 0},
        {"one row fewer", {row("a", 0.2)}, 0, 1, 1},
        {"no rows", {}, 0, 1, 1},
    };
    for (const Case &c : cases) {
        FxAdjustableListModel model;
        model.setRows({row("a", 0.2), row("b", 0.4)});
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy count(&model, &FxAdjustableListModel::countChanged);
        model.setRows(c.next);
        EXPECT_EQ(data.count(), c.dataChanged) << c.name;
        EXPECT_EQ(resets.count(), c.resets) << c.name;
        EXPECT_EQ(count.count(), c.countChanged) << c.name;
        ASSERT_EQ(model.rowCount(), static_cast<int>(c.next.size())) << c.name;
        if (c.dataChanged) {
            // Rows 0 to n-1, the current value only.
            const QList<QVariant> args = data.first();
            EXPECT_EQ(args.at(0).toModelIndex().row(), 0);
            EXPECT_EQ(args.at(1).toModelIndex().row(), 1);
            EXPECT_EQ(args.at(2).value<QList<int>>(), QList<int>{FxAdjustableListModel::CurrentValueRole});
        }
        for (int i = 0; i < model.rowCount(); ++i) {
            const double shown = model.data(model.index(i), FxAdjustableListModel::CurrentValueRole).toDouble();
            const double want = c.next[static_cast<size_t>(i)].currentValue;
            EXPECT_TRUE(shown == want || (std::isnan(shown) && std::isnan(want))) << c.name;
        }
    }
}

TEST(FxAdjustableListModel, EmptyOverEmptyEmitsNothingAndRolesAreNamed) {
    FxAdjustableListModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setRows({});
    EXPECT_EQ(resets.count(), 0);

    model.setRows({row("effect_adjust_blur", 0.3)});
    EXPECT_EQ(model.count(), 1);
    const auto roles = model.roleNames();
    EXPECT_EQ(roles.value(257), "key");
    EXPECT_EQ(roles.value(261), "currentValue");
    EXPECT_EQ(roles.value(263), "resetValue");
    EXPECT_EQ(model.data(model.index(0), 257).toString(), QStringLiteral("effect_adjust_blur"));
    EXPECT_DOUBLE_EQ(model.data(model.index(0), 263).toDouble(), 0.5);
    // Outside the rows, another role or a child index: nothing.
    EXPECT_FALSE(model.data(model.index(1), 257).isValid());
    EXPECT_FALSE(model.data(model.index(0), 264).isValid());
    EXPECT_EQ(model.rowCount(model.index(0)), 0);
}

} // namespace
} // namespace jx
