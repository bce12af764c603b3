// A whole project folder from the fixture (brief, page meta, pages index,
// Config.json, a step file with every record kind, a legacy photo-track step)
// reads and writes back to the checked-in expected files byte for byte.
//
// The expected files were produced by this code and reviewed by hand; run
// with JX_UPDATE_PROJECT_FIXTURES=1 to rewrite them after an intended change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "project/JsonFieldAccess.h"
#include "project/PageState.h"
#include "project/ProjectBrief.h"
#include "project/RecordFile.h"
#include "PageJsonTestUtil.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;
using jx::test::LogCapture;
using jx::test::readFile;
using jx::test::TempDir;

namespace {

const char *const kPage = "1700000000000";

fs::path fixtureRoot() { return jx::test::testDataDir() / "project" / "fixture_project"; }

// Relative path of every record file of the fixture, with its reader/writer.
struct FixtureFile {
    std::string relativePath;
    bool (*roundTrip)(const fs::path &from, const fs::path &to);
};

template <typename T>
bool roundTripAs(const fs::path &from, const fs::path &to) {
    T record;
    if (!jx::readRecordFile(from, record))
        return false;
    fs::create_directories(to.parent_path());
    return jx::writeRecordFile(to, record);
}

std::vector<FixtureFile> fixtureFiles() {
    const std::string page = kPage;
    return {
        {"brief.json", roundTripAs<jx::ProjectBrief>},
        {"Config.json", roundTripAs<jx::ProjectConfig>},
        {"BriefSteps/1700000000100.json", roundTripAs<jx::PagesIndex>},
        {page + "/meta.json", roundTripAs<jx::PageMeta>},
        {page + "/Steps/1700000000200.json", roundTripAs<jx::PageState>},
        {page + "/Steps/1600000000000.json", roundTripAs<jx::PageState>},
    };
}


bool updateRequested() {
    const char *value = std::getenv("JX_UPDATE_PROJECT_FIXTURES");
    return value && std::string(value) == "1";
}

} // namespace

TEST(ProjectFixture, ReadsAndWritesBackToExpectedFilesByteForByte) {
    jx::test::WithoutCanonicalPageForm noBuilder;
    TempDir work;
    const fs::path project = work / "project";
    fs::copy(fixtureRoot() / "input", project, fs::copy_options::recursive);
    const fs::path output = work / "output";
    const fs::path expected = fixtureRoot() / "expected";

    LogCapture log;
    jx::ScopedProjectDirectory scope(project.string());
    for (const FixtureFile &file : fixtureFiles()) {
        SCOPED_TRACE(file.relativePath);
        ASSERT_TRUE(file.roundTrip(project / file.relativePath, output / file.relativePath));
        if (updateRequested()) {
            fs::create_directories((expected / file.relativePath).parent_path());
            fs::copy_file(output / file.relativePath, expected / file.relativePath,
                          fs::copy_options::overwrite_existing);
        }
        EXPECT_EQ(readFile(output / file.relativePath), readFile(expected / file.relativePath));
    }

    // What the reading repaired or migrated, each said once in the log.
    EXPECT_EQ(jx::test::readFile(project / "Cover" / "shot.jpg"), "legacy cover image bytes\n");
    EXPECT_EQ(log.count("CoverModel: migrated legacy cover"), 1);
    EXPECT_EQ(log.count("CoverModel: rejecting unsafe typeFilenameMap[3] = '../up.png'"), 1);
    EXPECT_EQ(log.count("Serialization: canvas 360x640 below min 480px; scaled to 480x854"), 1);
    EXPECT_EQ(log.count("Serialization: merged 3 legacy photoTracks item(s) into videoTracks (now 2 video lane(s))"), 1);
    EXPECT_EQ(log.count("SubtitleItem::from_json: repairing inverted range [3000000us, 3000000us)"), 1);
    EXPECT_EQ(log.count("Serialization: member '"), 0) << "the fixture has no member of the wrong type";
}

TEST(ProjectFixture, ExpectedFilesAreAFixedPoint) {
    // Reading what was written and writing it again changes nothing.
    jx::test::WithoutCanonicalPageForm noBuilder;
    TempDir work;
    const fs::path project = work / "project";
    fs::copy(fixtureRoot() / "expected", project, fs::copy_options::recursive);
    jx::ScopedProjectDirectory scope(project.string());
    LogCapture log;
    for (const FixtureFile &file : fixtureFiles()) {
        SCOPED_TRACE(file.relativePath);
        ASSERT_TRUE(file.roundTrip(project / file.relativePath, work / "again" / file.relativePath));
        EXPECT_EQ(readFile(work / "again" / file.relativePath), readFile(project / file.relativePath));
    }
    EXPECT_FALSE(log.contains("repairing"));
    EXPECT_FALSE(log.contains("legacy photoTracks"));
}

TEST(ProjectFixture, CarriedValuesSurviveAndUnknownTopLevelKeysDoNot) {
    jx::test::WithoutCanonicalPageForm noBuilder;
    const auto step = jx::readJsonObjectFile(fixtureRoot() / "expected" / kPage / "Steps" / "1700000000200.json");
    ASSERT_TRUE(step.has_value());
    const auto &slice = (*step)["videoTracks"][0]["items"][0];
    // Sub-objects kept as read carry keys no reader knows.
    EXPECT_EQ(slice["videoCutoutInfo"]["model"], "rvm-future");
    EXPECT_EQ(slice["stroke"]["glow"], 0.4);
    EXPECT_EQ(slice["animatorParameters"]["futureAnimatorKey"]["keep"], true);
    // Opaque values come back as the same JSON value.
    EXPECT_EQ(slice["opaqueIosFrameMask"], nlohmann::json::parse(R"({"frame": [0, 0, 1, 1], "z": {"a": 1, "b": 2}})"));
    EXPECT_EQ(slice["opaqueIosAutoLayout"], "auto");
    EXPECT_FALSE(slice.contains("opaqueIosConstraints")); // stored empty: nothing to carry
    EXPECT_EQ((*step)["audioTracks"][0]["items"][0]["subArray"][1]["beat"], 2.5);
    // Project paths stay relative, outside paths absolute.
    EXPECT_EQ(slice["mediaInfo"]["imagePath"], "jxTargetDirectory:///Asset/a.mp4");
    EXPECT_EQ((*step)["audioTracks"][0]["items"][1]["path"], "/elsewhere/voice.wav");
    // Keys no record knows are not kept.
    EXPECT_FALSE(step->contains("unknownPageKey"));
    EXPECT_FALSE(slice.contains("unknownSliceKey"));
    EXPECT_FALSE(step->contains("mVideoSlices"));
    EXPECT_EQ((*step)["DPR"], 2.0);
    EXPECT_EQ((*step)["muteMainTracks"], true);
}
