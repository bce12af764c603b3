#include "project/HexColor.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace jx {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Value of the two digits at pos, or -1.
int hexPair(std::string_view text, std::size_t pos) {
    const int hi = hexDigit(text[pos]);
    const int lo = hexDigit(text[pos + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

} // namespace

uint32_t argbFromHexRgba(std::string_view text, uint32_t fallback) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 8) return fallback;
    uint32_t rgba = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) return fallback;
        rgba = (rgba << 4) | static_cast<uint32_t>(d);
    }
    return (rgba >> 8) | (rgba << 24);
}

uint32_t lerpArgb(uint32_t a, uint32_t b, double e) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double ca = static_cast<double>((a >> shift) & 0xFFu);
        const double cb = static_cast<double>((b >> shift) & 0xFFu);
        const double v = std::clamp(std::round(ca + (cb - ca) * e), 0.0, 255.0);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

std::optional<std::string> normalizeHexRgb(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::string out;
    for (char c : text) {
        if (hexDigit(c) < 0) return std::nullopt;
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

std::array<float, 4> parseHexRgba(std::string_view text) {
    std::array<float, 4> rgba{1.0f, 1.0f, 1.0f, 1.0f};
    if (text.size() < 6) return rgba;
    const std::size_t pairs = text.size() >= 8 ? 4 : 3;
    for (std::size_t i = 0; i < pairs; ++i) {
        const int v = hexPair(text, i * 2);
        rgba[i] = v < 0 ? 1.0f : static_cast<float>(v) / 255.0f;
    }
    return rgba;
}

} // namespace jx
