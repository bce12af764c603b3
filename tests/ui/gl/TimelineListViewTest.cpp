// A minimal timeline row under a real X server: a Repeater over the main
// track's clip model places each clip at the view model's msToPx of its
// start, and a split shows up as two rows at the mapped pixels.

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "session/TimelineEditFixture.h"
#include "ui/editor/timeline/model/ClipListModel.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"

namespace jx::test {
namespace {

constexpr const char *kRowQml = R"(
import QtQuick
Window {
    required property var vm
    required property var clips
    width: 800; height: 60; visible: true
    Item {
        objectName: "row"
        anchors.fill: parent
        Repeater {
            model: clips
            delegate: Rectangle {
                required property var model
                objectName: "clip-" + model.id
                x: vm.pxPerMs, vm.viewportStartMs, vm.msToPx(model.startMs)
                width: model.durationMs * vm.pxPerMs
                height: 40
                color: "steelblue"
            }
        }
    }
}
)";

// Delegates hang off the visual tree, not always the object tree.
QQuickItem *findItem(QQuickItem *under, const QString &name) {
    for (QQuickItem *child : under->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

class TimelineListView : public ::testing::Test, public TimelineEditFixture {};

TEST_F(TimelineListView, RowsSitAtTheMappedPixelsBeforeAndAfterASplit) {
    TimelineViewModel vm(&session);
    ClipListModel clips(&session);
    vm.setPxPerMs(0.05);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kRowQml, QUrl::fromLocalFile(QStringLiteral("/harness/TimelineRow.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{"vm", QVariant::fromValue<QObject *>(&vm)}, {"clips", QVariant::fromValue<QObject *>(&clips)}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 5000));

    const auto expectPlaced = [&](const char *when) {
        SCOPED_TRACE(when);
        for (int r = 0; r < clips.rowCount(); ++r) {
            const QString id = clips.uuidAt(r);
            auto *item = findItem(window->contentItem(), "clip-" + id);
            ASSERT_NE(item, nullptr) << id.toStdString();
            const double startMs = clips.index(r, 0).data(ClipListModel::StartMsRole).toDouble();
            EXPECT_DOUBLE_EQ(item->x(), vm.msToPx(startMs)) << id.toStdString();
            // Where the clip is on screen, the pixel drawn there is the clip's colour.
            const QImage frame = window->grabWindow();
            const int px = static_cast<int>(item->x()) + 2;
            if (px >= 0 && px < frame.width())
                EXPECT_EQ(frame.pixelColor(px, 20).rgb(), QColor("steelblue").rgb()) << id.toStdString();
        }
    };
    expectPlaced("three slices");
    session.setPlayheadUs(6 * kSec);
    ASSERT_TRUE(vm.splitClip());
    QTest::qWait(50);
    ASSERT_EQ(clips.rowCount(), 4);
    expectPlaced("after the split");
    vm.zoom(100, 2.0);
    QTest::qWait(50);
    expectPlaced("after a zoom");
}

} // namespace
} // namespace jx::test
