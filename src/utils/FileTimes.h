#pragma once
// File modification times in milliseconds since the Unix epoch.

#include <cstdint>
#include <filesystem>

namespace jx {

// The file's last modification time; 0 (with a warning) when it cannot be
// read or lies at or before the epoch.
std::int64_t fileModifiedTimeMs(const std::filesystem::path &path);

} // namespace jx
