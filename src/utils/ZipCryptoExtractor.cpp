#include "utils/ZipCryptoExtractor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <minizip/unzip.h>
#include <zlib.h>

#include "utils/Log.h"
#include "utils/ZipTraditionalCrypto.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

constexpr uLong kFlagEncrypted = 0x0001;
constexpr uLong kFlagDataDescriptor = 0x0008;
constexpr uLong kFlagStrongEncryption = 0x0040;
constexpr uLong kDosDirectory = 0x10;
constexpr std::size_t kChunk = 1 << 16;

struct Reader {
    explicit Reader(unzFile f) : uf(f) {}
    ~Reader() {
        if (uf) unzClose(uf);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    unzFile uf;
};

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

// What the first walk learns about one entry.
struct PlannedEntry {
    std::string name;
    fs::path relative;
    bool isFolder = false;
    uLong flag = 0;
    uLong crc = 0;
    uLong dosDate = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t compressedSize = 0;
    tm_unz date{};
};

// The running count of bytes inflated by one extraction, against its limit.
struct InflateBudget {
    std::uint64_t limit = 0;
    std::uint64_t used = 0;
};

// True when `produced` bytes from `consumed` compressed bytes exceed the ratio
// an entry may have (entries under the floor are exempt).
bool overRatio(std::uint64_t produced, std::uint64_t consumed) {
    return produced > kZipRatioFloorBytes && produced / kZipMaxCompressionRatio > consumed;
}

bool isDotsAndSpaces(std::string_view element) {
    return !element.empty() && element.find_first_not_of(". ") == std::string_view::npos;
}

int readEntryInfo(unzFile uf, unz_file_info64 &info, std::string &name) {
    int rc = unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) return rc;
    std::vector<char> buffer(info.size_filename + 1, '\0');
    rc = unzGetCurrentFileInfo64(uf, &info, buffer.data(), uLong(buffer.size()), nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) return rc;
    name.assign(buffer.data(), info.size_filename);
    return UNZ_OK;
}

// Streams the current entry (opened raw) into out: decrypts, inflates and
// checks size and CRC. Returns a ZipError code.
int copyEntryData(unzFile uf, const PlannedEntry &entry, int method, std::string_view password, std::FILE *out,
                  InflateBudget &budget) {
    std::unique_ptr<ZipTraditionalCrypto> crypto;
    if (entry.flag & kFlagEncrypted) {
        if (password.empty()) return kZipPasswordError;
        crypto = std::make_unique<ZipTraditionalCrypto>(password);
        std::uint8_t header[ZipTraditionalCrypto::kHeaderSize];
        if (unzReadCurrentFile(uf, header, sizeof header) != int(sizeof header)) return kZipFormatError;
        // With a data descriptor the CRC is not known up front and the check
        // byte is the high byte of the DOS time instead.
        const std::uint8_t expected = (entry.flag & kFlagDataDescriptor) ? std::uint8_t((entry.dosDate >> 8) & 0xff)
                                                                         : std::uint8_t(entry.crc >> 24);
        if (crypto->readHeader(header) != expected) return kZipPasswordError;
    }

    z_stream zs{};
    std::unique_ptr<z_stream, int (*)(z_stream *)> guard(nullptr, inflateEnd);
    if (method == Z_DEFLATED) {
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return kZipMemError;
        guard.reset(&zs);
    }
    std::vector<std::uint8_t> in(kChunk), outBuf(kChunk * 4);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t written = 0;
    bool streamEnd = false;
    auto emit = [&](const std::uint8_t *data, std::size_t size) -> int {
        // No entry may produce more than it declares: this bounds what a
        // lying archive can write, together with the total limit.
        if (size > entry.uncompressedSize - written) return kZipDataError;
        if (size > budget.limit - budget.used) {
            SPDLOG_ERROR("ZipCryptoExtractor: '{}' inflates past the {} byte limit", entry.name, budget.limit);
            return kZipDataError;
        }
        if (method == Z_DEFLATED && overRatio(written + size, zs.total_in)) {
            SPDLOG_ERROR("ZipCryptoExtractor: '{}' expands more than {}:1", entry.name, kZipMaxCompressionRatio);
            return kZipDataError;
        }
        budget.used += size;
        if (std::fwrite(data, 1, size, out) != size) return kZipWriteError;
        crc = crc32(crc, data, uInt(size));
        written += size;
        return kZipOk;
    };
    for (;;) {
        const int n = unzReadCurrentFile(uf, in.data(), unsigned(in.size()));
        if (n < 0) return n;
        if (n == 0) break;
        if (crypto) crypto->decrypt(in.data(), std::size_t(n));
        if (method != Z_DEFLATED) {
            if (const int rc = emit(in.data(), std::size_t(n)); rc != kZipOk) return rc;
            continue;
        }
        if (streamEnd) continue; // trailing bytes after the deflate stream are ignored
        zs.next_in = in.data();
        zs.avail_in = uInt(n);
        while (zs.avail_in > 0 && !streamEnd) {
            zs.next_out = outBuf.data();
            zs.avail_out = uInt(outBuf.size());
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) streamEnd = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR) return rc == Z_MEM_ERROR ? kZipMemError : kZipDataError;
            if (const int e = emit(outBuf.data(), outBuf.size() - zs.avail_out); e != kZipOk) return e;
            if (rc == Z_BUF_ERROR && zs.avail_out != 0) break;
        }
    }
    if (method == Z_DEFLATED && !streamEnd) {
        // Flush what inflate still holds, then require the stream's end.
        for (;;) {
            zs.next_out = outBuf.data();
            zs.avail_out = uInt(outBuf.size());
            const int rc = inflate(&zs, Z_SYNC_FLUSH);
            if (const int e = emit(outBuf.data(), outBuf.size() - zs.avail_out); e != kZipOk) return e;
            if (rc == Z_STREAM_END) {
                streamEnd = true;
                break;
            }
            if (rc != Z_OK || zs.avail_out != 0) break;
        }
        if (!streamEnd) return kZipDataError;
    }
    if (written != entry.uncompressedSize) return kZipDataError;
    if (crc != entry.crc) return kZipCrcError;
    return kZipOk;
}

