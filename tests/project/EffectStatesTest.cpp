// Filter with adjustments, keyframe adjustments, mask wire codes, mosaic,
// magnifier and its border, background, blur, photo cutout, frame shape.

#include <gtest/gtest.h>

#include "project/EffectStates.h"
#include "project/JsonFieldAccess.h"
#include "project/RecordJsonTestUtil.h"
#include "support/LogCapture.h"

using jx::json;
using jx::test::readRecord;
using jx::test::roundTripRecord;
using jx::test::writeRecord;
using jx::test::LogCapture;

TEST(EffectStates, FilterIdFallsBackToOlderKey) {
    EXPECT_EQ(readRecord<jx::FilterState>(json::parse(R"({"id": 42})")).filterId, 42);
    EXPECT_EQ(readRecord<jx::FilterState>(json::parse(R"({"filterId": 7, "id": 42})")).filterId, 7);
    EXPECT_EQ(readRecord<jx::FilterState>(json::parse(R"({"filterId": 0, "id": 42})")).filterId, 42);
    const json j = roundTripRecord<jx::FilterState>(json::parse(R"({"id": 42})"));
    EXPECT_EQ(j["filterId"], 42);
    EXPECT_FALSE(j.contains("id"));
}

TEST(EffectStates, FilterAdjustArray) {
    struct Case {
        const char *stored;   // adjustArray as stored
        const char *expected; // adjustArray written back; "" when not written
    };
    const Case cases[] = {
        // "Sharpen" is the stored spelling of sharpness.
        {R"([{"name": "Sharpen", "value": 0.3}])", R"([{"name": "Sharpen", "value": 0.3}])"},
        // Zero values are read but not written; nothing left writes no array.
        {R"([{"name": "Exposure", "value": 0.0}])", ""},
        {R"([{"name": "HSL", "valueMap": {"red": {"h": 0.0}}, "version": 3}])", ""},
        // Unknown entries survive, after the known ones and the HSL entry.
        {R"([{"name": "Grain", "value": 0.5, "seed": 2},
             {"name": "HSL", "valueMap": {"cyan": {"s": 0.5}}},
             {"name": "Contrast", "value": -0.25}, 17])",
         R"([{"name": "Contrast", "value": -0.25},
             {"name": "HSL", "valueMap": {"cyan": {"h": 0.0, "s": 0.5, "l": 0.0}}, "version": 1},
             {"name": "Grain", "value": 0.5, "seed": 2}])"},
        // Names are case-sensitive.
        {R"([{"name": "exposure", "value": 0.5}])", R"([{"name": "exposure", "value": 0.5}])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const json written = roundTripRecord<jx::FilterState>(json{{"adjustArray", json::parse(c.stored)}});
        if (*c.expected == '\0')
            EXPECT_FALSE(written.contains("adjustArray"));
        else
            EXPECT_EQ(written["adjustArray"], json::parse(c.expected));
    }

    const auto f = readRecord<jx::FilterState>(json::parse(R"({"adjustArray": [{"name": "Sharpen", "value": 0.3}]})"));
    ASSERT_EQ(f.adjustments.size(), 1u);
    EXPECT_EQ(f.adjustments[0], (std::pair<std::string, double>{"sharpness", 0.3}));
}

