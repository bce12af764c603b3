#include "render/Compositor.h"

namespace jx {

int borderThicknessPx(int v, int w, int h) {
    const int shortSide = std::min(w, h);
    if (v <= 0 || shortSide <= 0) return 0;
    return roundHalfAway(double(v) / 50.0 * 80.0 * (double(shortSide) / 540.0));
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
