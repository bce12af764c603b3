#pragma once
// Mappings between item pixels and the normalised coordinates the project
// stores for points on a clip: slice UV (over the placed rectangle, for a
// blur centre) and content UV (over the unrotated, unmirrored picture, for a
// chroma pick), so a stored point rides along when the clip turns or flips.
// Pure functions; the forward and inverse mappings are exact inverses.

#include <QPointF>
#include <QRectF>

namespace jx {

struct SlicePlacement {
    QRectF canvasRect;         // placed rectangle in canvas pixels (rotated bounds for a turned clip)
    bool flipH = false;
    bool flipV = false;
    double rotationDeg = 0.0;  // clockwise on screen
    double contentWidth = 0.0; // unrotated picture in canvas pixels; 0 when not known
    double contentHeight = 0.0;
};

// item: the placed rectangle in item pixels.
QPointF sliceUvToItemPx(const QRectF &item, QPointF uv);
QPointF itemPxToSliceUv(const QRectF &item, QPointF px);  // clamped to 0..1
QPointF contentUvToItemPx(const SlicePlacement &p, const QRectF &item, QPointF uv);
QPointF itemPxToContentUv(const SlicePlacement &p, const QRectF &item, QPointF px);  // clamped to 0..1

} // namespace jx
