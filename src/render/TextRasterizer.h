#pragma once
// The one text rasteriser of the program: a text layer's plain text drawn
// into premultiplied RGBA at a canvas scale, with the font, fill, outline,
// shadow and background box of its style. The preview, the export and the
// cover all draw texts through it, so a caption has one size everywhere.
// Results are cached (64 entries) so a static text costs one rasterisation.
// Uses QPainter on a QImage: any thread with a QGuiApplication alive; one
// instance per thread.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "project/CompositionLayer.h"
#include "render/PhotoLoader.h"

namespace jx {

// The pixel size of a stored point size on a canvas canvasWidth wide: point
// sizes are authored for a 375-unit reference width (1..1000).
int scaledFontPointSize(double storedPointSize, int canvasWidth);

struct TextRaster {
    std::shared_ptr<const RgbaPremulImage> image; // null for an empty text
    uint64_t key = 0; // content key: changes with everything that changes the pixels
};

class TextRasterizer {
public:
    static constexpr size_t kCapacity = 64;

    // The raster of the layer's text on a canvas canvasWidth wide: the font
    // at scaledFontPointSize, wrapped at the fixed width when the text keeps
    // one, with its outline, shadow and background box. Held by the caller
    // as long as it needs it; an empty raster for an empty text.
    TextRaster rasterize(const CompositionLayer &layer, int canvasWidth);
    static uint64_t cacheKeyFor(const CompositionLayer &layer, int canvasWidth);
    size_t size() const { return map_.size(); }
    void clearCache();

private:
    std::list<std::pair<uint64_t, std::shared_ptr<const RgbaPremulImage>>> lru_; // most recent first
    std::unordered_map<uint64_t, decltype(lru_)::iterator> map_;
};

// Full-canvas decorations of titles, premultiplied RGBA of width x height,
// drawn in colour (0xAARRGGBB).
// The canvas filled with the colour, the text raster cut out of it at rect
// (rotated by degrees about the rectangle's centre).
RgbaPremulImage paintKnockoutTextCanvas(const RgbaPremulImage &text, uint32_t color, int width, int height,
                                        int rectX, int rectY, int rectW, int rectH, double degrees);
// A frame of width max(1, 0.12 x the shorter side) around the canvas.
RgbaPremulImage paintFrameBorderCanvas(uint32_t color, int width, int height);
// Two bars of height max(0, (height - width / 2.5) / 2) at the top and bottom.
RgbaPremulImage paintLetterboxBarsCanvas(uint32_t color, int width, int height);

} // namespace jx
