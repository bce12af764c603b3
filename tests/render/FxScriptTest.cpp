// Effect scripts: the lenient reader, the evaluation at a progress, the
// registry over a bundle folder written by the test, and the basic effects'
// length limits.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "render/fx/BasicFxDurationSpec.h"
#include "render/fx/FxScript.h"
#include "render/fx/FxScriptRegistry.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

using namespace jx;
using jx::test::LogCapture;
using jx::test::TempDir;
using jx::test::writeFile;

namespace {

// One layer holding one adjust with the given value map.
std::string scriptWithValueMap(const std::string &valueMap) {
    return R"({"layers": [{"effectAdjusts": [{"id": "a", "name": "transform", "valueMap": )" + valueMap + "}]}]}";
}

const FxEffectAdjust &onlyAdjust(const FxScript &s) { return s.layers.at(0).adjusts.at(0); }

std::vector<float> times(const std::vector<FxKeyframe> &frames) {
    std::vector<float> out;
    for (const FxKeyframe &k : frames) out.push_back(k.time);
    return out;
}

std::vector<float> values(const std::vector<FxKeyframe> &frames) {
    std::vector<float> out;
    for (const FxKeyframe &k : frames) out.push_back(k.value);
    return out;
}

} // namespace

TEST(FxScriptParser, TextsThatAreNotObjectsGiveNoRecordAndOneWarning) {
    for (const char *text : {"", "[]", "null", "{\"a\": 1,}", "// c\n{}", "3"}) {
        LogCapture log;
        EXPECT_FALSE(parseFxScript(text, "broken").has_value()) << text;
        EXPECT_EQ(log.count("fx script 'broken': malformed data.json"), 1) << text;
    }
}

TEST(FxScriptParser, MissingAndWrongTypedMembersTakeTheirDefaults) {
    const auto empty = parseFxScript("{}", "e");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->id, "e");
    EXPECT_TRUE(empty->folder.empty());
    EXPECT_EQ(std::vector<double>({empty->defaultLength, empty->minLength, empty->maxLength, empty->loopDefaultLength,
                                   empty->loopMinLength, empty->loopMaxLength}),
              std::vector<double>({3, 0.5, 3600, 0, 0, 0}));
    EXPECT_TRUE(empty->layers.empty());
    EXPECT_FALSE(empty->hasEffectAdjusts);

    const auto wrong = parseFxScript(R"({"defaultLength": "2", "minLength": true, "maxLength": null,
        "loopDefaultLength": 0.25, "loopMaxLength": 2, "layers": {"x": 1}, "effect_adjust_params": 7})",
                                     "w");
    ASSERT_TRUE(wrong);
    EXPECT_DOUBLE_EQ(wrong->defaultLength, 3);
    EXPECT_DOUBLE_EQ(wrong->minLength, 0.5);
    EXPECT_DOUBLE_EQ(wrong->maxLength, 3600);
    EXPECT_DOUBLE_EQ(wrong->loopDefaultLength, 0.25);
    EXPECT_DOUBLE_EQ(wrong->loopMaxLength, 2);
    EXPECT_TRUE(wrong->layers.empty());
    EXPECT_TRUE(wrong->params.empty());
}

TEST(FxScriptParser, LayerFieldsBlendModesAndAdjustKinds) {
    const auto s = parseFxScript(R"({"layers": [
        {"localStart": 0.25, "blendMode": 3.9, "effectAdjusts": [{"name": "gaussianBlur"}, {"name": "Transform"}, 5]},
        {"blendMode": -0.5}, {"blendMode": 16}, {"blendMode": "2"}, 4]})",
                                 "layers");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->layers.size(), 5u);
    EXPECT_FLOAT_EQ(s->layers[0].localStart, 0.25f);
    EXPECT_FLOAT_EQ(s->layers[0].length, 1.0f) << "a layer without a length spans the whole cycle";
    std::vector<int32_t> blends;
    for (const FxLayer &l : s->layers) blends.push_back(l.blendMode);
    EXPECT_EQ(blends, std::vector<int32_t>({3, 0, 0, 0, 0}));
    ASSERT_EQ(s->layers[0].adjusts.size(), 3u);
    EXPECT_EQ(s->layers[0].adjusts[0].kind, 10);
    EXPECT_EQ(s->layers[0].adjusts[1].kind, 0) << "kind names are case-sensitive";
    EXPECT_EQ(s->layers[0].adjusts[2].kind, 0) << "a non-object adjust is made of defaults";
    EXPECT_TRUE(s->hasEffectAdjusts);

    const auto noAdjusts = parseFxScript(R"({"layers": [{"effectAdjusts": []}, {}]})", "bare");
    ASSERT_TRUE(noAdjusts);
    EXPECT_EQ(noAdjusts->layers.size(), 2u);
    EXPECT_FALSE(noAdjusts->hasEffectAdjusts);

    for (const char *name : {"transform", "colorSeparation", "scanLineJitter", "noise", "monoNoise", "split", "mask",
                             "image", "adjustment", "gaussianBlur", "filter", "filterAdjust", "shake", "zoomBlur"})
        EXPECT_GT(fxAdjustKindFromName(name), 0) << name;
    EXPECT_EQ(fxAdjustKindFromName("zoomBlur"), 14);
    EXPECT_EQ(fxAdjustKindFromName(""), 0);
}

