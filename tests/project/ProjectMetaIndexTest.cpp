#include <gtest/gtest.h>

#include <map>

#include "platform/DataRoot.h"
#include "project/ProjectMetaIndex.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;
using jx::ProjectMetaIndex;
using jx::test::readFile;
using jx::test::TempDir;
using jx::test::writeFile;

namespace {

class ProjectMetaIndexTest : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    static void clean() {
        std::error_code ec;
        fs::remove(ProjectMetaIndex::indexFilePath(), ec);
        fs::remove(ProjectMetaIndex::legacyIndexFilePath(), ec);
        for (const auto &e : fs::directory_iterator(jx::dataRootDir(), ec))
            if (e.path().filename().string().find(".corrupt.") != std::string::npos) fs::remove(e.path(), ec);
    }
};

TEST_F(ProjectMetaIndexTest, LoadCases) {
    struct Case {
        const char *name;
        const char *content;
        bool loaded;
        size_t entries;
    };
    const Case cases[] = {
        {"empty array", R"({"schemaVersion":1,"projects":[]})", true, 0},
        {"no projects key", R"({"schemaVersion":1})", false, 0},
        {"projects not an array", R"({"projects":{}})", false, 0},
        {"not an object", R"([1,2])", false, 0},
        {"number beyond a double keeps the list", R"({"projects":[{"id":"a","dir":"/p/a","size":1e400}]})", false,
         1},
        {"skips incomplete and keeps duplicates",
         R"({"projects":[{"id":"a","dir":"/p/a"},{"id":"","dir":"/p/x"},{"dir":"/p/y"},{"id":"z"},
                          {"id":"a","dir":"/q/a"},7,{"id":5,"dir":"/p/n"}]})",
         true, 2},
    };
    for (const auto &c : cases) {
        writeFile(ProjectMetaIndex::indexFilePath(), c.content);
        ProjectMetaIndex index;
        index.upsert({"before", "/old"});
        EXPECT_EQ(index.load(), c.loaded) << c.name;
        EXPECT_EQ(index.entries().size(), c.entries) << c.name;
    }
}

TEST_F(ProjectMetaIndexTest, CorruptFileIsMovedAsideAndListKept) {
    writeFile(ProjectMetaIndex::indexFilePath(), R"({"projects":[{"id":"a")");
    ProjectMetaIndex index;
    index.upsert({"kept", "/k"});
    EXPECT_FALSE(index.load());
    ASSERT_EQ(index.entries().size(), 1u);
    EXPECT_FALSE(fs::exists(ProjectMetaIndex::indexFilePath()));
    int aside = 0;
    for (const auto &e : fs::directory_iterator(jx::dataRootDir()))
        if (e.path().filename().string().rfind("project_meta_info.json.corrupt.", 0) == 0) ++aside;
    EXPECT_EQ(aside, 1);
}

TEST_F(ProjectMetaIndexTest, FolderInPlaceOfTheIndexFailsTheLoad) {
    fs::create_directories(ProjectMetaIndex::indexFilePath() / "inner");
    ProjectMetaIndex index;
    index.upsert({"kept", "/k"});
    EXPECT_FALSE(index.load());
    EXPECT_EQ(index.entries().size(), 1u);
    // The folder may have been moved aside like a corrupt file.
    std::error_code ec;
    fs::remove_all(ProjectMetaIndex::indexFilePath(), ec);
    for (const auto &e : fs::directory_iterator(jx::dataRootDir(), ec))
        if (e.path().filename().string().find(".corrupt.") != std::string::npos) fs::remove_all(e.path(), ec);
}

TEST_F(ProjectMetaIndexTest, LegacyFileMigratesOnlyWhenNoIndexExists) {
    writeFile(ProjectMetaIndex::legacyIndexFilePath(), R"({"projects":[{"id":"old","dir":"/o"}]})");
    ProjectMetaIndex index;
    ASSERT_TRUE(index.load());
    EXPECT_EQ(index.entries().front().id, "old");
    EXPECT_FALSE(fs::exists(ProjectMetaIndex::legacyIndexFilePath()));

    writeFile(ProjectMetaIndex::legacyIndexFilePath(), R"({"projects":[{"id":"legacy","dir":"/l"}]})");
    ProjectMetaIndex again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.entries().front().id, "old");
    EXPECT_TRUE(fs::exists(ProjectMetaIndex::legacyIndexFilePath()));
}

TEST_F(ProjectMetaIndexTest, SaveAndLoadRoundTrip) {
    ProjectMetaIndex index;
    index.upsert({"1700000000000", "/home/u/Projects/1700000000000"});
    index.upsert({"b", "/x/b"});
    index.upsert({"1700000000000", "/moved/1700000000000"}); // keeps its place
    index.remove("unknown");
    ASSERT_TRUE(index.save());
    const std::string text = readFile(ProjectMetaIndex::indexFilePath());
    EXPECT_NE(text.find("\"schemaVersion\": 1"), std::string::npos);
    ProjectMetaIndex loaded;
    ASSERT_TRUE(loaded.load());
    EXPECT_EQ(loaded.entries(), index.entries());
    EXPECT_EQ(loaded.entries().front().dir, fs::path("/moved/1700000000000"));
    loaded.remove("b");
    EXPECT_EQ(loaded.entries().size(), 1u);
}

TEST_F(ProjectMetaIndexTest, RebuildFindsProjectFoldersAndLaterRootWins) {
    TempDir tmp;
    writeFile(tmp / "r1/p1/brief.json", "{}");
    writeFile(tmp / "r1/same/brief.json", "{}");
    writeFile(tmp / "r1/noBrief/other.json", "{}");
    writeFile(tmp / "r1/plainfile", "x");
    fs::create_directories(tmp / "r2/dirBrief/brief.json"); // a folder named brief.json counts
    writeFile(tmp / "r2/same/brief.json", "{}");

    ProjectMetaIndex index;
    index.rebuildFromDisk({tmp / "r1", tmp / "missing", tmp / "r2"});
    std::map<std::string, fs::path> byId;
    for (const auto &e : index.entries()) byId[e.id] = e.dir;
    EXPECT_EQ(byId.size(), 3u);
    EXPECT_EQ(byId["p1"], tmp / "r1/p1");
    EXPECT_EQ(byId["same"], tmp / "r2/same");
    EXPECT_TRUE(byId.count("dirBrief"));
}

} // namespace
