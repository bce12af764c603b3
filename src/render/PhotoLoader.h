#pragma once
// Still pictures as the renderers draw them: a packed, premultiplied RGBA
// image, optionally bounded by a long edge, and its conversions to planar
// YUV 4:2:0 (the colour convention of core/ColorMatrix.h) and to an alpha
// matte. Raster files go through Qt's image reader (EXIF orientation applied,
// the decode size asked of the reader); SVG through Qt's SVG renderer after an
// optional recolouring; what the reader cannot open goes to libheif, LibRaw
// and FFmpeg in that order.
//
// Free functions without state: safe on any thread, concurrently.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/VideoFrameYuv420.h"

class QByteArray;
class QImage;

namespace jx {

// Rows top first, R G B A per pixel, colour premultiplied, no row padding.
struct RgbaPremulImage {
    std::vector<uint8_t> bytes;
    int32_t width = 0;
    int32_t height = 0;

    bool isValid() const {
        return width > 0 && height > 0 && bytes.size() == std::size_t(width) * std::size_t(height) * 4u;
    }
    // Shrinks so the long edge is maxLongEdge rounded down to even (sides even,
    // at least 2). No-op for maxLongEdge <= 0, an invalid or small-enough
    // image. False only when shrinking was needed and failed.
    bool downscaleToMaxLongEdge(int maxLongEdge);
};

using SvgColorMap = std::map<std::string, std::string>;

// Loads path (UTF-8) into out; maxLongEdge <= 0 means no bound. colorMap
// recolours SVG pictures (may be null or empty). True when out is valid.
bool loadPhotoToRgbaPremul(const std::string &path, RgbaPremulImage *out, int maxLongEdge,
                           const SvgColorMap *colorMap);

// The text of an SVG file as the renderers load it: without a leading
// byte-order mark and leading white space; empty when unreadable.
QByteArray readSvgSourceBytes(const std::string &path);

// A copy of image as a premultiplied RGBA record (empty for a null image).
RgbaPremulImage rgbaPremulImageFromQImage(const QImage &image);

// Planar 4:2:0 of the top-left even-sized part of in.
bool convertRgbaPremulToYuv420(const RgbaPremulImage &in, VideoFrameYuv420 *out);

// The alpha of in as the luma of a matte frame (chroma 128); false, out
// untouched, when in is fully opaque (or unusable).
bool alphaPlaneToYuv420(const RgbaPremulImage &in, VideoFrameYuv420 *out);

// A limited-range black frame of width x height.
void initBlackYuv420(VideoFrameYuv420 *frame, int width, int height);

} // namespace jx
