#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/MountWatcher.h"
#include "support/TestEnvironment.h"

namespace {

const char *kTable =
    "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
    "30 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";

TEST(MountWatcher, ParsesMountPointsWithEscapes) {
    const auto points = jx::platform::MountWatcher::parseMountPoints(
        "30 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "41 30 8:17 / /media/u/MY\\040STICK rw - vfat /dev/sdb1 rw\n"
        "garbage\n");
    EXPECT_EQ(points, (QSet<QString>{"/", "/media/u/MY STICK"}));
}

TEST(MountWatcher, AnnouncesOnlyNewRemovableMounts) {
    jx::test::TempDir tmp;
    const auto table = tmp / "mountinfo";
    jx::test::writeFile(table, kTable);
    jx::platform::MountWatcher watcher([](const QString &p) { return p.startsWith("/media/"); },
                                       QString::fromStdString(table.string()));
    QSignalSpy spy(&watcher, &jx::platform::MountWatcher::removableVolumeArrived);

    watcher.rescan(); // nothing changed
    EXPECT_EQ(spy.count(), 0);

    jx::test::writeFile(table, std::string(kTable) +
                                   "41 30 8:17 / /media/u/CARD rw - vfat /dev/sdb1 rw\n"
                                   "42 30 0:50 / /mnt/net rw - nfs srv:/x rw\n");
    watcher.rescan();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "/media/u/CARD");

    watcher.rescan(); // announced once per arrival
    EXPECT_EQ(spy.count(), 1);

    jx::test::writeFile(table, kTable); // removed, then inserted again: a new arrival
    watcher.rescan();
    jx::test::writeFile(table, std::string(kTable) + "43 30 8:17 / /media/u/CARD rw - vfat /dev/sdb1 rw\n");
    watcher.rescan();
    EXPECT_EQ(spy.count(), 2);
}

} // namespace
