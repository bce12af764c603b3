// Atomic JSON file write with backup, and the strict file reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <thread>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "utils/AtomicFileWrite.h"
#include "utils/JsonFile.h"

namespace fs = std::filesystem;
using jx::test::LogCapture;
using jx::test::readFile;
using jx::test::TempDir;
using jx::test::writeFile;
using nlohmann::json;

namespace {

std::vector<std::string> folderEntries(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool hasTemporarySibling(const fs::path &dir) {
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".tmp.") != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(JsonFileWrite, SerialisedFormTable) {
    struct Case {
        const char *name;
        json document;
        std::string expected;
    };
    json nested = json::object();
    nested["b"] = 1;
    nested["a"] = json::array();
    json unicode = json::object();
    unicode["t"] = "h\xc3\xa9llo \xe4\xb8\xad";
    const std::vector<Case> cases = {
        {"sorted keys, empty array on one line, no final line feed", nested, "{\n  \"a\": [],\n  \"b\": 1\n}"},
        {"double keeps a fraction", json::object({{"d", 2.0}}), "{\n  \"d\": 2.0\n}"},
        {"integer has none", json::object({{"i", 2}}), "{\n  \"i\": 2\n}"},
        {"NaN is null", json::object({{"n", std::nan("")}}), "{\n  \"n\": null\n}"},
        {"infinity is null", json::object({{"n", std::numeric_limits<double>::infinity()}}), "{\n  \"n\": null\n}"},
        {"empty object", json::object(), "{}"},
        {"non-ASCII unescaped", unicode, "{\n  \"t\": \"h\xc3\xa9llo \xe4\xb8\xad\"\n}"},
        {"shortest double", json::object({{"x", 0.1}}), "{\n  \"x\": 0.1\n}"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir / "doc.json";
        ASSERT_TRUE(jx::writeJsonToFile(target, c.document));
        EXPECT_EQ(readFile(target), c.expected);
    }
}

TEST(JsonFileWrite, FirstWriteCreatesTargetWithoutBackup) {
    TempDir dir;
    const fs::path target = dir / "brief.json";
    ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 1}})));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"brief.json"});
}

TEST(JsonFileWrite, SecondWriteKeepsFirstDocumentAsBackup) {
    TempDir dir;
    const fs::path target = dir / "brief.json";
    ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 1}})));
    ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 2}})));
    EXPECT_EQ(readFile(target), "{\n  \"v\": 2\n}");
    EXPECT_EQ(readFile(dir / "brief.json.jxBackupLocal"), "{\n  \"v\": 1\n}");
    ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 3}})));
    EXPECT_EQ(readFile(dir / "brief.json.jxBackupLocal"), "{\n  \"v\": 2\n}");
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"brief.json", "brief.json.jxBackupLocal"}));
}

TEST(JsonFileWrite, MissingFolderFailsAndLeavesNothing) {
    TempDir dir;
    LogCapture log;
    const fs::path target = dir / "missing" / "a.json";
    EXPECT_FALSE(jx::writeJsonToFile(target, json::object()));
    EXPECT_TRUE(log.contains("writeJsonToFile: failed to open tmp '" + target.string() + ".tmp.",
                             spdlog::level::err));
    EXPECT_TRUE(log.contains("' for '" + target.string() + "'"));
    EXPECT_TRUE(folderEntries(dir.path()).empty());
}

TEST(JsonFileWrite, FailedMoveKeepsTargetAndRemovesTemporary) {
    // A target that is a non-empty folder cannot be replaced by a file: the
    // move fails and the old content stays where it was.
    TempDir dir;
    const fs::path target = dir / "step.json";
    fs::create_directory(target);
    writeFile(target / "keep.txt", "old");
    LogCapture log;
    EXPECT_FALSE(jx::writeJsonToFile(target, json::object({{"v", 2}})));
    EXPECT_TRUE(log.contains("writeJsonToFile: backup copy '", spdlog::level::warn));
    EXPECT_TRUE(log.contains("(continuing with save)"));
    EXPECT_TRUE(log.contains("writeJsonToFile: rename '", spdlog::level::err));
    EXPECT_EQ(readFile(target / "keep.txt"), "old");
    EXPECT_FALSE(hasTemporarySibling(dir.path()));
}

TEST(JsonFileWrite, InvalidUtf8FailsWithoutTouchingDisk) {
    TempDir dir;
    const fs::path target = dir / "a.json";
    ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 1}})));
    LogCapture log;
    EXPECT_FALSE(jx::writeJsonToFile(target, json::object({{"s", std::string("\xff\xfe")}})));
    EXPECT_TRUE(log.contains("writeJsonToFile: cannot serialise document", spdlog::level::err));
    EXPECT_EQ(readFile(target), "{\n  \"v\": 1\n}");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"a.json"});
}

TEST(JsonFileWrite, TemporaryNameForm) {
    EXPECT_EQ(jx::detail::atomicTemporarySuffix(0xabcdef0123456789ull, 0, 0xffffffffu), ".tmp.abcdef0123456789.0.ffffffff");
    EXPECT_EQ(jx::detail::atomicTemporarySuffix(0x1ull, 0x1aull, 0x0u), ".tmp.1.1a.0");
}

