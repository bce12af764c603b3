// The video slice record: defaults, write rules, read repairs, values carried
// for the mobile apps and the full round trip.

#include <gtest/gtest.h>

#include "project/JsonFieldAccess.h"
#include "project/RecordJsonTestUtil.h"
#include "project/VideoSlice.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

using jx::json;
using jx::VideoSlice;
using jx::test::LogCapture;

namespace {

VideoSlice readSlice(const json &j) { return jx::test::readRecord<VideoSlice>(j); }
json writeSlice(const VideoSlice &s) { return jx::test::writeRecord(s); }
json roundTrip(const json &j) { return jx::test::roundTripRecord<VideoSlice>(j); }

} // namespace

TEST(VideoSlice, EmptyObjectReadsDefaultsAndWritesOnlyAlwaysKeys) {
    const VideoSlice s = readSlice(json::object());
    EXPECT_EQ(s, VideoSlice{});
    EXPECT_EQ(s.mSpeed, 1.0);
    EXPECT_EQ(s.scaleMode, 1001);
    EXPECT_EQ(s.mZoomType, 1000);
    EXPECT_EQ(s.borderColor, 0xFFFFFFFFu);
    EXPECT_EQ(s.transition.type, 1000);
    EXPECT_FALSE(s.filter.has_value());

    const json j = writeSlice(s);
    std::vector<std::string> keys;
    for (const auto &[key, value] : j.items())
        keys.push_back(key);
    const std::vector<std::string> expected = {
        "audioMuted", "backgroundModel", "beginUs", "blendMode", "blurModel", "borderColor", "borderWidth",
        "canvasModel", "denoiseEnabled", "denoiseLevel", "displayDurationUs", "durationUsWithSpeed", "endUs",
        "fadeInIntervalUs", "fadeOutIntervalUs", "fillCropMode", "fillDisableChangeFrame", "fillingHighlight",
        "isFlip", "isMirror", "isReverse", "keyframeContext", "laneIndex", "lanePinned", "lockedInEditor",
        "mCropRectF", "mSpeed", "mZoomType", "manualLocked", "mediaInfo", "opacity", "representationType",
        "scaleMode", "startTimeUs", "transform", "transition", "transitionSliceId", "uuid", "volume"};
    EXPECT_EQ(keys, expected);
    // Doubles stay doubles and the border colour unsigned, as the mobile apps read them.
    EXPECT_EQ(j.dump().find("\"mSpeed\":1.0") != std::string::npos, true);
    EXPECT_TRUE(j["borderColor"].is_number_unsigned());
}

TEST(VideoSlice, WrongTypesTakeTheDefaultAndAreLogged) {
    struct Case {
        const char *member;
        const char *value;
        const char *field;
    };
    const Case cases[] = {
        {"mSpeed", "\"fast\"", "mSpeed"},       {"lanePinned", "3", "lanePinned"},
        {"beginUs", "true", "beginUs"},         {"uuid", "null", "uuid"},
        {"mediaInfo", "[1, 2]", "mediaInfo"},   {"keyframeContext", "\"x\"", "keyframeContext"},
        {"speedPoints", "{}", "speedPoints"},   {"fxParametersArray", "7", "fxParametersArray"},
        {"filter", "\"warm\"", "filter"},       {"chroma", "[]", "chroma"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member);
        const json j = json::parse(std::string("{\"") + c.member + "\": " + c.value + ", \"volume\": 0.5}");
        LogCapture log;
        VideoSlice s;
        EXPECT_NO_THROW(jx::from_json(j, s));
        VideoSlice expected;
        expected.volume = 0.5; // the rest of the slice is still read
        EXPECT_EQ(s, expected);
        EXPECT_TRUE(log.contains(std::string("'") + c.field + "'", spdlog::level::warn));
    }
}

TEST(VideoSlice, BooleanLaneIndexReadsAsOne) {
    EXPECT_EQ(readSlice(json::parse(R"({"laneIndex": true})")).laneIndex, 1);
}

TEST(VideoSlice, NonObjectValueReadsAllDefaults) {
    EXPECT_EQ(readSlice(json::array({1, 2})), VideoSlice{});
    EXPECT_EQ(readSlice(json(nullptr)), VideoSlice{});
}

