#pragma once
// Shared pieces of the zip helpers (ZipCryptoExtractor, ZipCryptoWriter):
// library error codes, their mapping to extraction results, callbacks and the
// path conversion used for archive names.
//
// The archives are read and written through minizip 1.1 in raw entry mode; the
// deflate/inflate and the traditional PKWARE encryption are done by our own
// small layer (ZipTraditionalCrypto), because the distribution's minizip is
// built without working encryption.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace jx {

// Error codes carried in log messages (minizip's own codes where it has them,
// zlib's for stream errors, the rest in the same numbering family).
enum ZipError : int {
    kZipOk = 0,
    kZipStreamError = -1,
    kZipDataError = -3,
    kZipMemError = -4,
    kZipBufError = -5,
    kZipVersionError = -6,
    kZipEndOfList = -100,
    kZipParamError = -102,
    kZipFormatError = -103,
    kZipInternalError = -104,
    kZipCrcError = -105,
    kZipCryptError = -106,
    kZipPasswordError = -108,
    kZipSupportError = -109,
    kZipOpenError = -111,
    kZipCloseError = -112,
    kZipReadError = -115,
    kZipWriteError = -116,
    kZipCancelled = -9001,
};

// Extraction results.
enum ZipExtractResult : int {
    kZipExtractOk = 0,
    kZipExtractCancelled = 1,
    kZipExtractBadPassword = 2,
    kZipExtractDamaged = 3, // format, CRC or data errors, no entries, unsafe entries, over the size limit
    kZipExtractFailed = 5,  // reader, folders or files not written, other errors
};

// Creation results.
enum ZipCreateResult : int {
    kZipCreateOk = 0,
    kZipCreateCancelled = 1,
    kZipCreateNotStarted = 2,  // archive file not opened, or the finished archive not put in place
    kZipCreateEntryFailed = 3, // an entry was not added or the archive could not be completed
};

// Progress: (entries done, entries in total), called after each entry.
using ZipProgress = std::function<void(int, int)>;
// Extraction filter: the entry's stored name; true to extract it.
using ZipEntryFilter = std::function<bool(std::string_view)>;

// Library code to extraction result.
int zipResultFromError(int error);

// The path as the UTF-8 byte string the zip library takes. File names are
// UTF-8 bytes on this system, so this is the native form, separators unchanged.
std::string widePathToUtf8(const std::filesystem::path &path);

inline bool zipCancelRequested(const std::atomic<bool> *cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

} // namespace jx