namespace {

[[noreturn]] void dieAtStage(jx::detail::AtomicWriteStage, const fs::path &) { ::_exit(0); }

void dieAfterTemporary(jx::detail::AtomicWriteStage stage, const fs::path &target) {
    if (stage == jx::detail::AtomicWriteStage::TemporaryWritten)
        dieAtStage(stage, target);
}

void dieAfterBackup(jx::detail::AtomicWriteStage stage, const fs::path &target) {
    if (stage == jx::detail::AtomicWriteStage::BackupRefreshed)
        dieAtStage(stage, target);
}

// Runs a second write in a child process that dies at the hook's stage.
void writeInDyingChild(const fs::path &target, jx::detail::AtomicWriteStageHook hook) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        jx::detail::setAtomicWriteStageHook(hook);
        jx::writeJsonToFile(target, json::object({{"v", 2}}));
        ::_exit(3); // not reached when the hook fires
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the write was expected to stop at its hook";
}

} // namespace

TEST(JsonFileWrite, ProcessDeathBeforeMoveLeavesOldDocumentReadable) {
    struct Case {
        const char *name;
        jx::detail::AtomicWriteStageHook hook;
        bool backupRefreshed;
    };
    const Case cases[] = {
        {"dies after the temporary file is written", dieAfterTemporary, false},
        {"dies after the backup is refreshed", dieAfterBackup, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path target = dir / "meta.json";
        ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 0}})));
        ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 1}})));
        writeInDyingChild(target, c.hook);

        const auto read = jx::readJsonFromFile(target);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ((*read)["v"], 1);
        const auto backup = jx::readJsonFromFile(dir / "meta.json.jxBackupLocal");
        ASSERT_TRUE(backup.has_value());
        EXPECT_EQ((*backup)["v"], c.backupRefreshed ? 1 : 0);
        // The dead write's temporary file is complete, but never seen as the target.
        EXPECT_TRUE(hasTemporarySibling(dir.path()));
        // The next save goes through normally.
        ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 3}})));
        EXPECT_EQ((*jx::readJsonFromFile(target))["v"], 3);
    }
}

TEST(JsonFileWrite, FailedWriteOfTemporaryKeepsTargetAndRemovesTemporary) {
    // A file-size limit makes the write of the temporary file fail part-way,
    // as a full disk would; the child process reports the result by its code.
    TempDir dir;
    const fs::path target = dir / "step.json";
    ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 1}})));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool ok = jx::writeJsonToFile(target, json::object({{"big", std::string(100000, 'x')}}));
        ::_exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have reported failure";
    EXPECT_EQ(readFile(target), "{\n  \"v\": 1\n}");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"step.json"});
}

namespace {

// A tmpfs of a few KiB mounted for one test, standing for a nearly full disk;
// unavailable without the right to mount.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path &at) : path_(at) {
        fs::create_directories(path_);
        mounted_ = std::system(("mount -t tmpfs -o size=64k tmpfs '" + path_.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            std::system(("umount '" + path_.string() + "'").c_str());
    }
    bool mounted() const { return mounted_; }
    // Takes up all the free space.
    void fill() {
        const std::string block(1024, 'f');
        FILE *f = std::fopen((path_ / "filler").c_str(), "wb");
        while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        if (f)
            std::fclose(f);
    }

private:
    fs::path path_;
    bool mounted_ = false;
};

struct FaultGuard {
    explicit FaultGuard(jx::detail::AtomicWriteFault fault) { jx::detail::setAtomicWriteFault(fault); }
    ~FaultGuard() { jx::detail::setAtomicWriteFault(jx::detail::AtomicWriteFault::None); }
};

} // namespace

TEST(JsonFileWrite, FullDiskFailsTheSaveAndKeepsTargetAndBackup) {
    TempDir dir;
    SmallDisk disk(dir / "disk");
    struct Case {
        const char *name;
        fs::path folder;
        std::function<void()> makeFull;
        jx::detail::AtomicWriteFault fault;
    };
    std::vector<Case> cases = {
        {"injected: the write stops half-way with no space left", dir / "plain", [] {},
         jx::detail::AtomicWriteFault::TemporaryWriteNoSpace},
    };
    if (disk.mounted())
        cases.push_back({"a 64 KiB file system filled up", dir / "disk", [&] { disk.fill(); },
                         jx::detail::AtomicWriteFault::None});
    else
        std::printf("note: tmpfs cannot be mounted here; only the injected failure runs\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(c.folder);
        const fs::path target = c.folder / "step.json";
        ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 1}})));
        ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 2}})));
        c.makeFull();
        LogCapture log;
        {
            FaultGuard fault(c.fault);
            EXPECT_FALSE(jx::writeJsonToFile(target, json::object({{"big", std::string(200000, 'x')}})));
        }
        EXPECT_TRUE(log.contains("writeJsonToFile: stream went bad while writing", spdlog::level::err));
        EXPECT_EQ(readFile(target), "{\n  \"v\": 2\n}");
        EXPECT_EQ(readFile(c.folder / "step.json.jxBackupLocal"), "{\n  \"v\": 1\n}");
        EXPECT_FALSE(hasTemporarySibling(c.folder));
    }
}

