#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QSignalSpy>
#include <QVariantMap>

#include "app/DebugEnvFile.h"
#include "app/DebugOptions.h"
#include "core/audio/denoise/PostFilterBetaOverride.h"
#include "core/cutout/CutoutDebugHistory.h"
#include "core/cutout/CutoutDeviceSelection.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "utils/Log.h"

namespace {

namespace fs = std::filesystem;
using jx::DebugOptions;
using jx::test::LogCapture;

constexpr const char *kHeader =
    "# JX Debug Options. Rewritten by the app whenever a value changes, so hand edits survive only until\n"
    "# the next change in Settings. This is NOT the build-time .env at the repo root.\n";

std::string defaultFile(const char *level = "info") {
    return std::string(kHeader) +
           "JX_DEBUG_POST_FILTER_BETA=-1\n"
           "JX_DEBUG_VIDEO_CUTOUT_ENABLED=1\n"
           "JX_DEBUG_CUTOUT_DEVICE_ID=-1\n"
           "JX_DEBUG_LOG_LEVEL=" + level + "\n"
           "JX_DEBUG_SHOW_BACKUP_MATERIALS_OPTION=0\n"
           "JX_DEBUG_IMPORT_PROGRESS_INCLUDES_THUMBNAILS=0\n"
           "JX_DEBUG_IMPORT_PROGRESS_INCLUDES_PROXY=0\n";
}

// Every test starts from the initial process-wide values and no ".env".
class DebugOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("JX_SPDLOG_LEVEL");
        path_ = fs::path(DebugOptions::envFilePath().toStdString());
        jx::test::writeFile(path_, defaultFile());
        jx::applyDebugOptionsFromEnv();
        fs::remove(path_);
        jx::setDefaultLogLevel(2);
        DebugOptions::setAdapterSource(nullptr);
    }
    void TearDown() override {
        unsetenv("JX_SPDLOG_LEVEL");
        fs::remove(path_);
        jx::setDefaultLogLevel(2);
    }
    void applyFile(const std::string &lines) {
        jx::test::writeFile(path_, lines);
        jx::applyDebugOptionsFromEnv();
    }
    std::string fileText() { return jx::test::readFile(path_); }

    fs::path path_;
};

TEST_F(DebugOptionsTest, FirstStartCreatesTheFileWithDefaultsInOrder) {
    jx::applyDebugOptionsFromEnv();
    EXPECT_EQ(fileText(), defaultFile());

    // The running level is what the file records (the capture raises it to trace).
    fs::remove(path_);
    LogCapture log;
    jx::applyDebugOptionsFromEnv();
    EXPECT_TRUE(log.contains("DebugOptions: no ", spdlog::level::info));
    EXPECT_EQ(fileText(), defaultFile("trace"));
}

TEST_F(DebugOptionsTest, ReadingSkipsCommentsAndTakesValuesLiterally) {
    jx::test::writeFile(path_, "# comment=1\r\n"
                               "\n"
                               "=JX_DEBUG_CUTOUT_DEVICE_ID\n"
                               "  JX_DEBUG_CUTOUT_DEVICE_ID =  4  \r\n"
                               "JX_DEBUG_LOG_LEVEL=\"debug\"\n"
                               "export JX_DEBUG_POST_FILTER_BETA=0.01\n"
                               "JX_UNKNOWN=1\n"
                               "jx_debug_log_level=trace\n"
                               "JX_DEBUG_CUTOUT_DEVICE_ID=5\n"
                               "JX_DEBUG_SHOW_BACKUP_MATERIALS_OPTION=a=b\n");
    const auto values = jx::debugenv::readEnvFile(QString::fromStdString(path_.string()));
    EXPECT_EQ(values.size(), 3);
    EXPECT_EQ(values.value(QStringLiteral("JX_DEBUG_CUTOUT_DEVICE_ID")), QStringLiteral("5"));
    EXPECT_EQ(values.value(QStringLiteral("JX_DEBUG_LOG_LEVEL")), QStringLiteral("\"debug\""));
    EXPECT_EQ(values.value(QStringLiteral("JX_DEBUG_SHOW_BACKUP_MATERIALS_OPTION")), QStringLiteral("a=b"));

    jx::test::writeFile(path_, "# only comments\nJX_OTHER=1\n");
    LogCapture log;
    jx::applyDebugOptionsFromEnv();
    EXPECT_TRUE(log.contains("has no readable keys; using defaults", spdlog::level::warn));
}

