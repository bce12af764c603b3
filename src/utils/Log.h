#pragma once
// Logging for the whole program: the default logger "jx" (console + jx.log)
// and the "operation" logger (operation.log) for one line per user action.
//
// Log through the SPDLOG_* macros (SPDLOG_INFO, SPDLOG_WARN, ...) so every line
// carries its source file and line. fmt formatters for Qt strings and URLs are
// provided below; pass filesystem paths as path.string().

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/QtFmt.h"

namespace jx {

// The pattern both loggers use: local time with ms and offset, thread, level, file:line.
inline constexpr const char *kLogPattern = "%Y-%m-%d %H:%M:%S.%e%z #%t [%l] [%s:%#] %v";
inline constexpr std::size_t kLogMaxFileSize = 5u * 1024u * 1024u;
inline constexpr std::size_t kLogMaxFiles = 3;

// One crash that a previous run left behind, read from its ".meta" file.
struct PendingCrashReport {
    std::string code;
    std::string addr;
    std::string type;
    std::string msg;
};

// Sets up the "jx" and "operation" loggers in logDir and arms crash handling
// (crash files go to "Crashes" beside logDir). Throws spdlog::spdlog_ex when a
// log file cannot be opened; the caller decides how to continue.
void initLogging(const std::filesystem::path &logDir);
void initOperationLogger(const std::filesystem::path &logDir);

// The "operation" logger, or the default logger when it is not registered.
std::shared_ptr<spdlog::logger> operationLogger();

// Numeric levels: 0 trace .. 5 critical, 6 off.
int defaultLogLevel();
void setDefaultLogLevel(int level);

// Level named by JX_SPDLOG_LEVEL (exact case); info when unset or unknown.
int logLevelFromEnvironment();
int logLevelFromName(const std::string &name, int fallback);

// Reads and consumes the ".meta" files in crashDir, marks their dumps reported
// and keeps the newest five reported dumps.
std::vector<PendingCrashReport> collectPendingCrashReports(const std::string &crashDir);

} // namespace jx

// One line per user action on the operation log.
#define JX_OPLOG(...) SPDLOG_LOGGER_INFO(::jx::operationLogger(), __VA_ARGS__)

