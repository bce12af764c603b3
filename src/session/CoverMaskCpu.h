#pragma once
// A clip's mask on the project cover, on the CPU: the layer's alpha times
// the coverage of a line, mirror band, circle, rounded rectangle, built-in
// shape or custom SVG shape, with feather and invert, computed like the
// preview's mask so that the cover matches it.

#include <QImage>

#include "project/EffectStates.h"

namespace jx {

// The masked layer as non-premultiplied ARGB32, or a copy. boxWidth and
// boxHeight: the layer's destination size on the canvas (<= 0: the image's).
QImage applyCoverMaskCpu(const QImage &layer, const MaskModel &mask, int boxWidth, int boxHeight);

} // namespace jx