TEST_F(DebugOptionsTest, ValuesAreParsedStrictly) {
    struct Case {
        const char *line;
        float beta;
        bool cutoutEnabled;
        int deviceId;
        bool showBackup;
        const char *warning; // nullptr: none
    };
    const Case cases[] = {
        {"JX_DEBUG_POST_FILTER_BETA=0.2", 0.05f, true, -1, false, nullptr},
        {"JX_DEBUG_POST_FILTER_BETA=-3", -1.0f, true, -1, false, nullptr},
        {"JX_DEBUG_POST_FILTER_BETA=abc", -1.0f, true, -1, false,
         "DebugOptions: ignoring unparseable JX_DEBUG_POST_FILTER_BETA='abc'"},
        {"JX_DEBUG_VIDEO_CUTOUT_ENABLED=maybe", -1.0f, true, -1, false,
         "DebugOptions: ignoring unparseable boolean 'maybe' in .env"},
        {"JX_DEBUG_VIDEO_CUTOUT_ENABLED=0", -1.0f, false, -1, false, nullptr},
        {"JX_DEBUG_VIDEO_CUTOUT_ENABLED=no", -1.0f, false, -1, false, nullptr},
        {"JX_DEBUG_CUTOUT_DEVICE_ID=1.5", -1.0f, true, -1, false,
         "DebugOptions: ignoring unparseable JX_DEBUG_CUTOUT_DEVICE_ID='1.5'"},
        {"JX_DEBUG_CUTOUT_DEVICE_ID=-2", -1.0f, true, -2, false, nullptr},
        {"JX_DEBUG_CUTOUT_DEVICE_ID=\"2\"", -1.0f, true, -1, false, "ignoring unparseable JX_DEBUG_CUTOUT_DEVICE_ID"},
        {"JX_DEBUG_SHOW_BACKUP_MATERIALS_OPTION=YES", -1.0f, true, -1, true, nullptr},
        {"JX_DEBUG_SHOW_BACKUP_MATERIALS_OPTION=\"1\"", -1.0f, true, -1, false,
         "DebugOptions: ignoring unparseable boolean '\"1\"' in .env"},
    };
    for (const auto &c : cases) {
        SetUp();
        LogCapture log;
        applyFile(std::string(c.line) + "\n");
        EXPECT_FLOAT_EQ(jx::core::audio::denoise::postFilterBetaOverride(), c.beta) << c.line;
        EXPECT_EQ(DebugOptions::currentVideoCutoutEnabled(), c.cutoutEnabled) << c.line;
        EXPECT_EQ(jx::core::cutout::videoCutoutDeviceId(), c.deviceId) << c.line;
        EXPECT_EQ(DebugOptions::currentShowBackupMaterialsOption(), c.showBackup) << c.line;
        if (c.warning) EXPECT_TRUE(log.contains(c.warning, spdlog::level::warn)) << c.line;
        else EXPECT_EQ(log.count("ignoring"), 0) << c.line;
        // Applying never writes the file back.
        EXPECT_EQ(fileText(), std::string(c.line) + "\n");
    }
}

TEST_F(DebugOptionsTest, LogLevelFromFileAndEnvironmentPrecedence) {
    struct Case {
        const char *env;     // nullptr: unset
        int runningLevel;    // level before applying
        const char *fileLevel;
        int expectedLevel;
        const char *message;
    };
    const Case cases[] = {
        {nullptr, 2, "DEBUG", 1, nullptr},
        {nullptr, 2, "trace", 0, nullptr},
        {nullptr, 1, "warn", 1, "DebugOptions: ignoring unknown JX_DEBUG_LOG_LEVEL='warn'"},
        {nullptr, 2, "\"debug\"", 2, "DebugOptions: ignoring unknown JX_DEBUG_LOG_LEVEL='\"debug\"'"},
        {"debug", 1, "trace", 1,
         "DebugOptions: JX_SPDLOG_LEVEL is set; keeping log level debug and ignoring JX_DEBUG_LOG_LEVEL='trace'"},
        {"off", 6, "trace", 6, nullptr},
        {"verbose", 2, "trace", 0, nullptr}, // not a level name: the file applies
    };
    for (const auto &c : cases) {
        SetUp();
        if (c.env) setenv("JX_SPDLOG_LEVEL", c.env, 1);
        LogCapture log;
        jx::setDefaultLogLevel(c.runningLevel);
        applyFile(std::string("JX_DEBUG_LOG_LEVEL=") + c.fileLevel + "\n");
        EXPECT_EQ(jx::defaultLogLevel(), c.expectedLevel) << c.fileLevel << " env " << (c.env ? c.env : "-");
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message)) << c.message;
        }
    }
}

