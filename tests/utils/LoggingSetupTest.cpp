// Logging set-up, rotation, crash capture in a child process, and the
// collection of crash reports at the next start.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <regex>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CrashHandler.h"
#include "support/TestEnvironment.h"
#include "utils/Log.h"

namespace fs = std::filesystem;
using jx::test::readFile;
using jx::test::TempDir;
using jx::test::writeFile;

namespace {

std::vector<fs::path> filesWithSuffix(const fs::path &dir, const std::string &suffix) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The child side of CrashCapture below: a helper process, not a test case.
// The child crashes on purpose: the undefined-behaviour sanitizer is kept out
// so the division by zero reaches the processor and raises a real SIGFPE.
__attribute__((no_sanitize("undefined"))) int crashChildMain() {
    const char *mode = std::getenv("JX_CRASH_CHILD_MODE");
    const char *logs = std::getenv("JX_CRASH_CHILD_LOGS");
    if (!mode || !logs) return 2;
    jx::initLogging(logs);
    SPDLOG_INFO("child ready");
    const std::string m = mode;
    if (m == "segv") {
        volatile int *p = reinterpret_cast<volatile int *>(std::getenv("JX_CRASH_CHILD_NULL")); // null
        p[4] = 42; // a write at 0x10
    } else if (m == "abort") {
        std::abort();
    } else if (m == "terminate") {
        std::terminate();
    } else if (m == "fpe") {
        volatile int zero = 0;
        volatile int seven = 7;
        volatile int x = seven / zero;
        (void)x;
    }
    std::fprintf(stderr, "crash child: mode '%s' did not crash\n", mode);
    return 3;
}
const bool kCrashChildRegistered = jx::test::registerChildMain("crash", crashChildMain);

struct ChildResult {
    int exitCode = -1;
    fs::path crashes;
    std::string log;
};

ChildResult runCrashingChild(const std::string &mode, const fs::path &root) {
    const fs::path logs = root / "Logs";
    fs::create_directories(logs);
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        setenv("JX_TEST_CHILD", "crash", 1);
        setenv("JX_CRASH_CHILD_MODE", mode.c_str(), 1);
        setenv("JX_CRASH_CHILD_LOGS", logs.c_str(), 1);
        const std::string exe = fs::read_symlink("/proc/self/exe").string();
        execl(exe.c_str(), exe.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ChildResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.crashes = root / "Crashes";
    r.log = readFile(logs / "jx.log");
    return r;
}

struct CrashCase {
    const char *mode;
    const char *code;
    const char *type;
    const char *msg;
    const char *logLine;
};

// Failure messages name the case by its mode, not by a dump of its bytes.
void PrintTo(const CrashCase &c, std::ostream *os) { *os << c.mode; }

class CrashCapture : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashCapture, WritesDumpAndMetaThenExitsWithOne) {
    const CrashCase &c = GetParam();
    TempDir tmp;
    const ChildResult r = runCrashingChild(c.mode, tmp.path());
    EXPECT_EQ(r.exitCode, 1);

