#include "session/CoverChromaCpu.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace jx {

namespace {

// Hue anchors in turns: red, orange, yellow, green, cyan, blue, purple, magenta, and the wrap.
constexpr std::array<float, 9> kAnchors = {0.0f, 1.0f / 12, 1.0f / 6, 1.0f / 3, 0.5f, 2.0f / 3, 0.75f, 5.0f / 6, 1.0f};
constexpr float kGreyTolerance = 6.0f / 255.0f;

float smooth(float e0, float e1, float x) {
    if (e0 >= e1) return x >= e0 ? 1.0f : 0.0f;
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct Hsv {
    float h, s, v;
};

// The branch-free RGB-to-HSV of the preview's shader, so both key alike.
Hsv toHsv(float r, float g, float b) {
    const float K[4] = {0.0f, -1.0f / 3.0f, 2.0f / 3.0f, -1.0f};
    float p[4];
    if (g >= b) {
        p[0] = g, p[1] = b, p[2] = K[0], p[3] = K[1];
    } else {
        p[0] = b, p[1] = g, p[2] = K[3], p[3] = K[2];
    }
    float q[4];
    if (r >= p[0]) {
        q[0] = r, q[1] = p[1], q[2] = p[2], q[3] = p[0];
    } else {
        q[0] = p[0], q[1] = p[1], q[2] = p[3], q[3] = r;
    }
    const float d = q[0] - std::min(q[3], q[1]);
    return {std::abs(q[2] + (q[3] - q[1]) / (6.0f * d + 1e-10f)), d / (q[0] + 1e-10f), q[0]};
}

int bandOf(float h) {
    for (int i = 0; i < 7; ++i)
        if (h >= kAnchors[i] && h < kAnchors[i + 1]) return i;
    return 7;
}

float fract(float x) { return x - std::floor(x); }

} // namespace

bool coverChromaIsActive(const CoverChromaParams &p) { return p.enabled && p.intensity > 1e-4f; }

QImage applyCoverChromaCpu(const QImage &layer, const CoverChromaParams &p) {
    if (layer.isNull() || !coverChromaIsActive(p)) return layer.copy();
    QImage out = layer.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull()) return layer.copy();

    const float kr = std::clamp(p.keyR, 0.0f, 1.0f), kg = std::clamp(p.keyG, 0.0f, 1.0f),
                kb = std::clamp(p.keyB, 0.0f, 1.0f);
    const float I = std::clamp(p.intensity, 0.0f, 1.0f);
    const float avg = (kr + kg + kb) / 3.0f;
    const bool grey =
        std::abs(kr - avg) < kGreyTolerance && std::abs(kg - avg) < kGreyTolerance && std::abs(kb - avg) < kGreyTolerance;
    const Hsv key = toHsv(kr, kg, kb);
    int anchor;
    if (key.h >= 5.0f / 6.0f) {
        anchor = (key.h - 5.0f / 6.0f) / (1.0f / 6.0f) < 0.5f ? 7 : 0;
    } else {
        anchor = bandOf(key.h);
        if (key.h - kAnchors[anchor] >= 0.5f * (kAnchors[anchor + 1] - kAnchors[anchor])) anchor = (anchor + 1) % 8;
    }
    const float sp = std::clamp(p.spill, 0.0f, 1.0f);
    const bool spill = sp > 0.001f && !grey;
    const auto shiftOf = [&](int band) { return band == anchor ? -sp : 0.0f; };
    const auto factorOf = [&](int band) { return band == anchor ? 1.0f - 2.0f * sp : 1.0f; };

    for (int y = 0; y < out.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            float r = qRed(row[x]) / 255.0f, g = qGreen(row[x]) / 255.0f, b = qBlue(row[x]) / 255.0f;
            const int a = qAlpha(row[x]);
            const Hsv px = toHsv(r, g, b);
            float keep;
            if (grey) {
                const float t = 0.8f * I;
                const float sr = smooth(t, t + 0.03f, std::abs(r - avg));
                const float sg = smooth(t, t + 0.03f, std::abs(g - avg));
                const float sb = smooth(t, t + 0.03f, std::abs(b - avg));
                keep = 1.0f - (1.0f - sr) * (1.0f - sg) * (1.0f - sb);
            } else {
                const float sSat = smooth(0.6f * I, 0.6f * I + 0.03f, std::abs(px.s - key.s));
                const float sVal = smooth(0.6f * I, 0.6f * I + 0.03f, std::abs(px.v - key.v));
                const float delta = std::abs(px.h - key.h);
                const float sHue = smooth(I / 6.0f, I / 6.0f + 0.03f, std::min(delta, 1.0f - delta));
                keep = 1.0f - (1.0f - sHue) * (1.0f - sSat) * (1.0f - sVal);
            }
            if (spill) {
                const int j = bandOf(px.h);
                const float pos = smooth(0.0f, 1.0f, (px.h - kAnchors[j]) / (kAnchors[j + 1] - kAnchors[j]));
                const int next = (j + 1) % 8;
                const float shift = shiftOf(j) + (shiftOf(next) - shiftOf(j)) * pos;
                const float factor = factorOf(j) + (factorOf(next) - factorOf(j)) * pos;
                const float h2 = px.h + shift, s2 = px.s * factor;
                const auto channel = [&](float o) {
                    const float k = std::clamp(std::abs(fract(h2 + o) * 6.0f - 3.0f) - 1.0f, 0.0f, 1.0f);
                    return std::clamp(px.v * (1.0f + (k - 1.0f) * s2), 0.0f, 1.0f);
                };
                r = channel(1.0f);
                g = channel(2.0f / 3.0f);
                b = channel(1.0f / 3.0f);
                row[x] = qRgba(static_cast<int>(std::lroundf(r * 255.0f)), static_cast<int>(std::lroundf(g * 255.0f)),
                               static_cast<int>(std::lroundf(b * 255.0f)), 0);
            }
            const int alpha = static_cast<int>(std::lroundf(a * std::clamp(keep, 0.0f, 1.0f)));
            row[x] = (row[x] & 0x00FFFFFFu) | (static_cast<QRgb>(alpha) << 24);
        }
    }
    return out;
}

} // namespace jx
