#include <gtest/gtest.h>

#include <filesystem>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "core/AppSettings.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using jx::AppSettings;
using jx::test::LogCapture;
using jx::test::TempDir;

class AppSettingsTest : public ::testing::Test {
protected:
    QString file() const { return QString::fromStdString((dir_.path() / "app-settings.json").string()); }
    QJsonObject readBack() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(jx::test::readFile(file().toStdString()))).object();
    }
    QString image(const char *name) {
        jx::test::writeFile(dir_.path() / name, "img");
        return QString::fromStdString((dir_.path() / name).string());
    }
    TempDir dir_;
};

TEST_F(AppSettingsTest, DefaultLocationIsTheLocalDataFolder) {
    EXPECT_TRUE(AppSettings::defaultFilePath().endsWith(QStringLiteral("/app-settings.json")));
    AppSettings settings(nullptr);
    EXPECT_EQ(settings.filePath(), AppSettings::defaultFilePath());
}

TEST_F(AppSettingsTest, EverythingSurvivesARestart) {
    const QString a = image("a.png");
    const QString b = image("b.png");
    {
        AppSettings settings(file(), nullptr);
        settings.addCustomColor(QColor(0, 0, 255));
        settings.addCustomColor(QColor(255, 128, 0));
        settings.addBackgroundImage(a);
        settings.addBackgroundImage(b);
        settings.dismissCopyrightTips(QStringLiteral("media"));
        settings.setCutoutSaveToLibrary(true);
        settings.dismissProjectPathNotFound();
    }
    AppSettings again(file(), nullptr);
    EXPECT_EQ(again.customColors(), (QStringList{"#FF8000", "#0000FF"}));
    EXPECT_EQ(again.backgroundImages(), (QStringList{b, a}));
    EXPECT_TRUE(again.cutoutSaveToLibrary());
    EXPECT_FALSE(again.shouldShowProjectPathNotFound());
    EXPECT_FALSE(again.shouldShowCopyrightTips(QStringLiteral("media"), false));
    EXPECT_TRUE(again.shouldShowCopyrightTips(QStringLiteral("audio"), false));
    EXPECT_EQ(readBack().value(QStringLiteral("version")).toInt(), 1);
    // Written aside and renamed: no temporary file is left behind.
    int files = 0;
    for (const auto &entry : fs::directory_iterator(dir_.path()))
        if (entry.path().filename().string().rfind("app-settings", 0) == 0) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(AppSettingsTest, LoadDropsInvalidSwatchesAndMissingImages) {
    const QString kept = image("kept.png");
    QJsonObject root;
    root.insert(QStringLiteral("customColors"),
                QJsonArray{"#ff8000", "#FF80", "FF8000AA", "#GG0000", "#FF8000", "#00aaBB", 7});
    root.insert(QStringLiteral("backgroundImages"),
                QJsonArray{kept, QString::fromStdString((dir_.path() / "gone.png").string()), "", kept});
    root.insert(QStringLiteral("cutoutSaveToLibrary"), QStringLiteral("true")); // not a boolean
    jx::test::writeFile(file().toStdString(), QJsonDocument(root).toJson().toStdString());

    AppSettings settings(file(), nullptr);
    EXPECT_EQ(settings.customColors(), (QStringList{"#FF8000", "#00AABB"}));
    EXPECT_EQ(settings.backgroundImages(), QStringList{kept});
    EXPECT_FALSE(settings.cutoutSaveToLibrary());

    // The next save drops what was not loaded.
    settings.addCustomColor(QColor(1, 2, 3));
    EXPECT_EQ(readBack().value(QStringLiteral("backgroundImages")).toArray(), QJsonArray{kept});
}

TEST_F(AppSettingsTest, CorruptFileGivesDefaultsAndIsRepaired) {
    const char *corrupt[] = {"[1, 2, 3]", "{ broken"};
    for (const char *text : corrupt) {
        jx::test::writeFile(file().toStdString(), text);
        LogCapture log;
        AppSettings settings(file(), nullptr);
        EXPECT_TRUE(log.contains("AppSettings: parse failed: ", spdlog::level::warn)) << text;
        EXPECT_TRUE(settings.customColors().isEmpty());
        settings.setCutoutSaveToLibrary(true);
        EXPECT_TRUE(readBack().value(QStringLiteral("cutoutSaveToLibrary")).toBool()) << text;
    }
}

TEST_F(AppSettingsTest, ListEditsIgnoreNoOps) {
    AppSettings settings(file(), nullptr);
    QSignalSpy colors(&settings, &AppSettings::customColorsChanged);
    QSignalSpy images(&settings, &AppSettings::backgroundImagesChanged);

    settings.addCustomColor(QColor(255, 128, 0));
    settings.addCustomColor(QColor(QStringLiteral("#ff8000")));
    settings.addCustomColor(QColor());
    settings.removeCustomColorAt(-1);
    settings.removeCustomColorAt(1);
    EXPECT_EQ(colors.count(), 1);
    EXPECT_EQ(settings.customColors(), QStringList{"#FF8000"});

    const QString a = image("a.png");
    settings.addBackgroundImage(a);
    settings.addBackgroundImage(image("b.png"));
    settings.addBackgroundImage(a); // already listed: stays where it is
    {
        LogCapture log;
        settings.addBackgroundImage(QString::fromStdString((dir_.path() / "none.png").string()));
        EXPECT_TRUE(log.contains("appsettings: skip background image, not found: ", spdlog::level::warn));
    }
    EXPECT_EQ(settings.backgroundImages().last(), a);
    EXPECT_EQ(images.count(), 2);
    settings.removeBackgroundImageAt(2);
    EXPECT_EQ(images.count(), 2);
    settings.removeBackgroundImageAt(0);
    settings.clearCustomColors();
    settings.clearCustomColors();
    EXPECT_EQ(images.count(), 3);
    EXPECT_EQ(colors.count(), 2);
}

TEST_F(AppSettingsTest, DragImportTipsOncePerRunUntilDismissed) {
    AppSettings settings(file(), nullptr);
    EXPECT_TRUE(settings.shouldShowCopyrightTips(QStringLiteral("media"), true));
    EXPECT_FALSE(settings.shouldShowCopyrightTips(QStringLiteral("media"), true));
    EXPECT_TRUE(settings.shouldShowCopyrightTips(QStringLiteral("media"), false));
    EXPECT_TRUE(settings.shouldShowCopyrightTips(QStringLiteral("audio"), true));
    settings.dismissCopyrightTips(QStringLiteral("media"));
    EXPECT_FALSE(settings.shouldShowCopyrightTips(QStringLiteral("media"), false));
    settings.dismissCopyrightTips(QString());
    EXPECT_FALSE(readBack().value(QStringLiteral("copyrightTipsDismissed")).toArray().contains(QString()));

    AppSettings nextRun(file(), nullptr);
    EXPECT_TRUE(nextRun.shouldShowCopyrightTips(QStringLiteral("audio"), true));
    EXPECT_FALSE(nextRun.shouldShowCopyrightTips(QStringLiteral("media"), true));
}

TEST_F(AppSettingsTest, WithoutALocationChangesStayInMemory) {
    AppSettings settings(QString(), nullptr);
    LogCapture log;
    settings.setCutoutSaveToLibrary(true);
    EXPECT_TRUE(settings.cutoutSaveToLibrary());
    EXPECT_TRUE(log.contains("AppSettings: save skipped, no writable location", spdlog::level::warn));
}

} // namespace
