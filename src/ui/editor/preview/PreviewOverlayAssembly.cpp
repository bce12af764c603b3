#include "ui/editor/preview/PreviewOverlayAssembly.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "project/CompositionLayer.h"
#include "render/LayerGeometry.h"
#include "ui/editor/preview/PreviewLayerAssembly.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr double kPi = 3.14159265358979323846;

int turns(int q) { return ((q % 4) + 4) % 4; }

std::string shortId(const std::string &uuid) { return uuid.substr(0, 8); }

// Placement shared by overlay videos and photos.
void place(DrawTransform &t, const CompositionLayer &l, double rotation) {
    const bool odd = turns(l.rotation) % 2 == 1;
    t.flipX = odd ? l.isFlip : l.isMirror;
    t.flipY = odd ? l.isMirror : l.isFlip;
    t.rotationDeg = float(l.rotation * 90 + rotation);
}

} // namespace

void croppedSize(const CropRectF &c, int w, int h, int *outW, int *outH) {
    *outW = std::max(1, int(std::lround(std::max(c.right - c.left, 1e-6) * w)));
    *outH = std::max(1, int(std::lround(std::max(c.bottom - c.top, 1e-6) * h)));
}

namespace {

// Turns and moves the transformed rect: the bounds that are drawn into and
// the frame that is turned inside them.
void finishPlacement(PlacedRect &out, const CompositionLayer &l, int W, int H) {
    const PixelRect turned = out.rotation != 0.0 ? rotatedBoundingRect(out.transformed, out.rotation) : out.transformed;
    out.rect = transformLayerRect(turned, l.animationState, W, H);
    out.frame = transformLayerRect(out.transformed, l.animationState, W, H);
    // Both are centred on one point; rounding may put them half a pixel apart.
    out.frame.x = out.rect.x + (out.rect.width - out.frame.width) / 2;
    out.frame.y = out.rect.y + (out.rect.height - out.frame.height) / 2;
}

} // namespace

PlacedRect placeOverlayVideo(const CompositionLayer &l, int picW, int picH, int W, int H, int cascadeIndex) {
    const PixelRect canvas{0, 0, W, H};
    int cw = 0, ch = 0;
    if (picW >= 1 && picH >= 1) croppedSize(l.cropRect, picW, picH, &cw, &ch);
    else if (l.sourceWidth >= 1 && l.sourceHeight >= 1)
        croppedSize(l.cropRect, l.sourceWidth, l.sourceHeight, &cw, &ch);
    if (turns(l.rotation) % 2 == 1) std::swap(cw, ch);
    PixelRect autoRect;
    if (l.transform.pipBaseRectVersion >= 2 && cw > 0 && ch > 0) {
        autoRect = scaleModeRect(canvas, cw, ch, l.scaleMode == kScaleModeFill ? kScaleModeFill : kScaleModeFit);
    } else {
        autoRect = cornerSquareRect(canvas, cascadeIndex);
        if (cw > 0 && ch > 0) autoRect = fitSizeInRect(autoRect, cw, ch);
    }
    PlacedRect out;
    out.transformed = applyTransformToRect(canvas, autoRect, l.transform);
    out.rotation = l.animationState.rotationDeg + l.transform.rotationDeg;
    finishPlacement(out, l, W, H);
    return out;
}

PlacedRect placePhoto(const CompositionLayer &l, int imgW, int imgH, int W, int H, int *cascade) {
    const PixelRect canvas{0, 0, W, H};
    const bool regionItem = l.isMosaic || l.isMagnifier;
    const int sw = regionItem ? l.sourceWidth : (imgW > 0 ? imgW : l.sourceWidth);
    const int sh = regionItem ? l.sourceHeight : (imgH > 0 ? imgH : l.sourceHeight);
    PlacedRect out;
    if (sw < 1 || sh < 1) return out;
    int cw = 0, ch = 0;
    croppedSize(l.cropRect, sw, sh, &cw, &ch);
    const CropRectF &c = l.cropRect;
    double aspect = std::max(std::max(c.right - c.left, 1e-6) * sw, 1e-6) /
                    std::max(std::max(c.bottom - c.top, 1e-6) * sh, 1e-6);
    if (turns(l.rotation) % 2 == 1) {
        std::swap(cw, ch);
        aspect = 1.0 / aspect;
    }
    PixelRect autoRect;
    if (l.isMainTrackPhoto || l.transform.pipBaseRectVersion < 2 || cw <= 0 || ch <= 0)
        autoRect = defaultOverlayRect(l.isMainTrackPhoto, l.scaleMode, W, H, aspect, cascade);
    else
        autoRect = scaleModeRect(canvas, cw, ch, l.scaleMode);
    out.transformed = applyTransformToRect(canvas, autoRect, l.transform);
    if (!regionItem) out.transformed = scaleModeRectForAspect(out.transformed, l.scaleMode, aspect);
    out.rotation = l.animationState.rotationDeg + l.transform.rotationDeg;
    finishPlacement(out, l, W, H);
    return out;
}

