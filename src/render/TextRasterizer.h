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
#include <string>
#include <unordered_map>
#include <vector>

#include "project/CompositionLayer.h"
#include "render/PhotoLoader.h"

namespace jx {

class TextRasterizer {
public:
    static constexpr size_t kCapacity = 64;

    // The raster of the layer's text on a canvas of canvasWidth; an invalid
    // image for empty text. The reference stays valid until the next call.
    const RgbaPremulImage &rasterize(const CompositionLayer &layer, int canvasWidth);
    void clearCache();

private:
    std::list<std::pair<std::string, RgbaPremulImage>> entries_; // most recent first
    std::unordered_map<std::string, std::list<std::pair<std::string, RgbaPremulImage>>::iterator> index_;
    RgbaPremulImage empty_;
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
