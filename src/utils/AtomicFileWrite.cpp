#include "utils/AtomicFileWrite.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "utils/Log.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

std::atomic<std::uint64_t> g_writeCounter{0};
std::atomic<detail::AtomicWriteStageHook> g_stageHook{nullptr};
std::atomic<detail::AtomicWriteFault> g_fault{detail::AtomicWriteFault::None};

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

fs::path temporarySiblingOf(const fs::path &target) {
    fs::path temporary = target;
    temporary += detail::atomicTemporarySuffix(threadIdHash(), g_writeCounter.fetch_add(1, std::memory_order_relaxed),
                                               monotonicClockLow());
    return temporary;
}

void runStageHook(detail::AtomicWriteStage stage, const fs::path &target) {
    if (auto hook = g_stageHook.load(std::memory_order_acquire))
        hook(stage, target);
}

std::string errnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Writes all bytes and forces them to the storage device, so that the rename
// that follows can never expose an empty or partial file after a power loss.
// 0 on success, else the errno of the failing call.
int writeAllAndSync(int fd, std::string_view bytes) {
    const char *data = bytes.data();
    std::size_t left = bytes.size();
    if (g_fault.load(std::memory_order_relaxed) == detail::AtomicWriteFault::TemporaryWriteNoSpace) {
        // Half the bytes land, then the disk is full.
        left /= 2;
        while (left > 0) {
            const ssize_t n = ::write(fd, data, left);
            if (n <= 0)
                break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        return ENOSPC;
    }
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Makes the renames durable. Best effort: a folder that cannot be opened or
// synced does not undo a write that already happened.
void syncFolderOf(const fs::path &target) {
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A copy of `from` under the new name `to`, synced. 0 or an errno.
int copyFileSynced(const fs::path &from, const fs::path &to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    std::vector<char> buffer(1 << 16);
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) {
            error = writeAllAndSync(out, {});
            break;
        }
        if ((error = writeAllAndSync(out, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) != 0)
            break;
    }
    ::close(in);
    if (::close(out) != 0 && error == 0)
        error = errno;
    return error;
}

// Makes the current target the backup: a hard link (no space needed) or,
// where links are not allowed, a copy; either under a temporary name that
// then replaces the old backup in one step. On failure the old backup stays.
void refreshBackup(const fs::path &target, const AtomicWriteOptions &options) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0)
        return; // first write: nothing to keep
    fs::path backup = target;
    backup += options.backupSuffix;
    const fs::path staged = temporarySiblingOf(backup);
    if (!S_ISREG(st.st_mode)) {
        SPDLOG_WARN("{}: backup copy '{}' -> '{}' failed: not a regular file (continuing with save)",
                    options.logName, target.string(), backup.string());
        return;
    }
    int error = 0;
    if (g_fault.load(std::memory_order_relaxed) == detail::AtomicWriteFault::BackupFails)
        error = ENOSPC;
    else if (::link(target.c_str(), staged.c_str()) != 0)
        error = copyFileSynced(target, staged);
    if (error == 0 && ::rename(staged.c_str(), backup.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(staged.c_str());
        SPDLOG_WARN("{}: backup copy '{}' -> '{}' failed: {} (continuing with save)", options.logName,
                    target.string(), backup.string(), errnoText(error));
    }
}

} // namespace

namespace detail {

void setAtomicWriteStageHook(AtomicWriteStageHook hook) { g_stageHook.store(hook, std::memory_order_release); }

void setAtomicWriteFault(AtomicWriteFault fault) { g_fault.store(fault, std::memory_order_relaxed); }

std::string atomicTemporarySuffix(std::uint64_t threadHash, std::uint64_t counter, std::uint32_t clockLow) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, ".tmp.%llx.%llx.%x", static_cast<unsigned long long>(threadHash),
                  static_cast<unsigned long long>(counter), static_cast<unsigned>(clockLow));
    return buffer;
}

} // namespace detail

bool replaceFileAtomically(const fs::path &target, std::string_view bytes, const AtomicWriteOptions &options,
                           std::string *errorText) {
    auto fail = [&](std::string why) {
        SPDLOG_ERROR("{}: {}", options.logName, why);
        if (errorText)
            *errorText = std::move(why);
        return false;
    };
    if (target.empty() || !target.has_filename())
        return fail("no file name in '" + target.string() + "'");
    if (options.createFolders && target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            return fail("cannot create folder '" + target.parent_path().string() + "': " + ec.message());
    }

    const fs::path temporary = temporarySiblingOf(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail("failed to open tmp '" + temporary.string() + "' for '" + target.string() + "': " +
                    errnoText(errno));
    int error = writeAllAndSync(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return fail("stream went bad while writing '" + temporary.string() + "': " + errnoText(error));
    }
    runStageHook(detail::AtomicWriteStage::TemporaryWritten, target);

    if (options.keepBackup)
        refreshBackup(target, options);
    runStageHook(detail::AtomicWriteStage::BackupRefreshed, target);

    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return fail("rename '" + temporary.string() + "' -> '" + target.string() + "' failed: " +
                    errnoText(renameError));
    }
    syncFolderOf(target);
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &content, QString *errorText) {
    AtomicWriteOptions options;
    options.createFolders = true;
    std::string why;
    const bool ok = replaceFileAtomically(fs::path(path.toStdString()),
                                          std::string_view(content.constData(), static_cast<std::size_t>(content.size())),
                                          options, &why);
    if (!ok && errorText)
        *errorText = QString::fromStdString(why);
    return ok;
}

bool isAtomicWriteTemporaryName(std::string_view name) {
    // "<base>.tmp.<hex>.<hex>.<hex>" with a non-empty base.
    const std::size_t marker = name.rfind(".tmp.");
    if (marker == std::string_view::npos || marker == 0)
        return false;
    std::string_view rest = name.substr(marker + 5);
    for (int field = 0; field < 3; ++field) {
        const std::size_t dot = rest.find('.');
        const std::string_view digits = field < 2 ? rest.substr(0, dot) : rest;
        if (digits.empty() || digits.size() > 16 || digits.find_first_not_of("0123456789abcdef") != std::string_view::npos)
            return false;
        if (field < 2) {
            if (dot == std::string_view::npos)
                return false;
            rest = rest.substr(dot + 1);
        }
    }
    return true;
}

int removeLeftoverTemporaries(const fs::path &folder) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isAtomicWriteTemporaryName(name))
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) {
            ++removed;
            SPDLOG_INFO("removeLeftoverTemporaries: removed '{}' left by an interrupted save", it->path().string());
        } else if (removeError) {
            SPDLOG_WARN("removeLeftoverTemporaries: cannot remove '{}': {}", it->path().string(), removeError.message());
        }
    }
    return removed;
}

} // namespace jx
