#include "session/CoverBlendCpu.h"

#include <algorithm>
#include <cmath>

namespace jx {

namespace {

enum { kHue = 12, kSaturation = 13, kColor = 14, kLuminosity = 15 };

struct Rgb {
    float r, g, b;
};

float lum(const Rgb &c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
float mx(const Rgb &c) { return std::max({c.r, c.g, c.b}); }
float mn(const Rgb &c) { return std::min({c.r, c.g, c.b}); }
float sat(const Rgb &c) { return mx(c) - mn(c); }

Rgb clipColor(Rgb c) {
    const float L = lum(c);
    const float n = mn(c), x = mx(c);
    const auto scale = [&c, L](float k) {
        c = {L + (c.r - L) * k, L + (c.g - L) * k, L + (c.b - L) * k};
    };
    if (n < 0.0f) scale(L / std::max(0.00001f, L - n));
    if (x > 1.0f) scale((1.0f - L) / std::max(0.00001f, x - L));
    return c;
}

Rgb setLum(Rgb c, float l) {
    const float d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

Rgb setSat(Rgb c, float s) {
    const float hi = mx(c), lo = mn(c);
    if (hi <= lo) return {0, 0, 0};
    const auto f = [=](float v) { return (v - lo) * s / (hi - lo); };
    return {f(c.r), f(c.g), f(c.b)};
}

Rgb blend(const Rgb &cb, const Rgb &cs, int mode) {
    switch (mode) {
    case kHue: return setLum(setSat(cs, sat(cb)), lum(cb));
    case kSaturation: return setLum(setSat(cb, sat(cs)), lum(cb));
    case kColor: return setLum(cs, lum(cb));
    default: return setLum(cb, lum(cs));
    }
}

} // namespace

bool coverBlendNeedsCpu(int blendMode) { return blendMode >= kHue && blendMode <= kLuminosity; }

void applyCoverBlendCpu(QImage &canvas, const QRectF &rect, const QImage &layer, int blendMode) {
    if (canvas.isNull() || layer.isNull() || !coverBlendNeedsCpu(blendMode)) return;
    const QRect r = rect.toAlignedRect().intersected(canvas.rect());
    if (r.isEmpty() || rect.width() <= 0 || rect.height() <= 0) return;
    const QImage src = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull() || canvas.format() != QImage::Format_ARGB32_Premultiplied) return;
    const float left = static_cast<float>(rect.left()), top = static_cast<float>(rect.top());
    const float w = static_cast<float>(rect.width()), h = static_cast<float>(rect.height());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb *dst = reinterpret_cast<QRgb *>(canvas.scanLine(y));
        const int sy = std::clamp(static_cast<int>((y + 0.5f - top) / h * src.height()), 0, src.height() - 1);
        const QRgb *srow = reinterpret_cast<const QRgb *>(src.constScanLine(sy));
        for (int x = r.left(); x <= r.right(); ++x) {
            const int sx = std::clamp(static_cast<int>((x + 0.5f - left) / w * src.width()), 0, src.width() - 1);
            const QRgb s = srow[sx];
            const float as = qAlpha(s) / 255.0f;
            if (as <= 0.0001f) continue;
            const Rgb cs{qRed(s) / 255.0f / as, qGreen(s) / 255.0f / as, qBlue(s) / 255.0f / as};
            const QRgb d = dst[x];
            const float ab = qAlpha(d) / 255.0f;
            const Rgb cb = ab > 0.0001f ? Rgb{qRed(d) / 255.0f / ab, qGreen(d) / 255.0f / ab, qBlue(d) / 255.0f / ab}
                                        : Rgb{0, 0, 0};
            const Rgb mixed = blend(cb, cs, blendMode);
            const auto out = [&](float csv, float bv, float cbv) {
                const float co = (1 - ab) * as * csv + as * ab * bv + (1 - as) * ab * cbv;
                return static_cast<int>(std::lroundf(std::clamp(co, 0.0f, 1.0f) * 255.0f));
            };
            const float ao = as + ab * (1 - as);
            dst[x] = qRgba(out(cs.r, mixed.r, cb.r), out(cs.g, mixed.g, cb.g), out(cs.b, mixed.b, cb.b),
                           static_cast<int>(std::lroundf(std::clamp(ao, 0.0f, 1.0f) * 255.0f)));
        }
    }
}

} // namespace jx
