#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "project/KeyframeCurvePresets.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "utils/BuildSecrets.h"

using namespace jx;
using namespace jx::test;
using json = nlohmann::json;

namespace {

// Dummy secret values of the real lengths, and KEY_FRAME_PRESET_PATH pointing
// at a file in a private folder, for the length of one test.
class PresetOverride {
public:
    PresetOverride() {
        setBuildSecretsForTesting(BuildSecretValues{std::string(97, 'k'), std::string(64, 'e'), std::string(62, 'p')});
    }
    ~PresetOverride() {
        unsetenv("KEY_FRAME_PRESET_PATH");
        setBuildSecretsForTesting(std::nullopt);
    }
    void usePlainDocument(const json &doc) { useFileText(encipherKeyframePresetDocument(doc.dump())); }
    void useFileText(const std::string &text) {
        writeFile(dir_ / "presets.txt", text);
        usePath((dir_ / "presets.txt").string());
    }
    void usePath(const std::string &path) { setenv("KEY_FRAME_PRESET_PATH", path.c_str(), 1); }

private:
    TempDir dir_;
};

json fixtureDocument() { return json::parse(readFile(testDataDir() / "project" / "keyframe_curve_presets.json")); }

} // namespace

TEST(KeyframeCurvePresets, EncipheredDocumentLoadsAllPresets) {
    PresetOverride override;
    override.usePlainDocument(fixtureDocument());
    LogCapture log;
    const auto presets = loadKeyframeCurvePresets();
    ASSERT_EQ(presets.size(), 25u);
    EXPECT_TRUE(log.contains("KeyframeCurvePresets: using override preset from"));
    EXPECT_TRUE(log.contains("KeyframeCurvePresets: loaded 25 preset(s)"));
    EXPECT_EQ(presets.front().id, 0);
    EXPECT_EQ(presets.front().label, "Line"); // the document says "Linear"
    EXPECT_EQ(presets.back().id, 10028);
    for (const auto &p : presets) {
        // Every preset eases from 0 to 1.
        EXPECT_NEAR(*evaluateCurveSegments(p.segments, 0.0, true), 0.0, 1e-3) << p.id;
        EXPECT_NEAR(*evaluateCurveSegments(p.segments, 1.0, true), 1.0, 1e-3) << p.id;
    }
    const auto &line = presets.front().segments;
    EXPECT_NEAR(*evaluateCurveSegments(line, 0.37, true), 0.37, 1e-6);
    EXPECT_NEAR(*evaluateCurveSegments(line, -0.3, true), 0.0, 1e-9);
    EXPECT_NEAR(*evaluateCurveSegments(line, 1.4, false), 1.0, 1e-9);
}

TEST(KeyframeCurvePresets, PartialOrBrokenDocumentsLoadWhatTheyCan) {
    PresetOverride override;
    json doc = fixtureDocument();
    doc.erase("117");
    doc["101"]["curve"] = json::array({{{"start", 0}, {"length", 1}, {"fromPoint", {{"x", 0.5}, {"y", 0}}},
                                        {"toPoint", {{"x", 0.5}, {"y", 1}}}}});
    override.usePlainDocument(doc);
    {
        LogCapture log;
        EXPECT_EQ(loadKeyframeCurvePresets().size(), 23u);
        EXPECT_TRUE(log.contains("KeyframeCurvePresets: missing preset 117", spdlog::level::warn));
        EXPECT_TRUE(log.contains("KeyframeCurvePresets: preset 101 has no curve segments", spdlog::level::warn));
        EXPECT_TRUE(log.contains("loaded 23 preset(s), expected 25. Check KEY_FRAME_PRESET_PATH."));
    }
    override.usePath("/nonexistent/presets.txt");
    {
        LogCapture log;
        EXPECT_TRUE(loadKeyframeCurvePresets().empty());
        EXPECT_TRUE(log.contains("KeyframeCurvePresets: failed to open preset override", spdlog::level::warn));
    }
    override.useFileText("bm90IGNpcGhlcg==\n"); // base64 of text that is no ciphertext
    {
        LogCapture log;
        EXPECT_TRUE(loadKeyframeCurvePresets().empty());
        EXPECT_TRUE(log.contains("KeyframeCurvePresets: AES decrypt failed for preset resource", spdlog::level::err));
    }
    override.usePlainDocument(json::array({1, 2}));
    {
        LogCapture log;
        EXPECT_TRUE(loadKeyframeCurvePresets().empty());
        EXPECT_TRUE(log.contains("KeyframeCurvePresets: preset JSON parse failed at offset"));
    }
}

