// Keyframes, keyframe contexts, motion animations and scripted effect entries.

#include <gtest/gtest.h>

#include "project/JsonFieldAccess.h"
#include "project/Keyframe.h"
#include "project/RecordJsonTestUtil.h"
#include "support/LogCapture.h"

using jx::json;
using jx::test::readRecord;
using jx::test::roundTripRecord;
using jx::test::writeRecord;
using jx::test::LogCapture;

namespace {

std::vector<int64_t> offsets(const jx::KeyframeContext &c) {
    std::vector<int64_t> out;
    for (const jx::Keyframe &k : c.keyframeArray)
        out.push_back(k.timeOffsetUs);
    return out;
}

} // namespace

TEST(KeyframeRecords, KeyframesAreSortedByTimeAndEqualTimesKeepStoredOrder) {
    const auto c = readRecord<jx::KeyframeContext>(json::parse(R"({"keyframeArray": [
        {"timeOffsetUs": 500000, "type": 1}, {"timeOffsetUs": 0, "type": 2},
        {"timeOffsetUs": 250000, "type": 3}, {"timeOffsetUs": 250000, "type": 4},
        {"timeOffsetUs": 250000, "type": 5}, {"timeOffsetUs": 0, "type": 6}]})"));
    EXPECT_EQ(offsets(c), (std::vector<int64_t>{0, 0, 250000, 250000, 250000, 500000}));
    std::vector<int> types;
    for (const jx::Keyframe &k : c.keyframeArray)
        types.push_back(k.type);
    EXPECT_EQ(types, (std::vector<int>{2, 6, 3, 4, 5, 1}));

    // Enough keyframes that an unstable sort would reorder equal times.
    json many = json::array();
    for (int i = 0; i < 64; ++i)
        many.push_back({{"timeOffsetUs", (i * 7) % 4}, {"type", i}});
    const auto big = readRecord<jx::KeyframeContext>(json{{"keyframeArray", many}});
    for (std::size_t i = 1; i < big.keyframeArray.size(); ++i) {
        const jx::Keyframe &a = big.keyframeArray[i - 1];
        const jx::Keyframe &b = big.keyframeArray[i];
        ASSERT_TRUE(a.timeOffsetUs < b.timeOffsetUs || (a.timeOffsetUs == b.timeOffsetUs && a.type < b.type)) << i;
    }

    // Written in that order, and a second read keeps it.
    const json written = writeRecord(c);
    EXPECT_EQ(readRecord<jx::KeyframeContext>(written), c);
    EXPECT_EQ(written["keyframeArray"][0]["type"], 2);
}

TEST(KeyframeRecords, CurveCodes) {
    struct Case {
        int stored;
        int effective;
    };
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{7, 0}, Case{-1, 0}, Case{101, 0}}) {
        SCOPED_TRACE(c.stored);
        const auto k = readRecord<jx::Keyframe>(json{{"interpolateType", c.stored}});
        EXPECT_EQ(k.interpolateType, c.effective);
        EXPECT_EQ(writeRecord(k)["interpolateType"], c.stored); // a catalogue curve survives
    }
}