TEST(EffectStates, FilterPathIsProjectRelative) {
    jx::ScopedProjectDirectory scope("/p/proj");
    const auto f = readRecord<jx::FilterState>(json::parse(R"({"path": "jxTargetDirectory:///Filters\\a.cube"})"));
    EXPECT_EQ(f.path, "/p/proj/Filters/a.cube");
    EXPECT_EQ(writeRecord(f)["path"], "jxTargetDirectory:///Filters/a.cube");
}

TEST(EffectStates, AdjustmentsWriteNullWhenAllZero) {
    EXPECT_TRUE(writeRecord(jx::FilterAdjustments{}).is_null());
    const json stored = json::parse(R"({"tempture": -0.5, "noiseReduction": 0.25,
        "hslValueMap": {"violet": {"h": 0.1, "s": 0.0, "l": 0.0}, "red": {"h": 0.0, "s": 0.0, "l": 0.0}}})");
    const auto a = readRecord<jx::FilterAdjustments>(stored);
    EXPECT_EQ(a.tempture, -0.5);
    EXPECT_EQ(a.hsl[6].h, 0.1);
    json expected = stored;
    expected["hslValueMap"].erase("red"); // an all-zero band is not written
    EXPECT_EQ(writeRecord(a), expected);
}

TEST(EffectStates, MaskWireCodes) {
    struct Case {
        int code;
        int type;
        bool inverted;
    };
    const Case cases[] = {
        {0, 0, false},  {1, 1, false},  {2, 1, true},   {7, 4, false},   {8, 4, true},
        {29, 15, false}, {30, 15, true}, {31, 16, false}, {47, 24, false}, {48, 24, true},
        {49, 0, false}, {-3, 0, false}, {10001, 5001, false}, {10002, 5001, true}, {10003, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const auto m = readRecord<jx::MaskModel>(json{{"type", c.code}});
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(m.isForward, c.inverted);
        if (c.type != 0) {
            EXPECT_EQ(writeRecord(m)["type"], c.code);
        }
    }
    jx::MaskModel rect;
    rect.type = 4;
    rect.isForward = true;
    EXPECT_EQ(writeRecord(rect)["type"], 8);
    rect.type = 99; // not a shape
    EXPECT_EQ(writeRecord(rect)["type"], 0);
}

TEST(EffectStates, MaskKeepsHistoricalKeySpelling) {
    const auto m = readRecord<jx::MaskModel>(json::parse(R"({"type": 7, "areaHight": 0.25})"));
    EXPECT_EQ(m.areaHight, 0.25);
    const json j = writeRecord(m);
    EXPECT_EQ(j["areaHight"], 0.25);
    EXPECT_FALSE(j.contains("flipHorizontal"));
    EXPECT_FALSE(j.contains("customSVGContent"));
}

TEST(EffectStates, MosaicArea) {
    EXPECT_EQ(writeRecord(jx::MosaicModel{}), json::parse(R"({"type": 1, "size": 20.0})"));
    const json stored = json::parse(R"({"type": 3, "size": 5.0, "mask": {"uuid": "u", "width": 0, "height": 64}})");
    const json written = roundTripRecord<jx::MosaicModel>(stored);
    EXPECT_EQ(written["mask"], json::parse(R"({"uuid": "u", "svgContent": "", "height": 64})"));
}

TEST(EffectStates, MagnifierBorder) {
    const jx::MagnifierModel fresh;
    ASSERT_TRUE(fresh.border.has_value());
    EXPECT_EQ(*fresh.border, (jx::BorderModel{"FFFFFFFF", 40.0, 1}));

    EXPECT_FALSE(readRecord<jx::MagnifierModel>(json::object()).border.has_value());
    const auto m = readRecord<jx::MagnifierModel>(json::parse(R"({"border": {"hexColor": "00FF00FF"}})"));
    ASSERT_TRUE(m.border.has_value());
    EXPECT_EQ(m.border->width, 40.0); // the lens form's default
    EXPECT_EQ(writeRecord(m)["border"], json::parse(R"({"hexColor": "00FF00FF", "width": 40.0, "drawType": 1})"));

    jx::BorderModel keyframeBorder;
    jx::keyframeBorderFromJson(json::parse(R"({"hexColor": "00FF00FF"})"), keyframeBorder);
    EXPECT_EQ(keyframeBorder.width, 0.0); // the keyframe form's default
    EXPECT_FALSE(jx::keyframeBorderToJson(keyframeBorder).contains("drawType"));
}

TEST(EffectStates, BackgroundColour) {
    struct Case {
        const char *json;
        uint32_t colour;
    };
    const Case cases[] = {
        {R"({})", 0xFF000000u},
        {R"({"color": -16777216})", 0xFF000000u},
        {R"({"color": 4278190080})", 0xFF000000u},
        {R"({"color": -16711936})", 0xFF00FF00u},
        {R"({"color": true})", 1u},
        {R"({"color": "red"})", 0xFF000000u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readRecord<jx::BackgroundModel>(json::parse(c.json)).color, c.colour);
    }
    const json j = writeRecord(jx::BackgroundModel{});
    EXPECT_EQ(j["color"], -16777216);
    EXPECT_TRUE(j["color"].is_number_integer() && !j["color"].is_number_unsigned());
}

TEST(EffectStates, BlurCentreOnlyForRadial) {
    const json gaussian = roundTripRecord<jx::BlurState>(json::parse(R"({"type": 1, "centerX": 0.3})"));
    EXPECT_FALSE(gaussian.contains("centerX"));
    EXPECT_EQ(readRecord<jx::BlurState>(gaussian).centerX, 0.5);
    const json radial = roundTripRecord<jx::BlurState>(json::parse(R"({"type": 4, "centerX": 0.3})"));
    EXPECT_EQ(radial["centerX"], 0.3);
    EXPECT_EQ(radial["centerY"], 0.5);
}

TEST(EffectStates, FrameShapeValidity) {
    struct Case {
        const char *json;
        bool valid;
    };
    const Case cases[] = {
        {R"({"identifier": "abc", "ratioWidth": 1, "ratioHeight": 0})", false},
        {R"({"identifier": "", "ratioWidth": 1, "ratioHeight": 1})", false},
        {R"({"identifier": "abc", "ratioWidth": 16, "ratioHeight": 9})", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readRecord<jx::FrameSvgInfo>(json::parse(c.json)).valid, c.valid) << c.json;
    // The record's own writer writes all six keys, image path as stored.
    jx::ScopedProjectDirectory scope("/p/proj");
    jx::FrameSvgInfo f;
    f.imagePath = "/p/proj/Asset/f.svg";
    EXPECT_EQ(writeRecord(f).size(), 6u);
    EXPECT_EQ(writeRecord(f)["imagePath"], "/p/proj/Asset/f.svg");
}

TEST(EffectStates, PhotoCutoutAndBackgroundPathsAreProjectRelative) {
    jx::ScopedProjectDirectory scope("/p/proj");
    jx::PhotoCutoutState p;
    p.maskPath = "/p/proj/Cutout/m.png";
    p.imagePath = "/elsewhere/p.png";
    const json j = writeRecord(p);
    EXPECT_EQ(j["maskPath"], "jxTargetDirectory:///Cutout/m.png");
    EXPECT_EQ(j["imagePath"], "/elsewhere/p.png");
    EXPECT_EQ(readRecord<jx::PhotoCutoutState>(j), p);

    jx::BackgroundModel b;
    b.imagePath = "/p/proj/Asset/bg.png";
    EXPECT_EQ(writeRecord(b)["imagePath"], "jxTargetDirectory:///Asset/bg.png");
}
