#include "render/LayerGeometry.h"

#include "project/CompositionLayer.h"
#include "render/DrawRecords.h"

#include <algorithm>
#include <cmath>

namespace jx {

namespace {

// Centring offsets divide by two truncating towards zero (half(-5) = -2).
inline int32_t half(int64_t n) { return int32_t(n / 2); }
inline int32_t roundHalfUp(double v) { return int32_t(std::trunc(v + 0.5)); }

// Exact identity of the placement fields; rotation optional. A NaN differs.
bool isIdentity(const TransformModel &t, bool compareRotation) {
    return t.posXNorm == 0.5 && t.posYNorm == 0.5 && t.scale == 1.0 && t.scaleX == 1.0 && t.scaleY == 1.0 &&
           (!compareRotation || t.rotationDeg == 0.0) && t.anchorPointX01 == 0.5 && t.anchorPointY01 == 0.5 &&
           t.offsetXBase375 == 0.0 && t.offsetYBase375 == 0.0 && t.panningScaleCommitted == 1.0;
}

double croppedAspect(int sourceWidth, int sourceHeight, const CropRectF &crop) {
    const double w = std::max(std::max(crop.right - crop.left, 1e-6) * double(sourceWidth), 1e-6);
    const double h = std::max(std::max(crop.bottom - crop.top, 1e-6) * double(sourceHeight), 1e-6);
    return w / h;
}

// Fit or fill of an aspect (doubles) or of a content aspect computed by the caller.
PixelRect placeAspect(PixelRect rect, double aspect, bool fill) {
    if (!(aspect > 0.0) || rect.width <= 0 || rect.height <= 0) return rect;
    const double r = double(rect.width) / double(rect.height);
    int32_t w = rect.width;
    int32_t h = rect.height;
    const bool spanWidth = fill ? !(aspect > r) : aspect > r;
    if (spanWidth) {
        h = roundHalfUp(double(rect.width) / aspect);
    } else {
        w = roundHalfUp(double(rect.height) * aspect);
    }
    return {rect.x + half(int64_t(rect.width) - w), rect.y + half(int64_t(rect.height) - h), w, h};
}

// Single-precision fit or fill of a content size: the draws' own placement.
PixelRect placeSizeF(PixelRect rect, int contentWidth, int contentHeight, bool fill) {
    if (contentWidth <= 0 || contentHeight <= 0 || rect.width <= 0 || rect.height <= 0) return rect;
    const GlViewport v =
        fittedViewport(contentWidth, contentHeight, rect.width, rect.height, fill ? kScaleFill : kScaleFit, 0.0f);
    return {rect.x + v.x, rect.y + v.y, v.width, v.height};
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

double sanitisedScale(double v, double cap) {
    if (!std::isfinite(v) || v <= 0.0) v = 1.0;
    return std::min(v, cap);
}

double anchorY(int anchorBox, double anchorPointY01) {
    if (anchorBox == 0) return 0.0;
    if (anchorBox == 2) return 1.0;
    return anchorPointY01;
}

} // namespace

bool isFullCrop(const CropRectF &c) {
    constexpr double eps = 0.0005;
    return std::fabs(c.left) < eps && std::fabs(c.top) < eps && std::fabs(c.right - 1.0) < eps &&
           std::fabs(c.bottom - 1.0) < eps && std::fabs(c.angle) < eps;
}

QRectF fitRectCentered(double contentW, double contentH, double boxW, double boxH) {
    if (!(std::isfinite(contentW) && std::isfinite(contentH) && std::isfinite(boxW) && std::isfinite(boxH)) ||
        !(contentW > 0 && contentH > 0 && boxW > 0 && boxH > 0)) {
        return {};
    }
    const double c = contentW / contentH;
    const double b = boxW / boxH;
    double w = boxW;
    double h = boxH;
    if (c > b) {
        h = boxW / c;
    } else {
        w = boxH * c;
    }
    return {(boxW - w) * 0.5, (boxH - h) * 0.5, w, h};
}

PixelRect fitAspectInRect(PixelRect rect, double aspect) { return placeAspect(rect, aspect, false); }
PixelRect fillAspectInRect(PixelRect rect, double aspect) { return placeAspect(rect, aspect, true); }

PixelRect scaleModeRectForAspect(PixelRect rect, int scaleMode, double aspect) {
    if (scaleMode == kScaleModeFit) return fitAspectInRect(rect, aspect);
    if (scaleMode == kScaleModeFill) return fillAspectInRect(rect, aspect);
    return rect;
}

PixelRect fitSizeInRect(PixelRect rect, int contentWidth, int contentHeight) {
    return placeSizeF(rect, contentWidth, contentHeight, false);
}
PixelRect fillSizeInRect(PixelRect rect, int contentWidth, int contentHeight) {
    return placeSizeF(rect, contentWidth, contentHeight, true);
}

PixelRect fitRectInCanvas(int canvasWidth, int canvasHeight, int contentWidth, int contentHeight) {
    if (canvasWidth <= 0 || canvasHeight <= 0 || contentWidth <= 0 || contentHeight <= 0) {
        return {0, 0, canvasWidth, canvasHeight};
    }
    return placeSizeF({0, 0, canvasWidth, canvasHeight}, contentWidth, contentHeight, false);
}

PixelRect fitContentInRect(PixelRect rect, int contentWidth, int contentHeight) {
    if (contentWidth <= 0 || contentHeight <= 0 || rect.width <= 0 || rect.height <= 0) return {};
    const QRectF fitted = fitRectCentered(contentWidth, contentHeight, rect.width, rect.height);
    const int32_t w = std::max<int32_t>(1, int32_t(std::lround(fitted.width())));
    const int32_t h = std::max<int32_t>(1, int32_t(std::lround(fitted.height())));
    return {rect.x + half(int64_t(rect.width) - w), rect.y + half(int64_t(rect.height) - h), w, h};
}

PixelRect scaleModeRect(PixelRect rect, int contentWidth, int contentHeight, int scaleMode) {
    if (scaleMode == kScaleModeFill) return fillSizeInRect(rect, contentWidth, contentHeight);
    return fitContentInRect(rect, contentWidth, contentHeight);
}

PixelRect cornerSquareRect(PixelRect area, int index) {
    if (area.width <= 0 || area.height <= 0) return {};
    int32_t side = std::max(80, std::min(area.width, area.height) / 4);
    side = std::min(side, area.width);
    side = std::min(side, area.height);
    const int64_t step = std::max(8, side / 8);
    const int64_t offset = step * index;
    int64_t x = int64_t(area.x) + area.width - side - 4 - offset;
    int64_t y = int64_t(area.y) + 4 + offset;
    if (x < area.x) x = area.x;
    if (y < area.y) y = area.y;
    if (x + side > int64_t(area.x) + area.width) x = int64_t(area.x) + area.width - side;
    if (y + side > int64_t(area.y) + area.height) y = int64_t(area.y) + area.height - side;
    return {int32_t(x), int32_t(y), side, side};
}

PixelRect defaultOverlayRect(bool coversCanvas, int scaleMode, int canvasWidth, int canvasHeight, double aspect,
                             int *cascadeCounter) {
    if (coversCanvas) {
        const PixelRect rect{0, 0, canvasWidth, canvasHeight};
        if (!(aspect > 0.0)) return rect;
        return scaleMode == kScaleModeFit ? fitAspectInRect(rect, aspect) : fillAspectInRect(rect, aspect);
    }
    const int64_t n = cascadeCounter ? *cascadeCounter : 0;
    const int32_t side = std::max(80, std::min(canvasWidth, canvasHeight) / 4);
    const int64_t step = std::max(8, side / 8);
    const int64_t offset = step * n;
    int64_t x = half(int64_t(canvasWidth) - side) + offset;
    int64_t y = half(int64_t(canvasHeight) - side) + offset;
    if (x + side > canvasWidth) x = int64_t(canvasWidth) - side;
    if (y + side > canvasHeight) y = int64_t(canvasHeight) - side;
    x = std::max<int64_t>(0, x);
    y = std::max<int64_t>(0, y);
    if (cascadeCounter) ++*cascadeCounter;
    const PixelRect square{int32_t(x), int32_t(y), side, side};
    return aspect > 0.0 ? fitAspectInRect(square, aspect) : square;
}

PixelRect clipBaseRectPx(int canvasWidth, int canvasHeight, int sourceWidth, int sourceHeight, int scaleMode,
                         const CropRectF &crop, const TransformModel &transform) {
    const PixelRect canvas{0, 0, canvasWidth, canvasHeight};
    if (canvasWidth <= 0 || canvasHeight <= 0) return canvas;
    const bool fitLike = scaleMode == kScaleModeFit || scaleMode == kScaleModeOverlayDefault;
    if (isIdentity(transform, true) && isFullCrop(crop)) {
        if (sourceWidth <= 0 || sourceHeight <= 0) return canvas;
        return fitLike ? fitRectInCanvas(canvasWidth, canvasHeight, sourceWidth, sourceHeight)
                       : fillSizeInRect(canvas, sourceWidth, sourceHeight);
    }
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        sourceWidth = canvasWidth;
        sourceHeight = canvasHeight;
    }
    const double aspect = croppedAspect(sourceWidth, sourceHeight, crop);
    return fitLike ? fitAspectInRect(canvas, aspect) : fillAspectInRect(canvas, aspect);
}

PixelRect applyTransformToRect(PixelRect canvasRect, PixelRect baseRect, const TransformModel &t) {
    if (isIdentity(t, false)) return baseRect;
    const double W = canvasRect.width;
    const double H = canvasRect.height;
    if (W <= 0 || H <= 0) return baseRect;
    const double cap = std::max(W, H);
    const double scale = sanitisedScale(t.scale, cap);
    const double scaleX = sanitisedScale(t.scaleX, cap);
    const double scaleY = sanitisedScale(t.scaleY, cap);
    const double panning = sanitisedScale(t.panningScaleCommitted, cap);
    const double newW = std::max(1.0, std::trunc(double(baseRect.width) * scale * scaleX * panning + 0.5));
    const double newH = std::max(1.0, std::trunc(double(baseRect.height) * scale * scaleY * panning + 0.5));
    const double posX = finiteOr(t.posXNorm, 0.5);
    const double posY = finiteOr(t.posYNorm, 0.5);
    const double ancX = finiteOr(t.anchorPointX01, 0.5);
    const double ancY = finiteOr(t.anchorPointY01, 0.5);
    const double offX = finiteOr(t.offsetXBase375, 0.0);
    const double offY = finiteOr(t.offsetYBase375, 0.0);
    const double unit = W / 375.0;
    const int64_t x = std::lround(unit * offX + W * posX - newW * ancX) + canvasRect.x;
    const int64_t y = std::lround(H * posY + unit * offY - newH * ancY) + canvasRect.y;
    return {int32_t(x), int32_t(y), int32_t(newW), int32_t(newH)};
}

LayerBounds layerBoundsPx(int canvasWidth, int canvasHeight, int sourceWidth, int sourceHeight,
                          const TransformModel &transform, const CropRectF &crop, bool fill) {
    LayerBounds out;
    const PixelRect canvas{0, 0, canvasWidth, canvasHeight};
    PixelRect base = canvas;
    if (sourceWidth > 0 && sourceHeight > 0) {
        const double aspect = croppedAspect(sourceWidth, sourceHeight, crop);
        base = fill ? fillAspectInRect(canvas, aspect) : fitAspectInRect(canvas, aspect);
    }
    const PixelRect r = applyTransformToRect(canvas, base, transform);
    if (transform.rotationDeg == 0.0) {
        out.bounds = r;
    } else {
        const double rad = transform.rotationDeg * 3.141592653589793 / 180.0;
        const double c = std::fabs(std::cos(rad));
        const double s = std::fabs(std::sin(rad));
        const int32_t bw = int32_t(std::lround(r.height * s + r.width * c));
        const int32_t bh = int32_t(std::lround(r.width * s + r.height * c));
        out.bounds = {r.x + half(r.width) - half(bw), r.y + half(r.height) - half(bh), bw, bh};
    }
    if (transform.rotationDeg != 0.0 || !isFullCrop(crop)) {
        out.rotatedOrCropped = true;
        out.unrotatedWidth = r.width;
        out.unrotatedHeight = r.height;
    }
    return out;
}

bool needsClipPlate(const TransformModel &transform, const CropRectF &crop, int borderWidth, int blurType) {
    return !isIdentity(transform, true) || !isFullCrop(crop) || borderWidth > 0 || blurType > 0;
}

QRectF letterboxCanvasRect(int itemWidth, int itemHeight, int canvasWidth, int canvasHeight) {
    if (itemWidth <= 0 || itemHeight <= 0) return {};
    if (canvasWidth <= 0 || canvasHeight <= 0) return {0, 0, double(itemWidth), double(itemHeight)};
    const double c = double(canvasWidth) / canvasHeight;
    const double i = double(itemWidth) / itemHeight;
    double w = itemWidth;
    double h = itemHeight;
    if (c > i) {
        h = itemWidth / c;
    } else {
        w = itemHeight * c;
    }
    return {(itemWidth - w) * 0.5, (itemHeight - h) * 0.5, w, h};
}

namespace {
bool anySizeBad(int a, int b, int c, int d) { return a <= 0 || b <= 0 || c <= 0 || d <= 0; }
} // namespace

QPointF canvasNormToPreviewPx(double nx, double ny, int itemWidth, int itemHeight, int canvasWidth, int canvasHeight) {
    if (anySizeBad(itemWidth, itemHeight, canvasWidth, canvasHeight)) return {};
    const QRectF l = letterboxCanvasRect(itemWidth, itemHeight, canvasWidth, canvasHeight);
    return {l.width() * nx + l.x(), l.height() * ny + l.y()};
}

QPointF previewPxToCanvasNorm(double px, double py, int itemWidth, int itemHeight, int canvasWidth, int canvasHeight) {
    if (anySizeBad(itemWidth, itemHeight, canvasWidth, canvasHeight)) return {0.5, 0.5};
    const QRectF l = letterboxCanvasRect(itemWidth, itemHeight, canvasWidth, canvasHeight);
    if (l.width() <= 0 || l.height() <= 0) return {0.5, 0.5};
    return {(px - l.x()) / l.width(), (py - l.y()) / l.height()};
}

QRectF canvasRectToPreviewPx(PixelRect rect, int itemWidth, int itemHeight, int canvasWidth, int canvasHeight) {
    if (anySizeBad(itemWidth, itemHeight, canvasWidth, canvasHeight)) return {};
    const QRectF l = letterboxCanvasRect(itemWidth, itemHeight, canvasWidth, canvasHeight);
    const double sx = l.width() / canvasWidth;
    const double sy = l.height() / canvasHeight;
    return {rect.x * sx + l.x(), rect.y * sy + l.y(), rect.width * sx, rect.height * sy};
}

PixelRect textLayerRectPx(int canvasWidth, int canvasHeight, int rectWidth, int rectHeight, const TextAnchor &style,
                          int refWidth, int refHeight, double offsetXPx, double offsetYPx) {
    PixelRect out{0, 0, rectWidth, rectHeight};
    if (rectWidth <= 0 || rectHeight <= 0) return out;
    const double rw = refWidth > 0 ? refWidth : rectWidth;
    const double rh = refHeight > 0 ? refHeight : rectHeight;
    out.x = int32_t(std::lround((0.5 - style.anchorPointX01) * rw + canvasWidth * style.posXNorm - offsetXPx -
                                rectWidth * 0.5));
    const double ay = anchorY(style.anchorBox, style.anchorPointY01);
    out.y = int32_t(std::lround((0.5 - ay) * rh + canvasHeight * style.posYNorm - offsetYPx - rectHeight * 0.5));
    return out;
}

PixelRect alignSubtitleRectY(PixelRect rect, int anchorBox, double posYNorm, int canvasHeight, double refHeight,
                             double offsetYPx, double anchorPointY01) {
    if (canvasHeight <= 0 || !std::isfinite(posYNorm)) return rect;
    const double ay = anchorY(anchorBox, anchorPointY01);
    rect.y = int32_t(std::lround((0.5 - ay) * refHeight + canvasHeight * posYNorm - offsetYPx - rect.height * 0.5));
    return rect;
}

PixelRect rotatedBoundingRect(PixelRect r, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const double w = r.width * c + r.height * s, h = r.width * s + r.height * c;
    const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
    return {int32_t(std::lround(cx - w / 2)), int32_t(std::lround(cy - h / 2)), int32_t(std::lround(w)),
            int32_t(std::lround(h))};
}

PixelRect transformLayerRect(PixelRect r, const AnimationState &m, int canvasW, int canvasH)
{
    if (m.scale == 1.0 && m.translateX == 0.0 && m.translateY == 0.0)
        return r;
    const double s = m.scale > 0.0 ? m.scale : 0.0;
    const double w = r.width * s, h = r.height * s;
    const double cx = r.x + r.width / 2.0 + m.translateX * canvasW;
    const double cy = r.y + r.height / 2.0 - m.translateY * canvasH; // positive is upward
    return {int32_t(std::lround(cx - w / 2)), int32_t(std::lround(cy - h / 2)), int32_t(std::lround(w)),
            int32_t(std::lround(h))};
}

} // namespace jx
