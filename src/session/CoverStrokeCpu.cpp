#include "session/CoverStrokeCpu.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>

#include "core/cutout/CutoutStrokeSpec.h"
#include "render/SignedDistanceField.h"
#include "utils/Log.h"

namespace jx {

namespace {

// Feather and expand are measured on the matte at 32 pixels per unit.
constexpr double kMattePxPerUnit = 32.0;
constexpr int kMatteRadiusMax = 32;
constexpr int kLayerRadiusMax = 64;

// Separable box blur; taps outside the image are left out.
QImage boxBlurGray8(const QImage &src, int r) {
    if (r <= 0 || src.isNull() || src.width() == 0 || src.height() == 0) return src.copy();
    const int W = src.width(), H = src.height();
    QImage tmp(W, H, QImage::Format_Grayscale8), out(W, H, QImage::Format_Grayscale8);
    for (int y = 0; y < H; ++y) {
        const uchar *s = src.constScanLine(y);
        uchar *d = tmp.scanLine(y);
        for (int x = 0; x < W; ++x) {
            int sum = 0, n = 0;
            for (int k = std::max(0, x - r); k <= std::min(W - 1, x + r); ++k, ++n) sum += s[k];
            d[x] = static_cast<uchar>(sum / n);
        }
    }
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) {
            int sum = 0, n = 0;
            for (int k = std::max(0, y - r); k <= std::min(H - 1, y + r); ++k, ++n) sum += tmp.constScanLine(k)[x];
            out.scanLine(y)[x] = static_cast<uchar>(sum / n);
        }
    }
    return out;
}

// Separable maximum (grow) or minimum (shrink); edge pixels repeat.
QImage dilateErodeGray8(const QImage &src, int r, bool grow) {
    if (r <= 0 || src.isNull() || src.width() == 0 || src.height() == 0) return src.copy();
    const int W = src.width(), H = src.height();
    const auto pick = [grow](uchar a, uchar b) { return grow ? std::max(a, b) : std::min(a, b); };
    QImage tmp(W, H, QImage::Format_Grayscale8), out(W, H, QImage::Format_Grayscale8);
    for (int y = 0; y < H; ++y) {
        const uchar *s = src.constScanLine(y);
        uchar *d = tmp.scanLine(y);
        for (int x = 0; x < W; ++x) {
            uchar v = s[x];
            for (int k = -r; k <= r; ++k) v = pick(v, s[std::clamp(x + k, 0, W - 1)]);
            d[x] = v;
        }
    }
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            uchar v = tmp.constScanLine(y)[x];
            for (int k = -r; k <= r; ++k) v = pick(v, tmp.constScanLine(std::clamp(y + k, 0, H - 1))[x]);
            out.scanLine(y)[x] = v;
        }
    return out;
}

// A radius measured on the matte, carried over to the layer's size.
int toLayer(int r, const QSize &layer, const QSize &matte) {
    const int lmax = std::max(layer.width(), layer.height());
    const int mmax = std::max(matte.width(), matte.height());
    if (lmax > 0 && mmax > 0 && lmax != mmax) r = static_cast<int>(std::lround(double(r) * lmax / mmax));
    return std::clamp(r, 0, kLayerRadiusMax);
}

QImage prepareMatte(const QImage &layer, const QImage &matteIn, double feather, double expand) {
    QImage matte = matteIn.copy();
    if (matte.size() != layer.size())
        matte = matte.scaled(layer.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (matte.format() != QImage::Format_Grayscale8) matte = matte.convertToFormat(QImage::Format_Grayscale8);
    const int f = toLayer(std::clamp(static_cast<int>(std::lround(feather * kMattePxPerUnit)), 0, kMatteRadiusMax),
                          layer.size(), matteIn.size());
    if (f >= 1) {
        // The edge softens outward only: the inside keeps its values.
        const QImage blurred = boxBlurGray8(matte, f);
        for (int y = 0; y < matte.height(); ++y) {
            uchar *m = matte.scanLine(y);
            const uchar *b = blurred.constScanLine(y);
            for (int x = 0; x < matte.width(); ++x) m[x] = std::max(m[x], b[x]);
        }
    }
    const int e = toLayer(std::clamp(static_cast<int>(std::lroundf(std::abs(static_cast<float>(expand)) * 32.0f)), 0,
                                     kMatteRadiusMax),
                          layer.size(), matteIn.size());
    if (e >= 1) matte = dilateErodeGray8(matte, e, expand > 0);
    return matte;
}

float smooth01(float t) { return t * t * (3.0f - 2.0f * t); }
float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

} // namespace

