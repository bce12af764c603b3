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

bool removeFileWithRetry(const fs::path &path) { return removeFileWithRetry(path, defaultFileDeleteOps()); }

bool removeFileWithRetry(const fs::path &path, const FileDeleteOps &ops) {
    if (!ops.exists(path)) return true;
    ops.remove(path);
    if (!ops.exists(path)) return true;

    const fs::path aside =
        path.parent_path() / fileDeleteAsideName(path, ops.nowMs(), g_asideCounter.fetch_add(1));
    const std::error_code renameError = ops.rename(path, aside);
    if (!renameError) {
        if (ops.remove(aside))
            SPDLOG_INFO("removeFileWithRetry: renamed '{}' aside to '{}' (in-use); residue left for manual cleanup",
                        path.string(), aside.string());
        return true;
    }

    SPDLOG_WARN("removeFileWithRetry: rename-aside of '{}' failed ({}); falling back to retry loop", path.string(),
                renameError.message());
    std::chrono::milliseconds delay = kFirstDelay;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        ops.remove(path);
        if (!ops.exists(path)) return true;
        if (attempt < kAttempts) {
            SPDLOG_WARN("removeFileWithRetry: attempt {}/{} for '{}' failed ({}); retrying in {}ms", attempt,
                        kAttempts, path.string(), kStillPresent, delay.count());
            ops.sleep(delay);
            delay = std::min(delay * 2, kMaxDelay);
        }
    }
    SPDLOG_ERROR("removeFileWithRetry: gave up on '{}' after {} attempts ({})", path.string(), kAttempts,
                 kStillPresent);
    return false;
}

} // namespace jx
