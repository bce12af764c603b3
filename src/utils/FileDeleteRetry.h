#pragma once
// Removes a file that another process (an indexer, a media player, a virus
// scanner) may still hold: remove, else move it aside under a hidden name and
// remove that, else retry with a growing delay for about 4.1 s. Blocks, so
// callers run it on a worker thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace jx {

// The file-system and clock operations removeFileWithRetry uses, replaceable
// so that tests can reach the paths a held file takes on other systems (here
// a file can be unlinked while open).
struct FileDeleteOps {
    std::function<bool(const std::filesystem::path &)> exists; // false also when the status cannot be read
    std::function<std::error_code(const std::filesystem::path &)> remove;
    std::function<std::error_code(const std::filesystem::path &, const std::filesystem::path &)> rename;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<std::int64_t()> nowMs; // ms since the Unix epoch
};

FileDeleteOps defaultFileDeleteOps();

// True when the file is gone from its name (or was never there).
bool removeFileWithRetry(const std::filesystem::path &path);
bool removeFileWithRetry(const std::filesystem::path &path, const FileDeleteOps &ops);

// ".deleting_<ms>_<counter><extension>": the aside name in the file's folder.
std::string fileDeleteAsideName(const std::filesystem::path &path, std::int64_t nowMs, std::uint64_t counter);

// The folder form of the same schedule. The default ops remove recursively,
// and a path whose status cannot be read for any reason but its absence
// counts as still there, so an unreadable folder is never reported as gone.
FileDeleteOps defaultFolderDeleteOps();
// True when no folder is left at the path. An aside folder whose contents
// cannot be removed yet stays as ".deleting_<ms>_<counter>" beside it for a
// later purge. logName prefixes every log line.
bool removeFolderWithRetry(const std::filesystem::path &path, const FileDeleteOps &ops, const char *logName);

} // namespace jx
