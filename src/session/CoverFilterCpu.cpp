#include "session/CoverFilterCpu.h"

#include <algorithm>
#include <cmath>

#include "utils/Log.h"

namespace jx {

namespace {

constexpr float kActive = 1e-4f;  // a value that counts for the activity test
constexpr float kStepOn = 0.001f; // a value that runs its grading step

enum Adjust { Exposure, Contrast, Brightness, Saturation, Vibrance, Tempture, Vignette, Sharpness, Hue, Highlight,
              Shadow, NoiseReduction };

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

struct Rgb {
    float r, g, b;
    void clamp() {
        r = clamp01(r);
        g = clamp01(g);
        b = clamp01(b);
    }
    template <class F> void each(F f) {
        r = f(r);
        g = f(g);
        b = f(b);
    }
};

bool anyAbove(const float *values, size_t n, float limit) {
    for (size_t i = 0; i < n; ++i)
        if (std::abs(values[i]) > limit) return true;
    return false;
}

// Degrees from a forward to x, through 360.
float forward(float a, float x) { return std::fmod(x - a + 720.0f, 360.0f); }
bool within(float h, float a, float b) { return a <= b ? (h >= a && h <= b) : (h >= a || h <= b); }

// Weight of a hue for a channel's bounds: 1 on the plateau, linear ramps
// either side, 0 elsewhere (ranges may wrap through 360).
float channelWeight(float h, float b0, float b1, float b2, float b3) {
    if (within(h, b1, b2)) return 1.0f;
    if (within(h, b0, b1)) return forward(b0, h) / std::max(forward(b0, b1), 1e-6f);
    if (within(h, b2, b3)) return 1.0f - forward(b2, h) / std::max(forward(b2, b3), 1e-6f);
    return 0.0f;
}

struct HslRow {
    float b0, b1, b2, b3;
    int hueIndex;     // -1: none
    float hueRange;   // degrees per unit
    int satIndex;     // -1: none
    float satScale;
    int lightIndex;   // -1: none
    float lightScale;
};

constexpr float kLight = 0.37037036f;
constexpr std::array<HslRow, 9> kHslRows = {{
    {315, 330, 5, 20, 0, 25, 1, 1.0f, 2, kLight},
    {350, 20, 40, 60, 3, 15, 4, 1.0f, 5, kLight},
    {25, 50, 70, 90, 6, 30, 7, 1.0f, 8, kLight},
    {50, 70, 160, 190, 9, 30, 10, 1.1f, 11, kLight},
    {135, 165, 195, 225, 12, 40, 13, 1.0f, 14, 0.45454544f},
    {145, 180, 235, 275, 15, 40, -1, 0.0f, -1, 0.0f},
    {145, 180, 235, 270, -1, 0, 16, 1.2f, 17, 0.5f},
    {235, 255, 315, 335, 18, 40, 19, 1.0f, 20, kLight},
    {255, 285, 335, 5, 21, 40, 22, 1.0f, 23, kLight},
}};

float hueToChannel(float p, float q, float t) {
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

void applyHsl(Rgb &c, const std::array<float, 24> &v) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float L = (mx + mn) / 2.0f;
    const float d = mx - mn;
    float H = 0.0f, S = 0.0f;
    if (d >= 1e-4f) {
        S = d / (1.0f - std::abs(2.0f * L - 1.0f));
        if (mx == c.r)
            H = std::fmod((c.g - c.b) / d, 6.0f) / 6.0f;
        else if (mx == c.g)
            H = ((c.b - c.r) / d + 2.0f) / 6.0f;
        else
            H = ((c.r - c.g) / d + 4.0f) / 6.0f;
        if (H < 0.0f) H += 1.0f;
    }
    const float h = 360.0f * H;
    float dh = 0.0f, ds = 0.0f, dl = 0.0f;
    for (const HslRow &row : kHslRows) {
        const float w = channelWeight(h, row.b0, row.b1, row.b2, row.b3);
        if (w == 0.0f) continue;
        if (row.hueIndex >= 0) dh += w * row.hueRange * v[row.hueIndex];
        if (row.satIndex >= 0) ds += w * row.satScale * v[row.satIndex];
        if (row.lightIndex >= 0) dl += w * row.lightScale * v[row.lightIndex];
    }
    float H2 = std::fmod(h + dh, 360.0f);
    if (H2 < 0.0f) H2 += 360.0f;
    H2 /= 360.0f;
    float s = std::clamp(ds, -1.0f, 1.0f);
    if (s >= 0.0f) s *= 0.5f;
    const float l = std::clamp(dl, -1.0f, 1.0f);
    const float S1 = (1.0f + s) * S;
    const float k = L < 0.5f ? 2.0f * S1 * L : S1;
    const float L1 = l <= 0.0f ? L + l * (1.0f - L) * k : L + l * (1.0f - s) * (1.15f - L) * k;
    const float S2 = clamp01(S1);
    const float L2 = clamp01(L1);
    if (S2 < 1e-4f) {
        c = {L2, L2, L2};
        return;
    }
    const float q = L2 < 0.5f ? L2 * (1.0f + S2) : L2 + S2 - L2 * S2;
    const float p = 2.0f * L2 - q;
    c = {hueToChannel(p, q, H2 + 1.0f / 3.0f), hueToChannel(p, q, H2), hueToChannel(p, q, H2 - 1.0f / 3.0f)};
}

bool endsWithPng(const std::string &path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return tail == ".png";
}

// Bilinear sample of a 24-bit image at normalised coordinates.
Rgb sampleBilinear(const QImage &img, float x, float y) {
    const float X = x * img.width() - 0.5f;
    const float Y = y * img.height() - 0.5f;
    const int x0 = static_cast<int>(std::floor(X));
    const int y0 = static_cast<int>(std::floor(Y));
    const float fx = X - x0;
    const float fy = Y - y0;
    const auto texel = [&img](int tx, int ty) {
        tx = std::clamp(tx, 0, img.width() - 1);
        ty = std::clamp(ty, 0, img.height() - 1);
        const uchar *p = img.constScanLine(ty) + 3 * tx;
        return Rgb{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    };
    const Rgb a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1), d = texel(x0 + 1, y0 + 1);
    const auto lerp = [](float p, float q, float t) { return p + (q - p) * t; };
    return {lerp(lerp(a.r, b.r, fx), lerp(c.r, d.r, fx), fy), lerp(lerp(a.g, b.g, fx), lerp(c.g, d.g, fx), fy),
            lerp(lerp(a.b, b.b, fx), lerp(c.b, d.b, fx), fy)};
}

// The 8 x 8 tile layout of a 512 x 512 table.
Rgb lookUp(const QImage &lut, const Rgb &c) {
    const float blue = clamp01(c.b) * 63.0f;
    const float lo = std::floor(blue), hi = std::ceil(blue);
    const auto tile = [&](float n) {
        const float ty = std::floor(n / 8.0f);
        const float tx = n - 8.0f * ty;
        const float x = tx * 0.125f + 0.0009765625f + clamp01(c.r) * 0.123046875f;
        const float y = ty * 0.125f + 0.0009765625f + clamp01(c.g) * 0.123046875f;
        return sampleBilinear(lut, x, y);
    };
    const Rgb a = tile(lo), b = tile(hi);
    const float t = blue - lo;
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

QImage gradeRgb888(const QImage &src, const CoverFilterParams &p) {
    const QImage rgb = src.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull() || rgb.width() == 0 || rgb.height() == 0) return {};
    QImage lut;
    if (!p.lutPath.empty()) {
        if (endsWithPng(p.lutPath)) {
            QImage loaded(QString::fromStdString(p.lutPath));
            if (!loaded.isNull()) loaded = loaded.convertToFormat(QImage::Format_RGB888);
            if (!loaded.isNull() && loaded.width() > 0 && loaded.height() > 0) lut = loaded;
        }
        if (lut.isNull())
            SPDLOG_DEBUG("[coverFilter] LUT '{}' not loadable on CPU path; applying adjust+HSL only", p.lutPath);
    }
    const float strength = std::clamp(p.intensity, 0.0f, 1.0f);
    const bool grade = anyAbove(p.adjusts.data(), 12, kActive) || anyAbove(p.hsl.data(), 24, kActive);
    const bool neighbours =
        std::abs(p.adjusts[Sharpness]) > kActive || std::abs(p.adjusts[NoiseReduction]) > kActive;
    const int W = rgb.width(), H = rgb.height();
    QImage out(W, H, QImage::Format_RGB888);
    if (out.isNull()) return {};
    const auto at = [&rgb, W, H](int x, int y) {
        const uchar *q = rgb.constScanLine(std::clamp(y, 0, H - 1)) + 3 * std::clamp(x, 0, W - 1);
        return Rgb{q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f};
    };
    for (int y = 0; y < H; ++y) {
        uchar *dst = out.scanLine(y);
        const float v = H < 2 ? 0.5f : (y + 0.5f) / H;
        for (int x = 0; x < W; ++x) {
            const float u = W < 2 ? 0.5f : (x + 0.5f) / W;
            Rgb c = at(x, y);
            if (!lut.isNull()) {
                const Rgb m = lookUp(lut, c);
                c = {c.r + (m.r - c.r) * strength, c.g + (m.g - c.g) * strength, c.b + (m.b - c.b) * strength};
            }
            if (grade) {
                Rgb n{0, 0, 0};
                if (neighbours) {
                    const Rgb l = at(x - 1, y), r = at(x + 1, y), t = at(x, y - 1), b = at(x, y + 1);
                    n = {(l.r + r.r + t.r + b.r) / 4.0f, (l.g + r.g + t.g + b.g) / 4.0f,
                         (l.b + r.b + t.b + b.b) / 4.0f};
                }
                gradeRgbTriple(c.r, c.g, c.b, p.adjusts, p.hsl, u, v, n.r, n.g, n.b);
            }
            dst[3 * x] = static_cast<uchar>(std::lroundf(clamp01(c.r) * 255.0f));
            dst[3 * x + 1] = static_cast<uchar>(std::lroundf(clamp01(c.g) * 255.0f));
            dst[3 * x + 2] = static_cast<uchar>(std::lroundf(clamp01(c.b) * 255.0f));
        }
    }
    return out;
}

} // namespace

bool coverFilterIsActive(const CoverFilterParams &p) {
    return p.enabled &&
           (!p.lutPath.empty() || anyAbove(p.adjusts.data(), 12, kActive) || anyAbove(p.hsl.data(), 24, kActive));
}

QImage applyCoverFilterCpu(const QImage &src, const CoverFilterParams &p) {
    if (src.isNull() || !coverFilterIsActive(p)) return src.copy();
    const QImage graded = gradeRgb888(src, p);
    if (graded.isNull()) return src.copy();
    if (!src.hasAlphaChannel() || graded.size() != src.size()) return graded;
    QImage out = src.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull()) return graded;
    for (int y = 0; y < out.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        const uchar *g = graded.constScanLine(y);
        for (int x = 0; x < out.width(); ++x) row[x] = qRgba(g[3 * x], g[3 * x + 1], g[3 * x + 2], qAlpha(row[x]));
    }
    return out;
}