    const auto dumps = filesWithSuffix(r.crashes, ".dmp");
    const auto metas = filesWithSuffix(r.crashes, ".meta");
    ASSERT_EQ(dumps.size(), 1u);
    ASSERT_EQ(metas.size(), 1u);
    EXPECT_EQ(dumps[0].stem(), metas[0].stem());
    struct stat st{};
    ASSERT_EQ(stat(dumps[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string meta = readFile(metas[0]);
    const std::regex form(std::string("code=") + c.code + "\naddr=[0-9A-F]{16}\ntype=" + c.type + "\nmsg=" + c.msg +
                          "\n");
    EXPECT_TRUE(std::regex_match(meta, form)) << meta;
    EXPECT_LE(meta.size(), 255u);

    const std::string dump = readFile(dumps[0]);
    EXPECT_EQ(dump.rfind("JXDUMP 1\n", 0), 0u);
    EXPECT_NE(dump.find("registers:"), std::string::npos);
    EXPECT_NE(dump.find("maps:"), std::string::npos);

    EXPECT_NE(r.log.find(c.logLine), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Stack trace (crashed thread):"), std::string::npos);

    // The next start collects the report and marks the dump.
    const auto reports = jx::collectPendingCrashReports(r.crashes.string());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, c.code);
    EXPECT_EQ(reports[0].type, c.type);
    EXPECT_EQ(reports[0].msg, c.msg);
    EXPECT_TRUE(filesWithSuffix(r.crashes, ".meta").empty());
    EXPECT_EQ(filesWithSuffix(r.crashes, ".dmp.reported").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CrashCapture,
    ::testing::Values(CrashCase{"segv", "C0000005", "seh", "ACCESS_VIOLATION", "Access violation: write at 0x0000000000000010"},
                      CrashCase{"abort", "80000003", "signal", "BREAKPOINT", "Caught fatal signal 6"},
                      CrashCase{"terminate", "C0000005", "signal", "ACCESS_VIOLATION", "std::terminate called"},
                      CrashCase{"fpe", "C0000094", "seh", "INT_DIVIDE_BY_ZERO", "Unhandled exception 0xC0000094"}),
    [](const auto &info) { return std::string(info.param.mode); });

TEST(CollectPendingCrashReports, KeepsFiveNewestReportedDumps) {
    TempDir tmp;
    const fs::path dir = tmp / "Crashes";
    for (int i = 0; i < 7; ++i) writeFile(dir / (std::to_string(13300000000000ull + i) + ".dmp.reported"), "old");
    writeFile(dir / "13300000000100.dmp", "d");
    writeFile(dir / "13300000000100.meta", "code=C0000005\naddr=0000000000001234\ntype=seh\nmsg=ACCESS_VIOLATION\n");
    writeFile(dir / "13300000000200.meta", "garbage without equals\nother=1\n"); // no dump beside it
    writeFile(dir / "13300000000300.dmp", "dump without meta");

    const auto reports = jx::collectPendingCrashReports(dir.string());
    ASSERT_EQ(reports.size(), 2u);
    int withCode = 0;
    for (const auto &r : reports) {
        EXPECT_FALSE(r.type.empty()); // an empty type reads as "seh"
        if (r.code == "C0000005") {
            ++withCode;
            EXPECT_EQ(r.addr, "0000000000001234");
        } else {
            EXPECT_EQ(r.type, "seh");
            EXPECT_TRUE(r.code.empty());
        }
    }
    EXPECT_EQ(withCode, 1);
    EXPECT_TRUE(filesWithSuffix(dir, ".meta").empty());
    const auto reported = filesWithSuffix(dir, ".dmp.reported");
    ASSERT_EQ(reported.size(), 5u);
    EXPECT_EQ(reported.back().filename(), "13300000000100.dmp.reported");
    EXPECT_TRUE(fs::exists(dir / "13300000000300.dmp")); // unreported dump without meta stays
}

TEST(CollectPendingCrashReports, MissingFolderGivesNothing) {
    TempDir tmp;
    EXPECT_TRUE(jx::collectPendingCrashReports((tmp / "none").string()).empty());
}

TEST(CrashCodeName, KnownAndUnknownCodes) {
    EXPECT_STREQ(jx::platform::crashCodeName(0xC00000FD), "STACK_OVERFLOW");
    EXPECT_STREQ(jx::platform::crashCodeName(0x80000003), "BREAKPOINT");
    EXPECT_STREQ(jx::platform::crashCodeName(0x12345678), "UNKNOWN");
}

// Level from the environment and file rotation, in a child so the test
// process keeps its own loggers.
TEST(InitLogging, LevelFromEnvironmentAndRotation) {
    TempDir tmp;
    const fs::path logs = tmp / "Logs";
    fs::create_directories(logs);
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout); // the console sink would flood the test output
        setenv("JX_SPDLOG_LEVEL", "off", 1);
        jx::initLogging(logs);
        int code = 0;
        if (jx::defaultLogLevel() != 6) code |= 1;
        // "off" silences the default logger but not the operation logger.
        SPDLOG_ERROR("must not appear");
        JX_OPLOG("Op::action: key={}", 1);
        jx::setDefaultLogLevel(2);
        const std::string filler(1000, 'x');
        for (int i = 0; i < 20000; ++i) SPDLOG_INFO("{} {}", i, filler);
        spdlog::default_logger()->flush();
        jx::operationLogger()->flush();
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_directory(tmp / "Crashes"));
    EXPECT_NE(readFile(logs / "operation.log").find("Op::action: key=1"), std::string::npos);
    // 20 MB of lines through a 5 MiB rotation keeping three rotated files.
    for (const char *name : {"jx.log", "jx.1.log", "jx.2.log", "jx.3.log"}) {
        ASSERT_TRUE(fs::exists(logs / name)) << name;
        EXPECT_LE(fs::file_size(logs / name), 5u * 1024 * 1024);
    }
    EXPECT_FALSE(fs::exists(logs / "jx.4.log"));
    std::string all;
    for (const char *name : {"jx.log", "jx.1.log", "jx.2.log", "jx.3.log"}) all += readFile(logs / name);
    EXPECT_EQ(all.find("must not appear"), std::string::npos);
    // Pattern: date time.ms+offset #thread [level] [file:line] message
    const std::string head = readFile(logs / "jx.log").substr(0, 200);
    EXPECT_TRUE(std::regex_search(head, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d #\d+ \[info\] \[LoggingSetupTest\.cpp:\d+\] )")))
        << head;
}

} // namespace