void setModifiedTime(const fs::path &path, const tm_unz &date) {
    std::tm t{};
    t.tm_sec = int(date.tm_sec);
    t.tm_min = int(date.tm_min);
    t.tm_hour = int(date.tm_hour);
    t.tm_mday = int(date.tm_mday);
    t.tm_mon = int(date.tm_mon);
    t.tm_year = int(date.tm_year) - 1900;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    if (when == std::time_t(-1)) return;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Saves the current entry to target. Returns a ZipError code; a file that was
// not completely written is removed.
int saveEntry(unzFile uf, const PlannedEntry &entry, std::string_view password, const fs::path &target,
              InflateBudget &budget) {
    int method = 0;
    int level = 0;
    int rc = unzOpenCurrentFile3(uf, &method, &level, 1, nullptr);
    if (rc != UNZ_OK) return rc;
    if (method != 0 && method != Z_DEFLATED) {
        unzCloseCurrentFile(uf);
        return kZipSupportError;
    }
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(target.c_str(), "wb"));
    if (!out) {
        unzCloseCurrentFile(uf);
        return kZipWriteError;
    }
    rc = copyEntryData(uf, entry, method, password, out.get(), budget);
    // Traditional encryption checks the password with one byte only, so one
    // wrong password in 256 passes it and then yields garbage that fails to
    // inflate or fails the CRC: for an encrypted entry that is reported as a
    // rejected password, the far likelier cause.
    if ((entry.flag & kFlagEncrypted) && (rc == kZipDataError || rc == kZipCrcError)) rc = kZipPasswordError;
    const int closeRc = unzCloseCurrentFile(uf);
    if (std::fclose(out.release()) != 0 && rc == kZipOk) rc = kZipWriteError;
    if (rc == kZipOk && closeRc != UNZ_OK) rc = closeRc;
    if (rc != kZipOk) {
        std::error_code ignored;
        fs::remove(target, ignored);
        return rc;
    }
    setModifiedTime(target, entry.date);
    return kZipOk;
}

// Moves the staged tree into the destination: files replace files, folders
// merge. A link in the destination is replaced, never followed.
bool moveTree(const fs::path &from, const fs::path &to) {
    std::error_code ec;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) children.push_back(it->path());
    if (ec) {
        SPDLOG_ERROR("ZipCryptoExtractor: list '{}' failed: {}", from.string(), ec.message());
        return false;
    }
    for (const fs::path &child : children) {
        const fs::path target = to / child.filename();
        const fs::file_status there = fs::symlink_status(target, ec);
        if (fs::is_directory(fs::symlink_status(child, ec))) {
            if (fs::is_directory(there)) {
                if (!moveTree(child, target)) return false;
                continue;
            }
            if (fs::exists(there)) {
                SPDLOG_ERROR("ZipCryptoExtractor: cannot place folder '{}': a file is in the way", target.string());
                return false;
            }
        } else if (fs::is_directory(there)) {
            SPDLOG_ERROR("ZipCryptoExtractor: cannot place file '{}': a folder is in the way", target.string());
            return false;
        }
        fs::rename(child, target, ec);
        if (ec) {
            SPDLOG_ERROR("ZipCryptoExtractor: move '{}' failed: {}", target.string(), ec.message());
            return false;
        }
    }
    return true;
}

