#pragma once
// Data folders that ship beside the executable.

#include <string>

namespace jx {

// `relative` (a '/'-separated folder path) below applicationDir, else the
// first "resources/<relative>" below applicationDir or one of its three
// nearest ancestors; the absolute path, or empty when none exists.
std::string locateBundleFolderFrom(const std::string &applicationDir, const std::string &relative);

} // namespace jx
