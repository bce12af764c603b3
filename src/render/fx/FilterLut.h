#pragma once
// The lookup-table cache of one set of raster primitives: a filter id (or,
// for id 0, a file path) to the 512 x 512 lookup texture of its table. Every
// result, a failed load's 0 included, is kept until clear(), so a broken
// table is read and reported once.
//
// Lookup image: 64 levels per channel in 8 x 8 tiles of 64 x 64; blue picks
// the tile (column b % 8, row b / 8), red is x and green y inside it; row 0 is
// the first row uploaded.
//
// GL calls: run on the thread whose context owns the textures.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace jx {

// A table as read from a text file: edge length n and n^3 outputs (red,
// green, blue), red index changing fastest.
struct ParsedCube {
    int n = 0;
    std::vector<std::array<float, 3>> entries;
};

class FilterLut {
public:
    FilterLut() = default;
    ~FilterLut();
    FilterLut(const FilterLut &) = delete;
    FilterLut &operator=(const FilterLut &) = delete;

    // The cached texture for the id (non-zero) or the path (id 0), loading it
    // on the first request; 0 when the table cannot be loaded.
    uint32_t textureFor(int64_t filterId, const std::string &path);
    // Reads a table by its extension (cube, 3dl, else an image); no caching.
    static uint32_t load(const std::string &path);
    static uint32_t loadCube(const std::string &path);
    static uint32_t load3DL(const std::string &path);
    static uint32_t loadHaldPng(const std::string &path);
    static uint32_t buildHaldTexture(const ParsedCube &cube);
    // Deletes every texture and forgets every entry.
    void clear();

private:
    std::unordered_map<int64_t, uint32_t> byId_;
    std::unordered_map<std::string, uint32_t> byPath_;
};

// Parsing without GL. False (with the reason logged) when the text is not a
// usable table.
bool parseCubeText(const std::string &text, const std::string &pathForLog, ParsedCube &out);
bool parse3dlText(const std::string &text, const std::string &pathForLog, ParsedCube &out);
// The 512 x 512 RGBA lookup image of a table (trilinear for n != 64).
std::vector<uint8_t> haldImageFromCube(const ParsedCube &cube);

} // namespace jx
