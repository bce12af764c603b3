#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "app/AppPreferences.h"
#include "app/AppRestartViewModel.h"
#include "utils/I18nManager.h"

namespace {

using jx::AppPreferences;
using jx::AppRestartViewModel;

struct Calls {
    bool exporting = false;
    bool saveWorks = true;
    bool launchWorks = true;
    int saves = 0;
    int launches = 0;
    QString program;
    QStringList args;
};

class AppRestartViewModelTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(AppPreferences::preferencesFilePath()); }
    void TearDown() override { QFile::remove(AppPreferences::preferencesFilePath()); }

    std::unique_ptr<AppRestartViewModel> make(Calls &calls, bool withPrefs = true) {
        AppRestartViewModel::Services s;
        s.preferences = withPrefs ? &prefs : nullptr;
        s.exportInProgress = [&calls] { return calls.exporting; };
        s.saveOpenProject = [&calls] {
            ++calls.saves;
            return calls.saveWorks;
        };
        s.launchDetached = [&calls](const QString &program, const QStringList &args, const QString &) {
            ++calls.launches;
            calls.program = program;
            calls.args = args;
            return calls.launchWorks;
        };
        s.executablePath = QCoreApplication::applicationFilePath();
        return std::make_unique<AppRestartViewModel>(std::move(s));
    }

    AppPreferences prefs;
};

QString tr(const char *key) { return I18nManager::instance()->tr(QString::fromLatin1(key)); }

TEST_F(AppRestartViewModelTest, RefusalsLeaveEverythingAsItWas) {
    struct Case {
        const char *name;
        QString code;
        bool exporting;
        bool saveWorks;
        bool withPrefs;
        const char *errorKey;
        int saves;
    };
    const Case cases[] = {
        {"unsupported code", QStringLiteral("xx"), false, true, true, "settings.language.restart_failed", 0},
        {"wrong case", QStringLiteral("ZH_cn"), false, true, true, "settings.language.restart_failed", 0},
        {"export running", QStringLiteral("de"), true, true, true, "settings.language.export_in_progress", 0},
        {"no preferences", QStringLiteral("de"), false, true, false, "settings.language.restart_failed", 0},
        {"unsaved edits", QStringLiteral("de"), false, false, true, "settings.language.save_failed", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        calls.exporting = c.exporting;
        calls.saveWorks = c.saveWorks;
        auto vm = make(calls, c.withPrefs);
        QSignalSpy quit(vm.get(), &AppRestartViewModel::quitForRestartRequested);
        vm->applyLanguageAndRestart(c.code);
        EXPECT_EQ(vm->errorText(), tr(c.errorKey));
        EXPECT_FALSE(vm->restarting());
        EXPECT_EQ(calls.saves, c.saves);
        EXPECT_EQ(calls.launches, 0);
        EXPECT_TRUE(prefs.uiLanguage().isEmpty());
        EXPECT_EQ(quit.count(), 0);
    }
}

TEST_F(AppRestartViewModelTest, ARepeatedRefusalSignalsAgain) {
    Calls calls;
    calls.exporting = true;
    auto vm = make(calls);
    QSignalSpy changed(vm.get(), &AppRestartViewModel::errorTextChanged);
    vm->applyLanguageAndRestart(QStringLiteral("de"));
    vm->applyLanguageAndRestart(QStringLiteral("de"));
    EXPECT_EQ(changed.count(), 3) << "set, emptied, set again";
}

TEST_F(AppRestartViewModelTest, FailedLaunchReportsAndKeepsTheLanguage) {
    Calls calls;
    calls.launchWorks = false;
    auto vm = make(calls);
    QSignalSpy restarting(vm.get(), &AppRestartViewModel::restartingChanged);
    vm->applyLanguageAndRestart(QStringLiteral("de"));
    EXPECT_TRUE(vm->restarting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return restarting.count() == 2; }, 10000));
    EXPECT_FALSE(vm->restarting());
    EXPECT_EQ(vm->errorText(), tr("settings.language.restart_failed"));
    EXPECT_TRUE(prefs.uiLanguage().isEmpty());
}

TEST_F(AppRestartViewModelTest, SuccessStoresTheLanguageAndAsksToQuit) {
    Calls calls;
    auto vm = make(calls);
    QSignalSpy quit(vm.get(), &AppRestartViewModel::quitForRestartRequested);
    vm->applyLanguageAndRestart(QStringLiteral("de"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quit.count() == 1; }, 10000));
    EXPECT_EQ(calls.saves, 1);
    EXPECT_EQ(calls.program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(calls.args,
              QStringList{QStringLiteral("--relaunch-wait-pid=%1").arg(QCoreApplication::applicationPid())});
    EXPECT_EQ(prefs.uiLanguage(), QStringLiteral("de"));
    EXPECT_TRUE(vm->restarting());
    EXPECT_TRUE(vm->errorText().isEmpty());
    // While restarting, a second request does nothing.
    vm->applyLanguageAndRestart(QStringLiteral("fr"));
    EXPECT_EQ(calls.launches, 1);
}

} // namespace
