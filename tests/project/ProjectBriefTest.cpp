// Brief, page meta, pages index, project configuration and export settings.

#include <gtest/gtest.h>

#include "project/JsonFieldAccess.h"
#include "project/ProjectBrief.h"
#include "project/RecordFile.h"
#include "PageJsonTestUtil.h"
#include "RecordJsonTestUtil.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

using jx::json;
using jx::test::keysOf;
using jx::test::LogCapture;
using jx::test::TempDir;

namespace {

template <typename T>
T readFrom(const char *text) {
    return jx::test::readRecord<T>(json::parse(text));
}

} // namespace

TEST(ProjectBriefJson, EmptyObjectReadsDefaults) {
    const auto brief = readFrom<jx::ProjectBrief>("{}");
    EXPECT_EQ(brief.version, 102);
    EXPECT_EQ(brief.clientType, 5);
    EXPECT_EQ(brief.validateVersion, 1);
    EXPECT_EQ(brief.timelineScale, 1.0);
    EXPECT_EQ(brief.coverModel, jx::CoverModel{});
    const jx::ExportSettings expected{0, 1.0, 80, 1080, 30.0, 10.0, 1, false};
    EXPECT_EQ(brief.exportSettings, expected);
    EXPECT_EQ(brief, jx::ProjectBrief{});
}

TEST(ProjectBriefJson, WritesEveryKeyEvenAtDefaults) {
    const json j = jx::test::writeRecord(jx::ProjectBrief{});
    const std::vector<std::string> expected = {
        "briefSteps",     "clientType",      "clipCount",     "coverModel",         "createTimeMs",
        "deletedAtMs",    "disableChangeFrame", "draftSize",  "draftSource",        "durationMs",
        "exportSettings", "lastModifiedTimeMs", "latestPageLocalID", "name",        "outIdentifierMap",
        "timelineCursor", "timelineScale",   "validateVersion", "version"};
    EXPECT_EQ(keysOf(j), expected);
    EXPECT_EQ(j["outIdentifierMap"], json::object());
    EXPECT_TRUE(j["timelineCursor"].is_number_float());
    EXPECT_EQ(keysOf(j["exportSettings"]),
              (std::vector<std::string>{"audioOnly", "bitrateMbps", "colorSpace", "fileType", "fps", "quality",
                                        "resolutionType", "sizeMultiple"}));
}

TEST(ProjectBriefJson, RoundTripKeepsEveryField) {
    jx::ProjectBrief b;
    b.version = 103;
    b.clientType = 2;
    b.createTimeMs = 1700000000000;
    b.lastModifiedTimeMs = 1700000000999;
    b.durationMs = 12345;
    b.clipCount = 4;
    b.draftSize = 1LL << 40;
    b.timelineScale = 2.5;
    b.timelineCursor = 0.25;
    b.latestPageLocalID = "1700000000000";
    b.briefSteps = {"BriefSteps/1.json"};
    b.coverModel.type = 1;
    b.coverModel.timestampUs = 99;
    b.exportSettings.fps = 60.0;
    b.exportSettings.audioOnly = true;
    b.draftSource = 3;
    b.validateVersion = 2;
    b.disableChangeFrame = true;
    b.name = "Trip \xc3\xa9t\xc3\xa9";
    b.deletedAtMs = 1800000000000;
    jx::ProjectBrief back;
    from_json(jx::test::writeRecord(b), back);
    EXPECT_EQ(back, b);
}

TEST(ProjectBriefJson, DamagedCoverFallsBackToNormalWithWarning) {
    LogCapture log;
    const auto brief = readFrom<jx::ProjectBrief>(
        R"({"name": "kept", "coverModel": {"type": 1, "timestampUs": "5"}, "clipCount": 3})");
    EXPECT_EQ(brief.coverModel, jx::CoverModel{});
    EXPECT_EQ(brief.name, "kept");
    EXPECT_EQ(brief.clipCount, 3);
    EXPECT_TRUE(log.contains("ProjectBrief: CoverModel parse failed (", spdlog::level::warn));
    EXPECT_TRUE(log.contains("); defaulting to Normal"));
}

TEST(ProjectBriefJson, WrongTypedMembersAreRepairedNotThrown) {
    LogCapture log;
    const auto brief = readFrom<jx::ProjectBrief>(
        R"({"version": "x", "briefSteps": "BriefSteps/1.json", "name": null, "durationMs": 7.9, "clipCount": true})");
    EXPECT_EQ(brief.version, 102);
    EXPECT_TRUE(brief.briefSteps.empty());
    EXPECT_EQ(brief.name, "");
    EXPECT_EQ(brief.durationMs, 7);
    EXPECT_EQ(brief.clipCount, 1);
    EXPECT_EQ(log.count("Serialization: member '"), 3);
}

