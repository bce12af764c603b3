#pragma once
// The magnifier effect layer on the project cover, on the CPU: the canvas
// inside the layer's rectangle shown enlarged through a lens shape, with an
// optional border ring and decorative overlay, rotated with the layer.

#include <QImage>
#include <QRect>

#include "project/EffectStates.h"

namespace jx {

void applyCoverMagnifierCpu(QImage &canvas, const QRect &rect, const MagnifierModel &magnifier, float opacity,
                            float rotationDeg);

} // namespace jx
