#include "session/CoverMaskCpu.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <optional>

#include "render/GpuRasterPrimitive.h"
#include "session/CoverSvgRaster.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int kCustomSvg = 5001;
constexpr double kRadToDeg = 57.29577951308232;

struct MaskGeometry {
    double sx = 1, sy = 1, cx = 0, cy = 0, angle = 0, featherWidth = 0;
    double halfWidth = 0, slope = 0, intercept = 0, denom = 1;
    bool vertical = false;
    double halfW = 0, halfH = 0, corner = 0;
};

std::optional<MaskGeometry> geometryFor(const MaskModel &m, double W, double H) {
    const bool shape = (m.type >= 5 && m.type <= 24) || m.type == kCustomSvg;
    if (W <= 0 || H <= 0 || !((m.type >= 1 && m.type <= 4) || shape)) return std::nullopt;
    MaskGeometry g;
    if (W >= H)
        g.sx = W / H;
    else
        g.sy = H / W;
    g.cx = g.sx * m.centerX;
    g.cy = g.sy - g.sy * m.centerY;
    double a = m.rotation * kRadToDeg;
    if (a < 0) a += 360;
    g.angle = 360 - std::fmod(a, 360);
    const double D = std::sqrt(g.sx * g.sx + g.sy * g.sy);
    g.featherWidth = D * m.spread * 0.5;
    if (m.type >= 1 && m.type <= 3) {
        g.halfWidth = D * m.radius * 0.5;
        g.vertical = std::abs(g.angle - 90) <= 1 || std::abs(g.angle - 270) <= 1;
        if (!g.vertical) {
            g.slope = std::tan(g.angle / kRadToDeg);
            g.intercept = g.cy - g.slope * g.cx;
            g.denom = std::sqrt(g.slope * g.slope + 1);
        }
    } else if (m.type == 4) {
        g.halfW = g.sx * m.areaWidth * 0.5;
        g.halfH = g.sy * m.areaHight * 0.5;
        const double e = ((g.sy > 0 ? H / g.sy : 1) + (g.sx > 0 ? W / g.sx : 1)) * 0.5;
        const double mm = std::min(2 * g.halfH * e, 2 * g.halfW * e);
        const double k = 2 * e * g.featherWidth > mm - 2
                             ? 1.0
                             : mm * m.cornerRadius * 0.5 * (mm - 2 * e * g.featherWidth) / mm;
        g.corner = e > 0 ? k / e : 0;
    }
    return g;
}

double clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

// Coverage that falls off over the feather beyond a distance limit.
double band(double d, double limit, double F) {
    if (d <= limit) return 1;
    return F <= 0 ? 0 : clamp01(1 - (d - limit) / F);
}

QImage shapeRaster(const MaskModel &m) {
    if (m.type == kCustomSvg)
        return m.customSVGContent.empty()
                   ? QImage()
                   : detail::coverSvgRaster(detail::CoverSvgCache::MaskCustom, m.customSVGContent);
    const char *stem = maskShapeName(m.type);
    if (!stem) return {};
    const std::string path =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/mask_shapes/") + QString::fromLatin1(stem) +
         QStringLiteral(".svg"))
            .toStdString();
    return detail::coverSvgRaster(detail::CoverSvgCache::MaskShapeFile, path);
}

} // namespace

