// Subtitle item record: read repairs, written keys and carried values.

#include <gtest/gtest.h>

#include <cmath>

#include "project/JsonFieldAccess.h"
#include "project/SubtitleItem.h"
#include "RecordJsonTestUtil.h"
#include "PageJsonTestUtil.h"
#include "support/LogCapture.h"

using jx::json;
using jx::test::keysOf;
using jx::SubtitleItem;
using jx::test::LogCapture;
using jx::test::readRecord;
using jx::test::writeRecord;

namespace {


// A default item with a valid range, so no repair muddies a round trip.
SubtitleItem validItem() {
    SubtitleItem s;
    s.uuid = "11111111-2222-3333-4444-555555555555";
    s.startTimeUs = 1000000;
    s.endTimeUs = 3000000;
    return s;
}

} // namespace

TEST(SubtitleItemJson, InvertedRangeRepairTable) {
    struct Case {
        const char *json;
        int64_t start;
        int64_t end;
        bool warned;
    };
    const Case cases[] = {
        {R"({"uuid": "a", "startTimeUs": 5000000, "endTimeUs": 5000000})", 5000000, 5001000, true},
        {R"({"uuid": "a", "startTimeUs": 5000000, "endTimeUs": 4000000})", 5000000, 5001000, true},
        {R"({"uuid": "a", "startTimeUs": 5000000, "endTimeUs": 5000001})", 5000000, 5000001, false},
        {R"(7)", 0, 1000, true}, // an element that is not an object reads every absent value
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture log;
        const auto item = readRecord<SubtitleItem>(json::parse(c.json));
        EXPECT_EQ(item.startTimeUs, c.start);
        EXPECT_EQ(item.endTimeUs, c.end);
        EXPECT_EQ(log.count("SubtitleItem::from_json: repairing inverted range"), c.warned ? 1 : 0);
    }
    LogCapture log;
    readRecord<SubtitleItem>(json::parse(R"({"uuid": "abc", "startTimeUs": 5000000, "endTimeUs": 4000000})"));
    EXPECT_TRUE(log.contains("SubtitleItem::from_json: repairing inverted range [5000000us, 4000000us) -> "
                             "[5000000us, 5001000us) for subtitle abc",
                             spdlog::level::warn));
}

