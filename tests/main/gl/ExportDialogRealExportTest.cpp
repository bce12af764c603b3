// The export dialog against the real session and exporter: Export on a 2 s
// generated project writes an MP4 that ffprobe reads, and the dialog ends in
// its done view.

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <memory>

#include "session/EditorSession.h"
#include "session/ExportProjectFixture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"
#include "utils/I18nManager.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace fs = std::filesystem;


TEST(ExportDialogRealExport, ExportButtonWritesAPlayableMp4) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    jx::test::TempDir dir;
    const fs::path folder = jx::test::makeOneClipProject(dir.path(), 640, 480, 2'000'000);
    ASSERT_FALSE(folder.empty());
    jx::EditorSession session(nullptr);
    session.openProject(QString::fromStdString(folder.string()));
    ASSERT_TRUE(session.hasProject());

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

    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 5000);
    dialog->setProperty("outputFolder", QString::fromStdString((dir.path() / "exports").string()));
    QSignalSpy finished(&session, &jx::EditorSession::exportFinished);
    QMetaObject::invokeMethod(dialog, "startExport");
    ASSERT_TRUE(finished.wait(120000));
    ASSERT_TRUE(finished.front().at(0).toBool()) << "code " << finished.front().at(1).toInt();
    EXPECT_EQ(dialog->property("phase").toString(), QStringLiteral("done"));

    const fs::path out = finished.front().at(2).toString().toStdString();
    EXPECT_EQ(out.parent_path(), dir.path() / "exports");
    EXPECT_EQ(out.extension(), ".mp4");
    EXPECT_EQ(jx::test::ffprobeText("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0", out),
              "60\n");
}