void gradeRgbTriple(float &r, float &g, float &b, const std::array<float, 12> &a, const std::array<float, 24> &hsl,
                    float u, float v, float nr, float ng, float nb) {
    Rgb c{r, g, b};
    const Rgb c0 = c;
    const auto on = [&a](Adjust i) { return std::abs(a[i]) > kStepOn; };
    if (anyAbove(hsl.data(), 24, kActive)) {
        applyHsl(c, hsl);
        c.clamp();
    }
    if (on(Contrast)) {
        const float k = 1.0f + 0.2f * a[Contrast];
        c.each([k](float x) { return (x - 0.5f) * k + 0.5f; });
        c.clamp();
    }
    if (on(Saturation)) {
        const float s = a[Saturation];
        const float k = s < 0 ? 1.0f + s : 1.0f + 0.5f * s;
        const float Y = 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b;
        c.each([Y, k](float x) { return Y + (x - Y) * k; });
        c.clamp();
    }
    if (on(Exposure)) {
        const float k = std::exp2(a[Exposure]);
        c.each([k](float x) { return x * k; });
        c.clamp();
    }
    if (on(Vignette)) {
        const float V = a[Vignette];
        const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        const float start = 0.75f - 0.5f * std::abs(V);
        const float t = clamp01((d - start) / (0.75f - start));
        const float s = t * t * (3.0f - 2.0f * t);
        const float target = V < 0 ? 1.0f : 0.0f;
        c.each([s, target](float x) { return x + (target - x) * s; });
        c.clamp();
    }
    if (on(Tempture)) {
        const float T = a[Tempture];
        const float K = T < 0 ? 5000.0f + 1300.0f * T : 5000.0f + 12500.0f * T;
        const float m = (K - 5000.0f) * (K < 5000.0f ? 0.0004f : 0.00006f);
        const auto warm = [m](float x, float w) {
            const float o = x < 0.5f ? 2.0f * x * w : 1.0f - 2.0f * (1.0f - x) * (1.0f - w);
            return x + (o - x) * m;
        };
        c = {warm(c.r, 0.93f), warm(c.g, 0.54f), warm(c.b, 0.0f)};
        c.clamp();
    }
    if (on(Sharpness)) {
        const float P = a[Sharpness];
        const float k = P < 0 ? 0.6f * P : 1.6f * P;
        c = {(1 + 4 * k) * c.r - 4 * k * nr, (1 + 4 * k) * c.g - 4 * k * ng, (1 + 4 * k) * c.b - 4 * k * nb};
        c.clamp();
    }
    if (on(Brightness)) {
        const float add = 0.5f * a[Brightness];
        c.each([add](float x) { return x + add; });
        c.clamp();
    }
    if (on(Vibrance)) {
        const float mx = std::max({c.r, c.g, c.b});
        const float avg = (c.r + c.g + c.b) / 3.0f;
        const float amt = (mx - avg) * (-3.0f * a[Vibrance]);
        c.each([mx, amt](float x) { return x + (mx - x) * amt; });
        c.clamp();
    }
    if (on(Hue)) {
        const float theta = 180.0f * a[Hue];
        const float Y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        const float I = 0.596f * c.r - 0.274f * c.g - 0.322f * c.b;
        const float Q = 0.212f * c.r - 0.523f * c.g + 0.311f * c.b;
        const float angle = std::atan2(Q, I) - theta * static_cast<float>(M_PI) / 180.0f;
        const float chroma = std::sqrt(I * I + Q * Q);
        const float I2 = chroma * std::cos(angle), Q2 = chroma * std::sin(angle);
        c = {Y + 0.956f * I2 + 0.621f * Q2, Y - 0.272f * I2 - 0.647f * Q2, Y - 1.106f * I2 + 1.703f * Q2};
        c.clamp();
    }
    const float hl = a[Highlight], sh = a[Shadow];
    const bool highlightOff = 1.0f - std::abs(hl) > 0.999f;
    const bool shadowOff = std::abs(sh) < kStepOn;
    if (!(highlightOff && shadowOff)) {
        const float L = (c.r + c.g + c.b) / 3.0f;
        float s = 0.0f, h = 0.0f;
        if (!shadowOff) {
            const float e = std::max(0.0001f, sh + 1.0f);
            s = clamp01(std::pow(L, 1.0f / e) - 0.76f * std::pow(L, 2.0f / e) - L);
        }
        if (!highlightOff) {
            const float q = 1.0f + std::abs(hl);
            h = std::clamp(1.0f - (std::pow(1.0f - L, 1.0f / q) - 0.8f * std::pow(1.0f - L, 2.0f / q)) - L, -1.0f,
                           0.0f);
        }
        const float f = L > 0.0001f ? (s + L + h) / L : 1.0f;
        c.each([f](float x) { return x * f; });
        c.clamp();
    }
    if (on(NoiseReduction)) {
        const float j = std::clamp(0.7f * a[NoiseReduction], -0.7f, 0.7f);
        const auto soften = [j](float x, float x0, float n) { return x + (clamp01(x - x0 + n) - x) * j; };
        c = {soften(c.r, c0.r, nr), soften(c.g, c0.g, ng), soften(c.b, c0.b, nb)};
        c.clamp();
    }
    r = c.r;
    g = c.g;
    b = c.b;
}

} // namespace jx
