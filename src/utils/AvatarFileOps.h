#pragma once
// Checks and stores a downloaded avatar picture.

#include <filesystem>
#include <string>

namespace jx {

// True when the bytes begin with the PNG signature or the JPEG start bytes.
bool looksLikePngOrJpeg(const std::string &bytes);

// Replaces the target with the bytes through the atomic file write, so it
// holds either its previous content or exactly these bytes.
bool writeAvatarAtomically(const std::filesystem::path &target, const std::string &bytes);

} // namespace jx
