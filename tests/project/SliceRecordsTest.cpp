// Media info, transition, placement, cutout outline and the SVG size rules.

#include <gtest/gtest.h>

#include <cmath>

#include "project/JsonFieldAccess.h"
#include "project/MediaInfo.h"
#include "project/SliceRecords.h"
#include "project/SvgSize.h"
#include "project/RecordJsonTestUtil.h"

using jx::json;
using jx::test::readRecord;
using jx::test::roundTripRecord;
using jx::test::writeRecord;

TEST(SliceRecords, MediaInfoOlderPathKeyIsWrittenAsImagePath) {
    jx::ScopedProjectDirectory scope("/p/proj");
    const auto m = readRecord<jx::MediaInfo>(json::parse(R"({"videoPath": "jxTargetDirectory:///Asset/v.mp4"})"));
    EXPECT_EQ(m.imagePath, "/p/proj/Asset/v.mp4");
    const json j = writeRecord(m);
    EXPECT_EQ(j["imagePath"], "jxTargetDirectory:///Asset/v.mp4");
    EXPECT_FALSE(j.contains("videoPath"));
    // "imagePath" wins when both are given.
    EXPECT_EQ(readRecord<jx::MediaInfo>(json::parse(R"({"imagePath": "/a", "videoPath": "/b"})")).imagePath, "/a");
}

TEST(SliceRecords, MediaInfoWriteRules) {
    const auto m = readRecord<jx::MediaInfo>(json::parse(R"({"gopUs": -5, "fps": 0})"));
    EXPECT_EQ(m.gopUs, -5);
    EXPECT_EQ(m.type, 1002);
    EXPECT_EQ(m.imagePreviewFrameCount, 1);
    const json j = writeRecord(m);
    EXPECT_FALSE(j.contains("gopUs"));
    EXPECT_FALSE(j.contains("imagePreviewFrameCount"));
    EXPECT_TRUE(j["fps"].is_number_float());
    // Opaque values come back as the same JSON value; empty ones stay out.
    const json opaque = json::parse(R"({"resizeProperty": "abc", "aiResultInfo": {}, "frozenFrameSource": [0]})");
    const json back = writeRecord(readRecord<jx::MediaInfo>(opaque));
    EXPECT_EQ(back["resizeProperty"], "abc");
    EXPECT_FALSE(back.contains("aiResultInfo"));
    EXPECT_EQ(back["frozenFrameSource"], json::array({0}));
}

TEST(SliceRecords, TransitionLoopLengthInSeconds) {
    struct Case {
        double seconds;
        int64_t us;
        bool written;
    };
    for (const Case c : {Case{0.25, 250000, true}, Case{0.0000004, 0, false}, Case{1.0000005, 1000001, true},
                         Case{1e300, 0, false}}) {
        SCOPED_TRACE(c.seconds);
        const auto t = readRecord<jx::TransitionModel>(json{{"loopLength", c.seconds}});
        EXPECT_EQ(t.loopLengthUs, c.us);
        EXPECT_EQ(writeRecord(t).contains("loopLength"), c.written);
    }
    EXPECT_EQ(writeRecord(readRecord<jx::TransitionModel>(json{{"loopLength", 0.25}}))["loopLength"], 0.25);
    EXPECT_EQ(writeRecord(jx::TransitionModel{}), json::parse(R"({"type": 1000, "intervalUs": 0})"));
}

TEST(SliceRecords, LoopLengthSurvivesRepeatedSavesUnchanged) {
    // Rounding must not drift a value (negative ones included) on each save.
    for (const double seconds : {-0.0000015, -0.000001, -1.25, -3.0000004, 0.0000015, 12.345678}) {
        SCOPED_TRACE(seconds);
        const auto first = readRecord<jx::TransitionModel>(json{{"loopLength", seconds}});
        auto current = first;
        for (int save = 0; save < 5; ++save)
            current = readRecord<jx::TransitionModel>(writeRecord(current));
        EXPECT_EQ(current.loopLengthUs, first.loopLengthUs);
        EXPECT_EQ(first.loopLengthUs, std::llround(seconds * 1e6));
    }
}

TEST(SliceRecords, TransformWritesOnlyWhatDiffers) {
    EXPECT_EQ(writeRecord(jx::TransformModel{}),
              json::parse(R"({"posXNorm": 0.5, "posYNorm": 0.5, "scale": 1.0, "rotationDeg": 0.0})"));
    const json j = writeRecord(readRecord<jx::TransformModel>(json::parse(R"({"gridPosition": 0, "pipBaseRectVersion": 2})")));
    EXPECT_EQ(j["gridPosition"], 0);
    EXPECT_EQ(j["pipBaseRectVersion"], 2);
}

TEST(SliceRecords, CutoutOutlineTypes) {
    struct Case {
        int stored;
        int read;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 3}, Case{4, 0}, Case{9, 9}, Case{10, 0},
                         Case{-1, 0}}) {
        SCOPED_TRACE(c.stored);
        jx::CutoutStrokeState s;
        jx::readCutoutStroke(json{{"type", c.stored}}, s, false);
        EXPECT_EQ(s.type, c.read);
    }
    // The photo outline is written with exactly its four keys, type 0 included.
    jx::CutoutStrokeState photo;
    jx::readCutoutStroke(json::parse(R"({"type": 4, "extra": 1})"), photo, false);
    EXPECT_EQ(jx::writeCutoutStroke(photo),
              json::parse(R"({"type": 0, "size": 0.0, "distance": 0.0, "hexColor": "FFFFFFFF"})"));
    // The video outline keeps what it does not know.
    jx::CutoutStrokeState video;
    jx::readCutoutStroke(json::parse(R"({"type": 5, "extra": 1})"), video, true);
    EXPECT_EQ(jx::writeCutoutStroke(video)["extra"], 1);
}