TEST_F(DebugOptionsTest, SettersStoreNormaliseRewriteAndSignal) {
    DebugOptions options;
    QSignalSpy beta(&options, &DebugOptions::postFilterBetaOverrideChanged);
    options.resetPostFilterBetaOverride(); // no override active: nothing happens
    EXPECT_EQ(beta.count(), 0);
    EXPECT_FALSE(fs::exists(path_));

    options.setPostFilterBetaOverride(0.07);
    EXPECT_EQ(beta.count(), 1);
    EXPECT_NEAR(options.postFilterBetaOverride(), 0.05, 1e-7);
    EXPECT_TRUE(options.postFilterBetaActive());
    EXPECT_NE(fileText().find("\nJX_DEBUG_POST_FILTER_BETA=0.05\n"), std::string::npos) << fileText();
    options.setPostFilterBetaOverride(0.1);
    EXPECT_EQ(beta.count(), 1);

    QSignalSpy device(&options, &DebugOptions::videoCutoutDeviceIdChanged);
    options.setVideoCutoutDeviceId(2);
    options.setVideoCutoutDeviceId(2);
    EXPECT_EQ(device.count(), 1);
    EXPECT_EQ(jx::core::cutout::videoCutoutDeviceId(), 2);

    LogCapture log;
    options.setVideoCutoutEnabled(false);
    options.setImportProgressIncludesProxy(true);
    EXPECT_TRUE(log.contains("DebugOptions: videoCutoutEnabled = false", spdlog::level::info));
    EXPECT_FALSE(DebugOptions::currentVideoCutoutEnabled());
    EXPECT_TRUE(DebugOptions::currentImportProgressIncludesProxy());
    EXPECT_EQ(fileText(), std::string(kHeader) +
                              "JX_DEBUG_POST_FILTER_BETA=0.05\n"
                              "JX_DEBUG_VIDEO_CUTOUT_ENABLED=0\n"
                              "JX_DEBUG_CUTOUT_DEVICE_ID=2\n"
                              "JX_DEBUG_LOG_LEVEL=info\n"
                              "JX_DEBUG_SHOW_BACKUP_MATERIALS_OPTION=0\n"
                              "JX_DEBUG_IMPORT_PROGRESS_INCLUDES_THUMBNAILS=0\n"
                              "JX_DEBUG_IMPORT_PROGRESS_INCLUDES_PROXY=1\n");
}

TEST_F(DebugOptionsTest, WrittenFileRoundTripsThroughStartUp) {
    {
        DebugOptions options;
        options.setPostFilterBetaOverride(0.02);
        options.setVideoCutoutDeviceId(-2);
        options.setShowBackupMaterialsOption(true);
        options.setImportProgressIncludesThumbnails(true);
        options.setLogLevel(QStringLiteral("debug"));
    }
    const std::string written = fileText();
    SetUp(); // back to the initial values
    jx::test::writeFile(path_, written);
    jx::applyDebugOptionsFromEnv();
    DebugOptions restored;
    EXPECT_NEAR(restored.postFilterBetaOverride(), 0.02, 1e-7);
    EXPECT_EQ(restored.videoCutoutDeviceId(), -2);
    EXPECT_TRUE(restored.showBackupMaterialsOption());
    EXPECT_TRUE(restored.importProgressIncludesThumbnails());
    EXPECT_FALSE(restored.importProgressIncludesProxy());
    EXPECT_EQ(restored.logLevel(), QStringLiteral("debug"));
    EXPECT_EQ(jx::defaultLogLevel(), 1);
}