TEST(FxScriptParser, ChannelsAreTypedByTheirFirstValue) {
    LogCapture log;
    const auto s = parseFxScript(scriptWithValueMap(R"({
        "opacity": [{"time": 0.8, "value": 1}, {"time": 0.2, "value": 2}, {"time": 0.5, "value": 3},
                    {"time": 0.5, "value": 4}, {"time": 0.9, "value": "x"}, {"time": 1, "value": true}, {"time": 0.1}],
        "path": [{"value": "img/a.png"}, {"value": 3}],
        "mixed": [{"value": "first"}, {"value": 2}],
        "flag": [{"value": true}, {"value": 1}],
        "curve": [{"time": 0, "value": 1, "interpolateType": 2}],
        "empty": [],
        "notArray": {"value": 1},
        "resizeX": [{"value": "{\"start\": 0.25}"}],
        "resizeY": [{"value": "5"}]})"),
                                 "channels");
    ASSERT_TRUE(s);
    const FxEffectAdjust &a = onlyAdjust(*s);
    EXPECT_EQ(a.id, "a");
    EXPECT_EQ(a.kind, 1);
    ASSERT_EQ(a.numericChannels.count("opacity"), 1u);
    EXPECT_EQ(times(a.numericChannels.at("opacity")), std::vector<float>({0.2f, 0.5f, 0.5f, 0.8f}))
        << "sorted by time; string, boolean and missing values are skipped";
    EXPECT_EQ(values(a.numericChannels.at("opacity")), std::vector<float>({2, 3, 4, 1})) << "equal times keep file order";
    EXPECT_EQ(a.stringChannels.at("path"), "img/a.png");
    EXPECT_EQ(a.stringChannels.at("mixed"), "first");
    EXPECT_EQ(a.numericChannels.count("flag") + a.stringChannels.count("flag"), 0u);
    EXPECT_EQ(a.numericChannels.count("empty") + a.numericChannels.count("notArray"), 0u);
    ASSERT_EQ(a.numericChannels.count("curve"), 1u) << "a non-linear keyframe stays and is read linearly";
    EXPECT_EQ(a.numericChannels.at("curve").front().interpolateType, 2);
    EXPECT_TRUE(log.contains("fx script: non-linear interpolateType 2 on channel 'curve' falls back to linear"));
    EXPECT_EQ(a.resizeX.valid, 1);
    EXPECT_FLOAT_EQ(a.resizeX.start, 0.25f);
    EXPECT_FLOAT_EQ(a.resizeX.end, 1.0f);
    EXPECT_EQ(a.resizeY.valid, 0);
    EXPECT_TRUE(log.contains("fx script: malformed resize spec on channel 'resizeY'"));
}

TEST(FxScriptParser, ParametersNeedAKeyAndReferencesNeedBothNames) {
    const auto s = parseFxScript(R"({"effect_adjust_params": [
        {"key": "", "reference_adjusts": [{"id": "a", "value": "opacity"}]},
        {"min": 0, "max": 2},
        {"key": "speed", "min": 0.5, "max": 4, "reference_adjusts": [
            {"id": "a", "value": "opacity"}, {"id": "a", "value": ""}, {"id": 3, "value": "x"}, {"value": "y"}]},
        {"key": "plain"}]})",
                                 "params");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->params.size(), 2u);
    const FxAdjustParam &speed = s->params[0];
    EXPECT_EQ(speed.key, "speed");
    EXPECT_DOUBLE_EQ(speed.min, 0.5);
    EXPECT_DOUBLE_EQ(speed.defaultValue, 1.0);
    EXPECT_DOUBLE_EQ(speed.max, 4.0);
    ASSERT_EQ(speed.references.size(), 1u);
    EXPECT_EQ(speed.references[0].adjustId, "a");
    EXPECT_EQ(speed.references[0].channel, "opacity");
    EXPECT_EQ(s->params[1].key, "plain");
    EXPECT_DOUBLE_EQ(s->params[1].min, 0.0);
    EXPECT_DOUBLE_EQ(s->params[1].max, 1.0);
}

