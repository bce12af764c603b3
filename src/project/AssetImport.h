#pragma once
// Imports media files into a project folder under content-addressed names:
// the 64-bit XXH3 of the file's bytes as 16 lower-case hex digits plus the
// source's extension, so the same content is stored once however often and
// under whatever name it is imported.
//
// A copy is written under a temporary name and renamed into place without
// replacing anything, so a file at a hash name is always complete; finding one
// there means the import is already done. Safe to call from several threads,
// also for identical content into the same folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jx {

// Copies source into destDir (created with its parents) and returns the
// stored path in UTF-8; empty on failure (logged), including an unreadable
// source.
std::string importAssetTo(const std::filesystem::path &source, const std::filesystem::path &destDir);

// The stored name of source; the source's own file name when it cannot be read.
std::string contentHashFileName(const std::filesystem::path &source);

// XXH3-64 of the file's bytes, read in 64 KiB blocks; absent when unreadable.
std::optional<std::uint64_t> fileContentHash(const std::filesystem::path &source);

// 16 lower-case hex digits, leading zeros kept.
std::string contentHashHex(std::uint64_t hash);

// The path used to read and copy a source. Paths have no length limit to
// work around here, so this is the path itself.
std::filesystem::path toLongPath(const std::filesystem::path &path);

} // namespace jx
