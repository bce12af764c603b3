#include "ui/editor/preview/SliceUvMapping.h"

#include <algorithm>
#include <cmath>

namespace jx {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool hasContentSize(const SlicePlacement &p) { return p.contentWidth >= 1.0 && p.contentHeight >= 1.0; }

} // namespace

QPointF sliceUvToItemPx(const QRectF &r, QPointF uv) {
    return {r.x() + r.width() * uv.x(), r.y() + r.height() * uv.y()};
}

QPointF itemPxToSliceUv(const QRectF &r, QPointF px) {
    return {std::clamp((px.x() - r.x()) / r.width(), 0.0, 1.0), std::clamp((px.y() - r.y()) / r.height(), 0.0, 1.0)};
}

QPointF contentUvToItemPx(const SlicePlacement &p, const QRectF &r, QPointF uv) {
    double u = p.flipH ? 1.0 - uv.x() : uv.x();
    double v = p.flipV ? 1.0 - uv.y() : uv.y();
    if (p.rotationDeg != 0.0) {
        const double a = p.rotationDeg * kPi / 180.0;
        if (hasContentSize(p)) {
            // Turned about the picture's centre, which sits on the rectangle's centre.
            const double dx = (u - 0.5) * p.contentWidth, dy = (v - 0.5) * p.contentHeight;
            u = (std::cos(a) * dx - std::sin(a) * dy) / std::max(p.canvasRect.width(), 1.0) + 0.5;
            v = (std::sin(a) * dx + std::cos(a) * dy) / std::max(p.canvasRect.height(), 1.0) + 0.5;
        } else {
            const double du = u - 0.5, dv = v - 0.5;
            u = std::cos(-a) * du - std::sin(-a) * dv + 0.5;
            v = std::sin(-a) * du + std::cos(-a) * dv + 0.5;
        }
    }
    return {r.x() + r.width() * u, r.y() + r.height() * v};
}

QPointF itemPxToContentUv(const SlicePlacement &p, const QRectF &r, QPointF px) {
    double u = (px.x() - r.x()) / r.width();
    double v = (px.y() - r.y()) / r.height();
    if (p.rotationDeg != 0.0) {
        const double a = p.rotationDeg * kPi / 180.0;
        if (hasContentSize(p)) {
            const double X = (u - 0.5) * p.canvasRect.width(), Y = (v - 0.5) * p.canvasRect.height();
            u = (std::cos(-a) * X - std::sin(-a) * Y) / p.contentWidth + 0.5;
            v = (std::sin(-a) * X + std::cos(-a) * Y) / p.contentHeight + 0.5;
        } else {
            const double du = u - 0.5, dv = v - 0.5;
            u = std::cos(a) * du - std::sin(a) * dv + 0.5;
            v = std::sin(a) * du + std::cos(a) * dv + 0.5;
        }
    }
    if (p.flipH) u = 1.0 - u;
    if (p.flipV) v = 1.0 - v;
    return {std::clamp(u, 0.0, 1.0), std::clamp(v, 0.0, 1.0)};
}

} // namespace jx
