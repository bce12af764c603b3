#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

#include "project/CompositionLayer.h"
#include "project/SpeedCurve.h"

using namespace jx;

namespace {

CompositionLayer windowLayer(int64_t begin, int64_t end, double speed, bool reverse) {
    CompositionLayer l;
    l.sourceBeginUs = begin;
    l.sourceEndUs = end;
    l.speed = speed;
    l.isReverse = reverse;
    return l;
}

} // namespace

TEST(SpeedCurve, FlatSourceTimeLoopsAndReverses) {
    struct Case {
        int64_t begin, end;
        double speed;
        bool reverse;
        int64_t t, expected;
    };
    const Case cases[] = {
        {1000000, 3000000, 1.0, false, 500000, 1500000},
        {1000000, 3000000, 1.0, false, 2500000, 1500000}, // 3.5 s wraps to 1.0 + 0.5 s
        {1000000, 3000000, 1.0, true, 0, 3000000},
        {1000000, 3000000, 1.0, true, 500000, 2500000},
        {1000000, 3000000, 1.0, true, 2500000, 2500000}, // 0.5 s below the begin wraps to the end
        {0, 1000000, 2.0, false, 300000, 600000},
        {0, 1000000, 2.0, false, 700000, 400000},
        {3000000, 2000000, 1.0, false, 5000000, 8000000}, // empty window: unwrapped
    };
    for (const Case &c : cases) {
        const CompositionLayer l = windowLayer(c.begin, c.end, c.speed, c.reverse);
        EXPECT_EQ(l.sourceUsAt(c.t), c.expected) << "t=" << c.t << " reverse=" << c.reverse << " speed=" << c.speed;
    }
}

TEST(SpeedCurve, PresetMapsMatchKnownDurations) {
    const SpeedCurveTimeMap montage = buildSpeedCurveTimeMap(speedCurvePresetPoints(kSpeedPresetMontage), 3000000);
    ASSERT_EQ(montage.segments.size(), 30u);
    const double firstSpeeds[] = {1.0, 1.125, 1.25, 1.625, 2.0};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(montage.segments[i].speed, firstSpeeds[i]) << i;
    EXPECT_EQ(montage.outputDurationUs, 2091435);
    EXPECT_DOUBLE_EQ(montage.maxSpeed, 6.625);

    EXPECT_EQ(buildSpeedCurveTimeMap(speedCurvePresetPoints(kSpeedPresetCustom), 3000000).outputDurationUs, 3000000);

    const SpeedCurveTimeMap fastIn = buildSpeedCurveTimeMap(speedCurvePresetPoints(kSpeedPresetFastIn), 100000);
    ASSERT_EQ(fastIn.segments.size(), 1u);
    EXPECT_DOUBLE_EQ(fastIn.segments[0].speed, 5.25);
    EXPECT_EQ(fastIn.outputDurationUs, 19048);
    EXPECT_DOUBLE_EQ(fastIn.maxSpeed, 5.25);
}

TEST(SpeedCurve, SegmentCountFollowsSourceLength) {
    const auto &pts = speedCurvePresetPoints(kSpeedPresetMontage);
    const std::pair<int64_t, std::size_t> cases[] = {{1500000, 30}, {1499999, 15}, {750000, 15}, {350000, 7},
                                                     {150000, 3},   {149999, 1},   {0, 1}};
    for (const auto &[source, count] : cases) EXPECT_EQ(buildSpeedCurveTimeMap(pts, source).segments.size(), count) << source;
}

TEST(SpeedCurve, DegenerateCurvesAndSources) {
    const SpeedCurveTimeMap flat = buildSpeedCurveTimeMap({SpeedPoint{0, 0.5}}, 2000000);
    EXPECT_EQ(flat.outputDurationUs, 2000000);
    for (const auto &g : flat.segments) EXPECT_DOUBLE_EQ(g.speed, 1.0);

    const SpeedCurveTimeMap empty = buildSpeedCurveTimeMap(speedCurvePresetPoints(kSpeedPresetMontage), 0);
    ASSERT_EQ(empty.segments.size(), 1u);
    EXPECT_EQ(empty.segments[0].sourceLengthUs, 0);
    for (int64_t o : {-5, 0, 1000, 5000000}) EXPECT_EQ(empty.sourceUsAt(o), 0);
}