TEST(VideoSlice, ConditionalPlainKeys) {
    struct Case {
        const char *json;
        const char *key;
        bool written;
    };
    const Case cases[] = {
        {R"({"bgmVolume": 1.0})", "bgmVolume", false},     {R"({"bgmVolume": 0.5})", "bgmVolume", true},
        {R"({"rotation": 0})", "rotation", false},         {R"({"rotation": 1})", "rotation", true},
        {R"({"zoomIntensity": 1.0})", "zoomIntensity", false}, {R"({"zoomIntensity": 0.5})", "zoomIntensity", true},
        {R"({"voiceEffect": 0})", "voiceEffect", false},   {R"({"lockedRatio": 0.5})", "lockedRatio", true},
        {R"({"mask": {"type": 0}})", "mask", false},       {R"({"mask": {"type": 3}})", "mask", true},
        {R"({"dontKeepRatio": false})", "dontKeepRatio", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(roundTrip(json::parse(c.json)).contains(c.key), c.written);
    }
}

TEST(VideoSlice, StrokeOfRetiredTypeIsPresentButNotWritten) {
    const VideoSlice s = readSlice(json::parse(R"({"stroke": {"type": 2, "size": 3.0}})"));
    ASSERT_TRUE(s.stroke.has_value());
    EXPECT_EQ(s.stroke->type, 0);
    EXPECT_FALSE(writeSlice(s).contains("stroke"));
}

TEST(VideoSlice, MagnifierAndMosaicFollowTheMediaType) {
    const json magnifier = json::parse(R"({"zoomScale": 3.0, "lensFuture": "x"})");
    // On a video the value comes back as it was read.
    json video = {{"mediaInfo", {{"type", 1000}}}, {"magnifier", magnifier}};
    EXPECT_EQ(roundTrip(video)["magnifier"], magnifier);
    // On a magnifier layer the record is written, with its own keys only.
    json lens = {{"mediaInfo", {{"type", 4001}}}, {"magnifier", magnifier}};
    const json written = roundTrip(lens)["magnifier"];
    EXPECT_FALSE(written.contains("lensFuture"));
    EXPECT_EQ(written["zoomScale"], 3.0);
    EXPECT_FALSE(written.contains("border")); // a stored lens without border has none

    const json mosaic = json::parse(R"({"size": 33.0, "extra": [1]})");
    EXPECT_EQ(roundTrip({{"mediaInfo", {{"type", 1002}}}, {"mosaic", mosaic}})["mosaic"], mosaic);
    const json area = roundTrip({{"mediaInfo", {{"type", 4002}}}, {"mosaic", mosaic}})["mosaic"];
    EXPECT_EQ(area, json::parse(R"({"size": 33.0, "type": 1})"));
    // A mosaic layer always stores its settings, also when the file had none.
    EXPECT_TRUE(roundTrip({{"mediaInfo", {{"type", 4002}}}}).contains("mosaic"));
}

TEST(VideoSlice, CutoutKeepsUnknownKeysAndDropsEmptyFallback) {
    const json j = json::parse(R"({"videoCutoutInfo": {"masksDirectory": "/m", "feather": 0.5, "model": "rvm"}})");
    const json written = roundTrip(j)["videoCutoutInfo"];
    EXPECT_EQ(written, json::parse(R"({"masksDirectory": "/m", "feather": 0.5, "model": "rvm", "expand": 0.0})"));

    // Clearing the fallback folder in memory must not bring the old one back.
    VideoSlice s = readSlice(
        json::parse(R"({"videoCutoutInfo": {"masksDirectory": "/m", "fallbackMasksDirectory": "/old"}})"));
    s.videoCutoutInfo->fallbackMasksDirectory.clear();
    EXPECT_FALSE(writeSlice(s)["videoCutoutInfo"].contains("fallbackMasksDirectory"));
}

TEST(VideoSlice, FilterAdjustmentsAreCopiedToTheBaseKeyframe) {
    const VideoSlice s = readSlice(json::parse(
        R"({"filter": {"intensity": 0.6, "adjustArray": [{"name": "Exposure", "value": 0.2},
            {"name": "Exposure", "value": 0.3}, {"name": "Sharpen", "value": 0.4}]}})"));
    const jx::Keyframe &original = s.keyframeContext.original;
    ASSERT_TRUE(original.filterAdjust.has_value());
    EXPECT_EQ(original.filterAdjust->exposure, 0.3); // a later entry of the same name wins
    EXPECT_EQ(original.filterAdjust->sharpness, 0.4);
    EXPECT_EQ(original.filterIntensity, 0.6);

    // Nothing to copy: an unknown name only.
    const VideoSlice none = readSlice(
        json::parse(R"({"filter": {"adjustArray": [{"name": "Grain", "value": 0.5}]}})"));
    EXPECT_FALSE(none.keyframeContext.original.filterAdjust.has_value());

    // The keyframe's own adjustments win over the filter's.
    const VideoSlice own = readSlice(json::parse(
        R"({"filter": {"adjustArray": [{"name": "Exposure", "value": 0.2}]},
            "keyframeContext": {"original": {"filterAdjust": {"contrast": 0.1}}}})"));
    EXPECT_EQ(own.keyframeContext.original.filterAdjust->exposure, 0.0);
    EXPECT_EQ(own.keyframeContext.original.filterAdjust->contrast, 0.1);
}