// First walk: counts the entries, plans their targets and refuses the archive
// when one is unsafe or the total is over the limit. Returns a result code.
int planEntries(unzFile uf, std::uint64_t maxTotalBytes, std::vector<PlannedEntry> &plan) {
    int rc = unzGoToFirstFile(uf);
    std::uint64_t total = 0;
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        PlannedEntry entry;
        if (const int e = readEntryInfo(uf, info, entry.name); e != UNZ_OK) {
            SPDLOG_ERROR("ZipCryptoExtractor: entry info failed err={}", e);
            return zipResultFromError(e);
        }
        entry.isFolder = (!entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\')) ||
                         (info.external_fa & kDosDirectory) != 0;
        const std::optional<fs::path> relative = sanitizeEntryPath(entry.name);
        if (!relative || (relative->empty() && !entry.isFolder)) {
            SPDLOG_ERROR("ZipCryptoExtractor: zip-slip entry rejected '{}'", entry.name);
            return kZipExtractDamaged;
        }
        if (info.flag & kFlagStrongEncryption) {
            SPDLOG_ERROR("ZipCryptoExtractor: entry '{}' uses an unsupported encryption", entry.name);
            return kZipExtractFailed;
        }
        entry.relative = *relative;
        entry.flag = info.flag;
        entry.crc = info.crc;
        entry.dosDate = info.dosDate;
        entry.uncompressedSize = info.uncompressed_size;
        entry.compressedSize = info.compressed_size;
        entry.date = info.tmu_date;
        if (!entry.isFolder && overRatio(entry.uncompressedSize, entry.compressedSize)) {
            SPDLOG_ERROR("ZipCryptoExtractor: entry '{}' claims to expand more than {}:1 ({} from {} bytes)",
                         entry.name, kZipMaxCompressionRatio, entry.uncompressedSize, entry.compressedSize);
            return kZipExtractDamaged;
        }
        if (!entry.isFolder) total += info.uncompressed_size;
        if (total > maxTotalBytes || total < info.uncompressed_size) {
            SPDLOG_ERROR("ZipCryptoExtractor: archive expands to more than the {} byte limit", maxTotalBytes);
            return kZipExtractDamaged;
        }
        plan.push_back(std::move(entry));
        rc = unzGoToNextFile(uf);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        SPDLOG_ERROR("ZipCryptoExtractor: list entries failed err={}", rc);
        return zipResultFromError(rc);
    }
    if (plan.empty()) {
        SPDLOG_ERROR("ZipCryptoExtractor: archive is empty");
        return kZipExtractDamaged;
    }
    return kZipExtractOk;
}

// Second walk: writes the planned entries under staging. Returns a result code.
int extractPlanned(unzFile uf, const std::vector<PlannedEntry> &plan, const fs::path &staging,
                   std::string_view password, const ZipEntryFilter &filter, const ZipProgress &progress,
                   const std::atomic<bool> *cancel, std::uint64_t maxTotalBytes) {
    InflateBudget budget{maxTotalBytes, 0};
    const int total = int(plan.size());
    int rc = unzGoToFirstFile(uf);
    for (int i = 0; i < total; ++i) {
        if (rc != UNZ_OK) {
            SPDLOG_ERROR("ZipCryptoExtractor: walk failed err={}", rc);
            return zipResultFromError(rc);
        }
        if (zipCancelRequested(cancel)) return kZipExtractCancelled;
        const PlannedEntry &entry = plan[std::size_t(i)];
        const fs::path target = staging / entry.relative;
        if (!isPathWithin(staging, target)) {
            SPDLOG_ERROR("ZipCryptoExtractor: zip-slip entry rejected '{}'", entry.name);
            return kZipExtractDamaged;
        }
        std::error_code ec;
        if (entry.isFolder) {
            if (!filter) {
                fs::create_directories(target, ec);
                if (ec) {
                    SPDLOG_ERROR("ZipCryptoExtractor: create_directories '{}' failed: {}", target.string(),
                                 ec.message());
                    return kZipExtractFailed;
                }
            }
        } else if (!filter || filter(entry.name)) {
            fs::create_directories(target.parent_path(), ec);
            if (ec) {
                SPDLOG_ERROR("ZipCryptoExtractor: create_directories '{}' failed: {}",
                             target.parent_path().string(), ec.message());
                return kZipExtractFailed;
            }
            if (const int e = saveEntry(uf, entry, password, target, budget); e != kZipOk) {
                SPDLOG_ERROR("ZipCryptoExtractor: save '{}' failed err={}", entry.name, e);
                return zipResultFromError(e);
            }
        }
        if (progress) progress(i + 1, total);
        rc = unzGoToNextFile(uf);
    }
    return kZipExtractOk;
}

} // namespace

