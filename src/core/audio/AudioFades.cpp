#include "core/audio/AudioFades.h"

#include <algorithm>

namespace jx {

int64_t maxFadeDurationUs(int64_t clipDurationUs) {
    if (clipDurationUs <= kFadeEndGuardUs) return 0;
    const int64_t half = (clipDurationUs - kFadeEndGuardUs) / 2;
    if (half <= 0) return 0;
    return std::min((half / kFadeStepUs) * kFadeStepUs, kMaxFadeUs);
}

int64_t clampFadeDurationUs(int64_t clipDurationUs, int64_t requestedUs) {
    if (requestedUs <= 0) return 0;
    const int64_t stepped = (requestedUs / kFadeStepUs) * kFadeStepUs;
    return std::min(maxFadeDurationUs(clipDurationUs), stepped);
}

float fadeCurve(float x) {
    if (!(x > 0.0f)) return 0.0f;  // also NaN
    if (x >= 1.0f) return 1.0f;
    // Solve X(s) = x for the Bezier parameter by Newton's method.
    float s = x;
    for (int i = 0; i < 8; ++i) {
        const float e = ((0.3f - 0.2f * s) * s + 0.9f) * s - x;
        if (e > -0.00001f && e < 0.00001f) break;
        const float d = (0.6f - 0.6f * s) * s + 0.9f;
        if (d > -0.000001f && d < 0.000001f) break;
        s -= e / d;
    }
    s = std::clamp(s, 0.0f, 1.0f);
    return s * s * (3.0f - 2.0f * s);
}

float fadeGainAt(int64_t tUs, int64_t startUs, int64_t endUs, int64_t fadeInUs, int64_t fadeOutUs) {
    if (tUs < startUs || tUs >= endUs) return 0.0f;
    float gainIn = 1.0f;
    if (fadeInUs > kFadeEffectiveUs && tUs - startUs < fadeInUs)
        gainIn = fadeCurve(float(tUs - startUs) / float(fadeInUs));
    float gainOut = 1.0f;
    if (fadeOutUs > kFadeEffectiveUs && endUs - tUs <= fadeOutUs)
        gainOut = fadeCurve(float(endUs - tUs) / float(fadeOutUs));
    return std::min(gainIn, gainOut);
}

} // namespace jx
