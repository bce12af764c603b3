#pragma once
// Plain text layers drawn with Qt's painter for the preview: the text at its
// style's font size scaled from the 375-unit reference width to the canvas,
// filled, outlined and on its background box when the style asks, wrapped at
// the fixed width when the text keeps one. Rasters are kept by a key over
// every input (an LRU of 64), so an unchanged caption is drawn once and a
// changed one never shows the old raster.
//
// Render thread only (one cache per renderer); Qt's painter on a QImage is
// safe off the GUI thread.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "render/PhotoLoader.h"
#include "render/TitleTemplateCompositor.h"

namespace jx {

struct CompositionLayer;

// The point size of a stored size on a canvas canvasWidth wide (1..1000).
int scaledFontPointSize(double storedPointSize, int canvasWidth);

class PreviewTextRaster {
public:
    static constexpr size_t kCapacity = 64;

    struct Raster {
        std::shared_ptr<const RgbaPremulImage> image;
        uint64_t key = 0;  // identifies the content: text, style and canvas width
    };
    // The raster of a text layer on a canvas canvasWidth wide, or an empty one
    // for an empty text.
    Raster rasterize(const CompositionLayer &layer, int canvasWidth);
    static uint64_t keyOf(const CompositionLayer &layer, int canvasWidth);
    size_t size() const { return map_.size(); }

    // The composed image of a title-template layer on a canvas of
    // canvasWidth x canvasHeight at its local time, or an empty raster when
    // the template cannot be composed.
    Raster composeTemplate(const CompositionLayer &layer, int canvasWidth, int canvasHeight, int64_t localUs,
                           const tpl::TemplateImageLoader &imageLoader = {});
    // The boxes of the text fields drawn in that image, in select order.
    std::vector<tpl::TitleFieldRect> templateFieldRects(const CompositionLayer &layer, int canvasWidth,
                                                        int canvasHeight);

private:
    tpl::TitleTemplateCompositor templates_{kCapacity};
    std::list<std::pair<uint64_t, std::shared_ptr<const RgbaPremulImage>>> lru_;
    std::unordered_map<uint64_t, decltype(lru_)::iterator> map_;
};

} // namespace jx