bool isPathWithin(const fs::path &base, const fs::path &candidate) {
    const fs::path relative = candidate.lexically_normal().lexically_relative(base.lexically_normal());
    if (relative.empty()) return false;
    for (const fs::path &element : relative)
        if (element == "..") return false;
    return true;
}

std::optional<fs::path> sanitizeEntryPath(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return std::nullopt;
    std::vector<std::string> elements;
    std::size_t start = 0;
    bool first = true;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string_view element = name.substr(start, end == std::string_view::npos ? end : end - start);
        // A drive-qualified first element ("C:", "C:x") names another root.
        if (first && element.size() >= 2 && element[1] == ':' &&
            ((element[0] >= 'A' && element[0] <= 'Z') || (element[0] >= 'a' && element[0] <= 'z')))
            return std::nullopt;
        first = false;
        if (element.empty() || element == ".") {
            // nothing
        } else if (isDotsAndSpaces(element)) {
            if (elements.empty()) return std::nullopt; // would climb above the destination
            elements.pop_back();
        } else {
            const std::size_t keep = element.find_last_not_of(". ");
            elements.emplace_back(element.substr(0, keep + 1));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    fs::path result;
    for (const std::string &element : elements) result /= element;
    return result;
}

int extractMatchingTo(const fs::path &archivePath, const fs::path &destDir, std::string_view password,
                      const ZipEntryFilter &filter, const ZipProgress &progress, const std::atomic<bool> *cancel,
                      std::uint64_t maxTotalBytes) {
    const std::string archiveUtf8 = widePathToUtf8(archivePath);
    Reader reader(unzOpen64(archiveUtf8.c_str()));
    if (!reader.uf) {
        // minizip gives no code here: a file we cannot open is an open
        // error, a readable one that does not parse is a format error.
        std::unique_ptr<std::FILE, FileCloser> probe(std::fopen(archiveUtf8.c_str(), "rb"));
        const int err = probe ? int(kZipFormatError) : int(kZipOpenError);
        // minizip cannot find an end record at offset 0, which is exactly
        // what an archive without entries consists of.
        unsigned char record[22] = {};
        if (probe && std::fread(record, 1, sizeof record, probe.get()) == sizeof record &&
            std::memcmp(record, "PK\x05\x06", 4) == 0 && record[10] == 0 && record[11] == 0) {
            SPDLOG_ERROR("ZipCryptoExtractor: archive is empty");
            return kZipExtractDamaged;
        }
        SPDLOG_ERROR("ZipCryptoExtractor: open '{}' failed err={}", archiveUtf8, err);
        return zipResultFromError(err);
    }

    std::vector<PlannedEntry> plan;
    if (const int rc = planEntries(reader.uf, maxTotalBytes, plan); rc != kZipExtractOk) return rc;

    std::error_code ec;
    const fs::path dest = fs::weakly_canonical(fs::absolute(destDir, ec), ec).lexically_normal();
    const fs::path destPath = dest.empty() ? destDir : dest;
    const fs::path parent = destPath.parent_path();
    fs::create_directories(parent, ec);
    if (ec) {
        SPDLOG_ERROR("ZipCryptoExtractor: create_directories destDir '{}' failed: {}", destPath.string(), ec.message());
        return kZipExtractFailed;
    }
    std::string pattern = (parent / ("." + destPath.filename().string() + ".extract-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        SPDLOG_ERROR("ZipCryptoExtractor: create_directories destDir '{}' failed: {}", destPath.string(),
                     std::strerror(errno));
        return kZipExtractFailed;
    }
    const fs::path staging = pattern;
    struct StagingGuard {
        fs::path path;
        ~StagingGuard() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } guard{staging};

    const int rc = extractPlanned(reader.uf, plan, staging, password, filter, progress, cancel, maxTotalBytes);
    if (rc != kZipExtractOk) return rc;

    // A destination that does not exist yet takes the staged tree in one step.
    if (!fs::exists(fs::symlink_status(destPath, ec))) {
        fs::rename(staging, destPath, ec);
        if (!ec) return kZipExtractOk;
    }
    fs::create_directories(destPath, ec);
    if (ec) {
        SPDLOG_ERROR("ZipCryptoExtractor: create_directories destDir '{}' failed: {}", destPath.string(), ec.message());
        return kZipExtractFailed;
    }
    return moveTree(staging, destPath) ? kZipExtractOk : kZipExtractFailed;
}

int extractAllTo(const fs::path &archivePath, const fs::path &destDir, std::string_view password,
                 const ZipProgress &progress, const std::atomic<bool> *cancel, std::uint64_t maxTotalBytes) {
    return extractMatchingTo(archivePath, destDir, password, ZipEntryFilter(), progress, cancel, maxTotalBytes);
}

} // namespace jx