CoverStrokeSample coverStrokeCoverage(int type, float d, float sizePx, float distancePx, float offset, float own) {
    switch (type) {
    case 1:
        return {sizePx > 0 && d < sizePx ? 1.0f : 0.0f};
    case 3:
        if (distancePx > 0 && d < distancePx) return {};
        return {d < sizePx + distancePx ? 1.0f : 0.0f};
    case 5:
        return {clamp01(offset)};
    case 6: {
        const float q = sizePx / 5.0f;
        if (q <= 0) return {};
        const float n = distancePx - q, a1 = n + 2 * q, a2 = a1 + q, a3 = a2 + 2 * q;
        if (d < a1) return {0.8f * smooth01(clamp01((d - n) / (a1 - n)))};
        if (d <= a2) return {1.0f, true};
        if (d < a3) return {0.8f * smooth01(clamp01(1.0f - (d - a2) / (a3 - a2)))};
        return {};
    }
    case 7: {
        const float T = sizePx + distancePx;
        if (T <= 0) return {};
        const float q = sizePx / 3.0f;
        if (d < q) return {1.0f, true};
        if (d < T) return {0.8f * smooth01(clamp01(1.0f - (d - q) / (T - q)))};
        return {};
    }
    case 8: {
        const float T = sizePx + distancePx;
        if (T <= 0) return {};
        const float glow = 0.6f * smooth01(1.0f - clamp01(2.0f * d / T));
        return {clamp01(0.8f * smooth01(1.0f - clamp01(d / T)) + glow * glow * glow)};
    }
    case 9:
        return {clamp01(own)};
    default:
        return {};
    }
}

QImage applyCoverCutoutCpu(const QImage &layer, const CoverCutoutParams &p) {
    if (layer.isNull() || !p.enabled || p.matte.isNull()) return layer.copy();
    QImage out = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return layer.copy();
    const QImage matte = prepareMatte(out, p.matte, p.feather, p.expand);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        const uchar *m = matte.constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const float k = m[x] / 255.0f;
            const auto mul = [k](int c) { return std::clamp(static_cast<int>(std::lroundf(k * c)), 0, 255); };
            row[x] = qRgba(mul(qRed(row[x])), mul(qGreen(row[x])), mul(qBlue(row[x])), mul(qAlpha(row[x])));
        }
    }
    return out;
}

QImage applyCoverStrokeCpu(const QImage &layer, const QImage &matteIn, const CoverStrokeParams &p) {
    if (layer.isNull() || matteIn.isNull() || p.type == 0 || p.canvasWidth <= 0 || p.destWidth <= 0 ||
        layer.width() <= 0 || layer.height() <= 0)
        return layer.copy();
    const int W = layer.width(), H = layer.height();
    const QImage matte = prepareMatte(layer, matteIn, p.feather, p.expand);
    std::vector<uint8_t> m(size_t(W) * H);
    for (int y = 0; y < H; ++y) std::copy_n(matte.constScanLine(y), W, m.begin() + size_t(y) * W);

    const core::cutout::CutoutStrokeSpec spec = core::cutout::strokeSpecForType(p.type);
    const long G = std::lroundf(p.destWidth);
    const float ref = G < 2 ? 1.0f / 375.0f : static_cast<float>(G) / 375.0f;
    const float s = W / p.destWidth;
    const float sizePx = ref * p.size * spec.sizeScale * s;
    const float distancePx = ref * (5 * p.feather + p.distance + 10 * p.expand) * spec.distanceScale * s;

    std::vector<float> sdf;
    const bool needsField = p.type == 1 || p.type == 3 || p.type == 6 || p.type == 7 || p.type == 8;
    if (needsField) {
        sdf = buildSignedDistanceField(m.data(), W, H);
        if (sdf.size() != size_t(W) * H) {
            SPDLOG_ERROR("applyCoverStrokeCpu: SDF build failed for {}x{}", W, H);
            return layer.copy();
        }
    } else if (p.type != 9 && p.size == 0.0f && p.distance == 0.0f) {
        return layer.copy();
    }
    const int dx = static_cast<int>(std::lroundf(sizePx));
    const int dy = static_cast<int>(std::lroundf(distancePx)) * (p.type == 5 ? -1 : 1);

    QImage stroke(W, H, QImage::Format_ARGB32_Premultiplied);
    const float alpha = p.color[3];
    for (int y = 0; y < H; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(stroke.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const float own = m[size_t(y) * W + x] / 255.0f;
            const float offset =
                m[size_t(std::clamp(y + dy, 0, H - 1)) * W + std::clamp(x - dx, 0, W - 1)] / 255.0f;
            const float d = sdf.empty() ? 0.0f : sdf[size_t(y) * W + x];
            const CoverStrokeSample sample = coverStrokeCoverage(p.type, d, sizePx, distancePx, offset, own);
            const float a = alpha * sample.coverage;
            const auto byte = [](float v) { return std::clamp(static_cast<int>(std::lroundf(v * 255.0f)), 0, 255); };
            if (sample.whiteCore)
                row[x] = qRgba(byte(a), byte(a), byte(a), byte(a));
            else
                row[x] = qRgba(byte(p.color[0] * a), byte(p.color[1] * a), byte(p.color[2] * a), byte(a));
        }
    }
    if (p.type == 9) return stroke; // the silhouette replaces the subject
    QPainter painter(&stroke);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, layer.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    painter.end();
    return stroke;
}

} // namespace jx