PlacedRect placeMainVideo(const CompositionLayer &l, int picW, int picH, int W, int H) {
    int sw = picW >= 1 && picH >= 1 ? picW : (l.sourceWidth >= 1 ? l.sourceWidth : W);
    int sh = picW >= 1 && picH >= 1 ? picH : (l.sourceHeight >= 1 ? l.sourceHeight : H);
    const bool fill = l.scaleMode != kScaleModeFit;
    PlacedRect out;
    if (isIdentityPlacement(l)) {
        out.rect = fill ? PixelRect{0, 0, W, H} : fitRectInCanvas(W, H, sw, sh);
        out.transformed = out.frame = out.rect;
        return out;
    }
    if (turns(l.rotation) % 2 == 1) std::swap(sw, sh);
    const LayerBounds b = layerBoundsPx(W, H, sw, sh, l.transform, l.cropRect, fill);
    out.rect = b.bounds;
    out.frame = b.bounds;
    if (b.rotatedOrCropped) {
        out.frame.width = b.unrotatedWidth;
        out.frame.height = b.unrotatedHeight;
        // The bounds were centred on the unrotated rect with truncating halves.
        out.frame.x = b.bounds.x + b.bounds.width / 2 - b.unrotatedWidth / 2;
        out.frame.y = b.bounds.y + b.bounds.height / 2 - b.unrotatedHeight / 2;
    }
    out.transformed = out.frame;
    out.rotation = l.transform.rotationDeg + l.animationState.rotationDeg;
    return out;
}

PlacedRect placeText(const CompositionLayer &l, int rasterW, int rasterH, int W, int H) {
    PlacedRect out;
    if (rasterW < 1 || rasterH < 1 || W < 1 || H < 1) return out;
    const double s = std::isfinite(l.transform.scale) && l.transform.scale > 0.0 ? l.transform.scale : 1.0;
    const int w = std::max(1, int(std::lround(rasterW * s))), h = std::max(1, int(std::lround(rasterH * s)));
    const double unit = W / 375.0;
    const PixelRect anchored =
        textLayerRectPx(W, H, w, h, textAnchorOf(l), 0, 0, -l.offsetXBase375 * unit, -l.offsetYBase375 * unit);
    // The scale is in the raster's size; an engaged transform (moved, or
    // offset) places the text by its own position instead of the style's.
    TransformModel t = l.transform;
    t.scale = 1.0;
    out.transformed = out.frame = applyTransformToRect({0, 0, W, H}, anchored, t);
    out.rotation = std::isfinite(l.transform.rotationDeg) ? l.transform.rotationDeg : 0.0;
    out.rect = out.rotation != 0.0 ? rotatedBoundingRect(out.frame, out.rotation) : out.frame;
    return out;
}

PlacedRect placeTemplate(const CompositionLayer &l, int imageW, int imageH, int W, int H) {
    PlacedRect out;
    if (imageW < 1 || imageH < 1 || W < 1 || H < 1) return out;
    const double px = std::isfinite(l.posXNorm) ? l.posXNorm : 0.5, py = std::isfinite(l.posYNorm) ? l.posYNorm : 0.5;
    const PixelRect base{int(std::lround(W * px - imageW * 0.5)), int(std::lround(H * py - imageH * 0.5)), imageW,
                         imageH};
    out.transformed = out.frame = applyTransformToRect({0, 0, W, H}, base, l.transform);
    out.rotation = std::isfinite(l.transform.rotationDeg) ? l.transform.rotationDeg : 0.0;
    out.rect = out.rotation != 0.0 ? rotatedBoundingRect(out.frame, out.rotation) : out.frame;
    return out;
}

bool textTransformEngaged(const TransformModel &t) {
    TransformModel rest = t;
    rest.scale = 1.0;
    rest.rotationDeg = 0.0;
    rest.gridPosition = -1;
    rest.pipBaseRectVersion = TransformModel{}.pipBaseRectVersion;
    return !(rest == TransformModel{});
}

QPointF textPositionForCentre(const CompositionLayer &l, int rasterW, int rasterH, int W, int H, QPointF centre,
                              bool transformPosition) {
    CompositionLayer probe = l;
    // Placement is a translation in either position: place once at 0 and
    // measure how far the centre must travel.
    if (transformPosition) probe.transform.posXNorm = probe.transform.posYNorm = 0.0;
    else probe.posXNorm = probe.posYNorm = 0.0;
    const PixelRect at0 = placeText(probe, rasterW, rasterH, W, H).frame;
    return {(centre.x() - (at0.x + at0.width / 2.0)) / W, (centre.y() - (at0.y + at0.height / 2.0)) / H};
}

} // namespace jx
