#pragma once
// Colour texts of the project records: "RRGGBBAA" and "RRGGBB" hexadecimal
// texts to and from 32-bit ARGB values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jx {

// Eight hexadecimal digits RRGGBBAA (a leading '#' allowed) as ARGB; any other text gives the fallback.
uint32_t argbFromHexRgba(std::string_view text, uint32_t fallback);
// Channel-by-channel blend of two ARGB values, rounded.
uint32_t lerpArgb(uint32_t a, uint32_t b, double e);
// "#RRGGBB" or "RRGGBB" as six upper-case digits; empty when not such a text.
std::optional<std::string> normalizeHexRgb(std::string_view text);
// r, g, b, a in 0..1 from "RRGGBB[AA]"; 1.0 for a missing or invalid pair, all 1.0 below 6 characters.
std::array<float, 4> parseHexRgba(std::string_view text);

} // namespace jx
