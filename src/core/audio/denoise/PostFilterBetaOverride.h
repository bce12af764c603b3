#pragma once
// Process-wide override of the voice denoiser's post-filter beta, set from the
// debug options. Denoisers created afterwards use it when it is 0 or more.

namespace jx::core::audio::denoise {

// -1 (no override) until set.
float postFilterBetaOverride();

// Stores -1 for a negative or not-a-number value, else the value clamped to
// [0, 0.05]; returns what was stored.
float setPostFilterBetaOverride(float value);

} // namespace jx::core::audio::denoise
