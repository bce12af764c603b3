#include "core/raw/DngTestWriter.h"

#include <algorithm>
#include <cstring>

namespace jx::test {
namespace {

enum Type : uint16_t { BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SRATIONAL = 10 };

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::string payload;  // little-endian bytes
};

void le16(std::string &s, uint32_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
void le32(std::string &s, uint32_t v) {
    le16(s, v & 0xFFFF);
    le16(s, v >> 16);
}

Entry shorts(uint16_t tag, std::vector<uint32_t> v) {
    Entry e{tag, SHORT, uint32_t(v.size()), {}};
    for (auto x : v) le16(e.payload, x);
    return e;
}
Entry longs(uint16_t tag, std::vector<uint32_t> v) {
    Entry e{tag, LONG, uint32_t(v.size()), {}};
    for (auto x : v) le32(e.payload, x);
    return e;
}
Entry bytes(uint16_t tag, std::vector<uint8_t> v) {
    return {tag, BYTE, uint32_t(v.size()), std::string(v.begin(), v.end())};
}
Entry ascii(uint16_t tag, const std::string &s) { return {tag, ASCII, uint32_t(s.size() + 1), s + '\0'}; }
Entry rationals(uint16_t tag, uint16_t type, std::vector<std::pair<int32_t, int32_t>> v) {
    Entry e{tag, type, uint32_t(v.size()), {}};
    for (auto [a, b] : v) {
        le32(e.payload, uint32_t(a));
        le32(e.payload, uint32_t(b));
    }
    return e;
}

// One IFD at offset base followed by its out-of-line values.
std::string ifd(std::vector<Entry> entries, uint32_t base) {
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
    const uint32_t size = 2 + uint32_t(entries.size()) * 12 + 4;
    std::string out, extra;
    le16(out, uint32_t(entries.size()));
    for (const auto &e : entries) {
        le16(out, e.tag);
        le16(out, e.type);
        le32(out, e.count);
        if (e.payload.size() <= 4) {
            std::string p = e.payload;
            p.resize(4, '\0');
            out += p;
        } else {
            le32(out, base + size + uint32_t(extra.size()));
            extra += e.payload;
            if (extra.size() % 2) extra.push_back('\0');
        }
    }
    le32(out, 0);
    return out + extra;
}

} // namespace

std::string buildDng(const DngSpec &s) {
    std::string raw;
    static constexpr uint32_t kBayer[] = {3000, 1500, 1500, 800};
    for (int y = 0; y < s.rawHeight; ++y)
        for (int x = 0; x < s.rawWidth; ++x) le16(raw, kBayer[(y % 2) * 2 + (x % 2)]);
    std::string preview = s.previewJpeg;
    if (preview.empty()) {
        for (int y = 0; y < s.previewHeight; ++y) {
            for (int x = 0; x < s.previewWidth; ++x) {
                const bool left = x < s.previewWidth / 2;
                const bool top = y < s.previewHeight / 2;
                preview.push_back(char(left ? 200 : 10));
                preview.push_back(char(10));
                preview.push_back(char(top ? 10 : 200));
            }
        }
    }
    const bool jpeg = !s.previewJpeg.empty();
    auto make = [&](uint32_t subOff, uint32_t prevOff, uint32_t rawOff, uint32_t base0, uint32_t base1) {
        std::vector<Entry> e0 = {
            longs(254, {1}),
            longs(256, {uint32_t(s.previewWidth)}),
            longs(257, {uint32_t(s.previewHeight)}),
            shorts(258, {8, 8, 8}),
            shorts(259, {jpeg ? 7u : 1u}),
            shorts(262, {jpeg ? 6u : 2u}),
            ascii(271, "Canon"),
            ascii(272, "JXTEST1"),
            longs(273, {prevOff}),
            shorts(274, {uint32_t(s.orientation)}),
            shorts(277, {3}),
            longs(278, {uint32_t(s.previewHeight)}),
            longs(279, {uint32_t(preview.size())}),
            shorts(284, {1}),
            longs(330, {subOff}),
            bytes(50706, {1, 4, 0, 0}),
            bytes(50707, {1, 1, 0, 0}),
            ascii(50708, "JXTEST1"),
            rationals(50721, SRATIONAL,
                      {{10000, 10000}, {0, 10000}, {0, 10000}, {0, 10000}, {10000, 10000}, {0, 10000}, {0, 10000},
                       {0, 10000}, {10000, 10000}}),
            rationals(50728, RATIONAL, {{1, 2}, {1, 1}, {1, 1}}),
            shorts(50778, {21}),
        };
        std::vector<Entry> e1 = {
            longs(254, {0}),
            longs(256, {uint32_t(s.rawWidth)}),
            longs(257, {uint32_t(s.rawHeight)}),
            shorts(258, {16}),
            shorts(259, {1}),
            shorts(262, {32803}),
            longs(273, {rawOff}),
            shorts(277, {1}),
            longs(278, {uint32_t(s.rawHeight)}),
            longs(279, {uint32_t(raw.size())}),
            shorts(284, {1}),
            shorts(33421, {2, 2}),
            bytes(33422, {0, 1, 1, 2}),
            longs(50717, {4095}),
        };
        return std::make_pair(ifd(e0, base0), ifd(e1, base1));
    };
    // Sizes do not depend on the offsets: lay out once, then again with them.
    auto [a0, a1] = make(0, 0, 0, 8, 0);
    const uint32_t subOff = 8 + uint32_t(a0.size());
    const uint32_t prevOff = subOff + uint32_t(a1.size());
    const uint32_t rawOff = prevOff + uint32_t(preview.size());
    auto [i0, i1] = make(subOff, prevOff, rawOff, 8, subOff);
    std::string out = std::string("II*\0", 4);
    le32(out, 8);
    return out + i0 + i1 + preview + raw;
}

} // namespace jx::test
