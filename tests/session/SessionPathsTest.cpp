// Snapshot names and the sessions folder.

#include <gtest/gtest.h>

#include <QDir>

#include "session/detail/SessionPaths.h"
#include "support/TestEnvironment.h"

namespace jx::detail {
namespace {

TEST(SessionPaths, WellFormedSnapshotKeys) {
    for (const char *good : {"1797509473322", "2D42E3A6-D8B2-4E1C-9985-992C010B9570", "a.b_c-d"})
        EXPECT_TRUE(isWellFormedSnapshotKey(QString::fromUtf8(good))) << good;
    for (const char *bad : {"", ".", "..", "...", "a/b", "a\\b", "../x", "a b", "x\ny", "\xC3\xA9t\xC3\xA9", "a:b"})
        EXPECT_FALSE(isWellFormedSnapshotKey(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(isWellFormedSnapshotKey(QString(129, QLatin1Char('a'))));
}

TEST(SessionPaths, SnapshotPathAndFolder) {
    EXPECT_TRUE(sessionsFolder().endsWith(QStringLiteral("/jx/sessions")));
    EXPECT_EQ(snapshotPathIn(QStringLiteral("/c/jx/sessions"), QStringLiteral("abc")),
              QStringLiteral("/c/jx/sessions/abc.autosave.jxproj"));
    EXPECT_TRUE(snapshotPathIn(QString(), QStringLiteral("abc")).isEmpty());
    EXPECT_TRUE(snapshotPathIn(QStringLiteral("/c"), QStringLiteral("../abc")).isEmpty());
}

TEST(SessionPaths, DirectlyInsideFolder) {
    jx::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    QDir().mkpath(folder + QStringLiteral("/sub"));
    EXPECT_TRUE(isDirectlyInsideFolder(folder + QStringLiteral("/a.json"), folder));
    EXPECT_FALSE(isDirectlyInsideFolder(folder + QStringLiteral("/sub/a.json"), folder));
    EXPECT_FALSE(isDirectlyInsideFolder(folder + QStringLiteral("/../a.json"), folder));
    EXPECT_FALSE(isDirectlyInsideFolder(QString(), folder));
}

} // namespace
} // namespace jx::detail
