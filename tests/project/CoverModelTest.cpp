// Cover model reading: type repairs, file-name guard and legacy migration.

#include <gtest/gtest.h>

#include "project/CoverModel.h"
#include "project/JsonFieldAccess.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

using jx::CoverModel;
using jx::json;
using jx::test::LogCapture;
using jx::test::TempDir;

namespace {

CoverModel readCover(const char *text) {
    CoverModel cover;
    cover.typeFilenameMap[9] = "stale.png"; // the reader must start from an empty map
    from_json(json::parse(text), cover);
    return cover;
}

} // namespace

TEST(CoverFileNameGuard, Table) {
    struct Case {
        std::string text;
        bool safe;
    };
    const Case cases[] = {
        {"shot.jpg", true},        {"cover 1.png", true},    {"\xe5\xb0\x81\xe9\x9d\xa2.png", true},
        {"..hidden.png", true},    {"", false},              {".", false},
        {"..", false},             {"../x.png", false},      {"sub/c.png", false},
        {"sub\\c.png", false},     {"C:x.png", false},       {"/abs.png", false},
        {"dir/", false},           {std::string("a\0b", 3), false}, {"\xff\xfe.png", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(jx::isSafeCoverFileName(c.text), c.safe);
    }
}

TEST(CoverModelRead, TypeAndLegacyTable) {
    struct Case {
        const char *json;
        int type;
        int64_t timestampUs;
        std::map<int, std::string> map;
        const char *warning; // nullptr: no warning expected
    };
    const Case cases[] = {
        {R"({})", 0, 0, {}, nullptr},
        {R"({"type": 1, "timestampUs": 2500000})", 1, 2500000, {}, nullptr},
        {R"({"type": 1, "timestampUs": 0})", 1, 0, {}, nullptr},
        {R"({"type": 2, "timestampUs": 5, "typeFilenameMap": {"2": "p.png"}})", 2, 5, {{2, "p.png"}}, nullptr},
        {R"({"type": 7, "timestampUs": 9})", 0, 0, {}, nullptr},
        {R"({"type": -1, "timestampUs": 9})", 0, 0, {}, nullptr},
        {R"({"type": 1, "timestampUs": 0, "customImageFile": "shot.jpg"})", 2, 0, {{2, "shot.jpg"}}, nullptr},
        {R"({"type": 1, "timestampUs": 7, "customImageFile": "../x.png"})", 0, 0, {},
         "CoverModel: rejecting unsafe legacy customImageFile='../x.png' (path traversal guard)"},
        {R"({"type": 1, "timestampUs": 0, "customImageFile": ""})", 0, 0, {}, nullptr},
        {R"({"type": 1, "timestampUs": 4, "customImageFile": ""})", 1, 4, {}, nullptr},
        {R"({"type": 0, "timestampUs": 4, "customImageFile": "shot.jpg"})", 0, 4, {}, nullptr},
        {R"({"type": 9, "customImageFile": "shot.jpg"})", 0, 0, {}, nullptr},
        {R"({"typeFilenameMap": {"2": "a.png", "x": "b.png", "3": "", "4": "sub/c.png", "5": ".."}})", 0, 0,
         {{2, "a.png"}}, "CoverModel: rejecting unsafe typeFilenameMap[4] = 'sub/c.png' (path traversal guard)"},
        {R"({"typeFilenameMap": {" 2x": "a.png", "-3": "m.png", "99999999999": "big.png", "1": 5}})", 0, 0,
         {{2, "a.png"}, {-3, "m.png"}}, nullptr},
        {R"({"typeFilenameMap": {"02": "first.png", "2": "second.png"}})", 0, 0, {{2, "second.png"}}, nullptr},
        {R"({"typeFilenameMap": "2=a.png"})", 0, 0, {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture log;
        const CoverModel cover = readCover(c.json);
        EXPECT_EQ(cover.type, c.type);
        EXPECT_EQ(cover.timestampUs, c.timestampUs);
        EXPECT_EQ(cover.typeFilenameMap, c.map);
        if (c.warning)
            EXPECT_TRUE(log.contains(c.warning, spdlog::level::warn));
        else
            EXPECT_FALSE(log.contains("CoverModel:"));
    }
}

TEST(CoverModelRead, UnsafeMapEntriesWarnOncePerEntry) {
    LogCapture log;
    readCover(R"({"typeFilenameMap": {"2": "a.png", "x": "b.png", "3": "", "4": "sub/c.png", "5": ".."}})");
    EXPECT_EQ(log.count("path traversal guard"), 2);
    EXPECT_TRUE(log.contains("typeFilenameMap[5] = '..'"));
}

TEST(CoverModelWrite, KeysAndNoLegacyField) {
    CoverModel cover;
    cover.type = 2;
    cover.timestampUs = 33;
    cover.typeFilenameMap = {{2, "p.png"}, {-1, "n.png"}};
    json j;
    to_json(j, cover);
    EXPECT_EQ(j.dump(), R"({"timestampUs":33,"type":2,"typeFilenameMap":{"-1":"n.png","2":"p.png"}})");
    CoverModel back;
    from_json(j, back);
    EXPECT_EQ(back, cover);
    to_json(j, CoverModel{});
    EXPECT_EQ(j.dump(), R"({"timestampUs":0,"type":0,"typeFilenameMap":{}})");
}

TEST(CoverModelMigration, CopiesLegacyImageIntoCoverFolderOnlyInsideScope) {
    TempDir project;
    jx::test::writeFile(project / "shot.jpg", "legacy-image");
    const char *legacy = R"({"type": 1, "timestampUs": 0, "customImageFile": "shot.jpg"})";

    // Without a project directory scope nothing is copied, the cover still becomes a Photo cover.
    EXPECT_EQ(readCover(legacy).type, 2);
    EXPECT_FALSE(std::filesystem::exists(project / "Cover"));

    jx::ScopedProjectDirectory scope(project.path().string());
    {
        LogCapture log;
        EXPECT_EQ(readCover(legacy).typeFilenameMap.at(2), "shot.jpg");
        EXPECT_EQ(jx::test::readFile(project / "Cover" / "shot.jpg"), "legacy-image");
        EXPECT_TRUE(std::filesystem::exists(project / "shot.jpg"));
        EXPECT_TRUE(log.contains("CoverModel: migrated legacy cover '", spdlog::level::info));
    }
    {
        // An existing target is never overwritten.
        jx::test::writeFile(project / "Cover" / "shot.jpg", "newer");
        LogCapture log;
        readCover(legacy);
        EXPECT_EQ(jx::test::readFile(project / "Cover" / "shot.jpg"), "newer");
        EXPECT_FALSE(log.contains("CoverModel: migrated"));
    }
    {
        // A "Cover" entry that is a file makes the copy fail: logged, reading goes on.
        TempDir other;
        jx::test::writeFile(other / "old.png", "x");
        jx::test::writeFile(other / "Cover", "not a folder");
        jx::ScopedProjectDirectory otherScope(other.path().string());
        LogCapture log;
        const CoverModel cover = readCover(R"({"type": 1, "customImageFile": "old.png"})");
        EXPECT_EQ(cover.type, 2);
        EXPECT_EQ(cover.typeFilenameMap.at(2), "old.png");
        EXPECT_TRUE(log.contains("CoverModel: legacy migration copy '", spdlog::level::warn));
    }
}