TEST(KeyframeRecords, DefaultsAndConditionalKeys) {
    const auto k = readRecord<jx::Keyframe>(json::object());
    EXPECT_EQ(k, jx::Keyframe{});
    EXPECT_EQ(k.borderModel.width, 0.0);
    const json j = writeRecord(k);
    EXPECT_EQ(j["filterIntensity"], 1.0);
    EXPECT_EQ(j["borderModel"], json::parse(R"({"hexColor": "FFFFFFFF", "width": 0.0})"));
    for (const char *absent : {"blur", "scaleX", "volume", "color", "curvePoints", "filterAdjust", "sizePercentX"})
        EXPECT_FALSE(j.contains(absent)) << absent;

    struct Case {
        const char *json;
        const char *key;
        bool written;
    };
    const Case cases[] = {
        {R"({"blur": {"type": 0, "radius": 30}})", "blur", false},
        {R"({"blur": {"type": 0, "radius": 20}})", "blur", true},
        {R"({"blur": {"type": 2}})", "blur", true},
        {R"({"curvePoints": "abc"})", "curvePoints", false},
        {R"({"curvePoints": [[0, 1]]})", "curvePoints", true},
        {R"({"curvePoints": {"p": 1}})", "curvePoints", true},
        {R"({"filterAdjust": {"exposure": 0.0}})", "filterAdjust", false},
        {R"({"filterAdjust": {"exposure": 0.1}})", "filterAdjust", true},
        {R"({"scaleX": 1.0})", "scaleX", false},
        {R"({"scaleX": 2})", "scaleX", true},
        {R"({"shadowColor": -5})", "shadowColor", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(writeRecord(readRecord<jx::Keyframe>(json::parse(c.json))).contains(c.key), c.written);
    }
}

TEST(KeyframeRecords, ContextIsDefault) {
    EXPECT_TRUE(readRecord<jx::KeyframeContext>(json::object()).isDefault());
    // A stored "original" equal to a new keyframe field for field is still default.
    EXPECT_TRUE(readRecord<jx::KeyframeContext>(writeRecord(jx::KeyframeContext{})).isDefault());
    EXPECT_FALSE(readRecord<jx::KeyframeContext>(json::parse(R"({"maskSVGInfo": {"s": 1}})")).isDefault());
    EXPECT_FALSE(readRecord<jx::KeyframeContext>(json::parse(R"({"original": {"alpha": 0.5}})")).isDefault());
    EXPECT_FALSE(readRecord<jx::KeyframeContext>(json::parse(R"({"keyframeArray": [{}]})")).isDefault());
    // A mask SVG that is no object is not kept.
    EXPECT_TRUE(readRecord<jx::KeyframeContext>(json::parse(R"({"maskSVGInfo": "x"})")).isDefault());
}

TEST(KeyframeRecords, AnimatorKeepsUnknownKeys) {
    const json stored = json::parse(R"({"outItem": {"type": 2, "interval": 0.5}, "mobileCurve": [1, 2]})");
    const auto a = readRecord<jx::AnimatorParameters>(stored);
    EXPECT_EQ(a.outItem, (jx::AnimatorItem{2, 0.5}));
    const json written = writeRecord(a);
    EXPECT_EQ(written["mobileCurve"], stored["mobileCurve"]);
    EXPECT_EQ(written["inItem"], json::parse(R"({"type": 0, "interval": 0.0})"));
    EXPECT_EQ(written["outItem"], stored["outItem"]);

    // Edits of the items win over the kept text.
    jx::AnimatorParameters edited = a;
    edited.outItem.type = 9;
    EXPECT_EQ(writeRecord(edited)["outItem"]["type"], 9);
}

TEST(KeyframeRecords, KeptTextOfAValueBuiltInMemoryNeverThrows) {
    // Values from the parser are valid UTF-8; one built in memory (the mobile
    // project translator builds some) may not be, and must not end the read.
    const json built = {{"inItem", {{"type", 1}}}, {"label", std::string("bad \xff byte")}};
    jx::AnimatorParameters a;
    EXPECT_NO_THROW(jx::from_json(built, a));
    EXPECT_EQ(a.inItem.type, 1);
    EXPECT_NO_THROW(writeRecord(a));
}

TEST(KeyframeRecords, FxEntry) {
    const auto f = readRecord<jx::FxParameters>(
        json::parse(R"({"uniqueKey": "fx.a", "length": 2, "params": {"amp": 0.5, "n": 3}, "price": -1})"));
    EXPECT_EQ(f.params, (std::map<std::string, double>{{"amp", 0.5}, {"n", 3.0}}));
    const json j = writeRecord(f);
    EXPECT_FALSE(j.contains("price")); // only a price above 0 is written
    EXPECT_EQ(j["length"], 2.0);
    EXPECT_TRUE(j["length"].is_number_float());

    // A damaged parameter value drops that parameter only, logged, no throw.
    LogCapture log;
    jx::FxParameters damaged;
    EXPECT_NO_THROW(jx::from_json(json::parse(R"({"params": {"amp": "loud", "n": 3}})"), damaged));
    EXPECT_EQ(damaged.params, (std::map<std::string, double>{{"n", 3.0}}));
    EXPECT_TRUE(log.contains("'amp'", spdlog::level::warn));

    jx::FxParameters notObject;
    EXPECT_NO_THROW(jx::from_json(json::parse(R"({"params": [1], "uniqueKey": "k"})"), notObject));
    EXPECT_TRUE(notObject.params.empty());
    EXPECT_EQ(notObject.uniqueKey, "k");
}

TEST(KeyframeRecords, WrongTypesInsideAKeyframeAreRepaired) {
    LogCapture log;
    jx::KeyframeContext c;
    EXPECT_NO_THROW(jx::from_json(json::parse(R"({"keyframeArray": [
        {"timeOffsetUs": "soon", "alpha": 0.5}, {"timeOffsetUs": 10, "mask": 5, "blur": null}]})"),
                                  c));
    ASSERT_EQ(c.keyframeArray.size(), 2u);
    EXPECT_EQ(c.keyframeArray[0].timeOffsetUs, 0);
    EXPECT_EQ(c.keyframeArray[0].alpha, 0.5);
    EXPECT_EQ(c.keyframeArray[1].mask, jx::MaskModel{});
    EXPECT_EQ(log.count("Serialization: member"), 3);
}
