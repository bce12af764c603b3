// Page state reading and writing: defaults, canvas repair, legacy photo
// tracks and the keys of the mobile apps' page form.

#include <gtest/gtest.h>

#include "project/JsonFieldAccess.h"
#include "project/PageState.h"
#include "RecordJsonTestUtil.h"
#include "PageJsonTestUtil.h"
#include "support/LogCapture.h"

using jx::json;
using jx::PageState;
using jx::test::LogCapture;
using jx::test::readRecord;
using jx::test::writeRecord;

namespace {

json slice(const std::string &uuid) { return json::object({{"uuid", uuid}}); }

json track(const std::string &uuid, int zOrder, std::vector<std::string> sliceUuids) {
    json items = json::array();
    for (const auto &u : sliceUuids)
        items.push_back(slice(u));
    return json::object({{"uuid", uuid}, {"zOrder", zOrder}, {"items", items}});
}

std::vector<std::string> sliceUuids(const jx::VideoTrack &t) {
    std::vector<std::string> out;
    for (const auto &s : t.items)
        out.push_back(s.uuid);
    return out;
}


} // namespace

TEST(PageStateJson, EmptyObjectReadsDefaults) {
    const auto p = readRecord<PageState>(json::object());
    EXPECT_EQ(p.version, 1);
    EXPECT_EQ(p.createVersion, 1);
    EXPECT_EQ(p.clientType, 5);
    EXPECT_EQ(p.mFrameType, 2000);
    EXPECT_EQ(p.renderRatioWidth, 1920);
    EXPECT_EQ(p.renderRatioHeight, 1080);
    EXPECT_EQ(p.dpr, 1.0);
    EXPECT_EQ(p.timelineZoomPxPerMs, 0.0);
    EXPECT_EQ(p.headTransition, jx::TransitionModel{});
    EXPECT_TRUE(p.videoTracks.empty() && p.audioTracks.empty() && p.subtitleTracks.empty());
    // A new page is square; only a stored page without a canvas reads as 1920 x 1080.
    EXPECT_EQ(PageState{}.renderRatioWidth, 1080);
}

