// The export dialog against the real session and exporter: its preview tile
// shows the project's first frame through the live preview, Export on a 2 s
// generated project writes an MP4 that ffprobe reads, and the dialog ends in
// its done view with the same live frame in its progress tile.

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <memory>

#include "core/MediaSourceCache.h"
#include "core/PreviewFrameProvider.h"
#include "render/PhotoPreviewCache.h"
#include "session/EditorSession.h"
#include "session/ExportProjectFixture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/editor/preview/viewmodel/PreviewViewModel.h"
#include "utils/I18nManager.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace fs = std::filesystem;

namespace {

// How many clearly different colours the window shows inside an item: a
// plain tile has one or two, the generated test pattern many.
int distinctColoursIn(QQuickWindow *window, QQuickItem *item) {
    const QImage shot = window->grabWindow();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QSet<QRgb> colours;
    for (int y = int(box.top()) + 4; y < int(box.bottom()) - 24; y += 7)
        for (int x = int(box.left()) + 4; x < int(box.right()) - 4; x += 7)
            colours.insert(shot.pixel(x, y) & 0xF0F0F0F0u); // ignore the lowest bits' noise
    return colours.size();
}

} // namespace


TEST(ExportDialogRealExport, ExportButtonWritesAPlayableMp4) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    jx::test::TempDir dir;
    const fs::path folder = jx::test::makeOneClipProject(dir.path(), 640, 480, 2'000'000);
    ASSERT_FALSE(folder.empty());
    jx::MediaSourceCache cache;
    jx::PreviewFrameProvider provider{&cache, nullptr, 0, 0, 30};
    auto photos = std::make_shared<jx::PhotoPreviewCache>();
    jx::EditorSession session(nullptr);
    session.setPreviewServices({&cache, &provider, photos.get()});
    session.openProject(QString::fromStdString(folder.string()));
    ASSERT_TRUE(session.hasProject());
    jx::PreviewViewModel previewVM(&session);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("i18n"), I18nManager::instance());
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import QtQuick.Controls
import JX
ApplicationWindow {
    width: 1200; height: 800; visible: true
    property alias dialog: d
    ExportDialog { id: d; previewVM: null; session: null }
}
)",
                      QUrl(QStringLiteral("qrc:/test/ExportDialogHost.qml")));
    std::unique_ptr<QObject> window(component.create());
    ASSERT_TRUE(window) << component.errorString().toStdString();
    auto *dialog = window->property("dialog").value<QObject *>();
    ASSERT_NE(dialog, nullptr);
    dialog->setProperty("session", QVariant::fromValue<QObject *>(&session));
    dialog->setProperty("previewVM", QVariant::fromValue<QObject *>(&previewVM));
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    ASSERT_NE(quickWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quickWindow, 5000));

    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    auto *tile = dialog->property("contentItem").value<QQuickItem *>()->findChild<QQuickItem *>("previewTile");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(QSize(int(tile->width()), int(tile->height())), QSize(420, 315)) << "a 4:3 canvas";
    // The tile draws the composition at 0 ms: the generated pattern, not a plain rectangle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return distinctColoursIn(quickWindow, tile) >= 6; }, 10000))
        << distinctColoursIn(quickWindow, tile) << " colours";
    QDir().mkpath(QStringLiteral(JX_MAIN_SCREENSHOT_DIR));
    quickWindow->grabWindow().save(QStringLiteral(JX_MAIN_SCREENSHOT_DIR "/export_dialog_live_tile.png"));
    dialog->setProperty("outputFolder", QString::fromStdString((dir.path() / "exports").string()));
    QSignalSpy finished(&session, &jx::EditorSession::exportFinished);
    QMetaObject::invokeMethod(dialog, "startExport");
    ASSERT_TRUE(finished.wait(120000));
    ASSERT_TRUE(finished.front().at(0).toBool()) << "code " << finished.front().at(1).toInt();
    EXPECT_EQ(dialog->property("phase").toString(), QStringLiteral("done"));
    auto *progressTile =
        dialog->property("contentItem").value<QQuickItem *>()->findChild<QQuickItem *>("exportingTile");
    ASSERT_NE(progressTile, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return distinctColoursIn(quickWindow, progressTile) >= 6; }, 10000))
        << distinctColoursIn(quickWindow, progressTile) << " colours";

    const fs::path out = finished.front().at(2).toString().toStdString();
    EXPECT_EQ(out.parent_path(), dir.path() / "exports");
    EXPECT_EQ(out.extension(), ".mp4");
    EXPECT_EQ(jx::test::ffprobeText("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0", out),
              "60\n");
}
