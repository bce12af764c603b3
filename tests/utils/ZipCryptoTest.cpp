// Zip helpers: round trips with and without a password, exchange with Info-ZIP
// in both directions, result codes, entry name safety, staging and limits.

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <optional>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "utils/ZipCryptoExtractor.h"
#include "utils/ZipCryptoWriter.h"

namespace fs = std::filesystem;
using jx::test::readFile;
using jx::test::TempDir;
using jx::test::writeFile;

namespace {

int run(const std::string &command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (char &c : s) c = char(gen() & 0xff);
    return s;
}

// Every regular file under root, relative path -> content.
std::map<std::string, std::string> treeOf(const fs::path &root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto &e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = readFile(e.path());
    return files;
}

// A small source tree: text, incompressible binary, an empty file, nesting
// and a non-ASCII name.
std::map<std::string, std::string> makeSources(const fs::path &root) {
    std::map<std::string, std::string> files = {
        {"a.txt", std::string(5000, 'a') + "end"},
        {"bin/noise.bin", randomBytes(300000, 7)},
        {"empty.dat", ""},
        {"sub/dir/\xc3\xa9t\xc3\xa9.json", "{\"k\": 1}"},
    };
    for (const auto &[name, content] : files) {
        fs::create_directories((root / name).parent_path());
        writeFile(root / name, content);
    }
    return files;
}

std::vector<jx::ZipEntry> manifestOf(const fs::path &root, const std::map<std::string, std::string> &files) {
    std::vector<jx::ZipEntry> manifest;
    for (const auto &[name, content] : files) manifest.push_back({root / name, name});
    return manifest;
}

TEST(ZipCrypto, PasswordArchiveRoundTripsWithProgress) {
    TempDir dir;
    const auto files = makeSources(dir / "src");
    std::vector<std::pair<int, int>> writeSteps, readSteps;
    ASSERT_EQ(jx::createZipFromManifest(manifestOf(dir / "src", files), dir / "out/p.zip", "s3cret",
                                        [&](int d, int t) { writeSteps.emplace_back(d, t); }, nullptr),
              jx::kZipCreateOk);
    EXPECT_EQ(writeSteps.size(), files.size());
    EXPECT_EQ(writeSteps.back(), std::make_pair(4, 4));
    ASSERT_EQ(jx::extractAllTo(dir / "out/p.zip", dir / "x", "s3cret",
                               [&](int d, int t) { readSteps.emplace_back(d, t); }, nullptr),
              jx::kZipExtractOk);
    EXPECT_EQ(treeOf(dir / "x"), files);
    EXPECT_EQ(readSteps.back(), std::make_pair(4, 4));
    // Nothing but the archive stays beside it (no temporary or staging files).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(ZipCrypto, InfoZipReadsOurArchives) {
    TempDir dir;
    const auto files = makeSources(dir / "src");
    for (const std::string password : {"", "pa ss"}) {
        SCOPED_TRACE(password);
        const fs::path archive = dir / "ours.zip";
        ASSERT_EQ(jx::createZipFromManifest(manifestOf(dir / "src", files), archive, password, {}, nullptr), 0);
        const std::string pw = password.empty() ? "" : "-P '" + password + "' ";
        EXPECT_EQ(run("unzip -t " + pw + archive.string()), 0);
        fs::remove_all(dir / "unz");
        EXPECT_EQ(run("unzip -q " + pw + archive.string() + " -d " + (dir / "unz").string()), 0);
        EXPECT_EQ(treeOf(dir / "unz"), files);
        if (!password.empty()) {
            EXPECT_NE(run("unzip -t -P wrong " + archive.string()), 0);
        }
    }
}

TEST(ZipCrypto, WeReadInfoZipArchives) {
    TempDir dir;
    const auto files = makeSources(dir / "src");
    fs::create_directories(dir / "src/emptydir");
    for (const std::string password : {"", "zippw"}) {
        SCOPED_TRACE(password);
        const fs::path archive = dir / "infozip.zip";
        fs::remove(archive);
        const std::string pw = password.empty() ? "" : "-P " + password + " ";
        ASSERT_EQ(run("cd " + (dir / "src").string() + " && zip -q -r " + pw + archive.string() + " ."), 0);
        fs::remove_all(dir / "x");
        ASSERT_EQ(jx::extractAllTo(archive, dir / "x", password, {}, nullptr), jx::kZipExtractOk);
        EXPECT_EQ(treeOf(dir / "x"), files);
        EXPECT_TRUE(fs::is_directory(dir / "x/emptydir")); // folder entries are created without a filter
    }
}

TEST(ZipCrypto, WrongOrMissingPasswordIsTheBadPasswordCode) {
    TempDir dir;
    const auto files = makeSources(dir / "src");
    ASSERT_EQ(jx::createZipFromManifest(manifestOf(dir / "src", files), dir / "ours.zip", "right", {}, nullptr), 0);
    ASSERT_EQ(run("cd " + (dir / "src").string() + " && zip -q -r -P right " + (dir / "theirs.zip").string() + " ."),
              0);
    for (const char *archive : {"ours.zip", "theirs.zip"}) {
        for (const char *password : {"wrong", "", "righ", "right "}) {
            jx::test::LogCapture log;
            EXPECT_EQ(jx::extractAllTo(dir / archive, dir / "x", password, {}, nullptr), jx::kZipExtractBadPassword)
                << archive << " / " << password;
            EXPECT_TRUE(log.contains("ZipCryptoExtractor: save '"));
            EXPECT_FALSE(fs::exists(dir / "x")) << "a failed extraction leaves nothing behind";
        }
    }
}

TEST(ZipCrypto, DamagedMissingAndEmptyArchives) {
    TempDir dir;
    writeFile(dir / "big.txt", std::string(200000, 'z') + randomBytes(1000, 3));
    ASSERT_EQ(jx::createZipFromManifest({{dir / "big.txt", "big.txt"}}, dir / "ok.zip", "", {}, nullptr), 0);
    // Corrupt the deflate data in the middle of the only entry.
    std::string bytes = readFile(dir / "ok.zip");
    for (std::size_t i = 100; i < 140; ++i) bytes[i] = char(bytes[i] ^ 0x5a);
    writeFile(dir / "damaged.zip", bytes);
    writeFile(dir / "notzip.zip", "this is not a zip archive at all");
    ASSERT_EQ(jx::createZipFromManifest({}, dir / "empty.zip", "", {}, nullptr), jx::kZipCreateOk);

    struct Case {
        const char *archive;
        int expected;
        const char *message;
    };
    const Case cases[] = {
        {"damaged.zip", jx::kZipExtractDamaged, "ZipCryptoExtractor: save 'big.txt' failed err="},
        {"notzip.zip", jx::kZipExtractDamaged, "failed err=-103"},
        {"missing.zip", jx::kZipExtractFailed, "failed err=-111"},
        {"empty.zip", jx::kZipExtractDamaged, "ZipCryptoExtractor: archive is empty"},
    };
    for (const Case &c : cases) {
        jx::test::LogCapture log;
        EXPECT_EQ(jx::extractAllTo(dir / c.archive, dir / "x", "", {}, nullptr), c.expected) << c.archive;
        EXPECT_TRUE(log.contains(c.message)) << c.archive;
        EXPECT_FALSE(fs::exists(dir / "x")) << c.archive;
    }
}

TEST(ZipCrypto, EntriesOutsideTheTargetRejectTheWholeArchive) {
    const char *unsafe[] = {"../evil.txt", "/abs.txt", "..\\evil.txt", "a/../../evil.txt", "\\abs.txt",
                            "C:\\evil.txt", "C:/evil.txt", "c:evil.txt", "\\\\server\\share\\evil.txt",
                            "sub/.. /../evil.txt"};
    for (const char *name : unsafe) {
        SCOPED_TRACE(name);
        TempDir dir;
        writeFile(dir / "good.txt", "good");
        writeFile(dir / "evil.txt.src", "evil");
        // Our writer stores names unchanged, which crafts the hostile archive.
        ASSERT_EQ(jx::createZipFromManifest({{dir / "good.txt", "good.txt"}, {dir / "evil.txt.src", name}},
                                            dir / "slip.zip", "", {}, nullptr),
                  0);
        fs::create_directories(dir / "target/deep");
        jx::test::LogCapture log;
        EXPECT_EQ(jx::extractAllTo(dir / "slip.zip", dir / "target/deep", "", {}, nullptr), jx::kZipExtractDamaged);
        EXPECT_TRUE(log.contains(std::string("ZipCryptoExtractor: zip-slip entry rejected '") + name + "'"));
        EXPECT_TRUE(treeOf(dir / "target").empty()) << "nothing is extracted, not even the good entry";
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
        EXPECT_FALSE(fs::exists("/abs.txt"));
    }
}

TEST(ZipCrypto, UnsafeEntryRejectsEvenWhenTheFilterWouldSkipIt) {
    TempDir dir;
    writeFile(dir / "f", "x");
    ASSERT_EQ(jx::createZipFromManifest({{dir / "f", "ok.cube"}, {dir / "f", "../evil.txt"}}, dir / "a.zip", "", {},
                                        nullptr),
              0);
    const auto onlyCubes = [](std::string_view n) { return n.size() > 5 && n.substr(n.size() - 5) == ".cube"; };
    EXPECT_EQ(jx::extractMatchingTo(dir / "a.zip", dir / "t", "", onlyCubes, {}, nullptr), jx::kZipExtractDamaged);
    EXPECT_FALSE(fs::exists(dir / "t"));
}

TEST(ZipEntryNames, SanitizeMapsNamesInsideTheTarget) {
    struct Case {
        std::string name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"a.txt", "a.txt"},
        {"a/../b.txt", "b.txt"},
        {"./x", "x"},
        {"sub. /file.", "sub/file"},
        {"docs./a b /c.txt", "docs/a b/c.txt"},
        {"a\\b\\c.txt", "a/b/c.txt"},
        {"dir/", "dir"},
        {"a//b", "a/b"},
        {"a/.../b", "b"}, // only dots: a parent step
        {"./", ""},
        {"../x", std::nullopt},
        {"..", std::nullopt},
        {"a/../../x", std::nullopt},
        {"/x", std::nullopt},
        {"\\x", std::nullopt},
        {"C:\\x", std::nullopt},
        {"z:x", std::nullopt},
        {".. /x", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = jx::sanitizeEntryPath(c.name);
        if (!c.expected) {
            EXPECT_FALSE(got) << c.name;
        } else {
            ASSERT_TRUE(got) << c.name;
            EXPECT_EQ(got->string(), *c.expected) << c.name;
        }
    }
}

TEST(ZipEntryNames, IsPathWithin) {
    struct Case {
        const char *base;
        const char *candidate;
        bool inside;
    };
    const Case cases[] = {
        {"/d", "/d/a", true},        {"/d", "/d", true},        {"/d/", "/d/x/../y", true},
        {"/d", "/d/../e", false},    {"/d", "/e", false},       {"/d", "/dd/x", false},
        {"/d", "relative/x", false}, {"/d/a", "/d/a/./b", true},
    };
    for (const Case &c : cases) EXPECT_EQ(jx::isPathWithin(c.base, c.candidate), c.inside) << c.base << " " << c.candidate;
}

TEST(ZipCrypto, EntryNamesAreWrittenWhereTheyPoint) {
    TempDir dir;
    writeFile(dir / "f", "data");
    std::vector<jx::ZipEntry> manifest;
    for (const char *name : {"a/../b.txt", "./x", "sub. /file.", "w\\v.txt"}) manifest.push_back({dir / "f", name});
    ASSERT_EQ(jx::createZipFromManifest(manifest, dir / "n.zip", "", {}, nullptr), 0);
    ASSERT_EQ(jx::extractAllTo(dir / "n.zip", dir / "t", "", {}, nullptr), 0);
    const std::map<std::string, std::string> expected = {
        {"b.txt", "data"}, {"x", "data"}, {"sub/file", "data"}, {"w/v.txt", "data"}};
    EXPECT_EQ(treeOf(dir / "t"), expected);
}

TEST(ZipCrypto, FilterSkipsFoldersButCountsThem) {
    TempDir dir;
    fs::create_directories(dir / "src/packs/empty");
    writeFile(dir / "src/packs/a.cube", "A");
    writeFile(dir / "src/packs/readme.md", "R");
    ASSERT_EQ(run("cd " + (dir / "src").string() + " && zip -q -r " + (dir / "f.zip").string() + " packs"), 0);
    std::vector<std::string> offered;
    int lastDone = 0, lastTotal = 0;
    const int rc = jx::extractMatchingTo(
        dir / "f.zip", dir / "t", "",
        [&](std::string_view n) {
            offered.emplace_back(n);
            return n.size() > 5 && n.substr(n.size() - 5) == ".cube";
        },
        [&](int d, int t) { lastDone = d, lastTotal = t; }, nullptr);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()),
              (std::set<std::string>{"packs/a.cube", "packs/readme.md"}));
    EXPECT_EQ(lastTotal, 4); // packs/, packs/empty/ and the two files
    EXPECT_EQ(lastDone, 4);
    EXPECT_EQ(treeOf(dir / "t"), (std::map<std::string, std::string>{{"packs/a.cube", "A"}}));
    EXPECT_FALSE(fs::exists(dir / "t/packs/empty"));
}

