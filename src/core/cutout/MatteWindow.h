#pragma once
// The source window a cutout matte file covers, read back from its name: the
// store names each matte "<key>_<startUs>_<endUs>" so that a frame's time in
// the matte is its source time minus the window start.

#include <cstdint>
#include <filesystem>

namespace jx::core::cutout {

// The two decimal numbers at the end of the file stem; false (outputs
// untouched) when either is missing or not a plain number.
bool parseMatteWindow(const std::filesystem::path &mattePath, int64_t *startUs, int64_t *endUs);

} // namespace jx::core::cutout