TEST(KeyframeCurvePresets, WithoutSecretsNothingLoads) {
    setBuildSecretsForTesting(std::nullopt);
    if (hasBuildSecrets()) GTEST_SKIP() << "this build carries secret values";
    EXPECT_EQ(encipherKeyframePresetDocument("{}"), "");
    unsetenv("KEY_FRAME_PRESET_PATH");
    EXPECT_TRUE(loadKeyframeCurvePresets().empty());
    // Evaluation then falls back to the built-in formulas (see KeyframeEval tests).
    EXPECT_FALSE(evaluateKeyframeCurve(101, "", 0.5).has_value());
}

TEST(KeyframeCurvePresets, LabelsFollowTheSystemLocale) {
    EXPECT_EQ(presetLabelLanguageKey("zh_HK"), "zh-Hant");
    EXPECT_EQ(presetLabelLanguageKey("zh_TW"), "zh-Hant");
    EXPECT_EQ(presetLabelLanguageKey("zh_SG"), "zh-Hans");
    EXPECT_EQ(presetLabelLanguageKey("de_DE"), "en");
    const json loc = {{"en", "Ease"}, {"zh-Hans", ""}, {"zh-Hant", "緩動"}};
    EXPECT_EQ(localizedPresetLabel(loc, 100, "Builtin", "zh-Hans"), "Ease");
    EXPECT_EQ(localizedPresetLabel(loc, 100, "Builtin", "zh-Hant"), "緩動");
    EXPECT_EQ(localizedPresetLabel(json::object(), 100, "Builtin", "en"), "Builtin");
    EXPECT_EQ(localizedPresetLabel({{"en", "Linear"}}, 0, "Line", "en"), "Line");
    EXPECT_EQ(localizedPresetLabel({{"en", "Linear"}}, 5, "X", "en"), "Linear");
}

TEST(KeyframeCurvePresets, CustomCurvesAndSegmentChoice) {
    const std::string twoHalves = R"([
        {"start": 0, "length": 0.5, "fromPoint": {"x": 0, "y": 0}, "toPoint": {"x": 0.5, "y": 0.8},
         "controlPoint1": {"x": 0.1667, "y": 0.2667}, "controlPoint2": {"x": 0.3333, "y": 0.5333}},
        {"start": 0.5, "length": 0.5, "fromPoint": {"x": 0.5, "y": 0.2}, "toPoint": {"x": 1, "y": 1},
         "controlPoint1": {"x": 0.6667, "y": 0.4667}, "controlPoint2": {"x": 0.8333, "y": 0.7333}},
        {"start": 0, "length": 0, "fromPoint": {"x": 0, "y": 0}, "toPoint": {"x": 1, "y": 1}}])";
    const auto segments = curveSegmentsFromJsonText(twoHalves);
    ASSERT_EQ(segments.size(), 2u); // the zero-length one is dropped
    // p = 0.5 lies in both ranges: the first one wins, at its end.
    EXPECT_NEAR(*evaluateKeyframeCurve(kCustomCurveId, twoHalves, 0.5), 0.8, 1e-3);
    EXPECT_NEAR(*evaluateKeyframeCurve(kCustomCurveId, twoHalves, 0.75), 0.6, 1e-3);
    EXPECT_EQ(curveSegmentsFromJsonText(R"({"curve": [], "segments": )" + json::parse(twoHalves).dump() + "}").size(), 2u);
    EXPECT_FALSE(evaluateKeyframeCurve(kCustomCurveId, "not json", 0.5).has_value());
    EXPECT_FALSE(evaluateKeyframeCurve(kCustomCurveId, "", 0.5).has_value());
    EXPECT_FALSE(evaluateCurveSegments({}, 0.5, false).has_value());
}

TEST(KeyframeCurvePresets, SpeedPointsAsVariantLists) {
    const std::vector<SpeedPoint> pts = {{0.0, 0.1}, {1.0, -0.2}};
    const QVariantList list = speedPointsToVariantList(pts);
    ASSERT_EQ(list.size(), 2);
    EXPECT_DOUBLE_EQ(list[1].toMap().value("y").toDouble(), -0.2);
    EXPECT_EQ(speedPointsFromVariantList(list), pts);
    const auto odd = speedPointsFromVariantList(QVariantList{QString("text"), QVariantMap{{"x", 0.5}}});
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[0], (SpeedPoint{0.0, 0.0}));
    EXPECT_EQ(odd[1], (SpeedPoint{0.5, 0.0}));
}