TEST(VideoSlice, SpeedPointsKeepStoredOrder) {
    const VideoSlice s = readSlice(json::parse(R"({"speedPoints": [{"x": 1, "y": 0.3}, {"x": 0}]})"));
    ASSERT_EQ(s.speedPoints.size(), 2u);
    EXPECT_EQ(s.speedPoints[0], (jx::SpeedPoint{1.0, 0.3}));
    EXPECT_EQ(s.speedPoints[1], (jx::SpeedPoint{0.0, 0.0}));
}

TEST(VideoSlice, FrameShapeWrittenFromRecordOnlyWhenValid) {
    // Not valid (a ratio of 0): the stored value comes back unchanged.
    const json invalid = json::parse(R"({"identifier": "abc", "ratioWidth": 1, "ratioHeight": 0, "note": 1})");
    EXPECT_EQ(roundTrip({{"frameSVGInfo", invalid}})["frameSVGInfo"], invalid);
    // Valid: written from the record, unknown keys dropped.
    const json valid = json::parse(R"({"identifier": "abc", "ratioWidth": 1, "ratioHeight": 2, "note": 1})");
    const json written = roundTrip({{"frameSVGInfo", valid}})["frameSVGInfo"];
    EXPECT_FALSE(written.contains("note"));
    EXPECT_EQ(written["resourceLibraryType"], 3001);
}

TEST(VideoSlice, FullSliceRoundTripsUnchanged) {
    // Every key and sub-record, including values only the mobile apps know;
    // paths are stored relative to the project folder.
    const json stored = json::parse(jx::test::readFile(jx::test::testDataDir() / "project/records/video_slice_full.json"));
    jx::ScopedProjectDirectory scope("/p/proj");
    VideoSlice s;
    {
        LogCapture log;
        jx::from_json(stored, s);
        EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
    }
    EXPECT_EQ(s.mediaInfo.imagePath, "/p/proj/Asset/a.mp4");
    EXPECT_EQ(s.backgroundModel.imagePath, "/p/proj/Asset/bg.png");
    EXPECT_EQ(s.photoCutout->maskPath, "/p/proj/Cutout/m.png");
    EXPECT_EQ(s.filter->path, "/p/proj/Filters/warm.cube");
    EXPECT_EQ(s.transition.loopLengthUs, 250000);
    EXPECT_EQ(s.mask.type, 4);
    EXPECT_TRUE(s.mask.isForward);
    EXPECT_EQ(s.keyframeContext.original.interpolateType, 0);
    EXPECT_EQ(s.keyframeContext.original.interpolateTypeRaw, 7);

    const json written = writeSlice(s);
    EXPECT_EQ(written.dump(2), stored.dump(2));

    // And the record read back from what was written is the same record.
    EXPECT_EQ(readSlice(written), s);
}

TEST(VideoSlice, PathOutsideTheProjectIsRejected) {
    jx::ScopedProjectDirectory scope("/p/proj");
    LogCapture log;
    const VideoSlice s = readSlice(
        json::parse(R"({"mediaInfo": {"imagePath": "jxTargetDirectory:///../other/secret.mp4"}})"));
    EXPECT_EQ(s.mediaInfo.imagePath, "");
    EXPECT_FALSE(log.lines().empty());
}
