// Content-addressed asset import into a project folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <xxhash.h>

#include "project/AssetImport.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;
using jx::test::readFile;
using jx::test::TempDir;
using jx::test::writeFile;

namespace {

std::string hexOf(const std::string &bytes) { return jx::contentHashHex(XXH3_64bits(bytes.data(), bytes.size())); }

std::vector<std::string> namesIn(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AssetImport, StoresUnderTheContentHashWithTheSourceExtension) {
    TempDir dir;
    const std::string bytes = "same bytes, two names";
    writeFile(dir / "a.MP4", bytes);
    writeFile(dir / "b.mp4", bytes);
    writeFile(dir / "clip", bytes);
    writeFile(dir / ".hidden", bytes);
    writeFile(dir / "arch.tar.gz", bytes);
    const std::string hex = hexOf(bytes);
    struct Case {
        const char *source;
        std::string stored;
    };
    const Case cases[] = {
        {"a.MP4", hex + ".MP4"}, {"b.mp4", hex + ".mp4"}, {"clip", hex}, {".hidden", hex}, {"arch.tar.gz", hex + ".gz"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(jx::contentHashFileName(dir / c.source), c.stored) << c.source;
        EXPECT_EQ(jx::importAssetTo(dir / c.source, dir / "proj/Asset"), (dir / "proj/Asset" / c.stored).string())
            << c.source;
        EXPECT_EQ(readFile(dir / "proj/Asset" / c.stored), bytes);
    }
    // clip and .hidden share one stored file; nothing temporary is left.
    EXPECT_EQ(namesIn(dir / "proj/Asset"),
              (std::vector<std::string>{hex, hex + ".MP4", hex + ".gz", hex + ".mp4"}));
}

TEST(AssetImport, HashIsSixteenHexDigitsWithLeadingZeros) {
    EXPECT_EQ(jx::contentHashHex(0x1a), "000000000000001a");
    EXPECT_EQ(jx::contentHashHex(0xfedcba9876543210ull), "fedcba9876543210");
    // A real content whose hash starts with a zero digit keeps it in the name.
    TempDir dir;
    for (int i = 0;; ++i) {
        const std::string bytes = std::to_string(i);
        if (XXH3_64bits(bytes.data(), bytes.size()) >> 60 != 0) continue;
        writeFile(dir / "z.bin", bytes);
        const std::string name = jx::contentHashFileName(dir / "z.bin");
        EXPECT_EQ(name.size(), 16u + 4u);
        EXPECT_EQ(name[0], '0');
        break;
    }
}

TEST(AssetImport, SecondImportReusesTheStoredCopy) {
    TempDir dir;
    writeFile(dir / "v.mov", std::string(3 << 20, 'v'));
    const std::string first = jx::importAssetTo(dir / "v.mov", dir / "Asset");
    ASSERT_FALSE(first.empty());
    struct stat before {};
    ASSERT_EQ(::stat(first.c_str(), &before), 0);
    EXPECT_EQ(jx::importAssetTo(dir / "v.mov", dir / "Asset"), first);
    struct stat after {};
    ASSERT_EQ(::stat(first.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the second import does not copy";
    EXPECT_EQ(namesIn(dir / "Asset").size(), 1u);
}

TEST(AssetImport, ExistingFileAtTheHashNameCountsAsDone) {
    TempDir dir;
    writeFile(dir / "s.png", "picture");
    const fs::path stored = dir / "Asset" / (hexOf("picture") + ".png");
    writeFile(stored, "already here");
    EXPECT_EQ(jx::importAssetTo(dir / "s.png", dir / "Asset"), stored.string());
    EXPECT_EQ(readFile(stored), "already here");
}

TEST(AssetImport, UnreadableSourceIsAFailureNotACopyUnderItsOwnName) {
    TempDir dir;
    fs::create_directories(dir / "folder.mp4");
    for (const char *source : {"missing.mp4", "folder.mp4"}) {
        jx::test::LogCapture log;
        EXPECT_EQ(jx::importAssetTo(dir / source, dir / "Asset"), "") << source;
        EXPECT_TRUE(log.contains("importAssetTo: cannot read '" + (dir / source).string() + "'")) << source;
        EXPECT_TRUE(fs::is_empty(dir / "Asset")) << source;
        EXPECT_EQ(jx::contentHashFileName(dir / source), source) << "the name helper keeps its fallback";
    }
}

TEST(AssetImport, DestinationFolderIsCreatedOrReported) {
    TempDir dir;
    writeFile(dir / "a.wav", "wav");
    EXPECT_FALSE(jx::importAssetTo(dir / "a.wav", dir / "p/q/r").empty());
    EXPECT_TRUE(fs::is_directory(dir / "p/q/r"));

    writeFile(dir / "blocker", "file in the way");
    jx::test::LogCapture log;
    EXPECT_EQ(jx::importAssetTo(dir / "a.wav", dir / "blocker/Asset"), "");
    EXPECT_TRUE(log.contains("importAssetTo: create_directories('" + (dir / "blocker/Asset").string() + "') failed: ",
                             spdlog::level::err));
}

TEST(AssetImport, ConcurrentImportsOfOneContentAllSucceedWithOneFile) {
    TempDir dir;
    const std::string bytes(1 << 20, 'c');
    for (int i = 0; i < 8; ++i) writeFile(dir / ("src" + std::to_string(i) + ".mp4"), bytes);
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { results[std::size_t(i)] = jx::importAssetTo(dir / ("src" + std::to_string(i) + ".mp4"), dir / "Asset"); });
    for (auto &t : threads) t.join();
    const std::string expected = (dir / "Asset" / (hexOf(bytes) + ".mp4")).string();
    for (const std::string &r : results) EXPECT_EQ(r, expected);
    EXPECT_EQ(namesIn(dir / "Asset"), std::vector<std::string>{hexOf(bytes) + ".mp4"});
    EXPECT_EQ(readFile(expected), bytes);
}

TEST(AssetImport, LongPathIsTheIdentityHere) {
    EXPECT_EQ(jx::toLongPath("/media/v.mov"), fs::path("/media/v.mov"));
    EXPECT_EQ(jx::toLongPath("rel/v.mov"), fs::path("rel/v.mov"));
}

} // namespace
