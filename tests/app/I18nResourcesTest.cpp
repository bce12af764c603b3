// The locale packs built from resources/i18n and embedded in the application.

#include <gtest/gtest.h>

#include <QFile>

#include "support/TestEnvironment.h"
#include "utils/I18nManager.h"

namespace {

TEST(EmbeddedLocalePacks, EverySupportedLanguageHasAValidPack) {
    I18nManager manager;
    I18nManager::Table english;
    ASSERT_TRUE(manager.loadPak(QStringLiteral(":/jx/locales/en.pak"), english));
    for (const QString &code : I18nManager::supportedCodes()) {
        const QString path = QStringLiteral(":/jx/locales/%1.pak").arg(code);
        ASSERT_TRUE(QFile::exists(path)) << code.toStdString();
        I18nManager::Table table;
        ASSERT_TRUE(manager.loadPak(path, table)) << code.toStdString();
        EXPECT_FALSE(table.isEmpty()) << code.toStdString();
        // English is the fallback of every key, so it must hold them all.
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            EXPECT_TRUE(english.contains(it.key())) << code.toStdString() << " " << it.key().toStdString();
    }
}

TEST(EmbeddedLocalePacks, ResourcePackWinsAndEnglishFillsGaps) {
    jx::test::TempDir empty;
    I18nManager manager;
    manager.initializeWith(QStringLiteral("de"), QString::fromStdString(empty.path().string()),
                           [] { return QStringList{}; });
    EXPECT_EQ(manager.language(), QStringLiteral("de"));
    EXPECT_EQ(manager.tr(QStringLiteral("button.cancel")), QStringLiteral("Abbrechen"));
    // A key the German pack lacks comes from the English pack.
    EXPECT_EQ(manager.tr(QStringLiteral("preview.dropDest.insert")), QStringLiteral("Einfügen"));
    EXPECT_FALSE(manager.tr(QStringLiteral("message.latest_version_%1")).startsWith(QStringLiteral("message.")));
    EXPECT_EQ(manager.tr(QStringLiteral("button.exporting_to_%1")).arg(QStringLiteral("a.mp4")),
              QStringLiteral("Exporting to a.mp4"));
}

} // namespace
