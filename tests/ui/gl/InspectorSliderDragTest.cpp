// A real slider under a real X server, wired to the inspector as an opacity
// slider is (press begins the drag, each move writes, release ends it): one
// pointer drag leaves one undo entry.

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include "editor/CommandStack.h"
#include "session/SessionqFixture.h"
#include "ui/editor/inspector/viewmodel/InspectorViewModel.h"

namespace jx::test {
namespace {

constexpr const char *kSliderQml = R"(
import QtQuick
import QtQuick.Controls
Window {
    required property var vm
    width: 420; height: 80; visible: true
    Slider {
        objectName: "opacitySlider"
        anchors.fill: parent
        from: 0; to: 1
        value: vm.opacity
        onPressedChanged: pressed ? vm.beginOpacityDrag() : vm.endOpacityDrag()
        onMoved: vm.opacity = value
    }
}
)";

class InspectorSliderDrag : public ::testing::Test, public OpenSessionFixture {};

TEST_F(InspectorSliderDrag, OneDragIsOneUndoEntry) {
    subtitleTrack(0).items.push_back(makeText("t1", 0, 2 * kSec));
    reindex();
    InspectorViewModel vm(&session);
    session.setSelectedClipId(QStringLiteral("t1"));
    ASSERT_EQ(vm.kind(), InspectorViewModel::Text);

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kSliderQml, QUrl::fromLocalFile(QStringLiteral("/harness/SliderHarness.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{"vm", QVariant::fromValue<QObject *>(&vm)}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 5000));

    const size_t before = session.commandStack().undoCount();
    const int y = window->height() / 2;
    // The handle starts at the right end (opacity 1); drag it leftwards.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(window->width() - 8, y));
    for (int x = window->width() - 20; x > 60; x -= 40) QTest::mouseMove(window, QPoint(x, y), 5);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(60, y));

    EXPECT_FALSE(vm.opacityDragOpen());
    EXPECT_FALSE(session.isMacroOpen());
    EXPECT_EQ(session.commandStack().undoCount(), before + 1);
    EXPECT_EQ(session.undoText(), "Set Subtitle Opacity");
    EXPECT_LT(vm.opacity(), 0.3);
    session.undo();
    EXPECT_DOUBLE_EQ(vm.opacity(), 1.0) << "one undo takes the whole drag back";
}

} // namespace
} // namespace jx::test
