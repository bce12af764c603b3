#pragma once
// Extracts a zip archive (all entries, or those a filter accepts) into a
// destination folder, decrypting traditional PKWARE encryption when a password
// is given.
//
// Safety rules:
// - No entry lands outside the destination: absolute names ("/x", "\\x",
//   "C:\\x"), and names whose ".." steps (with '/' or '\\' as separators)
//   climb above the destination, reject the whole archive before anything is
//   written. Entries are always written as plain files and folders, never as
//   links.
// - Entries are first extracted into a fresh staging folder beside the
//   destination and moved into it only when every entry succeeded, so a
//   failed, cancelled or refused extraction leaves the destination as it was.
// - The declared uncompressed sizes may not add up to more than a limit, the
//   bytes actually inflated are counted against the same limit, no entry may
//   inflate to more than it declares, and no entry larger than a floor may
//   expand more than kZipMaxCompressionRatio times (declared or actual): a
//   small archive can never fill the disk.
// A wrong password shows as result 2; for an encrypted entry that passes the
// one-byte password check but does not decrypt to its CRC, 2 as well (see
// saveEntry), while damage outside the encrypted data stays result 3.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "utils/ZipCommon.h"

namespace jx {

// Default ceiling on the total uncompressed size of one extraction.
inline constexpr std::uint64_t kZipDefaultMaxExtractBytes = std::uint64_t(4) << 30;
// Most an entry may expand (uncompressed : compressed). Deflate reaches about
// 1030:1 on constant data; real media and project files stay far below 200:1.
inline constexpr std::uint64_t kZipMaxCompressionRatio = 200;
// Entries up to this size are not held to the ratio (small, very regular
// texts compress better than any ratio worth enforcing).
inline constexpr std::uint64_t kZipRatioFloorBytes = std::uint64_t(8) << 20;

// Returns a ZipExtractResult. With a filter, folder entries are neither
// created nor offered to it (but count in the progress).
int extractMatchingTo(const std::filesystem::path &archivePath, const std::filesystem::path &destDir,
                      std::string_view password, const ZipEntryFilter &filter, const ZipProgress &progress,
                      const std::atomic<bool> *cancel, std::uint64_t maxTotalBytes = kZipDefaultMaxExtractBytes);

int extractAllTo(const std::filesystem::path &archivePath, const std::filesystem::path &destDir,
                 std::string_view password, const ZipProgress &progress, const std::atomic<bool> *cancel,
                 std::uint64_t maxTotalBytes = kZipDefaultMaxExtractBytes);

// True when candidate, lexically normalised, lies inside base (base itself
// counts as inside; another root does not).
bool isPathWithin(const std::filesystem::path &base, const std::filesystem::path &candidate);

// The relative path an entry name is written to, or nothing when the name is
// unsafe (absolute, drive-qualified, an embedded NUL, or climbing above the
// destination). '/' and '\\' both separate; "." elements vanish; trailing dots
// and spaces are dropped from each element ("sub. /file." -> "sub/file"); an
// element of only dots and spaces is a parent step. An empty result means the
// destination itself.
std::optional<std::filesystem::path> sanitizeEntryPath(std::string_view name);

} // namespace jx
