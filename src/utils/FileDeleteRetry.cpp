#include "utils/FileDeleteRetry.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "utils/Log.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

constexpr int kAttempts = 8;
constexpr std::chrono::milliseconds kFirstDelay{75};
constexpr std::chrono::milliseconds kMaxDelay{1000};
constexpr const char *kStillPresent = "file still present";

// Makes two aside names built in the same millisecond differ.
std::atomic<std::uint64_t> g_asideCounter{0};

} // namespace

FileDeleteOps defaultFileDeleteOps() {
    FileDeleteOps ops;
    ops.exists = [](const fs::path &p) {
        std::error_code ec;
        return fs::exists(fs::status(p, ec));
    };
    ops.remove = [](const fs::path &p) {
        std::error_code ec;
        fs::remove(p, ec);
        return ec;
    };
    ops.rename = [](const fs::path &from, const fs::path &to) {
        std::error_code ec;
        fs::rename(from, to, ec);
        return ec;
    };
    ops.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    ops.nowMs = [] {
        return std::int64_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    return ops;
}

std::string fileDeleteAsideName(const fs::path &path, std::int64_t nowMs, std::uint64_t counter) {
    return ".deleting_" + std::to_string(nowMs) + "_" + std::to_string(counter) + path.extension().string();
}

namespace {

// What differs between the file and the folder form of the removal.
struct RemovalTexts {
    const char *logName;
    const char *stillPresent;   // the reason when the removal reported no error
    bool reportRemovalError;    // give the removal's own error as the reason
    bool keepExtension;         // the aside name keeps the file's extension
    const char *asideResidueNote;
};

bool removeWithRetry(const fs::path &path, const FileDeleteOps &ops, const RemovalTexts &t) {
    if (!ops.exists(path)) return true;
    ops.remove(path);
    if (!ops.exists(path)) return true;

    std::string asideName = fileDeleteAsideName(path, ops.nowMs(), g_asideCounter.fetch_add(1));
    if (!t.keepExtension) asideName.resize(asideName.size() - path.extension().string().size());
    const fs::path aside = path.parent_path() / asideName;
    const std::error_code renameError = ops.rename(path, aside);
    if (!renameError) {
        if (ops.remove(aside))
            SPDLOG_INFO("{}: renamed '{}' aside to '{}' ({}", t.logName, path.string(), asideName,
                        t.asideResidueNote);
        return true;
    }

    SPDLOG_WARN("{}: rename-aside of '{}' failed ({}); falling back to retry loop", t.logName, path.string(),
                renameError.message());
    std::chrono::milliseconds delay = kFirstDelay;
    std::string reason = t.stillPresent;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const std::error_code ec = ops.remove(path);
        if (!ops.exists(path)) return true;
        reason = (t.reportRemovalError && ec) ? ec.message() : std::string(t.stillPresent);
        if (attempt < kAttempts) {
            SPDLOG_WARN("{}: attempt {}/{} for '{}' failed ({}); retrying in {}ms", t.logName, attempt, kAttempts,
                        path.string(), reason, delay.count());
            ops.sleep(delay);
            delay = std::min(delay * 2, kMaxDelay);
        }
    }
    SPDLOG_ERROR("{}: gave up on '{}' after {} attempts ({})", t.logName, path.string(), kAttempts, reason);
    return false;
}

} // namespace

bool removeFileWithRetry(const fs::path &path) { return removeFileWithRetry(path, defaultFileDeleteOps()); }

bool removeFileWithRetry(const fs::path &path, const FileDeleteOps &ops) {
    return removeWithRetry(path, ops,
                           {"removeFileWithRetry", kStillPresent, false, true,
                            "in-use); residue left for manual cleanup"});
}

FileDeleteOps defaultFolderDeleteOps() {
    FileDeleteOps ops = defaultFileDeleteOps();
    ops.exists = [](const fs::path &p) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (ec) return ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
        return fs::exists(st);
    };
    ops.remove = [](const fs::path &p) {
        std::error_code ec;
        fs::remove_all(p, ec);
        return ec;
    };
    return ops;
}

bool removeFolderWithRetry(const fs::path &path, const FileDeleteOps &ops, const char *logName) {
    return removeWithRetry(path, ops,
                           {logName, "directory still present", true, false,
                            "in-use files); residue purged on a later refresh"});
}

} // namespace jx
