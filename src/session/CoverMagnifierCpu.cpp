#include "session/CoverMagnifierCpu.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "render/BackdropCapture.h"
#include "session/CoverSvgRaster.h"
#include "utils/Log.h"

namespace jx {

namespace {

// Blends a new pixel over an existing one by k (all four channels).
QRgb blendBy(QRgb fresh, QRgb existing, float k) {
    if (k >= 1.0f) return fresh;
    const auto mix = [k](int a, int b) { return static_cast<int>(std::lround(k * a + (1.0f - k) * b)); };
    return qRgba(mix(qRed(fresh), qRed(existing)), mix(qGreen(fresh), qGreen(existing)),
                 mix(qBlue(fresh), qBlue(existing)), mix(qAlpha(fresh), qAlpha(existing)));
}

} // namespace

void applyCoverMagnifierCpu(QImage &canvas, const QRect &rect, const MagnifierModel &m, float opacity,
                            float rotationDeg) {
    detail::CoverRegion region = detail::takeCoverRegion(canvas, rect);
    if (region.rect.isEmpty()) return;
    const QImage &src = region.pixels;
    const int w = src.width(), h = src.height();
    const float o = std::clamp(opacity, 0.0f, 1.0f);
    const bool rotated = std::abs(rotationDeg) > 0.5f;
    QImage work;
    if (rotated) {
        work = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        work.fill(Qt::transparent);
    }
    QImage &target = rotated ? work : canvas;
    const QPoint origin = rotated ? QPoint(0, 0) : region.rect.topLeft();

    const double zoom = std::max(m.zoomScale, 1.0);
    const QImage lens = m.maskSVGContent.empty()
                            ? QImage()
                            : detail::coverSvgRaster(detail::CoverSvgCache::MagnifierMask, m.maskSVGContent);
    const bool border = m.border && m.border->drawType == 1 && m.border->width > 0 && !lens.isNull();
    const double s = border ? magnifierBorderScaleRatio(m.border->width) : 1.0;
    const std::array<float, 4> borderColor = border ? parseHexColorRgba(m.border->hexColor)
                                                    : std::array<float, 4>{0, 0, 0, 0};

    for (int y = 0; y < h; ++y) {
        const float v = (y + 0.5f) / h;
        QRgb *dst = reinterpret_cast<QRgb *>(target.scanLine(origin.y() + y)) + origin.x();
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w;
            const int sx = std::clamp(static_cast<int>((0.5 + (u - 0.5) / zoom) * w), 0, w - 1);
            const int sy = std::clamp(static_cast<int>((0.5 + (v - 0.5) / zoom) * h), 0, h - 1);
            const QRgb P = src.pixel(sx, sy);
            const float mask = lens.isNull() ? 1.0f : detail::sampleRasterBilinear(lens, u, v)[3];
            float a = mask * qAlpha(P) / 255.0f;
            float r = qRed(P), g = qGreen(P), b = qBlue(P);
            if (border) {
                const float z = borderColor[3] * detail::sampleRasterBilinear(lens, float(0.5 + (u - 0.5) / s),
                                                                              float(0.5 + (v - 0.5) / s))[3];
                const float a2 = a + z * (1.0f - a);
                if (a2 <= 0.0f) continue;
                r = (borderColor[0] * 255.0f * z * (1.0f - a) + a * r) / a2;
                g = (borderColor[1] * 255.0f * z * (1.0f - a) + a * g) / a2;
                b = (borderColor[2] * 255.0f * z * (1.0f - a) + a * b) / a2;
                a = a2;
            }
            if (a <= 0.0f) continue;
            const QRgb fresh = qRgba(static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)),
                                     static_cast<int>(std::lround(b)), qAlpha(P));
            dst[x] = blendBy(fresh, dst[x], a * o);
        }
    }

    const QImage overlay = m.coverSVGContent.empty()
                               ? QImage()
                               : detail::coverSvgRaster(detail::CoverSvgCache::MagnifierOverlay, m.coverSVGContent);
    if (!overlay.isNull()) {
        for (int y = 0; y < h; ++y) {
            QRgb *dst = reinterpret_cast<QRgb *>(target.scanLine(origin.y() + y)) + origin.x();
            for (int x = 0; x < w; ++x) {
                const auto sample = detail::sampleRasterBilinear(overlay, (x + 0.5f) / w, (y + 0.5f) / h);
                const auto byte = [](float c) { return static_cast<int>(std::lround(c * 255.0f)); };
                const float k = o * byte(sample[3]) / 255.0f;
                if (k <= 0.0f) continue;
                dst[x] = blendBy(qRgb(byte(sample[0]), byte(sample[1]), byte(sample[2])), dst[x], k);
            }
        }
    }

    if (rotated) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(QRectF(region.rect).center());
        painter.rotate(rotationDeg);
        painter.drawImage(QRectF(-w / 2.0, -h / 2.0, w, h), work);
    }
    SPDLOG_DEBUG("CoverMagnifierCpu: applied zoomScale={:.2f} hasZoomBorder={} rotationDeg={:.1f} on {}x{}", zoom,
                 border, rotationDeg, w, h);
}

} // namespace jx
