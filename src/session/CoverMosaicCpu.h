#pragma once
// The mosaic effect layer on the project cover, on the CPU: the canvas
// composed so far is pixelated (squares, triangles, hexagons) or blurred
// inside the layer's rectangle, optionally through an SVG shape.

#include <QImage>
#include <QRect>

#include "project/EffectStates.h"

namespace jx {

void applyCoverMosaicCpu(QImage &canvas, const QRect &rect, const MosaicModel &mosaic, float opacity);

} // namespace jx
