// The home road in the real program: a private data root holding one
// trashed project, then the settings page as a user walks it from the home
// sidebar: preview performance, project trash (restore), language (restart
// dialog, cancelled) and about.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <nlohmann/json.hpp>

#include "app/AppPreferences.h"
#include "app/AppRestartViewModel.h"
#include "app/CompositionRoot.h"
#include "main/AppLaunch.h"
#include "main/Startup.h"
#include "main/gl/road/RoadDriver.h"
#include "main/gl/road/RoadLaunch.h"
#include "platform/DataRoot.h"
#include "project/ProjectMetaIndex.h"
#include "support/TestEnvironment.h"
#include "ui/home/viewmodel/HomeViewModel.h"
#include "utils/JsonFile.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace fs = std::filesystem;
using namespace jx::road;

namespace {

struct Road {
    jx::AppLaunch *launch = nullptr;
    fs::path trashedDir;
};

Road &road() {
    static Road r;
    return r;
}

QQuickWindow *window() { return road().launch ? road().launch->window() : nullptr; }
jx::CompositionRoot *compositionRoot() { return road().launch->compositionRoot(); }

void saveShot(const char *name) {
    const fs::path dir = JX_ROAD_SCREENSHOT_DIR;
    fs::create_directories(dir);
    const QImage shot = grabFresh(window());
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QString::fromStdString((dir / name).string())));
}

QQuickItem *waitForItem(const char *name) {
    QQuickItem *item = nullptr;
    waitUntil([&] { return (item = findVisibleItem(window(), QString::fromLatin1(name))) != nullptr; });
    return item;
}

bool clickNamed(const char *name) {
    QQuickItem *item = waitForItem(name);
    return item && clickItem(window(), item);
}

int trashRows() {
    return compositionRoot()->homeViewModel()->trashedProjects()->rowCount();
}

// A trashed project in the default projects folder, listed in the home index.
void seedTrashedProject() {
    const fs::path dir = jx::dataRootDir() / "Projects" / "road-trashed";
    fs::create_directories(dir);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    jx::test::writeFile(dir / "brief.json", nlohmann::json{{"name", "Road trip"},
                                                           {"createTimeMs", now - 60000},
                                                           {"lastModifiedTimeMs", now - 60000},
                                                           {"clipCount", 1},
                                                           {"deletedAtMs", now - 1000}}
                                                .dump());
    jx::ProjectMetaIndex index;
    index.load();
    index.upsert({"road-trashed", dir});
    index.save();
    road().trashedDir = dir;
}

class HomeRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (road().launch) return;
        // The data root is named after the application, as the program names it.
        jx::applyApplicationIdentity();
        seedTrashedProject();
        road().launch = startProgram();
    }

    void SetUp() override { ASSERT_NE(window(), nullptr) << "the program did not start (boot failed)"; }
};

TEST_F(HomeRoad, Step1SettingsOpensFromTheSidebar) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), kDeadlineMs));
    ASSERT_TRUE(waitForItem("newProjectButton")) << "the home page never showed";
    ASSERT_EQ(trashRows(), 1) << "the seeded project is not in the trash";
    ASSERT_TRUE(clickNamed("sidebarTab_settings"));
    ASSERT_TRUE(waitForItem("settingsNav")) << "the settings page did not open";
    ASSERT_TRUE(waitForItem("photoDurationSlider")) << "the preference page is not the first page";
    saveShot("settings-preference.png");
}

TEST_F(HomeRoad, Step2PreviewPerformanceSwitchWritesThePreferenceOnce) {
    ASSERT_TRUE(clickNamed("nav_preview_performance"));
    QQuickItem *proxySwitch = waitForItem("proxySwitch");
    ASSERT_NE(proxySwitch, nullptr);
    jx::AppPreferences *prefs = compositionRoot()->preferences();
    ASSERT_FALSE(prefs->proxiesEnabled());
    QSignalSpy changed(prefs, &jx::AppPreferences::proxiesEnabledChanged);
    ASSERT_TRUE(clickItem(window(), proxySwitch));
    ASSERT_TRUE(waitUntil([&] { return changed.count() >= 1; }, 5000));
    EXPECT_EQ(changed.count(), 1);
    const auto stored = jx::readJsonFromFile(jx::AppPreferences::preferencesFilePath().toStdString());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)["proxiesEnabled"], true);
    EXPECT_TRUE(waitUntil([&] { return proxySwitch->property("checked").toBool(); }, 5000));
    saveShot("settings-preview-performance.png");
}

TEST_F(HomeRoad, Step3TrashRestoreBringsTheCardBack) {
    ASSERT_TRUE(clickNamed("nav_project_trash"));
    ASSERT_TRUE(waitForItem("trashRow")) << "the trashed project has no row";
    saveShot("settings-project-trash.png");
    ASSERT_TRUE(clickNamed("trashRow"));
    ASSERT_TRUE(clickNamed("restoreHalf"));
    ASSERT_TRUE(waitUntil([] { return trashRows() == 0; }, 10000)) << "the restore left the project in the trash";
    EXPECT_TRUE(waitForItem("emptyState"));
    auto *projects = compositionRoot()->homeViewModel()->projects();
    EXPECT_EQ(projects->rowCount(), 1) << "the restored project is not on the home list";
}

TEST_F(HomeRoad, Step4LanguageRestartDialogCancelled) {
    ASSERT_TRUE(clickNamed("nav_language"));
    ASSERT_TRUE(clickNamed("languageRow_de"));
    QQuickItem *cancel = waitForItem("cancelButton");
    ASSERT_NE(cancel, nullptr) << "the restart dialog did not open";
    saveShot("settings-language-restart-dialog.png");
    ASSERT_TRUE(clickItem(window(), cancel));
    EXPECT_TRUE(waitUntil([] { return findVisibleItem(window(), QStringLiteral("cancelButton")) == nullptr; }, 5000));
    EXPECT_FALSE(compositionRoot()->restartViewModel()->restarting());
    EXPECT_TRUE(compositionRoot()->preferences()->uiLanguage().isEmpty()) << "Cancel changed the language";
    saveShot("settings-language.png");
}

TEST_F(HomeRoad, Step5ContactAndAbout) {
    ASSERT_TRUE(clickNamed("nav_contact_us"));
    ASSERT_TRUE(waitForItem("contactRow_0"));
    saveShot("settings-contact.png");
    ASSERT_TRUE(clickNamed("nav_about"));
    QQuickItem *version = waitForItem("versionText");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->property("text").toString(), QCoreApplication::applicationVersion());
    EXPECT_FALSE(QCoreApplication::applicationVersion().isEmpty());
    saveShot("settings-about.png");
}

TEST_F(HomeRoad, Step6BackHomeShowsTheRestoredCard) {
    ASSERT_TRUE(clickNamed("settingsBack"));
    EXPECT_TRUE(waitForItem("projectCard")) << "no project card on the home grid";
    saveShot("home-after-restore.png");
}

} // namespace

int main(int argc, char **argv) {
    jx::test::preparePrivateEnvironment();
    return runRoadTests(argc, argv, road().launch);
}
