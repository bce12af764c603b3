#pragma once
// One instant of the timeline as a still picture, on the CPU with QPainter:
// the base clip with its canvas background, the overlays in lane order with
// placement, crop, flips, rotation, opacity, blend mode, border, cutout with
// outline, chroma key, blur, colour filter, mask, mockup decorations, the
// mosaic and magnifier items, and the texts on top. Scripted effects reach
// the picture only through an optional GPU bake. It works on a composition
// frame it is given, so a worker can compose from a snapshot taken on the
// GUI thread. Re-entrant: every call owns its readers, images and caches.

#include <functional>

#include <QImage>
#include <QPainter>
#include <QRectF>

#include "render/PixelRect.h"
#include "session/CoverFrames.h"
#include "session/CoverFxGpu.h"

namespace jx {

struct CompositionFrame;
struct CompositionLayer;

namespace cover {

// What a composition may use beyond the frame; every member is optional.
struct CoverServices {
    // The clip's cutout matte file; empty: no cutouts on the picture.
    MattePathLookup mattePath;
    // One layer with its scripted effects baked into a canvas-sized picture
    // (canvas width, height, request); a null answer draws the layer on the
    // CPU without its effects. Empty: effects never reach the picture.
    std::function<QImage(int, int, const CoverFxGpu::BakeRequest &)> bakeFx;
    // Fills fx for the first effect of a layer at the frame's time; true when
    // that effect applies then. Empty: the effect's own time window and the
    // renderer's effect resolution decide.
    std::function<bool(const CompositionLayer &, int64_t timelineUs, const VideoFrameYuv420 *, ClipFxParams *)>
        resolveFx;
};

// Premultiplied ARGB32 of exactly width x height over opaque black; null when
// a size is not positive or no visual layer is active in the frame.
QImage composeCoverFrame(const CompositionFrame &frame, int canvasWidth, int canvasHeight, int width, int height,
                         const CoverServices &services = {});

// The painter mode of a blend mode; the component modes (12 to 15) and
// unknown values draw as SourceOver.
QPainter::CompositionMode coverCompositionMode(int blendMode);

// Scaled down by factor and back up (a cheap blur); a factor <= 1 returns the image.
QImage blurByDownscale(const QImage &image, double factor);

// Writes image into the canvas at rect through the CPU component blend; the
// canvas painter is ended for it and begun again with smooth transformation.
void blendComponentsOntoCanvas(QPainter &painter, QImage &canvas, const QRectF &rect, const QImage &image,
                               int blendMode);

} // namespace cover
} // namespace jx
