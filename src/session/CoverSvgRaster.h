#pragma once
// Shape masks and overlays of the cover's effect layers: SVG text rendered
// once per process to 512 x 512 and sampled bilinearly, plus the region
// bookkeeping the CPU effect layers share. Thread-safe: each cache has its
// own mutex.

#include <QImage>
#include <QRect>

#include <array>
#include <string>

namespace jx::detail {

enum class CoverSvgCache { MosaicMask, MagnifierMask, MagnifierOverlay, MaskShapeFile, MaskCustom };

// The 512 x 512 raster of the SVG text (for MaskShapeFile: of the SVG file
// at that path), or null (a failure is remembered).
QImage coverSvgRaster(CoverSvgCache cache, const std::string &svg);

// The raster's four channels sampled bilinearly at (u, v) in [0, 1]; zeros outside.
std::array<float, 4> sampleRasterBilinear(const QImage &raster, float u, float v);

// The common start of an effect layer on the canvas: the rectangle clipped
// to the canvas (empty: nothing to do), the canvas made 32-bit ARGB
// (premultiplied unless it already was ARGB32), and the pixels under it.
struct CoverRegion {
    QRect rect;
    QImage pixels;
};
CoverRegion takeCoverRegion(QImage &canvas, const QRect &rect);

} // namespace jx::detail
