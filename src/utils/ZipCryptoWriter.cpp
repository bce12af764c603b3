#include "utils/ZipCryptoWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/zip.h>
#include <zlib.h>

#include "utils/AesGcm.h"
#include "utils/Log.h"
#include "utils/ZipTraditionalCrypto.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

// "Version made by": host 10 (NTFS), version 4.5, as the peers' archives carry.
constexpr uLong kVersionMadeBy = 2605;
constexpr uLong kFlagUtf8Name = 0x0800;
constexpr uLong kFlagEncrypted = 0x0001;
constexpr std::size_t kChunk = 1 << 20;
// DOS attribute bits for the external attributes of a host-10 entry.
constexpr uLong kDosReadOnly = 0x01;
constexpr uLong kDosArchive = 0x20;

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Owns the minizip writer; closes it (writing the central directory) once.
class Writer {
public:
    explicit Writer(zipFile zf) : zf_(zf) {}
    ~Writer() { close(); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    zipFile get() const { return zf_; }
    int close() {
        if (!zf_) return ZIP_OK;
        const int rc = zipClose(zf_, nullptr);
        zf_ = nullptr;
        return rc;
    }

private:
    zipFile zf_;
};

void fillEntryInfo(const struct stat &st, zip_fileinfo &info) {
    std::memset(&info, 0, sizeof info);
    std::tm local{};
    const std::time_t mtime = st.st_mtim.tv_sec;
    if (localtime_r(&mtime, &local)) {
        info.tmz_date.tm_sec = uInt(local.tm_sec);
        info.tmz_date.tm_min = uInt(local.tm_min);
        info.tmz_date.tm_hour = uInt(local.tm_hour);
        info.tmz_date.tm_mday = uInt(local.tm_mday);
        info.tmz_date.tm_mon = uInt(local.tm_mon);
        info.tmz_date.tm_year = uInt(local.tm_year + 1900);
    }
    info.external_fa = kDosArchive | ((st.st_mode & S_IWUSR) ? 0 : kDosReadOnly);
}

// Reads the source once for its CRC-32 (the encryption header's check byte
// needs it before any data is written). Returns kZipOk, kZipReadError or
// kZipCancelled.
int crcOfFile(std::FILE *f, std::vector<std::uint8_t> &buffer, uLong &crc, std::uint64_t &size,
              const std::atomic<bool> *cancel) {
    crc = crc32(0L, Z_NULL, 0);
    size = 0;
    for (;;) {
        if (zipCancelRequested(cancel)) return kZipCancelled;
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        if (n > 0) {
            crc = crc32(crc, buffer.data(), uInt(n));
            size += n;
        }
        if (n < buffer.size()) return std::ferror(f) ? kZipReadError : kZipOk;
    }
}

// Deflates (raw), encrypts when asked and writes one entry's data. Returns a
// ZipError code.
int writeEntryData(zipFile zf, std::FILE *f, ZipTraditionalCrypto *crypto, uLong expectedCrc,
                   std::uint64_t expectedSize, const std::atomic<bool> *cancel) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return kZipMemError;
    std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&zs, deflateEnd);
    std::vector<std::uint8_t> in(kChunk), out(kChunk);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t size = 0;
    bool eof = false;
    while (!eof) {
        if (zipCancelRequested(cancel)) return kZipCancelled;
        const std::size_t n = std::fread(in.data(), 1, in.size(), f);
        if (n < in.size()) {
            if (std::ferror(f)) return kZipReadError;
            eof = true;
        }
        crc = crc32(crc, in.data(), uInt(n));
        size += n;
        zs.next_in = in.data();
        zs.avail_in = uInt(n);
        int rc = Z_OK;
        do {
            zs.next_out = out.data();
            zs.avail_out = uInt(out.size());
            rc = deflate(&zs, eof ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) return kZipStreamError;
            const std::size_t produced = out.size() - zs.avail_out;
            if (produced > 0) {
                if (crypto) crypto->encrypt(out.data(), produced);
                if (zipWriteInFileInZip(zf, out.data(), unsigned(produced)) != ZIP_OK) return kZipWriteError;
            }
        } while (zs.avail_out == 0 || (eof && rc != Z_STREAM_END));
    }
    // The header's check byte was made from the first read: a file that
    // changed in between would give an entry that fails its own CRC.
    if (crc != expectedCrc || size != expectedSize) return kZipReadError;
    return kZipOk;
}

