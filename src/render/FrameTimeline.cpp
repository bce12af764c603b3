#include "render/FrameTimeline.h"

#include <algorithm>
#include <cmath>

namespace jx {

namespace {

// Type ids of the overlay family that wash with a colour.
constexpr int kOverlayBlack = 1;
constexpr int kOverlayWhite = 2;
constexpr int kOverlayLight = 5;
constexpr int kOverlayBlink = 8;

// The light flash is a Gaussian centred on the middle of the window.
constexpr double kLightSigma = 0.12;
// A blink is fully black within this distance of 1/6, 1/2 and 5/6.
constexpr double kBlinkHalfWidth = 0.03;

uint32_t withAlpha(uint32_t rgb, double alpha)
{
    const double a = std::clamp(alpha, 0.0, 1.0);
    const auto byte = static_cast<uint32_t>(std::lround(a * 255.0));
    return byte == 0 ? 0u : (byte << 24) | (rgb & 0x00FFFFFFu);
}

} // namespace

int64_t sourceTimeLinearAt(const CompositionLayer &s, int64_t tUs)
{
    const double rate = s.speed > 0.0 ? s.speed : 1.0;
    const int64_t x = static_cast<int64_t>(static_cast<double>(tUs - s.startUs) * rate);
    int64_t c = s.isReverse ? std::max(s.sourceBeginUs, s.sourceEndUs) - x : s.sourceBeginUs + x;
    c = std::max(c, s.sourceBeginUs);
    if (s.sourceBeginUs < s.sourceEndUs) c = std::min(c, s.sourceEndUs - 1);
    return c;
}

bool layerAnimates(const CompositionLayer &l)
{
    return !l.keyframeContext.keyframeArray.empty() || !l.animator.isEmpty() || l.subtitleAnimation.type != 0 ||
           l.zoomType != 1000;
}

void animateLayerAt(const CompositionLayer &source, int64_t t, CompositionLayer *layer)
{
    if (!layerAnimates(source)) return;
    // Every value an evaluation below may write starts from the source again.
    *layer = source;
    if (!layer->keyframeContext.keyframeArray.empty() && t >= layer->startUs) layer->applyKeyframesAt(t);
    if (!layer->animator.isEmpty()) layer->applyAnimatorsAt(t);
    if (layer->subtitleAnimation.type != 0 && layer->titleTemplateMd5.empty()) layer->applySubtitleAnimationAt(t);
    if (layer->zoomType != 1000) layer->applyZoomAt(t);
}

CrossfadeSides crossfadeSidesAt(const TransitionWindow &w, int64_t tUs)
{
    CrossfadeSides r;
    if (w.kind != static_cast<int>(TransitionWindowKind::Cross) || tUs < w.startUs || tUs >= w.endUs) return r;
    r.pastMiddle = tUs >= (w.startUs + w.endUs) / 2;
    r.otherSliceId = r.pastMiddle ? w.fromSliceUuid : w.toSliceUuid;
    r.active = !r.otherSliceId.empty();
    if (!r.active) r.pastMiddle = false;
    return r;
}

double progressInWindow(int64_t t, int64_t start, int64_t end)
{
    return (start < t && t < end) ? double(t - start) / double(end - start) : 0.0;
}

uint32_t overlayTransitionColorAt(int type, double progress, int kind)
{
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    const bool blackOrWhite = type == kOverlayBlack || type == kOverlayWhite;
    const uint32_t rgb = type == kOverlayBlack ? 0x000000u : 0xFFFFFFu;
    if (kind == static_cast<int>(TransitionWindowKind::Head)) return blackOrWhite ? withAlpha(rgb, 1.0 - p) : 0u;
    if (kind == static_cast<int>(TransitionWindowKind::Tail)) return blackOrWhite ? withAlpha(rgb, p) : 0u;
    switch (type) {
    case kOverlayBlack:
    case kOverlayWhite: return withAlpha(rgb, 1.0 - std::fabs(2.0 * p - 1.0));
    case kOverlayLight: {
        const double d = (p - 0.5) / kLightSigma;
        return withAlpha(0xFFFFFFu, std::exp(-0.5 * d * d));
    }
    case kOverlayBlink:
        for (double centre : {1.0 / 6.0, 0.5, 5.0 / 6.0})
            if (std::fabs(p - centre) <= kBlinkHalfWidth) return withAlpha(0x000000u, 1.0);
        return 0u;
    default: return 0u;
    }
}

} // namespace jx
