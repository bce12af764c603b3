#pragma once
// Reader of the HEIF container's item metadata (the 'meta' box): grid layout,
// display size and orientation of the primary item, and the coded image items
// with their decoder configuration and data. All numbers are big-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace jx::heic {

struct HeicItemExtent {
    uint32_t itemId = 0;
    int32_t constructionMethod = 0;  // 0 file offset, 1 offset in 'idat', 2 offset in another item
    uint64_t offset = 0;             // base offset + extent offset
    uint64_t length = 0;
};

struct HeicItemProperty {
    std::string type;           // four-character box type
    uint64_t payloadOffset = 0; // box start + 8
    uint64_t payloadSize = 0;
};

struct HeicMetaInfo {
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    int32_t gridRows = 0;
    int32_t gridColumns = 0;
    std::vector<uint32_t> tileOrder;  // the primary item's 'dimg' references
    int32_t rotationDegrees = 0;      // anticlockwise
    bool mirrorHorizontal = false;
};

// One HEVC-coded image item, ready to hand to a decoder.
struct HeicCodedItem {
    uint32_t itemId = 0;
    std::vector<uint8_t> config;  // the 'hvcC' payload (decoder extradata)
    std::vector<uint8_t> data;    // the item's bytes (length-prefixed NAL units)
    int32_t width = 0;            // from its 'ispe', 0 when absent
    int32_t height = 0;
};

HeicMetaInfo parseHeicMeta(const uint8_t *bytes, size_t size);
std::vector<HeicItemExtent> parseIloc(const uint8_t *payload, size_t size);
// Reads the properties of one item from the 'iprp' payload [begin, end).
void applyItemTransforms(const uint8_t *bytes, size_t size, size_t begin, size_t end, uint32_t itemId,
                         int32_t *displayWidth, int32_t *displayHeight, int32_t *rotation, bool *mirror);
// The 'hvc1' items of the file in 'iinf' order; empty when there are none.
std::vector<HeicCodedItem> parseHeicCodedItems(const uint8_t *bytes, size_t size);

} // namespace jx::heic
