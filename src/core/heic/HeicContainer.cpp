#include "core/heic/HeicContainer.h"

#include <algorithm>
#include <cstring>

#include "utils/Log.h"

namespace jx::heic {
namespace {

uint32_t be16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// An unsigned number of n bytes (0..8) at p.
uint64_t beN(const uint8_t *p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

std::string fourcc(const uint8_t *p) { return std::string(reinterpret_cast<const char *>(p), 4); }

struct Box {
    size_t start = 0;
    size_t end = 0;
    std::string type;
};

// The children of [begin, end): stops at a child shorter than 8 bytes or past the end.
std::vector<Box> childBoxes(const uint8_t *bytes, size_t begin, size_t end) {
    std::vector<Box> out;
    size_t pos = begin;
    while (pos + 8 <= end) {
        const uint32_t sz = be32(bytes + pos);
        if (sz < 8 || pos + sz > end) break;
        out.push_back({pos, pos + sz, fourcc(bytes + pos + 4)});
        pos += sz;
    }
    return out;
}

// The 'meta' box of the file, found as the top-level walk describes.
bool findMeta(const uint8_t *bytes, size_t size, Box *meta) {
    size_t pos = 0;
    while (pos + 8 <= size) {
        const uint32_t sz = be32(bytes + pos);
        if (sz < 8) {
            pos += 8;  // size 0 (to the end) and 1 (64-bit size) are stepped over
            continue;
        }
        if (pos + sz > size) return false;
        if (std::memcmp(bytes + pos + 4, "meta", 4) == 0) {
            *meta = {pos, pos + sz, "meta"};
            return true;
        }
        pos += sz;
    }
    return false;
}

// The children of 'meta' we need, and the property list and associations.
struct MetaBoxes {
    uint32_t primary = 0;
    bool haveIprp = false;
    size_t iprpBegin = 0, iprpEnd = 0;
    Box iref, iinf;
    bool haveIref = false, haveIinf = false;
    std::vector<HeicItemExtent> extents;
    bool haveIdat = false;
    size_t idatOffset = 0, idatEnd = 0;
};

MetaBoxes scanMeta(const uint8_t *bytes, const Box &meta) {
    MetaBoxes m;
    for (const Box &b : childBoxes(bytes, meta.start + 12, meta.end)) {
        const size_t len = b.end - b.start;
        if (b.type == "pitm") {
            if (len >= 9) {
                const uint8_t version = bytes[b.start + 8];
                if (version == 0 && len >= 14) m.primary = be16(bytes + b.start + 12);
                else if (version != 0 && len >= 16) m.primary = be32(bytes + b.start + 12);
            }
        } else if (b.type == "iprp") {
            m.haveIprp = true;
            m.iprpBegin = b.start + 8;
            m.iprpEnd = b.end;
        } else if (b.type == "iref") {
            m.iref = b;
            m.haveIref = true;
        } else if (b.type == "iinf") {
            m.iinf = b;
            m.haveIinf = true;
        } else if (b.type == "iloc") {
            m.extents = parseIloc(bytes + b.start + 8, len - 8);
        } else if (b.type == "idat") {
            m.haveIdat = true;
            m.idatOffset = b.start + 8;
            m.idatEnd = b.end;
        }
    }
    return m;
}

std::vector<uint32_t> dimgOf(const uint8_t *bytes, const Box &iref, uint32_t primary) {
    std::vector<uint32_t> order;
    const size_t len = iref.end - iref.start;
    if (len < 12) return order;
    const bool wide = bytes[iref.start + 8] != 0;
    const size_t idBytes = wide ? 4 : 2;
    for (const Box &ref : childBoxes(bytes, iref.start + 12, iref.end)) {
        if (ref.type != "dimg") continue;
        if (ref.end - ref.start < (wide ? 14u : 12u)) continue;
        size_t p = ref.start + 8;
        const uint32_t from = wide ? be32(bytes + p) : be16(bytes + p);
        p += idBytes;
        const uint32_t count = be16(bytes + p);
        p += 2;
        if (from != primary && primary != 0) continue;
        order.clear();
        for (uint32_t i = 0; i < count && p + idBytes <= iref.end; ++i, p += idBytes)
            order.push_back(wide ? be32(bytes + p) : be16(bytes + p));
    }
    return order;
}

// Property list of every 'ipco' and the last 'ipma', as association pairs.
struct ItemProperties {
    std::vector<HeicItemProperty> properties;
    bool ipmaFound = false;
    bool ipmaTruncated = false;
    std::vector<std::pair<uint32_t, uint32_t>> associations;  // (item id, property index from 1)
};

ItemProperties readProperties(const uint8_t *bytes, size_t begin, size_t end) {
    ItemProperties out;
    Box ipma;
    for (const Box &b : childBoxes(bytes, begin, end)) {
        if (b.type == "ipco") {
            for (const Box &c : childBoxes(bytes, b.start + 8, b.end))
                out.properties.push_back({c.type, c.start + 8, c.end - c.start - 8});
        } else if (b.type == "ipma") {
            ipma = b;
            out.ipmaFound = true;
        }
    }
    if (!out.ipmaFound) return out;
    const size_t payload = ipma.start + 8;
    if (ipma.end - payload < 4) {
        out.ipmaTruncated = true;
        return out;
    }
    const uint8_t version = bytes[payload];
    const bool wideIndex = bytes[payload + 3] & 1;
    size_t p = payload + 4;
    if (p + 4 > ipma.end) return out;
    const uint32_t entries = be32(bytes + p);
    p += 4;
    for (uint32_t e = 0; e < entries; ++e) {
        const size_t idBytes = version == 0 ? 2 : 4;
        if (p + idBytes + 1 > ipma.end) break;
        const uint32_t item = version == 0 ? be16(bytes + p) : be32(bytes + p);
        p += idBytes;
        const uint8_t n = bytes[p++];
        for (uint8_t a = 0; a < n; ++a) {
            uint32_t index;
            if (wideIndex) {
                if (p + 2 > ipma.end) return out;
                index = be16(bytes + p) & 0x7FFF;
                p += 2;
            } else {
                if (p + 1 > ipma.end) return out;
                index = bytes[p] & 0x7F;
                p += 1;
            }
            out.associations.emplace_back(item, index);
        }
    }
    return out;
}

// The bytes of an item from its extents; false for extents we cannot reach.
bool itemBytes(const uint8_t *bytes, size_t size, const MetaBoxes &m, uint32_t itemId, std::vector<uint8_t> *out) {
    out->clear();
    bool any = false;
    for (const auto &e : m.extents) {
        if (e.itemId != itemId) continue;
        any = true;
        uint64_t start = e.offset;
        uint64_t limit = size;
        if (e.constructionMethod == 1) {
            if (!m.haveIdat) return false;
            start += m.idatOffset;
            limit = m.idatEnd;
        } else if (e.constructionMethod != 0) {
            return false;
        }
        if (e.length == 0 || start > limit || e.length > limit - start) return false;
        out->insert(out->end(), bytes + start, bytes + start + e.length);
    }
    return any;
}

} // namespace

std::vector<HeicItemExtent> parseIloc(const uint8_t *d, size_t size) {
    std::vector<HeicItemExtent> out;
    if (size < 8) {
        SPDLOG_WARN("[HEIC] parseIloc: iloc box too small ({} bytes), skipping", size);
        return out;
    }
    const uint8_t version = d[0];
    const int offsetSize = d[4] >> 4;
    const int lengthSize = d[4] & 0xF;
    const int baseOffsetSize = d[5] >> 4;
    const int indexSize = (version == 1 || version == 2) ? (d[5] & 0xF) : 0;
    size_t p = 6;
    uint32_t count = 0;
    if (version == 2) {
        if (size < 10) return out;
        count = be32(d + 6);
        p = 10;
    } else {
        count = be16(d + 6);
        p = 8;
    }
    const size_t idBytes = version == 2 ? 4 : 2;
    for (uint32_t i = 0; i < count; ++i) {
        if (p + idBytes > size) {
            SPDLOG_WARN("[HEIC] parseIloc: truncated at entry {}/{}, returning {} parsed so far", i, count, out.size());
            return out;
        }
        const uint32_t id = version == 2 ? be32(d + p) : be16(d + p);
        p += idBytes;
        int method = 0;
        if (version == 1 || version == 2) {
            if (p + 2 > size) return out;
            method = d[p + 1] & 0xF;
            p += 2;
        }
        if (p + 2 + size_t(baseOffsetSize) + 2 > size) return out;
        p += 2;  // data reference index
        const uint64_t base = beN(d + p, baseOffsetSize);
        p += size_t(baseOffsetSize);
        const uint32_t extents = be16(d + p);
        p += 2;
        for (uint32_t e = 0; e < extents; ++e) {
            if (p + size_t(indexSize) + size_t(offsetSize) + size_t(lengthSize) > size) return out;
            p += size_t(indexSize);
            const uint64_t off = beN(d + p, offsetSize);
            p += size_t(offsetSize);
            const uint64_t len = beN(d + p, lengthSize);
            p += size_t(lengthSize);
            out.push_back({id, method, base + off, len});
        }
    }
    return out;
}

void applyItemTransforms(const uint8_t *bytes, size_t size, size_t begin, size_t end, uint32_t itemId,
                         int32_t *displayWidth, int32_t *displayHeight, int32_t *rotation, bool *mirror) {
    if (begin >= end || end > size) {
        SPDLOG_WARN("[HEIC] applyItemTransforms: malformed iprp range [{}, {}) for item {}", begin, end, itemId);
        return;
    }
    const ItemProperties props = readProperties(bytes, begin, end);
    if (!props.ipmaFound || props.properties.empty()) {
        SPDLOG_WARN("[HEIC] applyItemTransforms: iprp missing ipco/ipma for item {} (ipmaFound={} ipcoChildren={})",
                    itemId, props.ipmaFound, props.properties.size());
        return;
    }
    if (props.ipmaTruncated) {
        SPDLOG_WARN("[HEIC] applyItemTransforms: truncated ipma box for item {}", itemId);
        return;
    }
    for (const auto &[item, index] : props.associations) {
        if (item != itemId || index < 1 || index > props.properties.size()) continue;
        const HeicItemProperty &prop = props.properties[index - 1];
        const uint64_t p = prop.payloadOffset;
        if (prop.type == "irot") {
            if (p < size) *rotation = int32_t(bytes[p] & 3) * 90;
        } else if (prop.type == "imir") {
            if (p < size) *mirror = (bytes[p] & 1) == 0;
        } else if (prop.type == "ispe") {
            if (p + 12 <= size) {
                *displayWidth = int32_t(be32(bytes + p + 4));
                *displayHeight = int32_t(be32(bytes + p + 8));
            }
        }
    }
}

HeicMetaInfo parseHeicMeta(const uint8_t *bytes, size_t size) {
    HeicMetaInfo info;
    Box meta;
    if (!findMeta(bytes, size, &meta) || meta.end - meta.start < 12) {
        SPDLOG_WARN("[HEIC] parseHeicMeta: no valid 'meta' box found ({} bytes scanned) -- grid layout/orientation "
                    "will use raster-order/no-rotation fallback",
                    size);
        return info;
    }
    const MetaBoxes m = scanMeta(bytes, meta);
    if (m.haveIref) info.tileOrder = dimgOf(bytes, m.iref, m.primary);
    if (m.primary != 0) {
        for (const auto &e : m.extents) {
            if (e.itemId != m.primary) continue;
            if (e.length < 8 || e.constructionMethod == 2) continue;
            uint64_t at = e.offset;
            if (e.constructionMethod == 1) {
                if (!m.haveIdat) continue;
                at += m.idatOffset;
            }
            if (at + 8 > size) continue;
            info.gridRows = bytes[at + 2] + 1;
            info.gridColumns = bytes[at + 3] + 1;
            break;
        }
    }
    if (m.haveIprp && m.primary != 0)
        applyItemTransforms(bytes, size, m.iprpBegin, m.iprpEnd, m.primary, &info.displayWidth, &info.displayHeight,
                            &info.rotationDegrees, &info.mirrorHorizontal);
    return info;
}

std::vector<HeicCodedItem> parseHeicCodedItems(const uint8_t *bytes, size_t size) {
    std::vector<HeicCodedItem> out;
    Box meta;
    if (!findMeta(bytes, size, &meta) || meta.end - meta.start < 12) return out;
    const MetaBoxes m = scanMeta(bytes, meta);
    if (!m.haveIinf || !m.haveIprp) return out;
    // Item ids of type 'hvc1', in 'iinf' order.
    std::vector<uint32_t> ids;
    const size_t len = m.iinf.end - m.iinf.start;
    if (len < 14) return out;
    const uint8_t version = bytes[m.iinf.start + 8];
    const size_t first = m.iinf.start + 12 + (version == 0 ? 2 : 4);
    for (const Box &infe : childBoxes(bytes, first, m.iinf.end)) {
        if (infe.type != "infe" || infe.end - infe.start < 12) continue;
        const uint8_t v = bytes[infe.start + 8];
        if (v < 2) continue;  // no item type before version 2
        size_t p = infe.start + 12;
        const size_t idBytes = v == 2 ? 2 : 4;
        if (p + idBytes + 2 + 4 > infe.end) continue;
        const uint32_t id = v == 2 ? be16(bytes + p) : be32(bytes + p);
        p += idBytes + 2;  // protection index
        if (std::memcmp(bytes + p, "hvc1", 4) == 0) ids.push_back(id);
    }
    if (ids.empty()) return out;
    const ItemProperties props = readProperties(bytes, m.iprpBegin, m.iprpEnd);
    for (uint32_t id : ids) {
        HeicCodedItem item;
        item.itemId = id;
        for (const auto &[owner, index] : props.associations) {
            if (owner != id || index < 1 || index > props.properties.size()) continue;
            const HeicItemProperty &prop = props.properties[index - 1];
            if (prop.type == "hvcC") {
                item.config.assign(bytes + prop.payloadOffset, bytes + prop.payloadOffset + prop.payloadSize);
            } else if (prop.type == "ispe" && prop.payloadSize >= 12) {
                item.width = int32_t(be32(bytes + prop.payloadOffset + 4));
                item.height = int32_t(be32(bytes + prop.payloadOffset + 8));
            }
        }
        if (item.config.empty()) continue;
        if (!itemBytes(bytes, size, m, id, &item.data)) continue;
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace jx::heic
