#include "utils/Log.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "platform/CrashHandler.h"

namespace jx {
namespace {

constexpr const char *kDefaultLoggerName = "jx";
constexpr const char *kOperationLoggerName = "operation";
constexpr std::size_t kReportedDumpsKept = 5;

std::shared_ptr<spdlog::logger> makeFileLogger(const char *name, const std::filesystem::path &file) {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), kLogMaxFileSize,
                                                                         kLogMaxFiles, false);
    return std::make_shared<spdlog::logger>(name, sink);
}

} // namespace

int logLevelFromName(const std::string &name, int fallback) {
    static const std::pair<const char *, int> table[] = {
        {"trace", 0}, {"debug", 1},    {"info", 2}, {"warning", 3}, {"warn", 3},
        {"error", 4}, {"err", 4},      {"critical", 5}, {"off", 6},
    };
    for (const auto &[text, level] : table)
        if (name == text) return level;
    return fallback;
}

int logLevelFromEnvironment() {
    const char *value = std::getenv("JX_SPDLOG_LEVEL");
    return value ? logLevelFromName(value, 2) : 2;
}

void initLogging(const std::filesystem::path &logDir) {
    // Crash files live in "Crashes" beside the log folder.
    std::filesystem::path crashDir = logDir.parent_path() / "Crashes";
    std::error_code ec;
    std::filesystem::create_directories(crashDir, ec);
    if (ec) crashDir.clear();

    auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
    auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((logDir / "jx.log").string(),
                                                                       kLogMaxFileSize, kLogMaxFiles, false);
    spdlog::drop(kDefaultLoggerName);
    auto logger = std::make_shared<spdlog::logger>(kDefaultLoggerName, spdlog::sinks_init_list{console, file});
    logger->set_pattern(kLogPattern, spdlog::pattern_time_type::local);
    logger->set_level(static_cast<spdlog::level::level_enum>(logLevelFromEnvironment()));
    logger->flush_on(spdlog::level::warn);
    spdlog::set_default_logger(logger);
    spdlog::flush_every(std::chrono::seconds(3));

    initOperationLogger(logDir);

    platform::installCrashHandler(crashDir);
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
        atExitRegistered = true;
        std::atexit([] { spdlog::shutdown(); });
    }
}

void initOperationLogger(const std::filesystem::path &logDir) {
    spdlog::drop(kOperationLoggerName);
    auto logger = makeFileLogger(kOperationLoggerName, logDir / "operation.log");
    logger->set_pattern(kLogPattern, spdlog::pattern_time_type::local);
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::warn);
    spdlog::register_logger(logger);
}

std::shared_ptr<spdlog::logger> operationLogger() {
    if (auto logger = spdlog::get(kOperationLoggerName)) return logger;
    return spdlog::default_logger();
}

int defaultLogLevel() { return static_cast<int>(spdlog::default_logger()->level()); }

void setDefaultLogLevel(int level) {
    spdlog::default_logger()->set_level(static_cast<spdlog::level::level_enum>(std::clamp(level, 0, 6)));
}

std::vector<PendingCrashReport> collectPendingCrashReports(const std::string &crashDir) {
    namespace fs = std::filesystem;
    std::vector<PendingCrashReport> reports;
    std::error_code ec;
    if (!fs::is_directory(crashDir, ec)) return reports;

    std::vector<fs::path> metas;
    for (const auto &entry : fs::directory_iterator(crashDir, ec))
        if (entry.path().extension() == ".meta") metas.push_back(entry.path());

    for (const fs::path &meta : metas) {
        PendingCrashReport report;
        std::ifstream in(meta);
        std::string line;
        while (std::getline(in, line)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const std::string value = line.substr(eq + 1);
            if (key == "code") report.code = value;
            else if (key == "addr") report.addr = value;
            else if (key == "type") report.type = value;
            else if (key == "msg") report.msg = value;
        }
        in.close();
        if (report.type.empty()) report.type = "seh";
        fs::path dump = meta;
        dump.replace_extension(".dmp");
        if (fs::exists(dump, ec)) fs::rename(dump, fs::path(dump.string() + ".reported"), ec);
        fs::remove(meta, ec);
        reports.push_back(std::move(report));
    }

    std::vector<fs::path> reported;
    for (const auto &entry : fs::directory_iterator(crashDir, ec))
        if (entry.path().extension() == ".reported") reported.push_back(entry.path());
    if (reported.size() > kReportedDumpsKept) {
        std::sort(reported.begin(), reported.end());
        for (std::size_t i = 0; i + kReportedDumpsKept < reported.size(); ++i) fs::remove(reported[i], ec);
    }
    return reports;
}

} // namespace jx