TEST(PageMetaJson, DefaultsAndConditionalKeys) {
    const auto meta = readFrom<jx::PageMeta>("{}");
    EXPECT_EQ(meta.thumbnailFileName, "coverImage.png");
    EXPECT_EQ(meta, jx::PageMeta{});

    jx::PageMeta m;
    m.templatePrice = 0.0;
    m.serverID = "";
    const json j = jx::test::writeRecord(m);
    for (const char *absent : {"serverID", "templateAuthorName", "templateUUID", "templatePrice"})
        EXPECT_FALSE(j.contains(absent)) << absent;
    EXPECT_EQ(keysOf(j).size(), 20u);

    m.serverID = "s1";
    m.templateAuthorName = "a";
    m.templateUUID = "u";
    m.templatePrice = 1.5;
    m.outIdentifierMap = {{"k1", "v1"}, {"k2", "v2"}};
    m.steps = {"Steps/1.json", "Steps/2.json"};
    m.materialsPrice = 3;
    m.templateId = "t";
    m.templateAuthorId = "ta";
    m.templateCreationType = 2;
    m.mDraftSource = 1;
    m.coverModel.type = 2;
    m.coverModel.typeFilenameMap[2] = "c.png";
    const json full = jx::test::writeRecord(m);
    EXPECT_EQ(keysOf(full).size(), 24u);
    jx::PageMeta back;
    from_json(full, back);
    EXPECT_EQ(back, m);
}

TEST(PageMetaJson, DamagedCoverIsReplacedAndOutIdentifierMapFiltered) {
    LogCapture log;
    const auto meta = readFrom<jx::PageMeta>(
        R"({"coverModel": {"type": 2, "timestampUs": "5"}, "outIdentifierMap": {"a": "x", "b": 1},
            "steps": ["Steps/1.json", 5]})");
    EXPECT_EQ(meta.coverModel, jx::CoverModel{});
    EXPECT_FALSE(log.contains("ProjectBrief: CoverModel parse failed"));
    EXPECT_EQ(meta.outIdentifierMap, (std::map<std::string, std::string>{{"a", "x"}}));
    EXPECT_EQ(meta.steps, std::vector<std::string>{"Steps/1.json"});
    // A map that is not an object is ignored.
    EXPECT_TRUE(readFrom<jx::PageMeta>(R"({"outIdentifierMap": [1]})").outIdentifierMap.empty());
}

TEST(PagesIndexJson, RoundTripAndDefaults) {
    jx::PagesIndex index{"p1", {{"p1", "/p1/Steps/1.json"}, {"p2", ""}}};
    const json j = jx::test::writeRecord(index);
    EXPECT_EQ(j.dump(),
              R"({"latestPageLocalID":"p1","pages":[{"localID":"p1","step":"/p1/Steps/1.json"},{"localID":"p2","step":""}]})");
    jx::PagesIndex back;
    from_json(j, back);
    EXPECT_EQ(back, index);
    const auto partial = readFrom<jx::PagesIndex>(R"({"pages": [{}, 3]})");
    EXPECT_EQ(partial.pages.size(), 2u);
    EXPECT_EQ(partial.pages[0], jx::PagesIndexEntry{});
    EXPECT_EQ(jx::test::writeRecord(jx::PagesIndex{}).dump(), R"({"latestPageLocalID":"","pages":[]})");
}

TEST(ProjectConfigJson, LimitTable) {
    EXPECT_EQ(readFrom<jx::ProjectConfig>("{}").maxCountInZAxis, 5);
    EXPECT_EQ(readFrom<jx::ProjectConfig>(R"({"maxCountInZAxis": 12})").maxCountInZAxis, 12);
    EXPECT_EQ(readFrom<jx::ProjectConfig>(R"({"maxCountInZAxis": "12"})").maxCountInZAxis, 5);
    EXPECT_EQ(jx::test::writeRecord(jx::ProjectConfig{8}).dump(), R"({"maxCountInZAxis":8})");
}

TEST(RecordFile, BrokenFilesFailTheReadWithAClearError) {
    TempDir dir;
    struct Case {
        const char *name;
        const char *content; // nullptr: no file
        const char *error;
    };
    const Case cases[] = {
        {"missing", nullptr, "Failed to open file for reading: '"},
        {"truncated", "{\"version\": 1", "JSON parse error in '"},
        {"not an object", "[1, 2]", "holds a JSON array, not an object"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / (std::string(c.name) + ".json");
        if (c.content)
            jx::test::writeFile(path, c.content);
        jx::ProjectBrief brief;
        brief.name = "untouched";
        LogCapture log;
        EXPECT_FALSE(jx::readRecordFile(path, brief));
        EXPECT_EQ(brief.name, "untouched");
        EXPECT_TRUE(log.contains(c.error, spdlog::level::err));
    }
}

TEST(RecordFile, WritesAndReadsBack) {
    TempDir dir;
    jx::ProjectBrief brief;
    brief.name = "n";
    ASSERT_TRUE(jx::writeRecordFile(dir / "brief.json", brief));
    jx::ProjectBrief back;
    ASSERT_TRUE(jx::readRecordFile(dir / "brief.json", back));
    EXPECT_EQ(back, brief);
}