TEST(FxScriptEvaluation, TimeLoopAndLayerActivity) {
    // Layer 0 spans the whole cycle; layer 1 is active for 0.2 <= phase < 0.5;
    // layer 2 runs from 0.5 to the end of the cycle, so it is active at 1.
    const auto s = parseFxScript(R"({"layers": [
        {"effectAdjusts": [{"id": "x", "name": "transform"}]},
        {"localStart": 0.2, "length": 0.3, "blendMode": 4},
        {"localStart": 0.5, "length": 0.5},
        {"length": 0}]})",
                                 "timing");
    ASSERT_TRUE(s);
    FxScript looping = *s;
    looping.loopDefaultLength = 0.5;

    struct Case {
        const char *what;
        const FxScript *script;
        float progress;
        double length;
        double loop;
        double localSeconds;
        int64_t localUs;
        std::vector<int32_t> blendModes; // of the active layers, in order
    };
    const std::vector<Case> cases = {
        {"mid-cycle", &*s, 0.3f, 1.0, 0.0, 0.3, 300000, {0, 4}},
        {"progress above 1 counts as 1", &*s, 1.7f, 2.0, 0.0, 2.0, 2000000, {0, 0}},
        {"negative length", &*s, 0.5f, -3.0, 0.0, 0.0, 0, {0, 0}},
        {"loop wraps the time", &*s, 0.5f, 2.5, 1.0, 0.25, 250000, {0, 4}},
        {"the last frame shows the start of the cycle", &*s, 1.0f, 3.0, 1.0, 0.0, 0, {0}},
        {"a span ends before its end", &*s, 0.5f, 1.0, 0.0, 0.5, 500000, {0, 0}},
        {"a tiny loop counts as none", &*s, 0.25f, 2.0, 0.0005, 0.5, 500000, {0, 4}},
        {"the script's default loop applies", &looping, 0.25f, 2.0, 0.0005, 0.0, 0, {0}},
    };
    for (const Case &c : cases) {
        const FxEvalResult r = evaluateFxScript(*c.script, c.progress, c.length, c.loop, {});
        EXPECT_NEAR(r.localTimeSeconds, c.localSeconds, 1e-6) << c.what;
        EXPECT_EQ(r.localTimeUs, c.localUs) << c.what;
        std::vector<int32_t> blends;
        for (const FxEvalLayer &l : r.layers) blends.push_back(l.blendMode);
        EXPECT_EQ(blends, c.blendModes) << c.what;
    }
}

