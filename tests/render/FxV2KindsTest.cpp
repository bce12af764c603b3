// Effect-script binding rules that need no GL: shake offsets, scan-line
// direction, blur sigma and filter ids, the warn-once reports and the filters
// bundle lookup.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "render/FxV2Kinds.h"
#include "render/GpuRasterPrimitive.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

TEST(FxV2Shake, OffsetHoldsForOneFrameAndStaysWithinTheAmplitude) {
    const auto first = jx::fxV2ShakeOffset(12, 1, 3, 1.0f / 12.0f);
    for (float t : {1.0f / 12.0f + 0.001f, 0.1f, 2.0f / 12.0f - 0.001f}) {
        const auto o = jx::fxV2ShakeOffset(12, 1, 3, t);
        EXPECT_EQ(o.x, first.x) << t;
        EXPECT_EQ(o.y, first.y) << t;
    }
    const auto next = jx::fxV2ShakeOffset(12, 1, 3, 2.0f / 12.0f + 0.001f);
    EXPECT_TRUE(next.x != first.x || next.y != first.y);
    for (int frame = 0; frame < 200; ++frame) {
        const auto o = jx::fxV2ShakeOffset(30, 2, 1.5f, float(frame) / 30.0f);
        EXPECT_LE(std::fabs(o.x), 3.0f);
        EXPECT_LE(std::fabs(o.y), 3.0f);
    }
    // Frame 0 by the hash: h and g from the constants alone.
    const auto zero = jx::fxV2ShakeOffset(12, 1, 1, 0.0f);
    EXPECT_EQ(zero.x, jx::fxV2ShakeOffset(12, 1, 1, -5.0f).x) << "negative times count as frame 0";
}

TEST(FxV2Shake, NoAmplitudeOrFrameRateMeansNoOffset) {
    for (auto [fps, scale, intensity] : {std::tuple{12.f, 1.f, 0.f}, {0.f, 1.f, 3.f}, {12.f, 0.f, 3.f},
                                         {-12.f, 1.f, 3.f}, {12.f, 1.f, -3.f}}) {
        const auto o = jx::fxV2ShakeOffset(fps, scale, intensity, 0.5f);
        EXPECT_EQ(o.x, 0.0f);
        EXPECT_EQ(o.y, 0.0f);
    }
}

TEST(FxV2Kinds, ScanLineDirectionSigmaAndFilterId) {
    const struct {
        float angle;
        int expected;
    } angles[] = {{0, 0}, {90, 1}, {180, 0}, {45, 1}, {-90, 1}, {44, 0}, {270, 1}};
    for (const auto &c : angles) EXPECT_EQ(jx::fxV2ScanLineDirection(c.angle), c.expected) << c.angle;

    EXPECT_LT(jx::fxV2GaussianSigma(0.18f), jx::kFxV2MinSigma);
    EXPECT_GE(jx::fxV2GaussianSigma(0.19f), jx::kFxV2MinSigma);

    EXPECT_EQ(jx::fxV2FilterId(0.4f), 0);
    EXPECT_EQ(jx::fxV2FilterId(2.5f), 3);
    EXPECT_EQ(jx::fxV2FilterId(-2.5f), -3);
}

TEST(FxV2Warnings, OncePerKindPerPrimitiveAndOncePerFilterIdPerProcess) {
    jx::test::LogCapture log;
    jx::GpuRasterPrimitive a;
    jx::GpuRasterPrimitive b;
    a.warnFxV2UnknownKindOnce(0);
    a.warnFxV2UnknownKindOnce(0);
    b.warnFxV2UnknownKindOnce(0);
    EXPECT_EQ(log.count("fx_v2: unrecognised effect kind, passthrough (kind=0)"), 2);

    jx::warnFxV2MissingFilterOnce(987654);
    jx::warnFxV2MissingFilterOnce(987654);
    jx::warnFxV2MissingFilterOnce(987655);
    EXPECT_EQ(log.count("fx_v2 filter: unknown filterId 987654, falling back to passthrough"), 1);
    EXPECT_EQ(log.count("fx_v2 filter: unknown filterId 987655"), 1);
}

TEST(FiltersBundle, BesideTheExecutableFirstThenResourcesUpToThreeLevelsUp) {
    jx::test::TempDir tmp;
    const fs::path app = tmp / "a" / "b" / "c" / "d" / "bin";
    fs::create_directories(app);
    EXPECT_EQ(jx::locateFiltersBundleDirFrom(app.string()), "");

    fs::create_directories(tmp / "a" / "resources" / "filters"); // four levels up: too far
    EXPECT_EQ(jx::locateFiltersBundleDirFrom(app.string()), "");

    fs::create_directories(tmp / "a" / "b" / "c" / "resources" / "filters"); // two levels up
    EXPECT_EQ(jx::locateFiltersBundleDirFrom(app.string()), (tmp / "a" / "b" / "c" / "resources" / "filters").string());

    jx::test::writeFile(app / "filters", ""); // any entry named "filters" beside it wins
    EXPECT_EQ(jx::locateFiltersBundleDirFrom(app.string()), (app / "filters").string());
}

} // namespace
