#pragma once
// Builds small HEIF files box by box for the HEIC tests: a grid item in 'idat'
// over HEVC tile items, with the properties a test asks for.

#include <cstdint>
#include <string>
#include <vector>

#include "core/heic/HeicContainer.h"

namespace jx::test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes &b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void put32(Bytes &b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
inline void putStr(Bytes &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }

inline Bytes box(const std::string &type, const Bytes &payload) {
    Bytes b;
    put32(b, uint32_t(payload.size() + 8));
    putStr(b, type);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
inline Bytes fullBox(const std::string &type, uint8_t version, uint32_t flags, const Bytes &payload) {
    Bytes p;
    p.push_back(version);
    p.push_back(uint8_t(flags >> 16));
    p.push_back(uint8_t(flags >> 8));
    p.push_back(uint8_t(flags));
    p.insert(p.end(), payload.begin(), payload.end());
    return box(type, p);
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct GridSpec {
    std::vector<heic::HeicCodedItem> tiles;  // item ids taken from their order: 2, 3, ...
    int rows = 2, columns = 2;
    int canvasWidth = 0, canvasHeight = 0;
    std::vector<uint32_t> dimgOrder;  // empty: tiles in item order
    int irot = -1;                    // -1: no 'irot'
    int imirAxis = -1;                // -1: no 'imir'
    bool gridInIdat = true;           // false: construction method 2 for the grid descriptor
};

// Runs heif-enc (libheif's encoder tool) on a PNG unless out exists; "" when it fails.
std::string heifEnc(const std::string &png, const std::string &out, std::vector<std::string> extra = {});
// A solid-colour HEVC tile item of w x h, taken from a file heif-enc made.
heic::HeicCodedItem colourTile(const std::string &colour, int w, int h);

inline Bytes buildGridHeif(const GridSpec &g) {
    const uint32_t gridId = 1;
    const size_t n = g.tiles.size();
    auto tileId = [](size_t i) { return uint32_t(2 + i); };

    Bytes ftyp = box("ftyp", cat({Bytes{'h', 'e', 'i', 'c'}, Bytes{0, 0, 0, 0}, Bytes{'m', 'i', 'f', '1', 'h', 'e', 'i', 'c'}}));
    Bytes hdlrP(4, 0);
    putStr(hdlrP, "pict");
    hdlrP.insert(hdlrP.end(), 13, 0);
    Bytes hdlr = fullBox("hdlr", 0, 0, hdlrP);
    Bytes pitmP;
    put16(pitmP, gridId);
    Bytes pitm = fullBox("pitm", 0, 0, pitmP);

    Bytes infes;
    auto infe = [&](uint32_t id, const char *type) {
        Bytes p;
        put16(p, id);
        put16(p, 0);
        putStr(p, type);
        p.push_back(0);
        return fullBox("infe", 2, 0, p);
    };
    infes = infe(gridId, "grid");
    for (size_t i = 0; i < n; ++i) infes = cat({infes, infe(tileId(i), "hvc1")});
    Bytes iinfP;
    put16(iinfP, uint32_t(n + 1));
    Bytes iinf = fullBox("iinf", 0, 0, cat({iinfP, infes}));

    std::vector<uint32_t> order = g.dimgOrder;
    if (order.empty())
        for (size_t i = 0; i < n; ++i) order.push_back(tileId(i));
    Bytes dimgP;
    put16(dimgP, gridId);
    put16(dimgP, uint32_t(order.size()));
    for (uint32_t id : order) put16(dimgP, id);
    Bytes iref = fullBox("iref", 0, 0, box("dimg", dimgP));

    // Properties: 1.. hvcC per tile, then tile ispe, canvas ispe, irot, imir.
    Bytes ipcoP;
    for (const auto &t : g.tiles) ipcoP = cat({ipcoP, box("hvcC", t.config)});
    auto ispe = [](int w, int h) {
        Bytes p;
        put32(p, uint32_t(w));
        put32(p, uint32_t(h));
        return fullBox("ispe", 0, 0, p);
    };
    const uint8_t tileIspe = uint8_t(n + 1), canvasIspe = uint8_t(n + 2), irotIdx = uint8_t(n + 3),
                  imirIdx = uint8_t(n + 4);
    ipcoP = cat({ipcoP, ispe(g.tiles[0].width, g.tiles[0].height), ispe(g.canvasWidth, g.canvasHeight),
                 box("irot", Bytes{uint8_t(g.irot < 0 ? 0 : g.irot)}), box("imir", Bytes{uint8_t(g.imirAxis < 0 ? 0 : g.imirAxis)})});
    Bytes ipmaP;
    put32(ipmaP, uint32_t(n + 1));
    put16(ipmaP, gridId);
    Bytes gridProps = {canvasIspe};
    if (g.irot >= 0) gridProps.push_back(irotIdx);
    if (g.imirAxis >= 0) gridProps.push_back(imirIdx);
    ipmaP.push_back(uint8_t(gridProps.size()));
    ipmaP.insert(ipmaP.end(), gridProps.begin(), gridProps.end());
    for (size_t i = 0; i < n; ++i) {
        put16(ipmaP, tileId(i));
        ipmaP.push_back(2);
        ipmaP.push_back(uint8_t(0x80 | (i + 1)));  // essential hvcC
        ipmaP.push_back(tileIspe);
    }
    Bytes iprp = box("iprp", cat({box("ipco", ipcoP), fullBox("ipma", 0, 0, ipmaP)}));

    Bytes gridDesc = {0, 0, uint8_t(g.rows - 1), uint8_t(g.columns - 1)};
    put16(gridDesc, uint32_t(g.canvasWidth));
    put16(gridDesc, uint32_t(g.canvasHeight));
    Bytes idat = box("idat", gridDesc);

    // iloc v1, offset and length 4 bytes, no base offset.
    auto iloc = [&](uint32_t mdatData) {
        Bytes p = {0x44, 0x00};
        put16(p, uint32_t(n + 1));
        put16(p, gridId);
        put16(p, g.gridInIdat ? 1 : 2);
        put16(p, 0);
        put16(p, 1);
        put32(p, 0);
        put32(p, 8);
        uint32_t off = mdatData;
        for (size_t i = 0; i < n; ++i) {
            put16(p, tileId(i));
            put16(p, 0);
            put16(p, 0);
            put16(p, 1);
            put32(p, off);
            put32(p, uint32_t(g.tiles[i].data.size()));
            off += uint32_t(g.tiles[i].data.size());
        }
        return fullBox("iloc", 1, 0, p);
    };
    auto meta = [&](uint32_t mdatData) {
        return fullBox("meta", 0, 0, cat({hdlr, pitm, iloc(mdatData), iinf, iref, iprp, idat}));
    };
    const size_t metaSize = meta(0).size();
    const uint32_t mdatData = uint32_t(ftyp.size() + metaSize + 8);
    Bytes mdatP;
    for (const auto &t : g.tiles) mdatP.insert(mdatP.end(), t.data.begin(), t.data.end());
    return cat({ftyp, meta(mdatData), box("mdat", mdatP)});
}

} // namespace jx::test
