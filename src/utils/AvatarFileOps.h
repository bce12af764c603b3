#pragma once
// Checks and stores a downloaded avatar picture.

#include <filesystem>
#include <string>

namespace jx {

// True when the bytes begin with the PNG signature or the JPEG start bytes.
bool looksLikePngOrJpeg(const std::string &bytes);

// Writes the bytes to "<target>.tmp" and renames it over the target, so the
// target holds either its previous content or exactly these bytes.
bool writeAvatarAtomically(const std::filesystem::path &target, const std::string &bytes);

} // namespace jx