TEST(FxScriptEvaluation, ChannelsInterpolateAndParametersMultiply) {
    auto s = parseFxScript(R"({"layers": [{"localStart": 0, "length": 1, "effectAdjusts": [
        {"id": "a", "name": "image", "valueMap": {
            "ramp": [{"time": 0, "value": 0}, {"time": 1, "value": 10}],
            "step": [{"time": 0.5, "value": 4}, {"time": 0.5, "value": 8}],
            "scaled": [{"time": 0, "value": 3}],
            "path": [{"value": "img/a.png"}], "scaleType": [{"value": "centerCrop"}]}},
        {"id": "b", "name": "image", "valueMap": {"path": [{"value": "/abs/b.png"}], "scaled": [{"value": 3}]}}]}],
        "effect_adjust_params": [
            {"key": "up", "default": 2, "reference_adjusts": [{"id": "a", "value": "scaled"}]},
            {"key": "down", "default": 0.5, "reference_adjusts": [{"id": "a", "value": "scaled"}]},
            {"key": "other", "default": 7, "reference_adjusts": [{"id": "b", "value": "ramp"}]}]})",
                           "values");
    ASSERT_TRUE(s);
    struct Case {
        float progress;
        std::map<std::string, double> params;
        float ramp, step, scaled;
    };
    for (const Case &c : std::vector<Case>{
             {0.25f, {}, 2.5f, 4.0f, 3.0f},             // 2 x 0.5 leaves the channel unchanged
             {0.5f, {{"up", 4}}, 5.0f, 4.0f, 6.0f},     // a stored value replaces the default
             {0.75f, {{"down", 0}}, 7.5f, 8.0f, 0.0f}}) { // above the double keyframe: its later value
        const FxEvalResult r = evaluateFxScript(*s, c.progress, 1.0, 0.0, c.params);
        ASSERT_EQ(r.layers.size(), 1u);
        const FxEvalAdjust &a = r.layers[0].adjusts.at(0);
        EXPECT_FLOAT_EQ(a.values.at("ramp"), c.ramp) << c.progress;
        EXPECT_FLOAT_EQ(a.values.at("step"), c.step) << c.progress;
        EXPECT_FLOAT_EQ(a.values.at("scaled"), c.scaled) << c.progress;
        EXPECT_FLOAT_EQ(a.progress, c.progress);
    }
    EXPECT_FLOAT_EQ(evaluateFxScript(*s, 0.5f, 1.0, 0.0, {}).layers[0].adjusts[0].values.at("step"), 4.0f);

    EXPECT_TRUE(evaluateFxScript(*s, 0.5f, 1, 0, {}).layers[0].adjusts[0].path.empty())
        << "without a folder a picture has no path";
    s->folder = "/bundle/values";
    const FxEvalResult r = evaluateFxScript(*s, 0.5f, 1, 0, {});
    EXPECT_EQ(r.layers[0].adjusts[0].path, "/bundle/values/img/a.png");
    EXPECT_EQ(r.layers[0].adjusts[0].scaleType, "centerCrop");
    EXPECT_EQ(r.layers[0].adjusts[1].path, "/abs/b.png");
    EXPECT_TRUE(r.layers[0].adjusts[1].scaleType.empty());
}

TEST(FxScriptRegistry, LoadsEachIdOnceAndNeverLeavesTheBundle) {
    TempDir dir;
    const std::filesystem::path root = dir / "Fx";
    const std::string good = scriptWithValueMap(R"({"opacity": [{"value": 1}]})");
    writeFile(root / "good" / "data.json", good);
    writeFile(root / "bare" / "data.json", R"({"layers": [{"effectAdjusts": []}]})");
    writeFile(root / "broken" / "data.json", "{");
    std::filesystem::create_directories(root / "folder" / "data.json");
    writeFile(dir / "outside" / "data.json", good); // beside the bundle, reachable only by "../outside"
    writeFile(root / "a" / "b" / "data.json", good);
    FxScriptRegistry registry(root.string());

    EXPECT_EQ(registry.find(""), nullptr);
    LogCapture log;
    const FxScript *script = registry.find("good");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->id, "good");
    EXPECT_EQ(std::filesystem::path(script->folder), std::filesystem::absolute(root / "good"));
    EXPECT_EQ(log.count("fx registry: loaded 'good' (1 layers)"), 1);
    EXPECT_EQ(registry.find("good"), script) << "the same record, not a second load";
    EXPECT_EQ(log.count("fx registry: loaded"), 1);

    for (const char *id : {"missing", "bare", "broken", "folder", "../outside", "a/b", "a\\b", "c:", ".", "..",
                           "/tmp", "GOOD"})
        EXPECT_EQ(registry.find(id), nullptr) << id;
    EXPECT_EQ(log.count("fx registry: loaded"), 1);

    // A missing answer is remembered: a file written later is not seen.
    EXPECT_EQ(log.count("fx registry: no data.json for 'missing', passthrough"), 1);
    writeFile(root / "missing" / "data.json", good);
    EXPECT_EQ(registry.find("missing"), nullptr);
    EXPECT_EQ(log.count("fx registry: no data.json for 'missing', passthrough"), 1);
    EXPECT_NE(FxScriptRegistry(root.string()).find("missing"), nullptr) << "a fresh registry reads it";
}

