#include "session/CoverSvgRaster.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "utils/Log.h"

namespace jx::detail {

namespace {

constexpr int kRasterSide = 512;

uint64_t fnv1a64(const std::string &bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

struct Cache {
    std::mutex mutex;
    std::unordered_map<uint64_t, QImage> rasters; // mutex; null entries are failures
};

Cache &cacheFor(CoverSvgCache which) {
    static Cache caches[5];
    return caches[static_cast<int>(which)];
}

QImage render(CoverSvgCache which, const std::string &svg) {
    QSvgRenderer renderer;
    if (which == CoverSvgCache::MaskShapeFile)
        renderer.load(QString::fromStdString(svg));
    else
        renderer.load(QByteArray::fromStdString(svg));
    if (!renderer.isValid()) {
        if (which == CoverSvgCache::MaskShapeFile)
            SPDLOG_WARN("CoverMaskCpu: failed to load mask shape SVG: {}", svg);
        else if (which == CoverSvgCache::MaskCustom)
            SPDLOG_WARN("CoverMaskCpu: failed to parse custom-SVG mask content ({} bytes)", svg.size());
        else if (which == CoverSvgCache::MosaicMask)
            SPDLOG_WARN("CoverMosaicCpu: failed to parse mosaic mask SVG content ({} bytes)", svg.size());
        else
            SPDLOG_WARN("CoverMagnifierCpu: failed to parse Magnifier mask SVG content ({} bytes)", svg.size());
        return {};
    }
    const bool rgba = which == CoverSvgCache::MosaicMask || which == CoverSvgCache::MaskShapeFile ||
                      which == CoverSvgCache::MaskCustom;
    QImage raster(kRasterSide, kRasterSide, rgba ? QImage::Format_RGBA8888 : QImage::Format_ARGB32);
    raster.fill(Qt::transparent);
    QPainter painter(&raster);
    painter.setRenderHint(QPainter::Antialiasing, !rgba);
    renderer.render(&painter, QRectF(0, 0, kRasterSide, kRasterSide));
    painter.end();
    return raster;
}

} // namespace

QImage coverSvgRaster(CoverSvgCache which, const std::string &svg) {
    Cache &cache = cacheFor(which);
    std::lock_guard lock(cache.mutex);
    const uint64_t key = fnv1a64(svg);
    auto it = cache.rasters.find(key);
    if (it == cache.rasters.end()) it = cache.rasters.emplace(key, render(which, svg)).first;
    return it->second;
}

std::array<float, 4> sampleRasterBilinear(const QImage &raster, float u, float v) {
    if (raster.isNull() || u < 0 || u > 1 || v < 0 || v > 1) return {0, 0, 0, 0};
    const float X = u * raster.width() - 0.5f, Y = v * raster.height() - 0.5f;
    const int x0 = static_cast<int>(std::floor(X)), y0 = static_cast<int>(std::floor(Y));
    const float fx = X - x0, fy = Y - y0;
    const auto texel = [&raster](int x, int y) {
        const QRgb p = raster.pixel(std::clamp(x, 0, raster.width() - 1), std::clamp(y, 0, raster.height() - 1));
        return std::array<float, 4>{float(qRed(p)), float(qGreen(p)), float(qBlue(p)), float(qAlpha(p))};
    };
    const auto a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1), d = texel(x0 + 1, y0 + 1);
    std::array<float, 4> out{};
    for (int i = 0; i < 4; ++i) {
        const float top = a[i] + (b[i] - a[i]) * fx, bottom = c[i] + (d[i] - c[i]) * fx;
        out[i] = (top + (bottom - top) * fy) / 255.0f;
    }
    return out;
}

CoverRegion takeCoverRegion(QImage &canvas, const QRect &rect) {
    CoverRegion region;
    if (canvas.isNull() || rect.width() <= 0 || rect.height() <= 0) return region;
    const QRect r = rect.intersected(canvas.rect());
    if (r.isEmpty()) return region;
    if (canvas.format() != QImage::Format_ARGB32 && canvas.format() != QImage::Format_ARGB32_Premultiplied)
        canvas = canvas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    region.rect = r;
    region.pixels = canvas.copy(r);
    return region;
}

} // namespace jx::detail
