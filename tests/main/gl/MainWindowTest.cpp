// The main window loads from the QML module and draws something: under a real
// (virtual) X server with OpenGL, a grab of it is not one flat colour.

#include <gtest/gtest.h>

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace {

TEST(MainWindow, LoadsAndRendersNonBlank) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("appPreferences"), QVariant::fromValue<QObject *>(nullptr)}});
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
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3) << "the window grab is (nearly) one flat colour";
    if (const char *out = std::getenv("JX_SCREENSHOT_OUT")) shot.save(QString::fromLocal8Bit(out));
}

} // namespace
