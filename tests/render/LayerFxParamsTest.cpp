// The effect a layer draws at a timeline time: its window, the basic effects'
// progress and strength, and scripted effects from a bundle written here.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "render/LayerStack.h"
#include "render/fx/FxScriptRegistry.h"
#include "support/TestEnvironment.h"

using namespace jx;

namespace {

VideoFrameYuv420 smallFrame() {
    VideoFrameYuv420 f;
    f.width = 4;
    f.height = 4;
    f.planes[0].assign(16, 128);
    f.planes[1].assign(4, 128);
    f.planes[2].assign(4, 128);
    f.strides = {4, 2, 2};
    return f;
}

VideoLayer placedLayer(const VideoFrameYuv420 *frame) {
    VideoLayer l;
    l.yuv = frame;
    l.x = 10;
    l.y = 20;
    l.width = 300;
    l.height = 200;
    l.transform.rotationDeg = 15.0f;
    l.transform.unrotatedWidth = 250;
    l.transform.unrotatedHeight = 150;
    l.transform.flipX = true;
    return l;
}

FxParameters entry(const std::string &key, double localStart, double length, double loop = 0.0) {
    FxParameters f;
    f.uniqueKey = key;
    f.localStart = localStart;
    f.length = length;
    f.loopLength = loop;
    return f;
}

constexpr int64_t kLayerStartUs = 5'000'000;

} // namespace

TEST(LayerFxParams, EngagedOnlyInsideTheFirstEntrysWindowWithAPlacedPicture) {
    const VideoFrameYuv420 frame = smallFrame();
    const VideoFrameYuv420 empty;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        std::vector<FxParameters> list;
        VideoLayer layer;
        int64_t timeUs;
        bool engaged;
    };
    const VideoLayer ok = placedLayer(&frame);
    VideoLayer noFrame = ok;
    noFrame.yuv = &empty;
    VideoLayer flat = ok;
    flat.height = 0;
    // Window of flash_white: [6 s, 8 s) on the timeline.
    const std::vector<FxParameters> flash{entry("flash_white", 1.0, 2.0)};
    const Case cases[] = {
        {"empty list", {}, ok, 7'000'000, false},
        {"window start", flash, ok, 6'000'000, true},
        {"last microsecond", flash, ok, 7'999'999, true},
        {"before the window", flash, ok, 5'999'999, false},
        {"window end", flash, ok, 8'000'000, false},
        {"zero length", {entry("flash_white", 1.0, 0.0)}, ok, 6'000'000, false},
        {"negative length", {entry("flash_white", 1.0, -1.0)}, ok, 6'000'000, false},
        {"length not a number", {entry("flash_white", 1.0, nan)}, ok, 6'000'000, false},
        {"invalid frame", flash, noFrame, 7'000'000, false},
        {"no frame", flash, VideoLayer{}, 7'000'000, false},
        {"flat rect", flash, flat, 7'000'000, false},
        {"unknown script", {entry("no_such_effect_here", 1.0, 2.0)}, ok, 7'000'000, false},
        {"only the first entry counts", {entry("flash_white", 3.0, 1.0), entry("flash_black", 1.0, 2.0)}, ok,
         7'000'000, false},
    };
    for (const Case &c : cases) {
        ClipFxParams fx;
        fx.basicKind = 42;  // stale content must not survive
        EXPECT_EQ(buildLayerFxParams(c.list, c.layer, c.timeUs, kLayerStartUs, &fx), c.engaged) << c.name;
        EXPECT_EQ(hasActiveFx(fx), c.engaged) << c.name;
        if (!c.engaged) EXPECT_EQ(fx.basicKind, 1000) << c.name << ": a refused record is reset";
    }
    EXPECT_FALSE(buildLayerFxParams(flash, ok, 7'000'000, kLayerStartUs, nullptr));
}