TEST(SliceRecords, SvgPixelSize) {
    struct Case {
        const char *svg;
        int width;
        int height;
    };
    const Case cases[] = {
        {R"(<svg width="100.6" height="50">)", 101, 50},
        {R"(<svg width="100.5" height="0.5">)", 101, 1},
        {R"(<?xml?><svg xmlns="x" width="12" viewBox="0 0 1 1" height="34"><rect/></svg>)", 12, 34},
        {R"(<svg height="50" width="100">)", 0, 0},
        {R"(<svg width="100px" height="50">)", 0, 0},
        {R"(<svg width="0" height="50">)", 0, 0},
        {R"(<svg width="-4" height="50">)", 0, 0},
        {R"(<svg><g width="1" height="2"/></svg>)", 0, 0},
        {R"(<svg id="a"></svg><svg width="7" height="8">)", 7, 8},
        {"", 0, 0},
        {R"(<svg width="1e999" height="5">)", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.svg);
        EXPECT_EQ(jx::svgPixelSize(c.svg), (jx::SvgPixelSize{c.width, c.height}));
    }
    // A number too large for a double counts as 0.
    const std::string huge(400, '9');
    EXPECT_EQ(jx::svgPixelSize("<svg width=\"" + huge + "\" height=\"5\">"), (jx::SvgPixelSize{0, 0}));
    // A large document is searched one start tag at a time.
    const std::string big = "<svg width=\"3\" height=\"4\">" + std::string(2'000'000, 'x') + "</svg>";
    EXPECT_EQ(jx::svgPixelSize(big), (jx::SvgPixelSize{3, 4}));
}

TEST(SliceRecords, MaskPixelSizeFallbacks) {
    jx::MosaicModel mosaic;
    EXPECT_EQ(jx::mosaicMaskPixelSize(mosaic), (jx::SvgPixelSize{1000, 1000}));
    mosaic.mask.width = 64;
    mosaic.mask.height = 32;
    EXPECT_EQ(jx::mosaicMaskPixelSize(mosaic), (jx::SvgPixelSize{64, 32}));
    mosaic.mask.svgContent = R"(<svg width="10" height="20">)";
    EXPECT_EQ(jx::mosaicShapeSize(mosaic), (jx::SvgPixelSize{10, 20}));

    jx::MagnifierModel lens;
    EXPECT_EQ(jx::magnifierMaskPixelSize(lens), (jx::SvgPixelSize{1000, 1000}));
    lens.maskSVGContent = R"(<svg width="200" height="100">)";
    EXPECT_EQ(jx::magnifierMaskPixelSize(lens), (jx::SvgPixelSize{200, 100}));
}
