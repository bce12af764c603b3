#include "core/audio/denoise/PostFilterBetaOverride.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace jx::core::audio::denoise {
namespace {

constexpr float kMaxPostFilterBeta = 0.05f;
// Written on the GUI thread, read when a denoiser is created on a worker;
// nothing else is published through it, so relaxed ordering is enough.
std::atomic<float> g_override{-1.0f};

} // namespace

float postFilterBetaOverride() { return g_override.load(std::memory_order_relaxed); }

float setPostFilterBetaOverride(float value) {
    const float stored = (std::isnan(value) || value < 0.0f) ? -1.0f : std::min(value, kMaxPostFilterBeta);
    g_override.store(stored, std::memory_order_relaxed);
    return stored;
}

} // namespace jx::core::audio::denoise