// Adds one manifest entry. Returns a ZipError code.
int addEntry(zipFile zf, const ZipEntry &entry, std::string_view password, const std::atomic<bool> *cancel) {
    File f(std::fopen(entry.sourcePath.c_str(), "rb"));
    if (!f) return kZipOpenError;
    struct stat st {};
    if (fstat(fileno(f.get()), &st) != 0) return kZipOpenError;
    if (S_ISDIR(st.st_mode)) return kZipOpenError;

    std::vector<std::uint8_t> buffer(kChunk);
    uLong crc = 0;
    std::uint64_t size = 0;
    if (const int rc = crcOfFile(f.get(), buffer, crc, size, cancel); rc != kZipOk) return rc;
    std::rewind(f.get());

    zip_fileinfo info;
    fillEntryInfo(st, info);
    const bool encrypt = !password.empty();
    const uLong flags = kFlagUtf8Name | (encrypt ? kFlagEncrypted : 0);
    const int zip64 = size >= 0xffffffffull ? 1 : 0;
    // raw = 1: minizip writes our bytes as the entry's data; no password is
    // passed to it, the encryption flag comes in through flagBase.
    int rc = zipOpenNewFileInZip4_64(zf, entry.nameInArchive.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                     nullptr, 0, kVersionMadeBy, flags, zip64);
    if (rc != ZIP_OK) return rc;

    std::unique_ptr<ZipTraditionalCrypto> crypto;
    if (encrypt) {
        crypto = std::make_unique<ZipTraditionalCrypto>(password);
        std::uint8_t header[ZipTraditionalCrypto::kHeaderSize];
        if (!crypto->makeHeader(std::uint8_t(crc >> 24), header)) return kZipCryptError;
        if (zipWriteInFileInZip(zf, header, sizeof header) != ZIP_OK) return kZipWriteError;
    }
    rc = writeEntryData(zf, f.get(), crypto.get(), crc, size, cancel);
    if (rc != kZipOk) return rc;
    rc = zipCloseFileInZipRaw64(zf, size, crc);
    return rc == ZIP_OK ? kZipOk : rc;
}

// Flushes the finished temporary archive to disk before it replaces the target.
bool syncFile(const fs::path &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

int createZipFromManifest(const std::vector<ZipEntry> &manifest, const fs::path &archivePath,
                          std::string_view password, const ZipProgress &progress, const std::atomic<bool> *cancel) {
    const std::string archiveUtf8 = widePathToUtf8(archivePath);
    std::error_code ec;
    if (archivePath.has_parent_path()) fs::create_directories(archivePath.parent_path(), ec);
    const fs::path tempPath =
        archivePath.parent_path() / ("." + archivePath.filename().string() + ".tmp-" + randomHex(6));
    auto discard = [&] {
        std::error_code ignored;
        fs::remove(tempPath, ignored);
    };

    zipFile zf = zipOpen64(tempPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        SPDLOG_ERROR("ZipCryptoWriter: open '{}' failed err={} ({})", archiveUtf8, int(kZipOpenError),
                     std::strerror(errno));
        discard();
        return kZipCreateNotStarted;
    }
    Writer writer(zf);

    if (manifest.empty()) SPDLOG_WARN("ZipCryptoWriter: manifest is empty");

    const int total = int(manifest.size());
    for (int i = 0; i < total; ++i) {
        const ZipEntry &entry = manifest[std::size_t(i)];
        if (zipCancelRequested(cancel)) {
            writer.close();
            discard();
            return kZipCreateCancelled;
        }
        const int rc = addEntry(writer.get(), entry, password, cancel);
        if (rc == kZipCancelled) {
            writer.close();
            discard();
            return kZipCreateCancelled;
        }
        if (rc != kZipOk) {
            SPDLOG_ERROR("ZipCryptoWriter: add '{}' as '{}' failed err={}", entry.sourcePath.string(),
                         entry.nameInArchive, rc);
            writer.close();
            discard();
            return kZipCreateEntryFailed;
        }
        if (progress) progress(i + 1, total);
    }

    // The central directory is written here; without it the archive is
    // unreadable, so a failing close is a failed write.
    if (const int rc = writer.close(); rc != ZIP_OK || !syncFile(tempPath)) {
        SPDLOG_ERROR("ZipCryptoWriter: close '{}' failed err={}", archiveUtf8, rc != ZIP_OK ? rc : int(kZipCloseError));
        discard();
        return kZipCreateEntryFailed;
    }
    fs::rename(tempPath, archivePath, ec);
    if (ec) {
        SPDLOG_ERROR("ZipCryptoWriter: rename '{}' -> '{}' failed: {}", tempPath.string(), archiveUtf8, ec.message());
        discard();
        return kZipCreateNotStarted;
    }
    return kZipCreateOk;
}

} // namespace jx
