#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QDir>
#include <QSignalSpy>
#include <nlohmann/json.hpp>

#include "app/AppPreferences.h"
#include "platform/DataRoot.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "utils/AtomicFileWrite.h"

namespace {

namespace fs = std::filesystem;
using jx::AppPreferences;
using jx::test::LogCapture;
using jx::test::TempDir;

class AppPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = fs::path(AppPreferences::preferencesFilePath().toStdString());
        ASSERT_FALSE(path_.empty());
        fs::remove(path_);
    }
    void TearDown() override { fs::remove(path_); }
    void writePrefs(const std::string &text) {
        fs::create_directories(path_.parent_path());
        jx::test::writeFile(path_, text);
    }
    nlohmann::json readPrefs() { return nlohmann::json::parse(jx::test::readFile(path_)); }

    fs::path path_;
};

TEST_F(AppPreferencesTest, DefaultsWithoutFileAndNothingWritten) {
    LogCapture log;
    AppPreferences prefs;
    EXPECT_TRUE(log.contains("AppPreferences::load: no preferences.json yet; using defaults", spdlog::level::info));
    EXPECT_DOUBLE_EQ(prefs.defaultPhotoDurationSec(), 3.0);
    EXPECT_EQ(prefs.mediaFillMode(), QStringLiteral("fit"));
    EXPECT_EQ(prefs.pipFillMode(), QStringLiteral("default"));
    EXPECT_EQ(prefs.audioPitchMode(), QStringLiteral("follow"));
    EXPECT_TRUE(prefs.linkLayersEnabled());
    EXPECT_FALSE(prefs.proxiesEnabled());
    EXPECT_TRUE(prefs.backupUsedMaterials());
    EXPECT_EQ(prefs.effectiveMediaScaleMode(), 1000);
    EXPECT_EQ(prefs.effectivePipScaleMode(), 1002);
    EXPECT_EQ(prefs.defaultPhotoDurationUs(), 3000000);
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(AppPreferencesTest, ValuesSurviveARestartInAStableFile) {
    {
        AppPreferences prefs;
        prefs.setDefaultPhotoDurationSec(4.25);
        prefs.setMediaFillMode(QStringLiteral("fill"));
        prefs.setPipFillMode(QStringLiteral("fit"));
        prefs.setAudioPitchMode(QStringLiteral("remain"));
        prefs.setLinkLayersEnabled(false);
        prefs.setProxiesEnabled(true);
        prefs.setBackupUsedMaterials(false);
        prefs.setTrimCustomDurationSec(12.5);
        prefs.setUiLanguage(QStringLiteral(" ja "));
        prefs.setGpuLimitSupportReported(true);
    }
    AppPreferences again;
    EXPECT_DOUBLE_EQ(again.defaultPhotoDurationSec(), 4.25);
    EXPECT_EQ(again.mediaFillMode(), QStringLiteral("fill"));
    EXPECT_EQ(again.pipFillMode(), QStringLiteral("fit"));
    EXPECT_EQ(again.audioPitchMode(), QStringLiteral("remain"));
    EXPECT_FALSE(again.linkLayersEnabled());
    EXPECT_TRUE(again.proxiesEnabled());
    EXPECT_FALSE(again.backupUsedMaterials());
    EXPECT_DOUBLE_EQ(again.trimCustomDurationSec(), 12.5);
    EXPECT_EQ(again.uiLanguage(), QStringLiteral("ja"));
    EXPECT_TRUE(again.gpuLimitSupportReported());
    EXPECT_FALSE(again.gpuNotSupportedReported());
    EXPECT_EQ(again.effectiveMediaScaleMode(), 1001);
    EXPECT_EQ(again.effectivePipScaleMode(), 1000);
    EXPECT_EQ(again.defaultPhotoDurationUs(), 4250000);
    EXPECT_EQ(AppPreferences::loadUiLanguageFromDisk(), QStringLiteral("ja"));

    // Thirteen members, ascending keys, two-space indentation.
    const std::string text = jx::test::readFile(path_);
    const nlohmann::json doc = nlohmann::json::parse(text);
    ASSERT_EQ(doc.size(), 13u);
    EXPECT_EQ(doc["schemaVersion"], 1);
    std::string previous;
    for (const auto &[key, value] : doc.items()) {
        EXPECT_LT(previous, key);
        previous = key;
    }
    EXPECT_EQ(text.rfind("{\n  \"audioPitchMode\": \"remain\",\n  \"backupUsedMaterials\": false,", 0), 0u) << text;
}

TEST_F(AppPreferencesTest, FileValuesAreClampedOrSanitisedOnLoad) {
    struct Case {
        const char *json;
        double photo;
        double trim;
        const char *language;
        bool warnsLanguage;
    };
    const Case cases[] = {
        {R"({"defaultPhotoDurationSec":0,"trimCustomDurationSec":-5,"uiLanguage":" ja "})", 0.1, 0, "ja", false},
        {R"({"defaultPhotoDurationSec":25,"trimCustomDurationSec":100000,"uiLanguage":"JA"})", 10, 86400, "", true},
        {R"({"uiLanguage":"fr_FR"})", 3.0, 0, "", true},
        {R"({"uiLanguage":"xx","unknownMember":5})", 3.0, 0, "", true},
    };
    for (const auto &c : cases) {
        writePrefs(c.json);
        LogCapture log;
        AppPreferences prefs;
        EXPECT_DOUBLE_EQ(prefs.defaultPhotoDurationSec(), c.photo) << c.json;
        EXPECT_DOUBLE_EQ(prefs.trimCustomDurationSec(), c.trim) << c.json;
        EXPECT_EQ(prefs.uiLanguage(), QString::fromUtf8(c.language)) << c.json;
        EXPECT_EQ(log.contains("falling back to system locale", spdlog::level::warn), c.warnsLanguage) << c.json;
        // The early reader returns the stored code untouched.
        const auto stored = nlohmann::json::parse(c.json).value("uiLanguage", std::string());
        EXPECT_EQ(AppPreferences::loadUiLanguageFromDisk().toStdString(), stored) << c.json;
    }
}

TEST_F(AppPreferencesTest, UnknownModeFromFileIsKeptButRefusedBySetter) {
    writePrefs(R"({"mediaFillMode":"stretch","pipFillMode":"stretch"})");
    AppPreferences prefs;
    EXPECT_EQ(prefs.mediaFillMode(), QStringLiteral("stretch"));
    EXPECT_EQ(prefs.effectiveMediaScaleMode(), 1001);
    EXPECT_EQ(prefs.effectivePipScaleMode(), 1001);

    LogCapture log;
    QSignalSpy spy(&prefs, &AppPreferences::mediaFillModeChanged);
    prefs.setMediaFillMode(QStringLiteral("stretch"));
    prefs.setAudioPitchMode(QStringLiteral("Remain"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(log.contains("AppPreferences::setMediaFillMode: ignoring invalid id 'stretch'", spdlog::level::warn));
    EXPECT_TRUE(log.contains("AppPreferences::setAudioPitchMode: ignoring invalid id 'Remain'", spdlog::level::warn));
}

TEST_F(AppPreferencesTest, CorruptFileIsRepairedByTheNextChange) {
    const char *corrupt[] = {"{ not json", "[1, 2]", R"({"linkLayersEnabled":"yes","defaultPhotoDurationSec":"4"})"};
    for (const char *text : corrupt) {
        writePrefs(text);
        LogCapture log;
        AppPreferences prefs;
        EXPECT_TRUE(prefs.linkLayersEnabled()) << text;
        EXPECT_DOUBLE_EQ(prefs.defaultPhotoDurationSec(), 3.0) << text;
        EXPECT_TRUE(log.contains("AppPreferences::load: preferences.json corrupt, using defaults") ||
                    log.contains("has the wrong type; using its default"))
            << text;
        prefs.setProxiesEnabled(true);
        const nlohmann::json doc = readPrefs();
        EXPECT_EQ(doc.size(), 13u) << text;
        EXPECT_EQ(doc["linkLayersEnabled"], true) << text;
        EXPECT_EQ(doc["proxiesEnabled"], true) << text;
    }
    writePrefs("{ not json");
    LogCapture log;
    EXPECT_TRUE(AppPreferences::loadUiLanguageFromDisk().isEmpty());
    EXPECT_TRUE(log.contains("AppPreferences::loadUiLanguageFromDisk: preferences.json corrupt"));
}

TEST_F(AppPreferencesTest, EqualValuesNeitherSignalNorWrite) {
    AppPreferences prefs;
    QSignalSpy photo(&prefs, &AppPreferences::defaultPhotoDurationSecChanged);
    QSignalSpy link(&prefs, &AppPreferences::linkLayersEnabledChanged);
    prefs.setDefaultPhotoDurationSec(3.0000005);
    prefs.setLinkLayersEnabled(true);
    prefs.setMediaFillMode(QStringLiteral("fit"));
    prefs.setUiLanguage(QStringLiteral("  "));
    EXPECT_EQ(photo.count(), 0);
    EXPECT_EQ(link.count(), 0);
    EXPECT_FALSE(fs::exists(path_));

    LogCapture log;
    prefs.setLinkLayersEnabled(false);
    EXPECT_TRUE(log.contains("AppPreferences::setLinkLayersEnabled: false", spdlog::level::info));
    EXPECT_EQ(link.count(), 1);
    prefs.setDefaultPhotoDurationSec(12);
    EXPECT_EQ(photo.count(), 1);
    EXPECT_DOUBLE_EQ(prefs.defaultPhotoDurationSec(), 10.0);
    EXPECT_DOUBLE_EQ(readPrefs()["defaultPhotoDurationSec"].get<double>(), 10.0);
    prefs.setDefaultPhotoDurationSec(11); // clamps to the same 10
    EXPECT_EQ(photo.count(), 1);
}

TEST_F(AppPreferencesTest, ProjectsFolderGetsItsOwnSubfolder) {
    TempDir pick;
    AppPreferences prefs;
    QSignalSpy spy(&prefs, &AppPreferences::projectsSaveRootChanged);
    const QString work = QString::fromStdString((pick.path() / "Work").string());
    const QString expected = work + QStringLiteral("/JX Projects");

    prefs.setProjectsSaveRoot(work + QStringLiteral("//"));
    EXPECT_EQ(prefs.projectsSaveRoot(), expected);
    EXPECT_TRUE(fs::is_directory(expected.toStdString()));
    EXPECT_EQ(spy.count(), 1);

    // Picking the parent again or the sub-folder itself changes nothing.
    prefs.setProjectsSaveRoot(work);
    prefs.setProjectsSaveRoot(expected);
    prefs.setProjectsSaveRoot(expected + QStringLiteral("/"));
    EXPECT_EQ(prefs.projectsSaveRoot(), expected);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(prefs.effectiveProjectsSaveRoot(), expected);

    // The default folder is taken as it is.
    const QString defaultFolder = QString::fromStdString((jx::dataRootDir() / "Projects").string());
    prefs.setProjectsSaveRoot(defaultFolder);
    EXPECT_EQ(prefs.projectsSaveRoot(), defaultFolder);

    // A folder already named "JX Projects" is taken as it is.
    const QString named = QString::fromStdString((pick.path() / "Other" / "JX Projects").string());
    prefs.setProjectsSaveRoot(named);
    EXPECT_EQ(prefs.projectsSaveRoot(), named);

    // The empty string goes back to the default.
    LogCapture log;
    prefs.setProjectsSaveRoot(QString());
    EXPECT_TRUE(prefs.projectsSaveRoot().isEmpty());
    EXPECT_TRUE(log.contains("AppPreferences::setProjectsSaveRoot: <default>", spdlog::level::info));
    EXPECT_EQ(prefs.effectiveProjectsSaveRoot(), defaultFolder);
    EXPECT_EQ(AppPreferences().projectsSaveRoot(), QString());
}

TEST_F(AppPreferencesTest, UncreatableProjectsFolderKeepsTheOldOne) {
    TempDir pick;
    jx::test::writeFile(pick.path() / "file", "x");
    AppPreferences prefs;
    LogCapture log;
    prefs.setProjectsSaveRoot(QString::fromStdString((pick.path() / "file").string()));
    EXPECT_TRUE(prefs.projectsSaveRoot().isEmpty());
    EXPECT_TRUE(log.contains("AppPreferences::setProjectsSaveRoot: cannot create '", spdlog::level::warn));
    EXPECT_FALSE(fs::exists(path_));
}

} // namespace

namespace {

TEST(AppPreferencesSaveFailure, AFailedWriteIsSignalledAndTheValueStaysForTheRun) {
    const fs::path path(AppPreferences::preferencesFilePath().toStdString());
    fs::remove(path);
    AppPreferences prefs;
    QSignalSpy failed(&prefs, &AppPreferences::saveFailed);
    jx::detail::setAtomicWriteFault(jx::detail::AtomicWriteFault::TemporaryWriteNoSpace);
    prefs.setProxiesEnabled(true);
    jx::detail::setAtomicWriteFault(jx::detail::AtomicWriteFault::None);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(prefs.proxiesEnabled());
    prefs.setProxiesEnabled(false);
    EXPECT_EQ(failed.count(), 1) << "a write that works says nothing";
    fs::remove(path);
}

} // namespace