TEST(LayerFxParams, BasicEffectCarriesItsCodeProgressStrengthAndThePlacement) {
    const VideoFrameYuv420 frame = smallFrame();
    const VideoLayer layer = placedLayer(&frame);
    struct Case {
        const char *key;
        double intensityParam;  // < 0: absent
        int64_t timeUs;
        int32_t code;
        float progress;
        float intensity;
    };
    // Window [6 s, 8 s) with a loop of 0.5 s.
    const Case cases[] = {
        {"flash_white", -1.0, 6'000'000, 237, 0.0f, 1.0f},
        {"flash_black", 0.25, 6'500'000, 236, 0.25f, 0.25f},
        {"20250728_move_scene_up", 2.0, 7'500'000, 200, 0.75f, 2.0f},
    };
    for (const Case &c : cases) {
        FxParameters e = entry(c.key, 1.0, 2.0, 0.5);
        if (c.intensityParam >= 0.0) e.params["effect_adjust_intensity"] = c.intensityParam;
        ClipFxParams fx;
        ASSERT_TRUE(buildLayerFxParams({e}, layer, c.timeUs, kLayerStartUs, &fx)) << c.key;
        EXPECT_EQ(fx.basicKind, c.code) << c.key;
        EXPECT_TRUE(fx.layers.empty()) << c.key;
        EXPECT_FLOAT_EQ(fx.progress, c.progress) << c.key;
        EXPECT_FLOAT_EQ(fx.intensity, c.intensity) << c.key;
        EXPECT_EQ(fx.lengthUs, 2'000'000) << c.key;
        EXPECT_EQ(fx.loopLengthUs, 500'000) << c.key;
        EXPECT_NEAR(fx.localTimeSeconds, double(c.timeUs - 6'000'000) / 1e6, 1e-6) << c.key;
        EXPECT_EQ(fx.frame, &frame);
        EXPECT_EQ(fx.contentRect, (std::array<int32_t, 4>{10, 20, 300, 200}));
        EXPECT_FLOAT_EQ(fx.rotationDeg, 15.0f);
        EXPECT_EQ(fx.unrotatedWidth, 250);
        EXPECT_EQ(fx.unrotatedHeight, 150);
        EXPECT_TRUE(fx.flipX);
        EXPECT_FALSE(fx.flipY);
    }
}

TEST(LayerFxParams, ScriptEffectIsEvaluatedAtItsProgressAndLoop) {
    test::TempDir dir;
    const std::filesystem::path root = dir / "Fx";
    // Layer A (blend 1) plays in the first half of each period, layer B (blend 2) in the second.
    test::writeFile(root / "fxdraw_halves" / "data.json", R"({"layers": [
        {"localStart": 0, "length": 0.5, "blendMode": 1,
         "effectAdjusts": [{"id": "a", "name": "transform", "valueMap": {"opacity": [{"time": 0, "value": 1}]}}]},
        {"localStart": 0.5, "length": 0.5, "blendMode": 2,
         "effectAdjusts": [{"id": "b", "name": "transform", "valueMap": {"opacity": [{"time": 0, "value": 1}]}}]}]})");
    test::writeFile(root / "fxdraw_late" / "data.json", R"({"layers": [
        {"localStart": 0.9, "length": 0.1, "effectAdjusts": [{"id": "a", "name": "transform"}]}]})");
    struct BundleOverride {
        explicit BundleOverride(const std::string &root) { FxScriptRegistry::setBundleRootOverride(root); }
        ~BundleOverride() { FxScriptRegistry::setBundleRootOverride(""); }
    } bundle(root.string());
    const VideoFrameYuv420 frame = smallFrame();
    const VideoLayer layer = placedLayer(&frame);
    struct Case {
        const char *name;
        FxParameters fx;
        int64_t timeUs;
        bool engaged;
        int32_t blendMode;
    };
    // Window [6 s, 8 s).
    const Case cases[] = {
        {"first half", entry("fxdraw_halves", 1.0, 2.0), 6'300'000, true, 1},
        {"second half", entry("fxdraw_halves", 1.0, 2.0), 7'300'000, true, 2},
        {"looped every 0.5 s", entry("fxdraw_halves", 1.0, 2.0, 0.5), 6'300'000, true, 2},
        {"no layer active yet", entry("fxdraw_late", 1.0, 2.0), 6'300'000, false, 0},
        {"its layer active", entry("fxdraw_late", 1.0, 2.0), 7'900'000, true, 0},
    };
    for (const Case &c : cases) {
        ClipFxParams fx;
        EXPECT_EQ(buildLayerFxParams({c.fx}, layer, c.timeUs, kLayerStartUs, &fx), c.engaged) << c.name;
        if (!c.engaged) continue;
        EXPECT_EQ(fx.basicKind, 1000) << c.name;
        ASSERT_EQ(fx.layers.size(), 1u) << c.name;
        EXPECT_EQ(fx.layers[0].blendMode, c.blendMode) << c.name;
        EXPECT_TRUE(hasActiveFx(fx)) << c.name;
    }
}
