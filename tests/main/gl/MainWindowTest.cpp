// The main window loads from the QML module and draws something: under a real
// (virtual) X server with OpenGL, a grab of it is not one flat colour.

#include <gtest/gtest.h>

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>

#include "app/AppPreferences.h"
#include "ui/shell/viewmodel/ShellViewModel.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace {

// The composition root registers the preferences type that the settings page
// names; here it is registered before any test of this program loads QML.
void registerPreferencesType() {
    qmlRegisterUncreatableType<jx::AppPreferences>("JX", 1, 0, "AppPreferences", QStringLiteral("provided"));
}
Q_COREAPP_STARTUP_FUNCTION(registerPreferencesType)

TEST(MainWindow, LoadsAndRendersNonBlank) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    // Every initial property the composition root hands over; those of
    // screens not built yet are null there as well.
    jx::ShellViewModel shell;
    QVariantMap initial;
    for (const char *name :
         {"homeVM", "accountVM", "appPreferences", "editorVM", "previewVM", "timelineVM", "clipListModel",
          "musicListModel", "photoListModel", "resourceVM", "toolbarVM", "controlBarVM", "inspectorVM",
          "fadePanelVM", "recordPanelVM", "transitionPanelVM", "autoCaptionVM", "trimPanelVM", "replaceTrimVM",
          "fxPanelVM", "zoomPanelVM", "cutoutPanelVM", "asyncTaskListModel", "elementColorPanelVM", "cropVM"})
        initial.insert(QString::fromLatin1(name), QVariant::fromValue<QObject *>(nullptr));
    initial.insert(QStringLiteral("shellVM"), QVariant::fromValue<QObject *>(&shell));
    engine.setInitialProperties(initial);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/JX/Main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->graphicsApi(), QSGRendererInterface::OpenGL);
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 5000));
    // A frame has reached the screen: the grab shows what the window drew.
    ASSERT_TRUE(swapped.count() > 0 || swapped.wait(5000));

    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 960);
    QSet<QRgb> colours;
    // Every pixel: the empty shell's detail is in thin glyphs of the title bar.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3) << "the window grab is (nearly) one flat colour";
    if (const char *out = std::getenv("JX_SCREENSHOT_OUT")) shot.save(QString::fromLocal8Bit(out));
}

} // namespace
