// The scan of autosave snapshots left behind by sessions that ended without a
// clean save: which files are listed, in which order and with which fields.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QVariantMap>

#include "editor/UnfinishedSessionScan.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace jx {
namespace {

namespace fs = std::filesystem;

constexpr qint64 kNow = 1'800'000'000'000; // a fixed "now" in ms since the epoch
constexpr qint64 kDay = 86'400'000;

QString qpath(const fs::path &p) { return QString::fromStdString(p.string()); }

void setModified(const fs::path &file, qint64 msSinceEpoch) {
    QFile f(qpath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC), QFileDevice::FileModificationTime));
}

// Writes one snapshot file with the given JSON text and modification time.
fs::path writeSnapshot(const fs::path &dir, const std::string &fileName, const std::string &json, qint64 modifiedMs) {
    const fs::path file = dir / fileName;
    test::writeFile(file, json);
    setModified(file, modifiedMs);
    return file;
}

std::string snapshotJson(const std::string &uuid, const std::string &name, const std::string &originalPath) {
    return R"({"schemaVersion":1,"projectUuid":")" + uuid + R"(","projectName":")" + name +
           R"(","originalPath":")" + originalPath + R"(","savedAt":1,"state":{}})";
}

QStringList uuidsOf(const QVariantList &list) {
    QStringList out;
    for (const QVariant &v : list) out << v.toMap().value(QStringLiteral("uuid")).toString();
    return out;
}

TEST(UnfinishedSessionScan, FixtureFolderListsValidSnapshotsNewestFirst) {
    test::TempDir dir;
    const fs::path projectFolder = dir / "projects/aaa";
    fs::create_directories(projectFolder);
    writeSnapshot(dir.path(), "aaa.autosave.jxproj", snapshotJson("aaa", "Holiday", projectFolder.string()), kNow - 2 * kDay);
    writeSnapshot(dir.path(), "bbb.autosave.jxproj", snapshotJson("bbb", "Newest", "/nowhere/bbb"), kNow - kDay);
    writeSnapshot(dir.path(), "stale.autosave.jxproj", snapshotJson("stale", "Old", ""), kNow - 15 * kDay);
    writeSnapshot(dir.path(), "corrupt.autosave.jxproj", "{\"projectUuid\": \"corrupt\", ", kNow - 3 * kDay);
    writeSnapshot(dir.path(), "typed.autosave.jxproj", R"({"projectUuid":"typed","projectName":42})", kNow - 4 * kDay);
    writeSnapshot(dir.path(), "nokey.autosave.jxproj", R"({"projectName":"From file name"})", kNow - 5 * kDay);
    writeSnapshot(dir.path(), "other.json", snapshotJson("other", "Not a snapshot", ""), kNow - kDay);
    fs::create_directories(dir / "folder.autosave.jxproj"); // not a file

    test::LogCapture log;
    const QVariantList list = scanUnfinishedSessionSnapshots(qpath(dir.path()), QString(), kNow);
    EXPECT_EQ(uuidsOf(list), (QStringList{"bbb", "aaa", "nokey"}));
    EXPECT_TRUE(log.contains("JSON parse error in"));

    const QVariantMap first = list.value(1).toMap();
    EXPECT_EQ(first.value("projectName").toString(), "Holiday");
    EXPECT_EQ(first.value("originalPath").toString(), qpath(projectFolder));
    EXPECT_EQ(first.value("snapshotPath").toString(), qpath(dir / "aaa.autosave.jxproj"));
    // The file's own time, not the "savedAt" value inside it.
    EXPECT_EQ(first.value("savedAt").toString(),
              QDateTime::fromMSecsSinceEpoch(kNow - 2 * kDay, Qt::UTC).toString(Qt::ISODate));
    EXPECT_TRUE(first.value("savedAt").toString().endsWith('Z'));
    for (const QVariant &v : list) {
        const QVariantMap m = v.toMap();
        for (const char *key : {"uuid", "snapshotPath", "originalPath", "projectName", "savedAt"})
            EXPECT_EQ(m.value(key).typeId(), QMetaType::QString) << key;
    }
    const QVariantMap fromName = list.value(2).toMap();
    EXPECT_EQ(fromName.value("projectName").toString(), "From file name");
    EXPECT_EQ(fromName.value("originalPath").toString(), "");
}

