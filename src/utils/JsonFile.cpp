#include "utils/JsonFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "utils/Log.h"

namespace jx {

namespace {

std::atomic<std::uint64_t> g_writeCounter{0};
std::atomic<detail::JsonWriteStageHook> g_stageHook{nullptr};

// 64-bit FNV-1a over the four bytes of the kernel thread id, least
// significant byte first.
std::uint64_t threadIdHash() {
    const auto tid = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int i = 0; i < 4; ++i) {
        hash ^= (tid >> (8 * i)) & 0xffu;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint32_t monotonicClockLow() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ns));
}

void runStageHook(detail::JsonWriteStage stage, const std::filesystem::path &target) {
    if (auto hook = g_stageHook.load(std::memory_order_acquire))
        hook(stage, target);
}

// Writes all bytes and forces them to the storage device, so that the rename
// that follows can never expose an empty or partial file after a power loss.
bool writeAndSync(int fd, const std::string &text) {
    const char *data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

// Makes the rename itself durable. Best effort: a folder that cannot be
// opened or synced does not undo a save that already happened.
void syncFolderOf(const std::filesystem::path &target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

namespace detail {

void setJsonWriteStageHook(JsonWriteStageHook hook) { g_stageHook.store(hook, std::memory_order_release); }

std::string jsonTemporarySuffix(std::uint64_t threadHash, std::uint64_t counter, std::uint32_t clockLow) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, ".tmp.%llx.%llx.%x", static_cast<unsigned long long>(threadHash),
                  static_cast<unsigned long long>(counter), static_cast<unsigned>(clockLow));
    return buffer;
}

} // namespace detail

std::string serializeJsonDocument(const nlohmann::json &document) {
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
}

std::optional<nlohmann::json> readJsonFromFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        SPDLOG_ERROR("Failed to open file for reading: '{}'", path.string());
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(in, nullptr, true, false);
    } catch (const nlohmann::json::parse_error &e) {
        SPDLOG_ERROR("JSON parse error in '{}': {}", path.string(), e.what());
        return std::nullopt;
    }
}

bool writeJsonToFile(const std::filesystem::path &target, const nlohmann::json &document) {
    const std::uint64_t counter = g_writeCounter.fetch_add(1, std::memory_order_relaxed);
    std::filesystem::path temporary = target;
    temporary += detail::jsonTemporarySuffix(threadIdHash(), counter, monotonicClockLow());

    // Serialise first: a document that cannot be written (a string that is
    // not UTF-8) then fails before anything touches the disk.
    std::string text;
    try {
        text = serializeJsonDocument(document);
    } catch (const nlohmann::json::type_error &e) {
        SPDLOG_ERROR("writeJsonToFile: cannot serialise document for '{}': {}", target.string(), e.what());
        return false;
    }

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SPDLOG_ERROR("writeJsonToFile: failed to open tmp '{}' for '{}'", temporary.string(), target.string());
        return false;
    }
    const bool written = writeAndSync(fd, text);
    const bool closed = ::close(fd) == 0;
    std::error_code ec;
    if (!written || !closed) {
        SPDLOG_ERROR("writeJsonToFile: stream went bad while writing '{}'", temporary.string());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    runStageHook(detail::JsonWriteStage::TemporaryWritten, target);

    std::filesystem::path backup = target;
    backup += kJsonBackupSuffix;
    if (std::filesystem::exists(target, ec)) {
        std::error_code copyError;
        std::filesystem::copy_file(target, backup, std::filesystem::copy_options::overwrite_existing, copyError);
        if (copyError)
            SPDLOG_WARN("writeJsonToFile: backup copy '{}' -> '{}' failed: {} (continuing with save)",
                        target.string(), backup.string(), copyError.message());
    }
    runStageHook(detail::JsonWriteStage::BackupRefreshed, target);

    std::error_code renameError;
    std::filesystem::rename(temporary, target, renameError);
    if (renameError) {
        SPDLOG_ERROR("writeJsonToFile: rename '{}' -> '{}' failed: {}", temporary.string(), target.string(),
                     renameError.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    syncFolderOf(target);
    return true;
}

} // namespace jx
