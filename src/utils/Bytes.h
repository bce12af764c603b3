#pragma once
// Byte strings shared by the cipher, key and zip helpers.

#include <cstdint>
#include <string_view>
#include <vector>

namespace jx {

using ByteVector = std::vector<std::uint8_t>;

inline ByteVector toBytes(std::string_view text) { return ByteVector(text.begin(), text.end()); }

} // namespace jx