TEST(SubtitleItemJson, ReadRepairsTable) {
    struct Case {
        const char *json;
        std::function<void(const SubtitleItem &)> check;
    };
    const std::vector<Case> cases = {
        {R"({})", [](const SubtitleItem &s) { EXPECT_EQ(s.fillColor, 4278190080u); }},
        {R"({"fillColor": 0})", [](const SubtitleItem &s) { EXPECT_EQ(s.fillColor, 4278190080u); }},
        {R"({"fillColor": 4294901760})", [](const SubtitleItem &s) { EXPECT_EQ(s.fillColor, 0xFFFF0000u); }},
        {R"({"backgroundPaddingX": 8.64, "backgroundPaddingY": 8.6})",
         [](const SubtitleItem &s) {
             EXPECT_EQ(s.backgroundPaddingX, 0.6);
             EXPECT_EQ(s.backgroundPaddingY, 8.6);
         }},
        {R"({"backgroundPaddingY": 8.6400005})", [](const SubtitleItem &s) { EXPECT_EQ(s.backgroundPaddingY, 0.6); }},
        {R"({"centerX01": 0.3})",
         [](const SubtitleItem &s) {
             EXPECT_EQ(s.posXNorm, 0.3);
             EXPECT_EQ(s.centerX01, 0.3);
             EXPECT_EQ(s.posYNorm, 0.85);
             EXPECT_FALSE(s.centerY01.has_value());
         }},
        {R"({"posXNorm": 0.7, "centerX01": 0.3, "centerY01": 0.2})",
         [](const SubtitleItem &s) {
             EXPECT_EQ(s.posXNorm, 0.7);
             EXPECT_EQ(s.centerX01, 0.3);
             EXPECT_EQ(s.posYNorm, 0.2);
         }},
        {R"({"titleTemplateTexts": "one", "textArray": ["a", "b"]})",
         [](const SubtitleItem &s) {
             EXPECT_TRUE(s.titleTemplateTexts.empty());
             EXPECT_EQ(s.textArray, (std::vector<std::string>{"a", "b"}));
         }},
        {R"({"animatorParameters": 3, "subtitleAnimation": "x"})",
         [](const SubtitleItem &s) {
             EXPECT_FALSE(s.animatorParameters.has_value());
             EXPECT_EQ(s.subtitleAnimation, jx::SubtitleAnimationModel{});
         }},
        {R"({"alignment": true, "fontPointSize": 12, "shadowBlur": 7.9})",
         [](const SubtitleItem &s) {
             EXPECT_EQ(s.alignment, 1);
             EXPECT_EQ(s.fontPointSize, 12.0);
             EXPECT_EQ(s.shadowBlur, 7);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        c.check(readRecord<SubtitleItem>(json::parse(c.json)));
    }
}

TEST(SubtitleItemJson, DefaultItemWritesThe43AlwaysKeysAndReadsBack) {
    const SubtitleItem item = validItem();
    const json j = writeRecord(item);
    EXPECT_EQ(keysOf(j).size(), 43u);
    EXPECT_FALSE(j.contains("titleType"));
    EXPECT_EQ(j["fillColor"], 4294967295u);
    EXPECT_EQ(j["strokeColor"], 4278190080u);
    EXPECT_TRUE(j["fontPointSize"].is_number_float());
    EXPECT_TRUE(j.contains("transform"));
    EXPECT_EQ(readRecord<SubtitleItem>(j), item);
}

TEST(SubtitleItemJson, ConditionalKeysRoundTrip) {
    SubtitleItem s = validItem();
    s.manualLocked = s.fillingHighlight = s.srtImported = s.isTransition = true;
    s.srtImportId = "imp";
    s.captionGenerateSource = 2;
    s.fontLineHeightScale = 1.2;
    s.opacity = 0.5;
    s.anchorPointX01 = 0.25;
    s.anchorPointY01 = 0.75;
    s.offsetXBase375 = 3.0;
    s.offsetYBase375 = -4.0;
    s.centerX01 = 0.1;
    s.centerY01 = 0.9;
    s.gridPosition = 4;
    s.panningScaleCommitted = 2.0;
    s.variantType = "v";
    s.mask.type = 1;
    s.opaqueIosFrameMask = R"({"k":1})";
    s.opaqueIosConstraints = R"([1,2])";
    s.opaqueIosParentGroup = R"("p")";
    s.opaqueIosStickerGroup = "5";
    s.opaqueIosAutoLayout = "true";
    s.fontPrice = 1.5;
    s.blendMode = 3;
    s.textVerticalAnchor = 1;
    s.sourceUUID = "su";
    s.sourceMediaIdentifier = "smi";
    s.captionID = "c";
    s.taskID = "t";
    s.languageCode = "en";
    s.languageSource = 1;
    s.targetTrack = 2;
    s.titleType = jx::kTitleTypeTitleTemplate;
    s.id = 1LL << 40;
    s.textType = 1;
    s.lineDirection = 1;
    s.dateIntervalMs = 86400000;
    s.maxLines = 3;
    s.maxWidth = 1.0;
    s.maxHeight = 2.0;
    s.minWidth = 0.5;
    s.minHeight = 0.25;
    s.titleTemplateMd5 = "md5";
    s.titleTemplateUniqueId = "uid";
    s.titleTemplatePrice = 2.5;
    s.titleTemplatePreviewPath = "/x/p.png";
    s.titleTemplateTexts = {"A", "B"};
    s.listIconFilePath = "/x/i.png";
    s.textArray = {"t1"};
    s.animatorParameters = jx::AnimatorParameters{};
    s.subtitleAnimation = {static_cast<int>(jx::SubtitleAnimationType::LineByLine), 0.4, "00FF00FF"};
    s.titleTemplateJSON = R"({"layers":[{"text":"A"}],"v":2})";
    s.listComponentJSONs = R"([{"c":1}])";
    const json j = writeRecord(s);
    EXPECT_EQ(keysOf(j).size(), 43u + 54u); // every conditional key but keyframeContext
    SubtitleItem back = readRecord<SubtitleItem>(j);
    // The animator parameters keep the object they were read from.
    back.animatorParameters->rawJson.clear();
    s.animatorParameters->rawJson.clear();
    EXPECT_EQ(back, s);
}

TEST(SubtitleItemJson, DefaultValuedConditionalKeysAreLeftOut) {
    SubtitleItem s = validItem();
    s.opacity = 1.0;
    s.gridPosition = -1;
    s.titleType = 7;
    s.opaqueIosAutoLayout = "null";
    const json j = writeRecord(s);
    for (const char *key : {"opacity", "gridPosition", "titleType", "mask", "subtitleAnimation", "keyframeContext",
                            "animatorParameters", "centerX01", "opaqueIosAutoLayout", "titleTemplateJSON"})
        EXPECT_FALSE(j.contains(key)) << key;
}

TEST(SubtitleItemJson, NaNConditionIsWrittenAsNull) {
    SubtitleItem s = validItem();
    s.opacity = std::nan("");
    const json j = writeRecord(s);
    ASSERT_TRUE(j.contains("opacity"));
    EXPECT_NE(j.dump().find("\"opacity\":null"), std::string::npos);
}

TEST(SubtitleItemJson, ActiveWordAnimationColourTable) {
    struct Case {
        int type;
        const char *colour;
        const char *written; // nullptr: key left out
    };
    const Case cases[] = {
        {5, "", "FFCC01FF"}, {4, "", "FFCC01FF"}, {3, "", nullptr}, {3, "112233FF", "112233FF"}, {4, "AABBCCDD", "AABBCCDD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        SubtitleItem s = validItem();
        s.subtitleAnimation = {c.type, 0.0, c.colour};
        const json j = writeRecord(s);
        ASSERT_TRUE(j.contains("subtitleAnimation"));
        EXPECT_EQ(j["subtitleAnimation"]["type"], c.type);
        EXPECT_TRUE(j["subtitleAnimation"]["interval"].is_number_float());
        if (c.written) {
            EXPECT_EQ(j["subtitleAnimation"]["activeHexTextColor"], c.written);
            EXPECT_EQ(readRecord<SubtitleItem>(j).subtitleAnimation.activeHexTextColor, c.written);
        } else {
            EXPECT_FALSE(j["subtitleAnimation"].contains("activeHexTextColor"));
        }
        EXPECT_EQ(s.subtitleAnimation.activeHexTextColor, c.colour); // the record itself is unchanged
    }
}

TEST(SubtitleItemJson, MalformedCarriedTextIsLeftOutButKept) {
    SubtitleItem s = validItem();
    s.opaqueIosConstraints = "{broken";
    LogCapture log;
    const json j = writeRecord(s);
    EXPECT_FALSE(j.contains("opaqueIosConstraints"));
    EXPECT_TRUE(log.contains("Serialization: opaque blob 'opaqueIosConstraints' has malformed JSON"));
    EXPECT_EQ(s.opaqueIosConstraints, "{broken");
}
