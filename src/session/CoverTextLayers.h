#pragma once
// The texts of a cover picture, drawn over its clips and photos: plain texts
// rasterised at the output's resolution and placed as the preview places
// them, with their opacity and blend mode. Title templates need a template
// compositor, which this build does not have: they are left out.

#include <cstdint>
#include <vector>

#include <QImage>
#include <QPainter>

namespace jx {

struct CompositionLayer;

namespace cover {

struct CoverTextPlacement {
    int64_t timeUs = 0;
    int canvasWidth = 1, canvasHeight = 1; // project canvas
    double sx = 1.0, sy = 1.0;             // output pixels per canvas pixel
};

// Draws the text layers in their order onto canvas, whose painter is active
// (it may be ended and begun again for the component blend modes).
void drawCoverTexts(QPainter &painter, QImage &canvas, const std::vector<const CompositionLayer *> &texts,
                    const CoverTextPlacement &placement);

} // namespace cover
} // namespace jx