TEST(UnfinishedSessionScan, AgeLimitIsFourteenDaysInclusive) {
    struct Case {
        const char *name;
        qint64 modifiedMs;
        bool listed;
    };
    const Case cases[] = {
        {"exactly 14 days old", kNow - kUnfinishedSessionMaxAgeMs, true},
        {"one millisecond older", kNow - kUnfinishedSessionMaxAgeMs - 1, false},
        {"modified after now", kNow + kDay, true},
        {"just written", kNow, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        writeSnapshot(dir.path(), "abc.autosave.jxproj", snapshotJson("abc", "P", ""), c.modifiedMs);
        EXPECT_EQ(scanUnfinishedSessionSnapshots(qpath(dir.path()), QString(), kNow).size(), c.listed ? 1 : 0);
    }
}

TEST(UnfinishedSessionScan, OpenProjectsOwnSnapshotNeedsItsFolder) {
    test::TempDir dir;
    const fs::path existing = dir / "projects/abc";
    fs::create_directories(existing);
    struct Case {
        const char *name;
        std::string originalPath;
        QString openUuid;
        bool listed;
    };
    const Case cases[] = {
        {"open, folder exists", existing.string(), "abc", true},
        {"open, path empty", "", "abc", false},
        {"open, folder missing", (dir / "projects/gone").string(), "abc", false},
        {"not open, path empty", "", "", true},
        {"not open, folder missing", (dir / "projects/gone").string(), "", true},
        {"other project open", "", "xyz", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir snapshots;
        writeSnapshot(snapshots.path(), "abc.autosave.jxproj", snapshotJson("abc", "P", c.originalPath), kNow - kDay);
        EXPECT_EQ(scanUnfinishedSessionSnapshots(qpath(snapshots.path()), c.openUuid, kNow).size(), c.listed ? 1 : 0);
    }
}

TEST(UnfinishedSessionScan, MissingFolderGivesAnEmptyListAndTheScanChangesNoFile) {
    EXPECT_TRUE(scanUnfinishedSessionSnapshots(QString(), QString(), kNow).isEmpty());
    test::TempDir dir;
    EXPECT_TRUE(scanUnfinishedSessionSnapshots(qpath(dir / "absent"), QString(), kNow).isEmpty());

    const fs::path stale = writeSnapshot(dir.path(), "old.autosave.jxproj", snapshotJson("old", "P", ""), kNow - 30 * kDay);
    const fs::path bad = writeSnapshot(dir.path(), "bad.autosave.jxproj", "not json", kNow - kDay);
    const auto staleTime = fs::last_write_time(stale);
    scanUnfinishedSessionSnapshots(qpath(dir.path()), QString(), kNow);
    EXPECT_TRUE(fs::exists(stale));
    EXPECT_EQ(fs::last_write_time(stale), staleTime);
    EXPECT_EQ(test::readFile(bad), "not json");
}

TEST(UnfinishedSessionScan, CurrentTimeIsUsedWhenNowIsNotGiven) {
    test::TempDir dir;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    writeSnapshot(dir.path(), "recent.autosave.jxproj", snapshotJson("recent", "P", ""), now - kDay);
    writeSnapshot(dir.path(), "old.autosave.jxproj", snapshotJson("old", "P", ""), now - 20 * kDay);
    EXPECT_EQ(uuidsOf(scanUnfinishedSessionSnapshots(qpath(dir.path()), QString(), 0)), QStringList{"recent"});
}

} // namespace
} // namespace jx
