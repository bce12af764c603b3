// Fade lengths, the eased fade curve and the fade gain of a clip.

#include <gtest/gtest.h>

#include "core/audio/AudioFades.h"

namespace jx {
namespace {

TEST(AudioFades, ClampFadeDuration) {
    struct Case {
        int64_t clipUs, requestUs, expectedUs;
    };
    const Case cases[] = {
        {5'000'000, 1'250'000, 1'200'000},   // floored to 100 ms steps
        {210'000, 1'000'000, 100'000},       // half of (clip - 10 ms)
        {209'999, 1'000'000, 0},             // half is 99.9995 ms: no whole step
        {30'000'000, 12'000'000, 10'000'000},  // never above 10 s
        {10'000, 1'000'000, 0},
        {5'000'000, 0, 0},
        {5'000'000, -100, 0},
        {5'000'000, 99'999, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clampFadeDurationUs(c.clipUs, c.requestUs), c.expectedUs) << c.clipUs << " " << c.requestUs;
}

TEST(AudioFades, MaxFadeDuration) {
    const std::pair<int64_t, int64_t> cases[] = {
        {5'000'000, 2'400'000}, {20'000'000, 9'900'000}, {20'010'000, 10'000'000},
        {60'000'000, 10'000'000}, {10'000, 0}, {0, 0}, {-5, 0},
    };
    for (const auto &[clip, expected] : cases) EXPECT_EQ(maxFadeDurationUs(clip), expected) << clip;
}

TEST(AudioFades, FadeCurveValues) {
    const std::pair<float, float> cases[] = {
        {-1.0f, 0.0f}, {0.0f, 0.0f}, {0.1f, 0.0322f}, {0.25f, 0.1668f}, {0.5f, 0.5f},
        {0.75f, 0.8332f}, {0.9f, 0.9678f}, {1.0f, 1.0f}, {2.0f, 1.0f},
    };
    for (const auto &[x, y] : cases) EXPECT_NEAR(fadeCurve(x), y, 0.00006f) << x;
    // Point symmetry about (0.5, 0.5) and monotony over the whole fade.
    float previous = 0.0f;
    for (int i = 1; i <= 100; ++i) {
        const float x = float(i) / 100.0f;
        EXPECT_NEAR(fadeCurve(x) + fadeCurve(1.0f - x), 1.0f, 0.0002f) << x;
        EXPECT_GE(fadeCurve(x), previous) << x;
        previous = fadeCurve(x);
    }
}

TEST(AudioFades, FadeGainAt) {
    struct Case {
        const char *what;
        int64_t t, start, end, in, out;
        float expected;
    };
    const Case cases[] = {
        {"first microsecond of a 1 s fade-in", 0, 0, 10'000'000, 1'000'000, 0, 0.0f},
        {"half-way through the fade-in", 500'000, 0, 10'000'000, 1'000'000, 0, 0.5f},
        {"after the fade-in", 2'000'000, 0, 10'000'000, 1'000'000, 0, 1.0f},
        {"a 50 ms fade does nothing", 0, 0, 10'000'000, 50'000, 50'000, 1.0f},
        {"before the clip", -1, 0, 10'000'000, 0, 0, 0.0f},
        {"at the end (exclusive)", 10'000'000, 0, 10'000'000, 0, 0, 0.0f},
        {"half-way through the fade-out", 9'500'000, 0, 10'000'000, 0, 1'000'000, 0.5f},
        {"overlapping fades: the smaller wins", 250'000, 0, 1'000'000, 1'000'000, 1'000'000, 0.1668f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(fadeGainAt(c.t, c.start, c.end, c.in, c.out), c.expected, 0.0001f) << c.what;
}

} // namespace
} // namespace jx
