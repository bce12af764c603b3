#pragma once
// The preview's texts: plain text layers through the program's one text
// rasteriser (the export and the cover draw with the same one, so a caption
// has one size everywhere), and title-template layers through the template
// compositor. Rasters are kept by a key over every input (an LRU of 64), so an
// unchanged caption is drawn once and a changed one never shows the old
// raster.
//
// Render thread only (one cache per renderer); Qt's painter on a QImage is
// safe off the GUI thread.

#include <cstdint>
#include <memory>
#include <string>

#include "render/PhotoLoader.h"
#include "render/TextRasterizer.h"
#include "render/TitleTemplateCompositor.h"

namespace jx {

struct CompositionLayer;

class PreviewTextRaster {
public:
    static constexpr size_t kCapacity = TextRasterizer::kCapacity;

    // The raster of a text layer on a canvas canvasWidth wide, or an empty one
    // for an empty text.
    TextRaster rasterize(const CompositionLayer &layer, int canvasWidth) { return text_.rasterize(layer, canvasWidth); }
    size_t size() const { return text_.size(); }

    // The composed image of a title-template layer on a canvas of
    // canvasWidth x canvasHeight at its local time, or an empty raster when
    // the template cannot be composed.
    TextRaster composeTemplate(const CompositionLayer &layer, int canvasWidth, int canvasHeight, int64_t localUs,
                               const tpl::TemplateImageLoader &imageLoader = {});
    // The boxes of the text fields drawn in that image, in select order.
    std::vector<tpl::TitleFieldRect> templateFieldRects(const CompositionLayer &layer, int canvasWidth,
                                                        int canvasHeight);

private:
    TextRasterizer text_;
    tpl::TitleTemplateCompositor templates_{kCapacity};
};

} // namespace jx
