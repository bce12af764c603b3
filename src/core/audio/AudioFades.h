#pragma once
// Fade rules of audio clips: how long a fade may be, and the eased gain of a
// faded clip at a time. All times are microseconds.

#include <cstdint>

namespace jx {

constexpr int64_t kFadeStepUs = 100'000;       // fades are whole 100 ms steps
constexpr int64_t kFadeEndGuardUs = 10'000;    // at least 10 ms of a clip stays unfaded
constexpr int64_t kMaxFadeUs = 10'000'000;     // no fade is longer than 10 s
constexpr int64_t kFadeEffectiveUs = 50'000;   // fades of 50 ms or less do nothing

// The fade length to store for a request on a clip of the given duration.
int64_t clampFadeDurationUs(int64_t clipDurationUs, int64_t requestedUs);

// The longest fade a clip of the given duration allows.
int64_t maxFadeDurationUs(int64_t clipDurationUs);

// Ease-in-out curve (cubic Bezier through (0.3, 0) and (0.7, 1)) at x in 0..1.
float fadeCurve(float x);

// Gain 0..1 of a clip [startUs, endUs) with the given fades at time t.
float fadeGainAt(int64_t tUs, int64_t startUs, int64_t endUs, int64_t fadeInUs, int64_t fadeOutUs);

} // namespace jx