TEST(ZipCrypto, ExtractionMergesIntoAnExistingTargetOnlyOnSuccess) {
    TempDir dir;
    fs::create_directories(dir / "t/sub");
    writeFile(dir / "t/keep.txt", "keep");
    writeFile(dir / "t/sub/old.txt", "old");
    writeFile(dir / "new", "new");
    ASSERT_EQ(jx::createZipFromManifest({{dir / "new", "sub/old.txt"}, {dir / "new", "sub/added.txt"}},
                                        dir / "a.zip", "pw", {}, nullptr),
              0);
    EXPECT_EQ(jx::extractAllTo(dir / "a.zip", dir / "t", "bad", {}, nullptr), jx::kZipExtractBadPassword);
    const std::map<std::string, std::string> before = {{"keep.txt", "keep"}, {"sub/old.txt", "old"}};
    EXPECT_EQ(treeOf(dir / "t"), before);
    EXPECT_EQ(jx::extractAllTo(dir / "a.zip", dir / "t", "pw", {}, nullptr), 0);
    const std::map<std::string, std::string> after = {
        {"keep.txt", "keep"}, {"sub/old.txt", "new"}, {"sub/added.txt", "new"}};
    EXPECT_EQ(treeOf(dir / "t"), after);
    // No staging folder is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(ZipCrypto, TotalSizeLimitRefusesBeforeWriting) {
    TempDir dir;
    writeFile(dir / "a", std::string(4000, 'a'));
    writeFile(dir / "b", std::string(4000, 'b'));
    ASSERT_EQ(jx::createZipFromManifest({{dir / "a", "a"}, {dir / "b", "b"}}, dir / "z.zip", "", {}, nullptr), 0);
    jx::test::LogCapture log;
    EXPECT_EQ(jx::extractAllTo(dir / "z.zip", dir / "t", "", {}, nullptr, 7999), jx::kZipExtractDamaged);
    EXPECT_TRUE(log.contains("byte limit"));
    EXPECT_FALSE(fs::exists(dir / "t"));
    EXPECT_EQ(jx::extractAllTo(dir / "z.zip", dir / "t", "", {}, nullptr, 8000), 0);
}

