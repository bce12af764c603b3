// Music item record: written keys, conditional keys, paths and carried text.

#include <gtest/gtest.h>

#include "project/JsonFieldAccess.h"
#include "project/MusicItem.h"
#include "RecordJsonTestUtil.h"
#include "PageJsonTestUtil.h"
#include "support/LogCapture.h"

using jx::json;
using jx::test::keysOf;
using jx::MusicItem;
using jx::test::readRecord;
using jx::test::writeRecord;

TEST(MusicItemJson, DefaultItemWritesExactlyTheAlwaysKeys) {
    const json j = writeRecord(MusicItem{});
    std::vector<std::string> expected = {"uuid", "mType", "startTimeUs", "beginUs", "sliceDurationUs", "durationUs",
                                         "laneIndex", "lanePinned", "volume", "speed", "hasFadeIn", "hasFadeOut",
                                         "fadeInDurationUs", "fadeOutDurationUs", "denoiseEnabled", "denoiseLevel",
                                         "mZOrder", "name", "path", "packId", "packItemId", "assetIdentifier",
                                         "locked"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keysOf(j), expected);
    EXPECT_TRUE(j["volume"].is_number_float());
    EXPECT_TRUE(j["speed"].is_number_float());
    EXPECT_EQ(readRecord<MusicItem>(j), MusicItem{});
    EXPECT_EQ(readRecord<MusicItem>(json::object()), MusicItem{});
}

TEST(MusicItemJson, ConditionalKeysTable) {
    struct Case {
        const char *key;
        std::function<void(MusicItem &)> set;
        json written;
    };
    const std::vector<Case> cases = {
        {"isMuted", [](MusicItem &m) { m.isMuted = true; }, true},
        {"isAutoBeatsEnabled", [](MusicItem &m) { m.isAutoBeatsEnabled = true; }, true},
        {"autoBeatsIntensity", [](MusicItem &m) { m.autoBeatsIntensity = 3; }, 3},
        {"isVisibleComponent", [](MusicItem &m) { m.isVisibleComponent = true; }, true},
        {"voiceEffect", [](MusicItem &m) { m.voiceEffect = 12; }, 12},
        {"subArray", [](MusicItem &m) { m.subArray = R"([{"a":1}])"; }, json::parse(R"([{"a":1}])")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        MusicItem item;
        EXPECT_FALSE(writeRecord(item).contains(c.key));
        c.set(item);
        const json j = writeRecord(item);
        ASSERT_TRUE(j.contains(c.key));
        EXPECT_EQ(j[c.key], c.written);
        EXPECT_EQ(keysOf(j).size(), 24u);
        EXPECT_EQ(readRecord<MusicItem>(j), item);
    }
}

TEST(MusicItemJson, FadeLengthSurvivesWhileFadeIsOff) {
    MusicItem item;
    item.hasFadeIn = false;
    item.fadeInDurationUs = 500000;
    item.sliceDurationUs = -5; // no repair on reading
    item.speed = 0.0;
    const json j = writeRecord(item);
    EXPECT_EQ(j["fadeInDurationUs"], 500000);
    EXPECT_EQ(readRecord<MusicItem>(j), item);
}

TEST(MusicItemJson, PathIsProjectRelativeInsideScope) {
    MusicItem inside;
    inside.path = "/p/proj/Music/a.m4a";
    MusicItem outside;
    outside.path = "/other/c.mp3";
    jx::ScopedProjectDirectory scope("/p/proj");
    EXPECT_EQ(writeRecord(inside)["path"], "jxTargetDirectory:///Music/a.m4a");
    EXPECT_EQ(readRecord<MusicItem>(writeRecord(inside)).path, "/p/proj/Music/a.m4a");
    EXPECT_EQ(writeRecord(outside)["path"], "/other/c.mp3");
    EXPECT_EQ(readRecord<MusicItem>(writeRecord(outside)).path, "/other/c.mp3");
}

TEST(MusicItemJson, WrongTypesAreRepairedPerKey) {
    jx::test::LogCapture log;
    const auto item = readRecord<MusicItem>(json::parse(
        R"({"uuid": "u", "mType": true, "startTimeUs": true, "volume": "loud", "denoiseLevel": 2.7, "name": 5,
            "keyframeContext": {}, "subArray": {}})"));
    EXPECT_EQ(item.uuid, "u");
    EXPECT_EQ(item.mType, 1);           // int keys accept booleans
    EXPECT_EQ(item.startTimeUs, 0);     // int64 keys do not
    EXPECT_EQ(item.volume, 1.0);
    EXPECT_EQ(item.denoiseLevel, 2);
    EXPECT_EQ(item.name, "");
    EXPECT_TRUE(item.subArray.empty());
    EXPECT_EQ(log.count("Serialization: member '"), 3);
}
