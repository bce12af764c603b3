// Qt Quick Test runner of the settings pages: a real AppPreferences in
// Qt's test folders, real HomeViewModels over temporary save roots, and a
// scripted stand-in for the restart view model.
#include <filesystem>
#include <memory>
#include <vector>

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <nlohmann/json.hpp>

#include "app/AppPreferences.h"
#include "app/DebugOptions.h"
#include "project/ProjectMetaIndex.h"
#include "support/TestEnvironment.h"
#include "utils/AtomicFileWrite.h"
#include "ui/home/viewmodel/HomeViewModel.h"
#include "utils/I18nManager.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace fs = std::filesystem;

namespace {
constexpr std::int64_t kNow = 1'700'000'000'000;

QString q(const fs::path &p) { return QString::fromStdString(p.string()); }
} // namespace

// Builds home view models over fresh save roots holding trashed projects.
class TrashFixture : public QObject {
    Q_OBJECT
public:
    // Trashed projects named as given, listed in that order (newest first).
    // Names starting with "outside:" live outside every projects folder, so
    // a permanent delete of them is refused.
    Q_INVOKABLE jx::HomeViewModel *make(const QStringList &names) {
        auto tmp = std::make_unique<jx::test::TempDir>();
        const fs::path base = fs::absolute(tmp->path());
        const fs::path saveRoot = base / "Projects";
        fs::create_directories(saveRoot);
        std::error_code ec;
        fs::remove(jx::ProjectMetaIndex::indexFilePath(), ec);
        jx::ProjectMetaIndex index;
        std::int64_t modified = 1000;
        for (QString name : names) {
            fs::path parent = saveRoot;
            if (name.startsWith(QStringLiteral("outside:"))) {
                name = name.mid(8);
                parent = base / "Elsewhere";
            }
            const fs::path dir = parent / name.toStdString();
            fs::create_directories(dir);
            nlohmann::json brief{{"name", name.toStdString()},
                                 {"lastModifiedTimeMs", modified--},
                                 {"clipCount", 2},
                                 {"deletedAtMs", kNow - 1000}};
            jx::test::writeFile(dir / "brief.json", brief.dump());
            index.upsert({name.toStdString(), dir});
        }
        index.save();
        jx::HomeViewModel::Services s;
        s.saveRoot = [saveRoot] { return q(saveRoot); };
        s.defaultProjectsRoot = base / "DefaultProjects";
        s.nowMs = [] { return kNow; };
        auto *vm = new jx::HomeViewModel(std::move(s), this);
        roots_.push_back(std::move(tmp));
        return vm;
    }

    // Every file write fails as on a full disk until called with false.
    Q_INVOKABLE void setDiskFull(bool full) {
        jx::detail::setAtomicWriteFault(full ? jx::detail::AtomicWriteFault::TemporaryWriteNoSpace
                                             : jx::detail::AtomicWriteFault::None);
    }

private:
    std::vector<std::unique_ptr<jx::test::TempDir>> roots_;
};

// The restart view model as the language page sees it, with a scripted outcome.
class FakeAppRestart : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool restarting READ restarting NOTIFY restartingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString outcome MEMBER outcome_)
    Q_PROPERTY(QString lastCode MEMBER lastCode_)
    Q_PROPERTY(int calls MEMBER calls_)
public:
    explicit FakeAppRestart(jx::AppPreferences *prefs) : prefs_(prefs) {}
    bool restarting() const { return restarting_; }
    QString errorText() const { return errorText_; }

    Q_INVOKABLE bool isExportInProgress() const { return outcome_ == QLatin1String("export"); }
    Q_INVOKABLE void applyLanguageAndRestart(const QString &code) {
        ++calls_;
        lastCode_ = code;
        setError(QString());
        if (outcome_ == QLatin1String("export"))
            return setError(I18nManager::instance()->tr(QStringLiteral("settings.language.export_in_progress")));
        setRestarting(true);
        if (outcome_ == QLatin1String("fail")) {
            setRestarting(false);
            return setError(I18nManager::instance()->tr(QStringLiteral("settings.language.restart_failed")));
        }
        prefs_->setUiLanguage(code);
    }
    Q_INVOKABLE void reset() {
        setRestarting(false);
        setError(QString());
        prefs_->setUiLanguage(QString());
        calls_ = 0;
    }

Q_SIGNALS:
    void restartingChanged();
    void errorTextChanged();
    void quitForRestartRequested();

private:
    void setRestarting(bool v) {
        if (v == restarting_) return;
        restarting_ = v;
        Q_EMIT restartingChanged();
    }
    void setError(const QString &t) {
        if (t == errorText_) return;
        errorText_ = t;
        Q_EMIT errorTextChanged();
    }
    jx::AppPreferences *prefs_;
    bool restarting_ = false;
    QString errorText_;
    QString outcome_ = QStringLiteral("ok");
    QString lastCode_;
    int calls_ = 0;
};

// Stands in for the desktop's handlers of web and mail addresses.
class UrlRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList opened MEMBER opened_)
public:
    Q_INVOKABLE void clear() { opened_.clear(); }
public Q_SLOTS:
    void open(const QUrl &url) { opened_ << url.toString(); }

private:
    QStringList opened_;
};

class Setup : public QObject {
    Q_OBJECT
public:
    ~Setup() override {
        for (const char *scheme : {"https", "http", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

public Q_SLOTS:
    void applicationAvailable() {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QFile::remove(jx::AppPreferences::preferencesFilePath());
        // The English pack embedded in the application's resources.
        I18nManager::instance()->initializeWith(QStringLiteral("en"), QString(),
                                                [] { return QStringList{QStringLiteral("en")}; });
        prefs_ = std::make_unique<jx::AppPreferences>();
        restart_ = std::make_unique<FakeAppRestart>(prefs_.get());
        debug_ = std::make_unique<jx::DebugOptions>();
        qmlRegisterSingletonInstance("JX", 1, 0, "AppRestartVM", restart_.get());
        qmlRegisterSingletonInstance("JX", 1, 0, "DebugOptions", debug_.get());
        for (const char *scheme : {"https", "http", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls_, "open");
        qmlRegisterUncreatableType<jx::AppPreferences>("JX", 1, 0, "AppPreferences",
                                                       QStringLiteral("provided by the application"));
    }

    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->rootContext()->setContextProperty(QStringLiteral("i18n"), I18nManager::instance());
        engine->rootContext()->setContextProperty(QStringLiteral("testPrefs"), prefs_.get());
        engine->rootContext()->setContextProperty(QStringLiteral("trashFixture"), &trash_);
        engine->rootContext()->setContextProperty(QStringLiteral("urlRecorder"), &urls_);
        // Which contact list the locale of this run must give ("" when the run does not say).
        engine->rootContext()->setContextProperty(QStringLiteral("expectChina"),
                                                  QString::fromLocal8Bit(qgetenv("JX_TEST_EXPECT_CHINA")));
        engine->rootContext()->setContextProperty(QStringLiteral("prefsFilePath"),
                                                  jx::AppPreferences::preferencesFilePath());
    }

private:
    std::unique_ptr<jx::AppPreferences> prefs_;
    std::unique_ptr<FakeAppRestart> restart_;
    std::unique_ptr<jx::DebugOptions> debug_;
    TrashFixture trash_;
    UrlRecorder urls_;
};

QUICK_TEST_MAIN_WITH_SETUP(jx_settings, Setup)

#include "SettingsQmlTestMain.moc"
