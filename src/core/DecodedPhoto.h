#pragma once
// The pixels of a still photo as the HEIC, HEIF and camera-RAW decoders return
// them: rows top to bottom without gaps. HEIC/HEIF write RGBA (straight
// alpha), camera RAW writes RGB.

#include <cstdint>
#include <vector>

namespace jx {

struct DecodedPhoto {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;

    bool isValid(int bytesPerPixel) const {
        return width > 0 && height > 0 &&
               pixels.size() == size_t(width) * size_t(height) * size_t(bytesPerPixel);
    }
};

} // namespace jx
