#include <QDesktopServices>
#include <QDir>
#include <QQmlContext>
#include <QStandardPaths>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QUrl>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include "QmlTestFakes.h"
#include "ui/editor/timeline/TimelineImageProviders.h"
#include "utils/I18nManager.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace {
// Qt warns on every start without a private runtime folder.
struct RuntimeDir {
    RuntimeDir() {
        const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            QFile::setPermissions(QString::fromLocal8Bit(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);
        }
    }
} runtimeDir;
} // namespace

// The application objects the widgets reach: the real translation manager on
// the English pack, and fakes of the session and the settings.
// Stands in for the timeline's waveform provider: a plain image.
class StubWaveformProvider : public QQuickImageProvider {
public:
    StubWaveformProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &, QSize *size, const QSize &) override {
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        if (size)
            *size = image.size();
        return image;
    }
};

// The preferences type lives above this area; the pages that name it only
// need the name known to load.
class PreferencesTypeStandIn : public QObject {
    Q_OBJECT
};

class Setup : public QObject {
    Q_OBJECT

public:
    ~Setup() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

public Q_SLOTS:
    void applicationAvailable() {
        // View models that store settings write them to a test folder.
        QStandardPaths::setTestModeEnabled(true);
        I18nManager::instance()->initializeWith(QStringLiteral("en"), QStringLiteral(JX_TEST_LOCALES_DIR),
                                                [] { return QStringList{QStringLiteral("en")}; });
        qmlRegisterSingletonType<jx::test::FakeEditorSession>(
            "JX", 1, 0, "EditorSession", [](QQmlEngine *, QJSEngine *) -> QObject * {
                return new jx::test::FakeEditorSession;
            });
        qmlRegisterSingletonType<jx::test::FakeWindowChrome>(
            "JX", 1, 0, "WindowChrome",
            [](QQmlEngine *, QJSEngine *) -> QObject * { return new jx::test::FakeWindowChrome; });
        qmlRegisterSingletonType<jx::test::FakeDebugOptions>(
            "JX", 1, 0, "DebugOptions",
            [](QQmlEngine *, QJSEngine *) -> QObject * { return new jx::test::FakeDebugOptions; });
        qmlRegisterSingletonType<jx::test::FakeAppSettings>(
            "JX", 1, 0, "AppSettings",
            [](QQmlEngine *, QJSEngine *) -> QObject * { return new jx::test::FakeAppSettings; });
        // The settings page's typed preferences property needs the type known.
        qmlRegisterUncreatableType<PreferencesTypeStandIn>("JX", 1, 0, "AppPreferences",
                                                           QStringLiteral("provided by the application"));
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urlRecorder_, "open");
        QDir().mkpath(QStringLiteral(JX_TEST_SCREENSHOT_DIR));
    }

    void qmlEngineAvailable(QQmlEngine *engine) {
        // The hero frames have nothing behind them here: every picture is the placeholder.
        engine->addImageProvider(QStringLiteral("jxatlashero"), new jx::AtlasHeroImageProvider(nullptr));
        engine->addImageProvider(QStringLiteral("jxwave"), new StubWaveformProvider);
        engine->rootContext()->setContextProperty(QStringLiteral("i18n"), I18nManager::instance());
        engine->rootContext()->setContextProperty(QStringLiteral("urlOpener"), &urlRecorder_);
        engine->rootContext()->setContextProperty(QStringLiteral("windowKeys"), &windowKeys_);
        engine->rootContext()->setContextProperty(QStringLiteral("viewModels"), &viewModels_);
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                                  QStringLiteral(JX_TEST_SCREENSHOT_DIR));
    }

private:
    jx::test::UrlOpenRecorder urlRecorder_;
    jx::test::WindowKeys windowKeys_;
    jx::test::ViewModelFactory viewModels_;
};

QUICK_TEST_MAIN_WITH_SETUP(jx, Setup)

#include "QmlTestMain.moc"