TEST(JsonFileWrite, FailedBackupKeepsTheOldBackupWhole) {
    // The backup is refreshed under a temporary name: when that fails the
    // previous backup stays as it was, never truncated, and the save goes on.
    TempDir dir;
    const fs::path target = dir / "step.json";
    ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 1}})));
    ASSERT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 2}})));
    LogCapture log;
    {
        FaultGuard fault(jx::detail::AtomicWriteFault::BackupFails);
        EXPECT_TRUE(jx::writeJsonToFile(target, json::object({{"v", 3}})));
    }
    EXPECT_TRUE(log.contains("(continuing with save)", spdlog::level::warn));
    EXPECT_EQ(readFile(target), "{\n  \"v\": 3\n}");
    EXPECT_EQ(readFile(dir / "step.json.jxBackupLocal"), "{\n  \"v\": 1\n}");
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"step.json", "step.json.jxBackupLocal"}));
}

TEST(JsonFileWrite, ConcurrentWritersInOneFolderAllSucceed) {
    TempDir dir;
    constexpr int kThreads = 8;
    constexpr int kWrites = 25;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i)
                if (!jx::writeJsonToFile(dir / ("f" + std::to_string(t) + ".json"), json::object({{"i", i}})))
                    ++failures;
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ((*jx::readJsonFromFile(dir / ("f" + std::to_string(t) + ".json")))["i"], kWrites - 1);
    EXPECT_FALSE(hasTemporarySibling(dir.path()));
}

TEST(JsonFileRead, ResultTable) {
    struct Case {
        const char *name;
        std::string content;
        bool ok;
        json expected;
    };
    const std::vector<Case> cases = {
        {"empty file", "", false, {}},
        {"array of two numbers", "[1, 2]", true, json::array({1, 2})},
        {"object followed by a line comment", "{\"a\": 1} // note", false, {}},
        {"trailing garbage", "{\"a\": 1} x", false, {}},
        {"truncated object", "{\"a\": ", false, {}},
        {"byte-order mark skipped", "\xef\xbb\xbf{\"a\": 1}", true, json::object({{"a", 1}})},
        {"trailing white space allowed", "{\"a\": 1}\n\n ", true, json::object({{"a", 1}})},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "r.json";
        writeFile(path, c.content);
        LogCapture log;
        const auto read = jx::readJsonFromFile(path);
        EXPECT_EQ(read.has_value(), c.ok);
        if (c.ok)
            EXPECT_EQ(*read, c.expected);
        else
            EXPECT_TRUE(log.contains("JSON parse error in '" + path.string() + "': ", spdlog::level::err));
    }
}

TEST(JsonFileRead, DamageThatOnceStoppedTheProcessIsAnError) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> make;
        bool ok;
        const char *line;
    };
    const std::vector<Case> cases = {
        {"number beyond a double", [](const fs::path &p) { writeFile(p, R"({"d": 1e400})"); }, false,
         "JSON parse error in"},
        {"negative number beyond a double", [](const fs::path &p) { writeFile(p, "[-1e400]"); }, false,
         "JSON parse error in"},
        {"a folder", [](const fs::path &p) { fs::create_directory(p); }, false, "it is a folder, not a file"},
        {"a pipe", [](const fs::path &p) { ::mkfifo(p.c_str(), 0600); }, false, "it is not a regular file"},
        {"nesting at the limit", [&](const fs::path &p) { writeFile(p, nested(jx::kJsonMaxDepth)); }, true, ""},
        {"nesting one level deeper", [&](const fs::path &p) { writeFile(p, nested(jx::kJsonMaxDepth + 1)); }, false,
         "nest deeper than 256 levels"},
        {"nesting far deeper", [&](const fs::path &p) { writeFile(p, nested(100000)); }, false, "nest deeper than"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir / "r.json");
        LogCapture log;
        const auto read = jx::readJsonFromFile(dir / "r.json");
        EXPECT_EQ(read.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(log.contains(c.line, spdlog::level::err));
        }
    }
}

TEST(JsonFileRead, MissingFileIsEmptyAndCreatesNothing) {
    TempDir dir;
    LogCapture log;
    EXPECT_FALSE(jx::readJsonFromFile(dir / "none.json").has_value());
    EXPECT_TRUE(log.contains("Failed to open file for reading: '" + (dir / "none.json").string() + "'",
                             spdlog::level::err));
    EXPECT_TRUE(folderEntries(dir.path()).empty());
}

TEST(JsonFileRead, RoundTripsWhatWasWritten) {
    TempDir dir;
    json doc = {{"name", "x"}, {"list", {1, 2.5, "s", nullptr, true}}, {"nested", {{"z", -1}, {"a", 1e300}}}};
    ASSERT_TRUE(jx::writeJsonToFile(dir / "a.json", doc));
    EXPECT_EQ(*jx::readJsonFromFile(dir / "a.json"), doc);
}
