#pragma once
// Unique keys of clip effects that also have a basic-effect number.

#include <cstdint>
#include <string>
#include <string_view>

namespace jx {

// The number of a key; 1000 (none) for the empty key and keys without one.
int32_t fxTypeForUniqueKey(std::string_view key);
// The key of a number; empty for numbers without a key.
std::string fxUniqueKeyForType(int32_t type);
// The motion, swing and flash presets (210 to 237): basic effects whose window
// keeps its loop length through a trim. The scene moves 200 to 205 are not.
bool isBasicFxPresetType(int32_t type);

} // namespace jx
