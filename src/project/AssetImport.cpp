#include "project/AssetImport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <xxhash.h>

#include "utils/AesGcm.h"
#include "utils/Log.h"
#include "utils/ZipCommon.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

constexpr std::size_t kHashBlock = 64 * 1024;
constexpr std::size_t kCopyBlock = 1024 * 1024;

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

struct Xxh3State {
    XXH3_state_t *state = XXH3_createState();
    Xxh3State() {
        if (state) XXH3_64bits_reset(state);
    }
    ~Xxh3State() { XXH3_freeState(state); }
    Xxh3State(const Xxh3State &) = delete;
    Xxh3State &operator=(const Xxh3State &) = delete;
};

// Reads up to size bytes; -1 with errno on failure, 0 at the end.
ssize_t readSome(int fd, std::uint8_t *buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool writeAll(int fd, const std::uint8_t *data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Copies source to a new file at temp while hashing what it copies. Returns
// the hash, or an errno value through err.
std::optional<std::uint64_t> copyAndHash(const fs::path &source, const fs::path &temp, int &err) {
    Fd in(::open(toLongPath(source).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) {
        err = errno;
        return std::nullopt;
    }
    Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.fd < 0) {
        err = errno;
        return std::nullopt;
    }
    Xxh3State hash;
    if (!hash.state) {
        err = ENOMEM;
        return std::nullopt;
    }
    std::vector<std::uint8_t> buffer(kCopyBlock);
    for (;;) {
        const ssize_t n = readSome(in.fd, buffer.data(), buffer.size());
        if (n < 0) {
            err = errno;
            return std::nullopt;
        }
        if (n == 0) break;
        XXH3_64bits_update(hash.state, buffer.data(), std::size_t(n));
        if (!writeAll(out.fd, buffer.data(), std::size_t(n))) {
            err = errno;
            return std::nullopt;
        }
    }
    // The copy must be on disk before its name says it is complete.
    if (::fdatasync(out.fd) != 0) {
        err = errno;
        return std::nullopt;
    }
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) {
        err = errno;
        return std::nullopt;
    }
    return XXH3_64bits_digest(hash.state);
}

// Puts temp at target unless something is there already (then temp goes).
// Returns 0 or an errno value.
int publishWithoutReplacing(const fs::path &temp, const fs::path &target) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // A file system without no-replace renames: a hard link also refuses
        // an existing name.
        if (::link(temp.c_str(), target.c_str()) == 0) {
            ::unlink(temp.c_str());
            return 0;
        }
        err = errno;
    }
    ::unlink(temp.c_str());
    return err == EEXIST ? 0 : err;
}

} // namespace

std::string contentHashHex(std::uint64_t hash) { return fmt::format("{:016x}", hash); }

std::optional<std::uint64_t> fileContentHash(const fs::path &source) {
    Fd in(::open(toLongPath(source).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return std::nullopt;
    Xxh3State hash;
    if (!hash.state) return std::nullopt;
    std::vector<std::uint8_t> buffer(kHashBlock);
    for (;;) {
        const ssize_t n = readSome(in.fd, buffer.data(), buffer.size());
        if (n < 0) return std::nullopt; // includes a folder given as source (EISDIR)
        if (n == 0) break;
        XXH3_64bits_update(hash.state, buffer.data(), std::size_t(n));
    }
    return XXH3_64bits_digest(hash.state);
}

std::string contentHashFileName(const fs::path &source) {
    const std::optional<std::uint64_t> hash = fileContentHash(source);
    if (!hash) return widePathToUtf8(source.filename());
    return contentHashHex(*hash) + widePathToUtf8(source.extension());
}

std::string importAssetTo(const fs::path &source, const fs::path &destDir) {
    std::error_code ec;
    fs::create_directories(destDir, ec);
    if (ec) {
        SPDLOG_ERROR("importAssetTo: create_directories('{}') failed: {}", widePathToUtf8(destDir), ec.message());
        return {};
    }
    const std::optional<std::uint64_t> hash = fileContentHash(source);
    if (!hash) {
        SPDLOG_ERROR("importAssetTo: cannot read '{}': {}", widePathToUtf8(source), std::strerror(errno));
        return {};
    }
    const std::string name = contentHashHex(*hash) + widePathToUtf8(source.extension());
    const fs::path target = destDir / name;
    const std::string result = widePathToUtf8(target);

    const fs::file_status status = fs::symlink_status(target, ec);
    if (fs::exists(status)) return result; // same content stored before
    if (ec && status.type() != fs::file_type::not_found) {
        SPDLOG_ERROR("importAssetTo: cannot check '{}': {}", result, ec.message());
        return {};
    }

    const fs::path temp = destDir / ("." + name + ".tmp-" + randomHex(6));
    int err = 0;
    const std::optional<std::uint64_t> copied = copyAndHash(source, temp, err);
    if (!copied) {
        SPDLOG_ERROR("importAssetTo: copy_file('{}' -> '{}') failed: {}", widePathToUtf8(source), result,
                     std::strerror(err));
        fs::remove(temp, ec);
        return {};
    }
    if (*copied != *hash) {
        SPDLOG_ERROR("importAssetTo: '{}' changed while it was copied; not stored", widePathToUtf8(source));
        fs::remove(temp, ec);
        return {};
    }
    if (const int e = publishWithoutReplacing(temp, target); e != 0) {
        SPDLOG_ERROR("importAssetTo: copy_file('{}' -> '{}') failed: {}", widePathToUtf8(source), result,
                     std::strerror(e));
        return {};
    }
    return result;
}

fs::path toLongPath(const fs::path &path) { return path; }

} // namespace jx