TEST(PageStateJson, CanvasRepairTable) {
    struct Case {
        int w, h, expectW, expectH;
        bool logged;
    };
    const Case cases[] = {
        {360, 640, 480, 854, true}, {640, 360, 854, 480, true}, {100, 100, 480, 480, true},
        {479, 1000, 480, 1002, true}, {0, 1080, 0, 1080, false}, {1920, 1080, 1920, 1080, false},
        {-5, 100, -5, 100, false},  {480, 480, 480, 480, false}, {1, 2000000000, 1, 2000000000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        LogCapture log;
        const auto p = readRecord<PageState>(json::object({{"renderRatioWidth", c.w}, {"renderRatioHeight", c.h}}));
        EXPECT_EQ(p.renderRatioWidth, c.expectW);
        EXPECT_EQ(p.renderRatioHeight, c.expectH);
        EXPECT_EQ(log.contains("Serialization: canvas ", spdlog::level::info), c.logged);
    }
    LogCapture log;
    readRecord<PageState>(json::object({{"renderRatioWidth", 360}, {"renderRatioHeight", 640}}));
    EXPECT_TRUE(log.contains("Serialization: canvas 360x640 below min 480px; scaled to 480x854"));
}

TEST(PageStateJson, WrongContainerTypesAreRepairedNotThrown) {
    LogCapture log;
    const auto p = readRecord<PageState>(json::parse(
        R"({"videoTracks": {"uuid": "x"}, "audioTracks": [{"uuid": "a", "items": 3}], "version": "139"})"));
    EXPECT_TRUE(p.videoTracks.empty());
    ASSERT_EQ(p.audioTracks.size(), 1u);
    EXPECT_TRUE(p.audioTracks[0].items.empty());
    EXPECT_EQ(p.version, 1);
    EXPECT_TRUE(log.contains("type must be array, but is object"));
    EXPECT_TRUE(log.contains("type must be array, but is number"));
}

TEST(PageStateJson, PhotoTrackMergeTable) {
    struct Case {
        const char *name;
        json videoTracks;
        json photoTracks;
        std::vector<std::pair<std::string, std::vector<std::string>>> expected; // uuid, slice uuids
        int loggedItems;                                                        // -1: no log line
    };
    const std::vector<Case> cases = {
        {"first photo track becomes the first overlay lane",
         json::array({track("main", 0, {"m1"})}),
         json::array({track("photo", 3, {"p1", "p2"})}),
         {{"main", {"m1"}}, {"photo", {"p1", "p2"}}},
         2},
        {"first photo track joins an existing overlay lane",
         json::array({track("main", 0, {"m1"}), track("lane", 1, {"o1"})}),
         json::array({track("photo", 3, {"p1"})}),
         {{"main", {"m1"}}, {"lane", {"o1", "p1"}}},
         1},
        {"later photo track with a known uuid adds to that track",
         json::array({track("main", 0, {"m1"}), track("lane", 1, {"o1"})}),
         json::array({track("photo", 3, {"p1"}), track("main", 0, {"p2"})}),
         {{"main", {"m1", "p2"}}, {"lane", {"o1", "p1"}}},
         2},
        {"later photo track with an unknown uuid becomes a lane",
         json::array({track("main", 0, {"m1"})}),
         json::array({track("photo", 3, {"p1"}), track("new", 4, {"p2"})}),
         {{"main", {"m1"}}, {"photo", {"p1"}}, {"new", {"p2"}}},
         2},
        {"later photo track with an empty uuid becomes a lane",
         json::array({track("main", 0, {"m1"}), track("", 1, {"o1"})}),
         json::array({track("photo", 3, {}), track("", 4, {"p2"})}),
         {{"main", {"m1"}}, {"", {"o1"}}, {"", {"p2"}}},
         1},
        {"photo tracks without items change nothing",
         json::array({track("main", 0, {"m1"})}),
         json::array({track("photo", 3, {}), track("p2", 3, {})}),
         {{"main", {"m1"}}},
         0},
        {"no video track at all: an empty main track first, photos on the lane",
         json::array(),
         json::array({track("photo", 3, {"p1"})}),
         {{"", {}}, {"photo", {"p1"}}},
         1},
        {"empty list logs nothing", json::array({track("main", 0, {"m1"})}), json::array(), {{"main", {"m1"}}}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const auto p = readRecord<PageState>(json::object({{"videoTracks", c.videoTracks}, {"photoTracks", c.photoTracks}}));
        ASSERT_EQ(p.videoTracks.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(p.videoTracks[i].uuid, c.expected[i].first);
            EXPECT_EQ(sliceUuids(p.videoTracks[i]), c.expected[i].second);
        }
        if (c.loggedItems < 0) {
            EXPECT_FALSE(log.contains("legacy photoTracks"));
        } else {
            EXPECT_TRUE(log.contains(fmt::format("Serialization: merged {} legacy photoTracks item(s) into "
                                                 "videoTracks (now {} video lane(s))",
                                                 c.loggedItems, c.expected.size()),
                                     spdlog::level::info));
        }
        EXPECT_FALSE(writeRecord(p).contains("photoTracks"));
    }
    // The appended lane carries the photo track's zOrder and is neither muted nor locked.
    json photo = track("photo", 3, {"p1"});
    photo["muted"] = true;
    photo["locked"] = true;
    const auto p = readRecord<PageState>(
        json::object({{"videoTracks", json::array({track("main", 0, {})})}, {"photoTracks", json::array({photo})}}));
    EXPECT_EQ(p.videoTracks[1].zOrder, 3);
    EXPECT_FALSE(p.videoTracks[1].muted);
    EXPECT_FALSE(p.videoTracks[1].locked);
}

TEST(PageStateJson, WriterConditionalAndMobileFormKeys) {
    jx::test::WithoutCanonicalPageForm noBuilder;
    PageState p;
    p.version = 140;
    p.mainVideoEmbeddedAudioMuted = true;
    json j = writeRecord(p);
    for (const char *absent : {"dpr", "DPR", "playbackSizeW", "playbackSizeH", "playbackSize", "photoTracks"})
        EXPECT_FALSE(j.contains(absent)) << absent;
    EXPECT_EQ(j["muteMainTracks"], true);
    EXPECT_EQ(j["version"], 140);
    EXPECT_TRUE(j["mCursorProgress"].is_number_float());
    EXPECT_TRUE(j["timelineZoomPxPerMs"].is_number_float());

    p.dpr = 2.0;
    p.playbackSizeW = 1280;
    p.playbackSizeH = 0;
    j = writeRecord(p);
    EXPECT_EQ(j["dpr"], 2.0);
    EXPECT_EQ(j["DPR"], 2.0);
    EXPECT_FALSE(j.contains("playbackSizeW") || j.contains("playbackSize"));

    p.playbackSizeH = 720;
    j = writeRecord(p);
    EXPECT_EQ(j["playbackSizeW"], 1280);
    EXPECT_EQ(j["playbackSize"], json::object({{"w", 1280}, {"h", 720}}));
    // The mobile-form keys are ignored on reading.
    EXPECT_EQ(readRecord<PageState>(j), p);
}

namespace {

json fakeMobileForm(const PageState &page) {
    return json::object({{"version", 999}, {"mVideoSlices", json::array()}, {"headTransition", "ios"}});
}

} // namespace

TEST(PageStateJson, InstalledMobileFormAddsOnlyMissingKeys) {
    jx::test::WithoutCanonicalPageForm restore;
    jx::setCanonicalPageFormBuilder(fakeMobileForm);
    const json j = writeRecord(PageState{});
    EXPECT_EQ(j["version"], 1);
    EXPECT_TRUE(j["headTransition"].is_object());
    EXPECT_EQ(j["mVideoSlices"], json::array());
}

TEST(PageStateJson, TracksKeepItemOrderAndPathsThroughRoundTrip) {
    jx::test::WithoutCanonicalPageForm noBuilder;
    PageState p;
    jx::VideoTrack v{"v", 0, false, true, {}};
    for (const char *u : {"c", "a", "b"}) {
        jx::VideoSlice s;
        s.uuid = u;
        v.items.push_back(s);
    }
    p.videoTracks = {v};
    jx::MusicItem m;
    m.uuid = "m";
    m.path = "/p/proj/Music/a.m4a";
    p.audioTracks = {jx::AudioTrack{"a", 2, true, false, {m}}};
    jx::SubtitleItem s;
    s.uuid = "s";
    s.startTimeUs = 0;
    s.endTimeUs = 10;
    p.subtitleTracks = {jx::SubtitleTrack{"t", 5, false, false, {s}}};
    json j;
    {
        jx::ScopedProjectDirectory scope("/p/proj");
        j = writeRecord(p);
        EXPECT_EQ(j["audioTracks"][0]["items"][0]["path"], "jxTargetDirectory:///Music/a.m4a");
        EXPECT_EQ(readRecord<PageState>(j), p);
    }
    EXPECT_EQ(j["videoTracks"][0]["items"][2]["uuid"], "b");
    for (const char *key : {"uuid", "zOrder", "muted", "locked", "items"})
        EXPECT_TRUE(j["subtitleTracks"][0].contains(key)) << key;
}
