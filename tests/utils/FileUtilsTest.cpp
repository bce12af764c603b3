// Delete-with-retry, avatar checks and writes, modification times, SHA-256.

#include <algorithm>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "utils/AvatarFileOps.h"
#include "utils/FileDeleteRetry.h"
#include "utils/FileHash.h"
#include "utils/FileTimes.h"

namespace fs = std::filesystem;
using jx::test::readFile;
using jx::test::TempDir;
using jx::test::writeFile;

namespace {

// A file system where the file stays put: removal never takes, and the
// rename aside either works or fails as asked.
struct HeldFile {
    bool renameWorks = false;
    bool asideRemovable = false;
    std::vector<std::chrono::milliseconds> sleeps;
    std::vector<std::string> renamedTo;
    int removals = 0;

    jx::FileDeleteOps ops(const fs::path &held) {
        jx::FileDeleteOps o;
        o.exists = [held](const fs::path &p) { return p == held; };
        o.remove = [this](const fs::path &p) {
            ++removals;
            return (asideRemovable && p.filename().string().rfind(".deleting_", 0) == 0)
                       ? std::error_code()
                       : std::make_error_code(std::errc::device_or_resource_busy);
        };
        o.rename = [this](const fs::path &, const fs::path &to) {
            renamedTo.push_back(to.string());
            return renameWorks ? std::error_code() : std::make_error_code(std::errc::permission_denied);
        };
        o.sleep = [this](std::chrono::milliseconds d) { sleeps.push_back(d); };
        o.nowMs = [] { return std::int64_t(1718000000000); };
        return o;
    }
};

TEST(RemoveFileWithRetry, RemovesPlainFilesAndAcceptsMissingOnes) {
    TempDir dir;
    writeFile(dir / "a.json", "{}");
    jx::test::LogCapture log;
    EXPECT_TRUE(jx::removeFileWithRetry(dir / "a.json"));
    EXPECT_FALSE(fs::exists(dir / "a.json"));
    EXPECT_TRUE(jx::removeFileWithRetry(dir / "never-there.json"));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(RemoveFileWithRetry, HeldFileRetriesEightTimesThenGivesUp) {
    HeldFile fs_;
    jx::test::LogCapture log;
    EXPECT_FALSE(jx::removeFileWithRetry("/lib/held.bin", fs_.ops("/lib/held.bin")));
    const std::vector<std::chrono::milliseconds> expected = {
        std::chrono::milliseconds(75),   std::chrono::milliseconds(150),  std::chrono::milliseconds(300),
        std::chrono::milliseconds(600),  std::chrono::milliseconds(1000), std::chrono::milliseconds(1000),
        std::chrono::milliseconds(1000)};
    EXPECT_EQ(fs_.sleeps, expected); // 4125 ms in all
    EXPECT_EQ(log.count("removeFileWithRetry: attempt "), 7);
    EXPECT_TRUE(log.contains("removeFileWithRetry: attempt 1/8 for '/lib/held.bin' failed (file still present); "
                             "retrying in 75ms"));
    EXPECT_TRUE(log.contains("removeFileWithRetry: rename-aside of '/lib/held.bin' failed (Permission denied); "
                             "falling back to retry loop"));
    EXPECT_TRUE(log.contains("removeFileWithRetry: gave up on '/lib/held.bin' after 8 attempts (file still present)",
                             spdlog::level::err));
}

TEST(RemoveFileWithRetry, MovedAsideFileCountsAsGone) {
    HeldFile fs_;
    fs_.renameWorks = true;
    jx::test::LogCapture log;
    EXPECT_TRUE(jx::removeFileWithRetry("/lib/held.bin", fs_.ops("/lib/held.bin")));
    ASSERT_EQ(fs_.renamedTo.size(), 1u);
    EXPECT_EQ(fs_.renamedTo[0].rfind("/lib/.deleting_1718000000000_", 0), 0u) << fs_.renamedTo[0];
    EXPECT_TRUE(log.contains("(in-use); residue left for manual cleanup", spdlog::level::info));
    EXPECT_TRUE(fs_.sleeps.empty());

    // When the aside copy can be removed, nothing is logged.
    HeldFile clean;
    clean.renameWorks = true;
    clean.asideRemovable = true;
    log.clear();
    EXPECT_TRUE(jx::removeFileWithRetry("/lib/held.bin", clean.ops("/lib/held.bin")));
    EXPECT_TRUE(log.lines().empty());
}

TEST(RemoveFileWithRetry, AsideNamesKeepTheExtensionAndDifferByCounter) {
    EXPECT_EQ(jx::fileDeleteAsideName("/x/a.json", 1718000000000, 0), ".deleting_1718000000000_0.json");
    EXPECT_EQ(jx::fileDeleteAsideName("/x/noext", 5, 12), ".deleting_5_12");
    EXPECT_EQ(jx::fileDeleteAsideName("/x/a.tar.gz", -3, 1), ".deleting_-3_1.gz");
    // Two removals in the same millisecond use different names.
    HeldFile fs_;
    fs_.renameWorks = true;
    fs_.asideRemovable = true;
    jx::removeFileWithRetry("/lib/h.bin", fs_.ops("/lib/h.bin"));
    jx::removeFileWithRetry("/lib/h.bin", fs_.ops("/lib/h.bin"));
    ASSERT_EQ(fs_.renamedTo.size(), 2u);
    EXPECT_NE(fs_.renamedTo[0], fs_.renamedTo[1]);
}

TEST(LooksLikePngOrJpeg, ChecksSignatures) {
    const std::pair<std::string, bool> cases[] = {
        {std::string("\xff\xd8\xff", 3), true},
        {std::string("\xff\xd8\xff\xe0\x00\x10J", 7), true},
        {std::string("\x89PNG\r\n\x1a\n", 8), true},
        {std::string("\x89PNG\r\n\x1a\nIHDR", 12), true},
        {std::string("\x89PNG\r\n\x1a", 7), false},
        {std::string("\xff\xd8", 2), false},
        {"", false},
        {"<html>", false},
    };
    for (const auto &[bytes, expected] : cases) EXPECT_EQ(jx::looksLikePngOrJpeg(bytes), expected) << bytes.size();
}

TEST(WriteAvatarAtomically, ReplacesTheTargetOrLeavesNothing) {
    TempDir dir;
    writeFile(dir / "avatar.png", "old");
    EXPECT_TRUE(jx::writeAvatarAtomically(dir / "avatar.png", std::string("new\0bytes", 9)));
    EXPECT_EQ(readFile(dir / "avatar.png"), std::string("new\0bytes", 9));
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"avatar.png"});

