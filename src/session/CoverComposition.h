#pragma once
// One instant of the timeline as a still picture, on the CPU with QPainter:
// the base clip with its canvas background, the overlays in lane order with
// placement, crop, flips, rotation, opacity, blend mode, blur, border and
// mockup decorations. It works on a composition frame it is given, so a
// worker can compose from a snapshot taken on the GUI thread.
//
// Not drawn yet: cutout, chroma key, colour filters, masks, mosaic and
// magnifier items, scripted effects and texts, whose CPU passes do not exist
// in this build; the component blend modes (hue, saturation, colour,
// luminosity) draw as normal.

#include <QImage>
#include <QPainter>

namespace jx {

struct CompositionFrame;

namespace cover {

// Premultiplied ARGB32 of exactly width x height over opaque black; null when
// a size is not positive or no visual layer is active in the frame.
QImage composeCoverFrame(const CompositionFrame &frame, int canvasWidth, int canvasHeight, int width, int height);

// The painter mode of a blend mode; the component modes (12 to 15) and
// unknown values draw as SourceOver.
QPainter::CompositionMode coverCompositionMode(int blendMode);

// Scaled down by factor and back up (a cheap blur); a factor <= 1 returns the image.
QImage blurByDownscale(const QImage &image, double factor);

} // namespace cover
} // namespace jx