QImage applyCoverMaskCpu(const QImage &layer, const MaskModel &m, int boxWidth, int boxHeight) {
    if (layer.isNull() || m.type == 0) return layer.copy();
    const int W = boxWidth > 0 ? boxWidth : layer.width();
    const int H = boxHeight > 0 ? boxHeight : layer.height();
    const std::optional<MaskGeometry> geo = geometryFor(m, W, H);
    if (!geo) {
        SPDLOG_DEBUG("CoverMaskCpu: unsupported mask type {}, skipping", m.type);
        return layer.copy();
    }
    const MaskGeometry &g = *geo;
    const bool isShape = m.type >= 5;
    QImage raster;
    if (isShape) {
        raster = shapeRaster(m);
        if (raster.isNull()) {
            SPDLOG_WARN("CoverMaskCpu: no shape alpha for mask type {}, leaving layer unmasked", m.type);
            return layer.copy();
        }
    }
    const double k = m.type == kCustomSvg ? 1.0 : 0.5 / std::max(0.0001, m.radius);
    const double ku = m.type == kCustomSvg ? 1.0 : k * g.sx / g.sy;
    const double c = std::cos(m.rotation), s = std::sin(m.rotation);

    QImage out = layer.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull()) {
        SPDLOG_ERROR("CoverMaskCpu: ARGB32 conversion failed for {}x{}", layer.width(), layer.height());
        return layer.copy();
    }
    const double A = g.angle / kRadToDeg;
    const double F = g.featherWidth;
    const double cosA = std::cos(A), sinA = std::sin(A);
    const auto alphaAt = [&raster](double u, double v) {
        return double(detail::sampleRasterBilinear(raster, float(u), float(v))[3]);
    };
    const int Wl = out.width(), Hl = out.height();
    for (int i = 0; i < Hl; ++i) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(i));
        for (int j = 0; j < Wl; ++j) {
            const double u = (j + 0.5) / Wl, v = (i + 0.5) / Hl;
            const double x = u * g.sx, y = v * g.sy;
            double cov = 0;
            switch (m.type) {
            case 1: {
                const double t = cosA * (y - g.cy) - sinA * (x - g.cx);
                cov = t >= 0 ? 1 : (F <= 0 ? 0 : clamp01((F + t) / (2 * F)));
                break;
            }
            case 2: {
                const double d = g.vertical ? std::abs(x - g.cx) : std::abs(y - g.slope * x - g.intercept) / g.denom;
                cov = band(d, g.halfWidth, F);
                break;
            }
            case 3:
                cov = band(std::hypot(y - g.cy, x - g.cx), g.halfWidth, F);
                break;
            case 4: {
                const double px = std::abs(sinA * (y - g.cy) + cosA * (x - g.cx));
                const double py = std::abs(cosA * (y - g.cy) - sinA * (x - g.cx));
                const double hw = std::max(g.halfW, 0.0001), hh = std::max(g.halfH, 0.0001);
                const double r = g.corner > 0 ? std::min({hw, hh, g.corner}) : 0.0;
                const double dx = px - (hw - r), dy = py - (hh - r);
                const double d = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0) - r;
                if (g.corner <= 0) {
                    cov = F > 0 ? clamp01(1 - d / F) : (d <= 0 ? 1 : 0);
                } else if (F > 0) {
                    const double t = clamp01(1 - d / (2 * F));
                    cov = d <= 0 ? 1 : (d >= 2 * F ? 0 : t * t * (3 - 2 * t));
                } else {
                    cov = d <= 0 ? 1 : 0;
                }
                break;
            }
            default: {
                const double p = ku * (u - m.centerX), q = k * (v - (1 - m.centerY));
                const double su = 0.5 + c * p - s * q, sv = 0.5 + s * p + c * q;
                if (m.spread <= 0) {
                    cov = alphaAt(su, sv);
                } else {
                    // A zoom blur towards the shape's centre softens the edge.
                    const float jitterArg = std::sin(12.9898f * float(su) + 78.233f * float(sv)) * 43758.547f;
                    const double jitter = jitterArg - std::floor(jitterArg);
                    double sum = 0, weights = 0;
                    for (int tap = 0; tap <= 40; ++tap) {
                        const double t = (tap + jitter) / 40.0;
                        const double w = 4 * t * (1 - t);
                        sum += w * alphaAt(su + (0.5 - su) * t * m.spread, sv + (0.5 - sv) * t * m.spread);
                        weights += w;
                    }
                    cov = weights > 0 ? sum / weights : 0;
                }
                break;
            }
            }
            cov = clamp01(cov);
            const int alpha = static_cast<int>(std::lround(qAlpha(row[j]) * (m.isForward ? 1 - cov : cov)));
            row[j] = (row[j] & 0x00FFFFFFu) | (static_cast<QRgb>(alpha) << 24);
        }
    }
    SPDLOG_DEBUG("CoverMaskCpu: applied mask type={} isForward={} spread={:.4f} on {}x{} (box {}x{})", m.type,
                 m.isForward, m.spread, Wl, Hl, W, H);
    return out;
}

} // namespace jx