TEST(SpeedCurve, CurveValueToSpeedIsAsymmetricAndBounded) {
    EXPECT_DOUBLE_EQ(speedFromCurveY(1.0), 10.0);
    EXPECT_NEAR(speedFromCurveY(-1.0), 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(speedFromCurveY(0.0), 1.0);
    EXPECT_DOUBLE_EQ(curveYFromSpeed(0.0), 0.0);
    EXPECT_DOUBLE_EQ(curveYFromSpeed(std::nan("")), 0.0);
    for (double v : {0.1, 0.5, 2.0, 5.2, 10.0}) EXPECT_NEAR(speedFromCurveY(curveYFromSpeed(v)), v, 1e-12) << v;
}

TEST(SpeedCurve, PresetMatchToleratesOnlyTinyDifferences) {
    std::vector<SpeedPoint> bullet = speedCurvePresetPoints(kSpeedPresetBulletTime);
    EXPECT_TRUE(speedPointsMatchPreset(kSpeedPresetBulletTime, bullet));
    bullet[2].y += 0.0002;
    EXPECT_FALSE(speedPointsMatchPreset(kSpeedPresetBulletTime, bullet));
    bullet[2].y -= 0.00015;
    EXPECT_TRUE(speedPointsMatchPreset(kSpeedPresetBulletTime, bullet));
    EXPECT_FALSE(speedPointsMatchPreset(kSpeedPresetFastIn, bullet));
    EXPECT_EQ(speedCurvePresetPoints(42).size(), 2u);
}

// Property: for positive speeds the timeline-to-source map is monotonic, its
// inverse agrees, and it follows the integral of its speed over timeline time
// within 1 µs per second (per-segment rounding aside, which long clips absorb).
TEST(SpeedCurve, TimeMapIsMonotonicAndMatchesItsIntegral) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> y(kCurveYMin, kCurveYMax);
    std::uniform_int_distribution<int64_t> shortSource(1, 20000000);
    std::uniform_int_distribution<int64_t> longSource(150000000, 1200000000);
    for (int round = 0; round < 200; ++round) {
        std::vector<SpeedPoint> pts;
        const int n = 2 + round % 5;
        for (int i = 0; i < n; ++i) pts.push_back({static_cast<double>(i) / (n - 1), y(rng)});
        const bool isLong = round % 2 == 0;
        const int64_t s = isLong ? longSource(rng) : shortSource(rng);
        const SpeedCurveTimeMap m = buildSpeedCurveTimeMap(pts, s);
        // Rounding of each segment's output length is the only slack of a short map.
        double roundingSlack = 0.0;
        for (const auto &g : m.segments) roundingSlack += 0.5 * g.speed;
        const double tolerance = isLong ? static_cast<double>(s) / 1e6 : roundingSlack + 1.0;
        int64_t previous = -1;
        for (int k = 0; k <= 300; ++k) {
            const int64_t o = m.outputDurationUs * k / 300;
            const int64_t src = m.sourceUsAt(o);
            EXPECT_GE(src, previous) << "round " << round << " o=" << o;
            previous = src;
            double integral = 0.0; // speed integrated over [0, o] of timeline time
            for (const auto &g : m.segments) {
                const int64_t from = g.outputStartUs;
                const int64_t to = std::min(o, g.outputStartUs + g.outputLengthUs);
                if (to > from) integral += static_cast<double>(to - from) * g.speed;
            }
            EXPECT_LE(std::abs(static_cast<double>(src) - integral), tolerance) << "round " << round << " o=" << o;
            // Round trip: one source µs is 1/speed timeline µs, plus the roundings.
            const double resolution = 2.0 + std::ceil(1.0 / m.speedAtOutput(o));
            EXPECT_LE(static_cast<double>(std::llabs(m.outputUsAt(src) - o)), resolution) << o;
        }
        EXPECT_LE(std::abs(static_cast<double>(m.sourceUsAt(m.outputDurationUs) - s)), tolerance);
    }
}

