#include "render/Compositor.h"

namespace jx {

int borderThicknessPx(int v, int w, int h) {
    const int shortSide = std::min(w, h);
    if (v <= 0 || shortSide <= 0) return 0;
    return roundHalfAway(double(v) / 50.0 * 80.0 * (double(shortSide) / 540.0));
}

int borderStrips(int x, int y, int width, int height, int borderWidth, const DrawTransform &transform,
                 std::array<BorderStrip, 4> &out) {
    if (borderWidth <= 0 || width <= 0 || height <= 0) return 0;
    const bool unrotated = transform.hasUnrotatedSize();
    const int W = unrotated ? transform.unrotatedWidth : width;
    const int H = unrotated ? transform.unrotatedHeight : height;
    const int c = borderThicknessPx(borderWidth, W, H);
    if (c == 0) return 0;
    const double cx = x + width * 0.5, cy = y + height * 0.5;
    const double angle = transform.rotationDeg * 3.14159265358979323846 / 180.0;
    const double cosA = std::cos(angle), sinA = std::sin(angle);
    struct Strip { double ox, oy, sw, sh; };
    const Strip strips[4] = {{0, -(H + c) / 2.0, double(W + 2 * c), double(c)},
                             {0, (H + c) / 2.0, double(W + 2 * c), double(c)},
                             {-(W + c) / 2.0, 0, double(c), double(H)},
                             {(W + c) / 2.0, 0, double(c), double(H)}};
    int n = 0;
    for (const auto &s : strips) {
        const double bw = std::fabs(s.sw * cosA) + std::fabs(s.sh * sinA);
        const double bh = std::fabs(s.sw * sinA) + std::fabs(s.sh * cosA);
        BorderStrip &o = out[std::size_t(n)];
        o.left = roundHalfAway(cx + s.ox * cosA - s.oy * sinA - bw / 2);
        o.top = roundHalfAway(cy + s.ox * sinA + s.oy * cosA - bh / 2);
        o.width = roundHalfAway(bw);
        o.height = roundHalfAway(bh);
        if (o.width <= 0 || o.height <= 0) continue;
        o.transform = DrawTransform{};
        o.transform.rotationDeg = transform.rotationDeg;
        o.transform.unrotatedWidth = roundHalfAway(s.sw);
        o.transform.unrotatedHeight = roundHalfAway(s.sh);
        ++n;
    }
    return n;
}

std::array<uint8_t, 4> borderPixel(uint32_t argb, float opacity) {
    const unsigned alpha = (argb >> 24) & 0xFFu;
    const float clamped = opacity < 0.0f ? 0.0f : (opacity > 1.0f ? 1.0f : opacity);
    const unsigned a = static_cast<unsigned>(float(alpha) * clamped + 0.5f);
    auto premul = [&](unsigned channel) { return static_cast<uint8_t>((channel * a + 127u) / 255u); };
    return {premul((argb >> 16) & 0xFFu), premul((argb >> 8) & 0xFFu), premul(argb & 0xFFu), static_cast<uint8_t>(a)};
}

std::vector<PipDrawEntry> buildOverlayDrawList(const LayerStack &stack, bool canvasBasePhoto) {
    std::vector<PipDrawEntry> list;
    list.reserve(stack.videos.size() + stack.photos.size());
    for (std::size_t i = canvasBasePhoto ? 0 : 1; i < stack.videos.size(); ++i)
        list.push_back({0, i, stack.videos[i].zIndex});
    for (std::size_t i = canvasBasePhoto ? 1 : 0; i < stack.photos.size(); ++i)
        list.push_back({1, i, stack.photos[i].zIndex});
    std::stable_sort(list.begin(), list.end(),
                     [](const PipDrawEntry &a, const PipDrawEntry &b) { return a.zIndex < b.zIndex; });
    return list;
}

} // namespace jx
