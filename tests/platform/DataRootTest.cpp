#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include "platform/DataRoot.h"
#include "support/TestEnvironment.h"

namespace {

using jx::test::TempDir;

QString q(const std::filesystem::path &p) { return QString::fromStdString(p.string()); }

TEST(DataRoot, FollowsApplicationLocalDataLocation) {
    const auto root = jx::dataRootDir();
    EXPECT_EQ(q(root), QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    EXPECT_TRUE(q(root).endsWith(QStringLiteral("JX/JX")));
}

TEST(DataRoot, FallbackLogsFolderIsCreatedInTemp) {
    const auto dir = jx::fallbackLogsDir();
    EXPECT_EQ(dir, std::filesystem::temp_directory_path() / "JX" / "Logs");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST(BuiltinAssetRoot, PrefersFolderBesideExecutable) {
    TempDir tmp;
    const auto app = tmp / "a/b/c/bin";
    std::filesystem::create_directories(app / "builtinassets/DefaultText");
    std::filesystem::create_directories(tmp / "a/b/c/resources/builtinassets/DefaultText");
    EXPECT_EQ(jx::builtinAssetRootIn(q(app), QStringLiteral("DefaultText")),
              QDir(q(app / "builtinassets/DefaultText")).absolutePath());
}

TEST(BuiltinAssetRoot, SearchesAtMostThreeParentsOfDevelopmentTree) {
    struct Case {
        const char *assetParent; // where resources/builtinassets lives, relative to tmp
        bool found;
    };
    const Case cases[] = {
        {"a/b/c/bin", true}, // the executable's own folder
        {"a/b/c", true},     // parent
        {"a", true},         // three folders up
        {".", false},        // four folders up is too far
    };
    for (const auto &c : cases) {
        TempDir tmp;
        const auto app = tmp / "a/b/c/bin";
        std::filesystem::create_directories(app);
        const auto asset = tmp.path() / c.assetParent / "resources/builtinassets/Filters";
        std::filesystem::create_directories(asset);
        const QString result = jx::builtinAssetRootIn(q(app), QStringLiteral("Filters"));
        if (c.found) EXPECT_EQ(QDir(result).canonicalPath(), QDir(q(asset)).canonicalPath()) << c.assetParent;
        else EXPECT_TRUE(result.isEmpty()) << c.assetParent << " gave " << result.toStdString();
    }
}

TEST(BuiltinAssetRoot, MissingCategoryIsEmpty) {
    TempDir tmp;
    EXPECT_TRUE(jx::builtinAssetRootIn(q(tmp.path()), QStringLiteral("Nope")).isEmpty());
}

} // namespace