TEST(ZipCrypto, CancelStopsBothDirectionsAndLeavesNothing) {
    TempDir dir;
    const auto files = makeSources(dir / "src");
    std::atomic<bool> cancel{false};
    // Cancelled after the first entry is written.
    EXPECT_EQ(jx::createZipFromManifest(manifestOf(dir / "src", files), dir / "c.zip", "pw",
                                        [&](int, int) { cancel = true; }, &cancel),
              jx::kZipCreateCancelled);
    EXPECT_TRUE(treeOf(dir.path()).size() == files.size()) << "neither the archive nor a temporary file remains";

    cancel = false;
    ASSERT_EQ(jx::createZipFromManifest(manifestOf(dir / "src", files), dir / "c.zip", "pw", {}, nullptr), 0);
    EXPECT_EQ(jx::extractAllTo(dir / "c.zip", dir / "t", "pw", [&](int, int) { cancel = true; }, &cancel),
              jx::kZipExtractCancelled);
    EXPECT_FALSE(fs::exists(dir / "t"));
}

TEST(ZipCrypto, CancelDuringAnEntryStopsWithinOneRead) {
    TempDir dir;
    const fs::path fifo = dir / "stream.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> cancel{false};
    // The writer closes the pipe early; the feeder's last write must fail
    // quietly instead of raising SIGPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // The source delivers 3 MiB and ends only after the flag is set, so the
    // writer must notice the flag between two reads of the same entry.
    std::thread feeder([&] {
        std::FILE *f = std::fopen(fifo.c_str(), "wb");
        const std::string block(1 << 20, 'q');
        std::fwrite(block.data(), 1, block.size(), f);
        std::fwrite(block.data(), 1, block.size(), f);
        std::fflush(f);
        cancel = true;
        std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    });
    EXPECT_EQ(jx::createZipFromManifest({{fifo, "stream.bin"}}, dir / "c.zip", "", {}, &cancel),
              jx::kZipCreateCancelled);
    feeder.join();
    std::signal(SIGPIPE, previous);
    EXPECT_FALSE(fs::exists(dir / "c.zip"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Rewrites the 32-bit uncompressed size of the only entry in both headers.
void patchUncompressedSize(std::string &zip, std::uint32_t size) {
    const auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) zip[at + std::size_t(i)] = char((size >> (8 * i)) & 0xff);
    };
    put(zip.find(std::string("PK\x03\x04", 4)) + 22);
    put(zip.find(std::string("PK\x01\x02", 4)) + 24);
}

TEST(ZipCrypto, EntryInflatingBeyondItsDeclaredSizeIsDamage) {
    TempDir dir;
    writeFile(dir / "bomb.txt", std::string(1 << 20, 'b'));
    ASSERT_EQ(jx::createZipFromManifest({{dir / "bomb.txt", "bomb.txt"}}, dir / "z.zip", "", {}, nullptr), 0);
    std::string bytes = readFile(dir / "z.zip");
    patchUncompressedSize(bytes, 1000);
    writeFile(dir / "lying.zip", bytes);
    jx::test::LogCapture log;
    EXPECT_EQ(jx::extractAllTo(dir / "lying.zip", dir / "t", "", {}, nullptr, 4096), jx::kZipExtractDamaged);
    EXPECT_TRUE(log.contains("ZipCryptoExtractor: save 'bomb.txt' failed err=-3"));
    EXPECT_FALSE(fs::exists(dir / "t"));
}

TEST(ZipCrypto, BombsAreStoppedByTheirRatio) {
    // 20 MiB of zeros deflate to about 20 KiB. Declared honestly the entry is
    // refused before anything is written; declared as 9 MiB (a ratio that
    // passes) it is stopped while inflating, once its actual ratio shows.
    TempDir dir;
    writeFile(dir / "zeros.bin", std::string(20u << 20, '\0') + randomBytes(60000, 3));
    ASSERT_EQ(jx::createZipFromManifest({{dir / "zeros.bin", "zeros.bin"}}, dir / "bomb.zip", "", {}, nullptr), 0);
    std::string lying = readFile(dir / "bomb.zip");
    patchUncompressedSize(lying, 9u << 20);
    writeFile(dir / "lying.zip", lying);
    struct Case {
        const char *archive;
        const char *line;
    };
    const Case cases[] = {
        {"bomb.zip", "claims to expand more than 200:1"},
        {"lying.zip", "'zeros.bin' expands more than 200:1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive);
        jx::test::LogCapture log;
        EXPECT_EQ(jx::extractAllTo(dir / c.archive, dir / "t", "", {}, nullptr), jx::kZipExtractDamaged);
        EXPECT_TRUE(log.contains(c.line, spdlog::level::err));
        EXPECT_FALSE(fs::exists(dir / "t"));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
    }
}

TEST(ZipCrypto, MissingSourceFailsTheWriteAndKeepsTheOldArchive) {
    TempDir dir;
    writeFile(dir / "a", "a");
    writeFile(dir / "out.zip", "previous archive");
    jx::test::LogCapture log;
    EXPECT_EQ(jx::createZipFromManifest({{dir / "a", "a"}, {dir / "missing.bin", "m.bin"}}, dir / "out.zip", "", {},
                                        nullptr),
              jx::kZipCreateEntryFailed);
    EXPECT_TRUE(log.contains("ZipCryptoWriter: add '" + (dir / "missing.bin").string() + "' as 'm.bin' failed err="));
    EXPECT_EQ(readFile(dir / "out.zip"), "previous archive");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(ZipCrypto, EmptyManifestWritesAValidEmptyArchive) {
    TempDir dir;
    jx::test::LogCapture log;
    EXPECT_EQ(jx::createZipFromManifest({}, dir / "sub/e.zip", "pw", {}, nullptr), jx::kZipCreateOk);
    EXPECT_TRUE(log.contains("ZipCryptoWriter: manifest is empty", spdlog::level::warn));
    // An empty zip is the 22-byte end-of-central-directory record alone.
    const std::string bytes = readFile(dir / "sub/e.zip");
    ASSERT_EQ(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x05\x06", 4));
}

TEST(ZipCrypto, UnwritableArchiveFolderIsNotStarted) {
    TempDir dir;
    writeFile(dir / "file", "x");
    jx::test::LogCapture log;
    EXPECT_EQ(jx::createZipFromManifest({{dir / "file", "x"}}, dir / "file/inside.zip", "", {}, nullptr),
              jx::kZipCreateNotStarted);
    EXPECT_TRUE(log.contains("ZipCryptoWriter: open '"));
}

TEST(ZipResultFromError, MapsLibraryCodes) {
    const std::pair<int, int> cases[] = {{0, 0},   {-100, 0}, {-108, 2}, {-106, 2}, {-105, 3}, {-104, 3},
                                         {-103, 3}, {-6, 3},  {-5, 3},   {-3, 3},   {-1, 5},   {-111, 5},
                                         {-116, 5}, {-102, 5}};
    for (const auto &[code, result] : cases) EXPECT_EQ(jx::zipResultFromError(code), result) << code;
}

} // namespace