    jx::test::LogCapture log;
    EXPECT_FALSE(jx::writeAvatarAtomically(dir / "missing/avatar.png", "x"));
    EXPECT_TRUE(log.contains("jx::writeAvatarAtomically: failed to open tmp"));
    EXPECT_FALSE(fs::exists(dir / "missing"));

    // A folder in the way of the rename: the temporary file is removed again.
    fs::create_directories(dir / "dirtarget/inner");
    EXPECT_FALSE(jx::writeAvatarAtomically(dir / "dirtarget", "x"));
    EXPECT_TRUE(log.contains("jx::writeAvatarAtomically: rename '"));
    EXPECT_EQ(names(), (std::vector<std::string>{"avatar.png", "dirtarget"}));
}

TEST(FileModifiedTimeMs, ReadsMillisecondsAndWarnsOnFailure) {
    TempDir dir;
    writeFile(dir / "f", "x");
    const struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0), 0);
    EXPECT_EQ(jx::fileModifiedTimeMs(dir / "f"), 1700000000123);

    jx::test::LogCapture log;
    EXPECT_EQ(jx::fileModifiedTimeMs(dir / "missing"), 0);
    EXPECT_TRUE(log.contains("cannot read modified time of '" + (dir / "missing").string() + "': errno 2 ("));

    const struct timespec epoch[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f").c_str(), epoch, 0), 0);
    EXPECT_EQ(jx::fileModifiedTimeMs(dir / "f"), 0);
    EXPECT_TRUE(log.contains("is at or before the Unix epoch"));
}

TEST(FileSha256Hex, DigestsFilesAndRefusesOthers) {
    TempDir dir;
    writeFile(dir / "empty", "");
    writeFile(dir / "abc", "abc");
    EXPECT_EQ(jx::fileSha256Hex(QString::fromStdString((dir / "empty").string())),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(jx::fileSha256Hex(QString::fromStdString((dir / "abc").string())),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(jx::fileSha256Hex(QString::fromStdString(dir.path().string())), "");
    EXPECT_EQ(jx::fileSha256Hex(QString::fromStdString((dir / "missing").string())), "");
}

} // namespace
