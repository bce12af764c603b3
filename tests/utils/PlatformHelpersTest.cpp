// Region from the locale environment, removable storage through an injected
// sysfs tree, URL conversion and the shared file-dialog constants.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/LocaleRegion.h"
#include "platform/RemovableStorage.h"
#include "support/TestEnvironment.h"
#include "utils/BuiltinFileFilters.h"
#include "utils/PathUtils.h"
#include "utils/RegionHelper.h"

namespace {

namespace fs = std::filesystem;
using jx::test::TempDir;

TEST(LocaleRegion, TerritoryOfTheDecidingVariable) {
    struct Case {
        const char *lcAll;
        const char *lcAddress;
        const char *lang;
        const char *territory;
    };
    const Case cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", "CN"},
        {"", "zh_HK.UTF-8", "zh_CN.UTF-8", "HK"},   // an empty LC_ALL does not count
        {"en_US.UTF-8", "zh_CN.UTF-8", "de_DE", "US"}, // LC_ALL overrides everything
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, "de_DE@euro", "DE"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jx::platform::territoryOfLocaleValue(
                      jx::platform::effectiveAddressLocale(c.lcAll, c.lcAddress, c.lang)),
                  c.territory)
            << (c.lang ? c.lang : "(null)");
}

TEST(RegionHelper, OnlyMainlandChinaCounts) {
    EXPECT_TRUE(jx::RegionHelper::isChinaRegionFor("CN"));
    EXPECT_FALSE(jx::RegionHelper::isChinaRegionFor("HK"));
    EXPECT_FALSE(jx::RegionHelper::isChinaRegionFor("TW"));
    EXPECT_FALSE(jx::RegionHelper::isChinaRegionFor("cn"));
}

// A sysfs tree whose dev/block entry for the device of a real folder points
// at a disk folder with the given attributes.
class RemovableStorageTest : public ::testing::Test {
protected:
    std::string deviceOf(const fs::path &p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    }
    // deviceFolder is relative to <sys>/devices; a partition sits inside its disk.
    void makeDevice(const std::string &deviceFolder, const char *diskRemovable, bool partition) {
        const fs::path disk = sys_ / "devices" / deviceFolder;
        fs::create_directories(disk);
        if (diskRemovable) jx::test::writeFile(disk / "removable", std::string(diskRemovable) + "\n");
        fs::path target = disk;
        if (partition) {
            target = disk / (disk.filename().string() + "1");
            fs::create_directories(target);
        }
        fs::create_directories(sys_ / "dev" / "block");
        fs::create_symlink(fs::relative(target, sys_ / "dev" / "block"), sys_ / "dev" / "block" / deviceOf(data_.path()));
    }
    TempDir data_;
    TempDir sysDir_;
    fs::path sys_ = sysDir_.path() / "sys";
};

TEST_F(RemovableStorageTest, RemovableFlagOfDiskOrPartition) {
    makeDevice("pci0000:00/0000:00:1f.2/ata1/host0/block/sdb", "1", true);
    const auto check = jx::platform::checkRemovableStorage(data_.path(), sys_);
    EXPECT_TRUE(check.removable);
    EXPECT_EQ(check.device, deviceOf(data_.path()));

    // A folder still to be created is judged by its nearest existing parent.
    EXPECT_TRUE(jx::platform::checkRemovableStorage(data_.path() / "new" / "JX Projects", sys_).removable);
}

TEST_F(RemovableStorageTest, FixedDiskBehindUsbCounts) {
    makeDevice("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host4/target4:0:0/4:0:0:0/block/sdc", "0", true);
    EXPECT_TRUE(jx::platform::checkRemovableStorage(data_.path(), sys_).removable);
}

TEST_F(RemovableStorageTest, InternalDiskAndUnknownDevicesAreNot) {
    EXPECT_FALSE(jx::platform::checkRemovableStorage(data_.path(), sys_).removable); // no sysfs entry
    makeDevice("pci0000:00/0000:00:17.0/ata2/host1/block/sda", "0", true);
    EXPECT_FALSE(jx::platform::checkRemovableStorage(data_.path(), sys_).removable);

    jx::PathUtils utils;
    utils.setSysfsRoot(QString::fromStdString(sys_.string()));
    for (const char *path : {"", "E", "relative/folder", "\\\\server\\share"})
        EXPECT_FALSE(utils.isRemovablePath(QString::fromUtf8(path))) << path;
}

TEST_F(RemovableStorageTest, PathUtilsAsksTheInjectedTree) {
    makeDevice("platform/usb-stick/block/sdd", "1", false);
    jx::PathUtils utils;
    utils.setSysfsRoot(QString::fromStdString(sys_.string()));
    EXPECT_TRUE(utils.isRemovablePath(QString::fromStdString(data_.path().string())));
}

TEST(PathUtils, UrlsToLocalPaths) {
    jx::PathUtils utils;
    EXPECT_TRUE(utils.urlsToLocalPaths({}).isEmpty());
    const QStringList paths = utils.urlsToLocalPaths(
        {QUrl::fromLocalFile(QStringLiteral("/media/a b/#1?.mp4")), QUrl(QStringLiteral("https://x.test/a.mp4"))});
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/media/a b/#1?.mp4"), QString()}));
    EXPECT_EQ(utils.urlToLocalPath(QUrl(QStringLiteral("file:///home/u/x%25.png"))), QStringLiteral("/home/u/x%.png"));
}

int patternCount(const QString &filter) {
    const qsizetype open = filter.indexOf(QLatin1Char('('));
    return int(filter.mid(open + 1, filter.size() - open - 2).split(QLatin1Char(' ')).size());
}

QStringList patterns(const QString &filter) {
    const qsizetype open = filter.indexOf(QLatin1Char('('));
    return filter.mid(open + 1, filter.size() - open - 2).split(QLatin1Char(' '));
}

TEST(BuiltinFileFilters, PatternSetsFitTogether) {
    EXPECT_EQ(patternCount(jx::kVideoFileFilter), 20);
    EXPECT_EQ(patternCount(jx::kImageFileFilter), 20);
    EXPECT_EQ(patterns(jx::kVideoAndImageFileFilter), patterns(jx::kVideoFileFilter) + patterns(jx::kImageFileFilter));
    EXPECT_EQ(patternCount(jx::kAudioFileFilter), 32);
    EXPECT_TRUE(patterns(jx::kVideoFileFilter).contains(QStringLiteral("*.gif")));
    EXPECT_FALSE(patterns(jx::kAudioFileFilter).contains(QStringLiteral("*.gif")));
    // Every video pattern but gif is also accepted as audio.
    for (const QString &p : patterns(jx::kVideoFileFilter))
        if (p != QLatin1String("*.gif")) {
            EXPECT_TRUE(patterns(jx::kAudioFileFilter).contains(p)) << p.toStdString();
        }
    EXPECT_EQ(jx::kTargetDirectoryScheme.size(), 21u);
    EXPECT_EQ(jx::kStickerPayloadSuffixes.size(), 9);
}

} // namespace
