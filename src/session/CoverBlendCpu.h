#pragma once
// The four non-separable blend modes (hue 12, saturation 13, colour 14,
// luminosity 15) composited on the CPU onto the project cover; the painter
// has composition modes for all the others. Pure; any thread.

#include <QImage>
#include <QRectF>

namespace jx {

bool coverBlendNeedsCpu(int blendMode);
// Blends layer, stretched over rect (canvas pixels, nearest sampling), onto
// the premultiplied ARGB32 canvas in place. Unsuitable inputs change nothing.
void applyCoverBlendCpu(QImage &canvas, const QRectF &rect, const QImage &layer, int blendMode);

} // namespace jx