TEST(FxScriptRegistry, WithoutABundleEveryIdIsAPassthrough) {
    TempDir dir;
    FxScriptRegistry::setBundleRootOverride("");
    EXPECT_EQ(FxScriptRegistry::locateFxBundleRootFrom(dir.path().string()), "");
    std::filesystem::create_directories(dir / "resources" / "BuiltinAssets" / "Fx");
    std::filesystem::create_directories(dir / "a" / "b" / "c");
    EXPECT_EQ(std::filesystem::path(FxScriptRegistry::locateFxBundleRootFrom((dir / "a" / "b").string())),
              dir / "resources" / "BuiltinAssets" / "Fx");
    EXPECT_EQ(FxScriptRegistry::locateFxBundleRootFrom((dir / "a" / "b" / "c" / "d").string()), "")
        << "three ancestors at most";
    std::filesystem::create_directories(dir / "a" / "BuiltinAssets" / "Fx");
    EXPECT_EQ(std::filesystem::path(FxScriptRegistry::locateFxBundleRootFrom((dir / "a").string())),
              dir / "a" / "BuiltinAssets" / "Fx");

    FxScriptRegistry::setBundleRootOverride((dir / "a" / "BuiltinAssets" / "Fx").string());
    EXPECT_EQ(std::filesystem::path(FxScriptRegistry::locateFxBundleRoot()), dir / "a" / "BuiltinAssets" / "Fx");
    FxScriptRegistry::setBundleRootOverride((dir / "nowhere").string());
    FxScriptRegistry registry;
    LogCapture log;
    EXPECT_EQ(registry.find("x"), nullptr);
    EXPECT_EQ(log.count("fx registry: no data.json for 'x', passthrough"), 1);
    FxScriptRegistry::setBundleRootOverride("");
}

TEST(BasicFxDurationSpec, LimitsByCode) {
    struct Case {
        int32_t type;
        std::array<float, 6> spec;
    };
    const std::array<float, 6> fallback = {1.0f, 0.2f, 5.0f, 0, 0, 0};
    for (const Case &c : std::vector<Case>{{230, {0.7f, 0.2f, 1.3f, 0, 0, 0}},
                                           {221, {0.6f, 0.2f, 0.9f, 0, 0, 0}},
                                           {227, {0.7f, 0.2f, 1.9f, 0, 0, 0}},
                                           {233, {1.2f, 0.5f, 3.0f, 0, 0, 0}},
                                           {234, {1.0f, 0.5f, 3.0f, 0, 0, 0}},
                                           {236, {1.2f, 0.1f, 3.0f, 0.1f, 0.1f, 0.5f}},
                                           {237, {1.2f, 0.1f, 3.0f, 0.1f, 0.1f, 0.5f}},
                                           {200, fallback},
                                           {205, fallback},
                                           {219, fallback},
                                           {238, fallback},
                                           {1000, fallback}}) {
        const BasicFxDurationSpec s = basicFxDurationSpec(c.type);
        EXPECT_EQ((std::array<float, 6>{s.defaultLength, s.minLength, s.maxLength, s.loopDefaultLength,
                                        s.loopMinLength, s.loopMaxLength}),
                  c.spec)
            << c.type;
    }
}

TEST(FxScriptRegistry, ShippedScriptsLoadAndTheirParametersReferenceRealChannels) {
    const std::filesystem::path root =
        std::filesystem::path(JX_SHADER_SOURCE_DIR).parent_path() / "BuiltinAssets" / "Fx";
    FxScriptRegistry registry(root.string());
    int scripts = 0;
    for (const auto &folder : std::filesystem::directory_iterator(root)) {
        const std::string id = folder.path().filename().string();
        const FxScript *script = registry.find(id);
        ASSERT_NE(script, nullptr) << id;
        ++scripts;
        EXPECT_LE(script->minLength, script->defaultLength) << id;
        EXPECT_LE(script->defaultLength, script->maxLength) << id;
        for (const FxLayer &layer : script->layers)
            for (const FxEffectAdjust &adjust : layer.adjusts) EXPECT_GT(adjust.kind, 0) << id << " " << adjust.id;
        for (const FxAdjustParam &param : script->params) {
            EXPECT_LE(param.min, param.defaultValue) << id << " " << param.key;
            EXPECT_LE(param.defaultValue, param.max) << id << " " << param.key;
            for (const FxAdjustReference &ref : param.references) {
                bool found = false;
                for (const FxLayer &layer : script->layers)
                    for (const FxEffectAdjust &adjust : layer.adjusts)
                        found = found || (adjust.id == ref.adjustId && adjust.numericChannels.count(ref.channel));
                EXPECT_TRUE(found) << id << ": " << param.key << " -> " << ref.adjustId << "." << ref.channel;
            }
        }
    }
    EXPECT_GT(scripts, 0);
}
