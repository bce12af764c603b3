#pragma once
// Pixel sizes of the SVG shapes behind magnifier and mosaic layers.

#include "project/EffectStates.h"

namespace jx {

struct SvgPixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const SvgPixelSize &) const = default;
};

// Size declared by the first <svg> start tag with width="N" before height="N"
// (plain decimal numbers), rounded half away from zero; 0 x 0 when not found
// or when either number is not above 0.
SvgPixelSize svgPixelSize(const std::string &svgText);
// Size of the lens shape; 1000 x 1000 when it declares none.
SvgPixelSize magnifierMaskPixelSize(const MagnifierModel &m);
// Size of the area shape: its SVG, else its stored size, else 1000 x 1000.
SvgPixelSize mosaicMaskPixelSize(const MosaicModel &m);

// Names the project model's operations use for the same rules.
inline SvgPixelSize svgSizeFromText(const std::string &svgText) { return svgPixelSize(svgText); }
inline SvgPixelSize mosaicShapeSize(const MosaicModel &m) { return mosaicMaskPixelSize(m); }

} // namespace jx
