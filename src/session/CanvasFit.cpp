#include "session/CanvasFit.h"

#include <algorithm>
#include <cmath>

namespace jx::canvasfit {

QRect scaleModeRect(const QRect &rect, int contentW, int contentH, int scaleMode) {
    if (contentW <= 0 || contentH <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return rect;
    const double sx = static_cast<double>(rect.width()) / contentW;
    const double sy = static_cast<double>(rect.height()) / contentH;
    const double s = scaleMode == kScaleModeFill ? std::max(sx, sy) : std::min(sx, sy);
    const int w = std::max(1, static_cast<int>(std::lround(contentW * s)));
    const int h = std::max(1, static_cast<int>(std::lround(contentH * s)));
    const int x = rect.x() + (rect.width() - w) / 2;
    const int y = rect.y() + (rect.height() - h) / 2;
    return {x, y, w, h};
}

QRect applyTransformToRect(const QRect &canvas, const QRect &base, const TransformModel &t) {
    const double unit = canvas.width() / 375.0;
    const double w = base.width() * t.scale * t.scaleX;
    const double h = base.height() * t.scale * t.scaleY;
    // The anchor point of the rectangle sits at the position point; with the
    // default anchor and position the base centre stays where it is.
    const double px = base.x() + base.width() / 2.0 + (t.posXNorm - 0.5) * canvas.width() + t.offsetXBase375 * unit;
    const double py = base.y() + base.height() / 2.0 + (t.posYNorm - 0.5) * canvas.height() + t.offsetYBase375 * unit;
    const double left = px - t.anchorPointX01 * w;
    const double top = py - t.anchorPointY01 * h;
    return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
            std::max(1, static_cast<int>(std::lround(w))), std::max(1, static_cast<int>(std::lround(h)))};
}

QRect overlayBoundsOnCanvas(const VideoSlice &slice, int canvasW, int canvasH) {
    const QRect canvas(0, 0, canvasW, canvasH);
    QRect base = canvas;
    if (slice.transform.pipBaseRectVersion >= 2 && slice.mediaInfo.imageWidth > 0 && slice.mediaInfo.imageHeight > 0)
        base = scaleModeRect(canvas, slice.mediaInfo.imageWidth, slice.mediaInfo.imageHeight, slice.scaleMode);
    return applyTransformToRect(canvas, base, slice.transform);
}

TransformModel fitTransformKeepingRotation(const TransformModel &t) {
    TransformModel fit;
    fit.posXNorm = 0.5;
    fit.posYNorm = 0.5;
    fit.scale = 1.0;
    fit.scaleX = 1.0;
    fit.scaleY = 1.0;
    fit.rotationDeg = t.rotationDeg;
    fit.anchorPointX01 = 0.5;
    fit.anchorPointY01 = 0.5;
    fit.offsetXBase375 = 0.0;
    fit.offsetYBase375 = 0.0;
    fit.gridPosition = -1;
    fit.panningScaleCommitted = 1.0;
    fit.pipBaseRectVersion = 2;
    return fit;
}

} // namespace jx::canvasfit