TEST_F(DebugOptionsTest, LogLevelSetterIsExactAndMockVersionIsNotPersisted) {
    DebugOptions options;
    LogCapture log;
    options.setLogLevel(QStringLiteral("DEBUG"));
    options.setLogLevel(QStringLiteral("warn"));
    EXPECT_EQ(options.logLevel(), QStringLiteral("info"));
    EXPECT_EQ(log.count("DebugOptions: setLogLevel ignoring unknown level"), 2);
    EXPECT_FALSE(fs::exists(path_));

    QSignalSpy mock(&options, &DebugOptions::mockVersionValueChanged);
    options.setMockVersionEnabled(true);
    options.setMockVersionValue(QStringLiteral("9.9.9"));
    EXPECT_EQ(mock.count(), 1);
    EXPECT_TRUE(DebugOptions::currentMockVersionEnabled());
    EXPECT_EQ(DebugOptions::currentMockVersionValue(), QStringLiteral("9.9.9"));
    EXPECT_FALSE(fs::exists(path_));
    options.setMockVersionEnabled(false);
    options.setMockVersionValue(QString());
}

TEST_F(DebugOptionsTest, EnvironmentLevelShowsAsInfoAndIsStoredSo) {
    setenv("JX_SPDLOG_LEVEL", "warn", 1);
    jx::setDefaultLogLevel(3);
    DebugOptions options;
    EXPECT_EQ(options.logLevel(), QStringLiteral("info"));
    options.setVideoCutoutEnabled(false);
    EXPECT_NE(fileText().find("\nJX_DEBUG_LOG_LEVEL=info\n"), std::string::npos);
    EXPECT_EQ(jx::defaultLogLevel(), 3);
}

TEST_F(DebugOptionsTest, InferenceDevicesAndCutoutHistory) {
    DebugOptions options;
    QVariantList devices = options.availableInferenceDevices();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].toMap().value(QStringLiteral("id")).toInt(), -1);
    EXPECT_EQ(devices[0].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Auto (default)"));
    EXPECT_EQ(devices[1].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("CPU only"));

    DebugOptions::setAdapterSource([] {
        return std::vector<DebugOptions::InferenceAdapter>{{0, QStringLiteral("Card A")}, {2, QStringLiteral("Card B")}};
    });
    devices = options.availableInferenceDevices();
    ASSERT_EQ(devices.size(), 4);
    EXPECT_EQ(devices[3].toMap().value(QStringLiteral("id")).toInt(), 2);
    EXPECT_EQ(devices[3].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("GPU 2: Card B"));

    jx::core::cutout::clearCutoutDebugHistory();
    jx::core::cutout::CutoutDebugHistoryEntry entry;
    entry.triggeredAtMs = 1700000000123;
    entry.projectName = "Trip";
    entry.ok = true;
    entry.sourceDurationUs = 12'000'000'000;
    entry.sourceFps = 29.97;
    entry.sourceWidth = 1920;
    entry.sourcePath = "/media/a.mp4";
    jx::core::cutout::recordCutoutDebugHistory(entry);
    const QVariantList history = options.cutoutDebugHistory();
    ASSERT_EQ(history.size(), 1);
    const QVariantMap row = history[0].toMap();
    EXPECT_EQ(row.value(QStringLiteral("triggeredAtMs")).toLongLong(), 1700000000123);
    EXPECT_EQ(row.value(QStringLiteral("sourceDurationUs")).toLongLong(), 12'000'000'000);
    EXPECT_EQ(row.value(QStringLiteral("projectName")).toString(), QStringLiteral("Trip"));
    EXPECT_TRUE(row.value(QStringLiteral("ok")).toBool());
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("sourceFps")).toDouble(), 29.97);
    EXPECT_EQ(row.size(), 13);

    LogCapture log;
    options.clearCutoutDebugHistory();
    EXPECT_TRUE(options.cutoutDebugHistory().isEmpty());
    EXPECT_TRUE(log.contains("DebugOptions: cutout debug history cleared", spdlog::level::info));
}

TEST_F(DebugOptionsTest, PanelRequestIsASignal) {
    DebugOptions options;
    QSignalSpy spy(&options, &DebugOptions::panelOpenRequested);
    options.requestOpenPanel();
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
