#include "session/CoverMosaicCpu.h"

#include <algorithm>
#include <cmath>

#include "render/BackdropCapture.h"
#include "session/CoverSvgRaster.h"
#include "utils/Log.h"

namespace jx {

void applyCoverMosaicCpu(QImage &canvas, const QRect &rect, const MosaicModel &mosaic, float opacity) {
    detail::CoverRegion region = detail::takeCoverRegion(canvas, rect);
    if (region.rect.isEmpty()) return;
    const QImage &src = region.pixels;
    const int w = src.width(), h = src.height();
    const float o = std::clamp(opacity, 0.0f, 1.0f);
    const int style = normalizeMosaicStyle(mosaic.type);
    const double kernel = mosaicCellSizePx(style, mosaic.size, canvas.width());

    QImage result;
    if (style == 4) {
        const double d = std::max(0.7 * kernel / 3.0, 1.0);
        if (d <= 1.0) {
            result = src;
        } else {
            const QSize small(std::max(1L, std::lround(w / d)), std::max(1L, std::lround(h / d)));
            result = src.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(src.format());
        }
    } else {
        result = QImage(w, h, src.format());
        for (int y = 0; y < h; ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(result.scanLine(y));
            for (int x = 0; x < w; ++x) {
                double cx = 0, cy = 0;
                mosaicCellCenter(x + 0.5, y + 0.5, style, std::max(kernel, 1.0), &cx, &cy);
                const int sx = static_cast<int>(std::clamp(cx, 0.0, double(w - 1)));
                const int sy = static_cast<int>(std::clamp(cy, 0.0, double(h - 1)));
                row[x] = src.pixel(sx, sy);
            }
        }
    }

    const QImage mask = mosaic.mask.svgContent.empty()
                            ? QImage()
                            : detail::coverSvgRaster(detail::CoverSvgCache::MosaicMask, mosaic.mask.svgContent);
    for (int y = 0; y < h; ++y) {
        QRgb *dst = reinterpret_cast<QRgb *>(canvas.scanLine(region.rect.top() + y)) + region.rect.left();
        const QRgb *res = reinterpret_cast<const QRgb *>(result.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (!mask.isNull() &&
                detail::sampleRasterBilinear(mask, (x + 0.5f) / w, (y + 0.5f) / h)[3] <= 0.5f)
                continue;
            if (o >= 1.0f) {
                dst[x] = res[x];
                continue;
            }
            const auto mix = [o](int a, int b) { return static_cast<int>(std::lround(a * o + b * (1.0f - o))); };
            dst[x] = qRgba(mix(qRed(res[x]), qRed(dst[x])), mix(qGreen(res[x]), qGreen(dst[x])),
                           mix(qBlue(res[x]), qBlue(dst[x])), mix(qAlpha(res[x]), qAlpha(dst[x])));
        }
    }
    SPDLOG_DEBUG("CoverMosaicCpu: applied style={} resolvedStyle={} size={:.2f} kernelPx={:.2f} on {}x{}", mosaic.type,
                 style, mosaic.size, kernel, w, h);
}

} // namespace jx