TEST(SpeedCurve, InverseSearchFindsTheClosestSource) {
    const auto &pts = speedCurvePresetPoints(kSpeedPresetMontage);
    for (int64_t target : {int64_t{1}, int64_t{40000}, int64_t{2091435}, int64_t{7000000}}) {
        const int64_t src = sourceDurationForCurveOutput(pts, target);
        const int64_t out = buildSpeedCurveTimeMap(pts, src).outputDurationUs;
        EXPECT_LE(std::llabs(out - target), 1) << target;
    }
    EXPECT_EQ(sourceDurationForCurveOutput(pts, 0), 0);
    EXPECT_EQ(sourceDurationForCurveOutput(pts, -5), 0);
}

TEST(SpeedCurve, CachedMapsStayValidAndAreKeyedBySpan) {
    const auto &montage = speedCurvePresetPoints(kSpeedPresetMontage);
    auto a = cachedSpeedCurveTimeMap(montage, "slice-1", 3000000);
    auto again = cachedSpeedCurveTimeMap(montage, "slice-1", 3000000);
    EXPECT_EQ(a.get(), again.get());
    // Another span of the same slice neither replaces nor invalidates the first.
    auto b = cachedSpeedCurveTimeMap(montage, "slice-1", 1000000);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(cachedSpeedCurveTimeMap(montage, "slice-1", 3000000).get(), a.get());
    // New points rebuild; the old map is still usable by whoever holds it.
    auto c = cachedSpeedCurveTimeMap(speedCurvePresetPoints(kSpeedPresetFastOut), "slice-1", 3000000);
    EXPECT_NE(c.get(), a.get());
    EXPECT_EQ(a->outputDurationUs, 2091435);
    // The empty key never reuses.
    EXPECT_NE(cachedSpeedCurveTimeMap(montage, "", 3000000).get(), cachedSpeedCurveTimeMap(montage, "", 3000000).get());
    // Each thread has its own cache.
    const SpeedCurveTimeMap *other = nullptr;
    std::thread([&] { other = cachedSpeedCurveTimeMap(montage, "slice-1", 3000000).get(); }).join();
    EXPECT_NE(other, a.get());
}

TEST(SpeedCurve, LayerRatesWithAndWithoutCurve) {
    CompositionLayer l = windowLayer(0, 3000000, 2.0, false);
    EXPECT_DOUBLE_EQ(l.playbackRateAt(100), 2.0);
    EXPECT_DOUBLE_EQ(l.peakPlaybackRate(3000000), 2.0);
    l.speed = -1.0;
    EXPECT_DOUBLE_EQ(l.playbackRateAt(100), 1.0);
    EXPECT_DOUBLE_EQ(l.averagePlaybackRate(3000000), 1.0);
    l.speedPoints = speedCurvePresetPoints(kSpeedPresetMontage);
    l.sliceUuid = "rate";
    EXPECT_DOUBLE_EQ(l.peakPlaybackRate(3000000), 6.625);
    EXPECT_DOUBLE_EQ(l.playbackRateAt(0), 1.0);
    EXPECT_NEAR(l.averagePlaybackRate(3000000), 3000000.0 / 2091435.0, 1e-12);
    // A curved layer plays its window once: the end of the output is the source end.
    EXPECT_EQ(l.sourceUsAt(2091435), 3000000);
    l.isReverse = true;
    EXPECT_EQ(l.sourceUsAt(0), 3000000);
}
