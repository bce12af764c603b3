// Autosave ticks, snapshots, and the recovery of an unfinished session.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"
#include "utils/JsonFile.h"

namespace fs = std::filesystem;

namespace jx::test {
namespace {

class EditorSessionAutosave : public ::testing::Test {
protected:
    void SetUp() override { fs::remove_all(sessionsFolderPath()); }
    void TearDown() override { fs::remove_all(sessionsFolderPath()); }

    fs::path openFresh(EditorSession &session, const std::vector<std::pair<int64_t, int64_t>> &slices) {
        const fs::path folder = makeProjectFolder(dir.path(), slices);
        session.openProject(QString::fromStdString(folder.string()));
        return folder;
    }
    static fs::path liveStepFile(const Project &project) {
        const fs::path steps = project.folder().pageDir() / "Steps";
        fs::path newest;
        for (const auto &entry : fs::directory_iterator(steps))
            if (entry.path().extension() == ".json" && entry.path() > newest)
                newest = entry.path();
        return newest;
    }

    TempDir dir;
};

TEST_F(EditorSessionAutosave, TickWithoutChangesWritesNothing) {
    EditorSession session(nullptr);
    openFresh(session, {{0, 1'000'000}});
    LogCapture capture;
    session.onAutoSaveTick();
    EXPECT_FALSE(capture.contains("auto-save"));
    EXPECT_FALSE(QFile::exists(session.currentSnapshotPath()));
}

TEST_F(EditorSessionAutosave, TickSavesStepFileAndWritesSnapshotThatSaveRemoves) {
    EditorSession session(nullptr);
    openFresh(session, {{0, 1'000'000}});
    session.project().addVideoSlice(makeSlice("edited", 1'000'000, 2'000'000));
    ASSERT_TRUE(session.project().isModified());

    LogCapture capture;
    session.onAutoSaveTick();
    EXPECT_TRUE(capture.contains("auto-save: saved project", spdlog::level::info));
    EXPECT_TRUE(capture.contains("autosave snapshot written:", spdlog::level::info));
    EXPECT_FALSE(session.project().isModified());
    EXPECT_NE(readFile(liveStepFile(session.project())).find("edited"), std::string::npos);

    const QString snapshotPath = session.currentSnapshotPath();
    ASSERT_TRUE(QFile::exists(snapshotPath));
    const auto snapshot = readJsonFromFile(fs::path(snapshotPath.toStdString()));
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ((*snapshot)["schemaVersion"], 1);
    EXPECT_EQ((*snapshot)["originalPath"].get<std::string>(), session.projectDirPath().toStdString());
    EXPECT_TRUE(snapshot->contains("state"));

    session.saveProject();
    EXPECT_FALSE(QFile::exists(snapshotPath));
    EXPECT_TRUE(capture.contains("snapshot discarded after clean save:", spdlog::level::info));
}

TEST_F(EditorSessionAutosave, DroppedSessionLeavesSnapshotThatRecoversIdenticalPage) {
    PageState expected;
    QString uuid;
    {
        auto session = std::make_unique<EditorSession>(nullptr);
        openFresh(*session, {{0, 1'000'000}});
        session->project().addVideoSlice(makeSlice("edited", 1'000'000, 2'000'000));
        session->onAutoSaveTick();
        // More work after the last tick, then the process dies: the snapshot
        // holds the state of the tick, the folder the same.
        expected = session->project().page();
        uuid = QFileInfo(session->projectDirPath()).fileName();
        session.reset(); // dropped without save or close
    }

    EditorSession next(nullptr);
    const QVariantList unfinished = next.unfinishedSessions();
    ASSERT_EQ(unfinished.size(), 1);
    const QVariantMap entry = unfinished.front().toMap();
    EXPECT_EQ(entry.value("uuid").toString(), uuid);

    // The folder is rolled back to an older step, so only the snapshot has the edit.
    {
        Project project;
        ASSERT_TRUE(project.open(fs::path(entry.value("originalPath").toString().toStdString())));
        project.removeVideoSlice("edited");
        ASSERT_TRUE(project.close());
    }

    ASSERT_TRUE(next.recoverSnapshot(uuid));
    EXPECT_TRUE(next.hasProject());
    EXPECT_TRUE(next.project().isModified());
    EXPECT_EQ(next.project().page(), expected);
    EXPECT_NE(next.findVideoSlice("edited"), nullptr);
    EXPECT_FALSE(next.canUndo()); // the recovered state is not an undo entry
    // The snapshot stays until a clean save.
    EXPECT_TRUE(QFile::exists(entry.value("snapshotPath").toString()));
    next.saveProject();
    EXPECT_FALSE(QFile::exists(entry.value("snapshotPath").toString()));
}

TEST_F(EditorSessionAutosave, RecoveryAndDiscardRefuseNamesOutsideTheSessionsFolder) {
    EditorSession session(nullptr);
    fs::create_directories(sessionsFolderPath());
    const fs::path outside = sessionsFolderPath().parent_path() / "victim.autosave.jxproj";
    writeFile(outside, "{}");
    LogCapture capture;
    for (const char *bad : {"../victim", "..", "a/b", "a\\b", "", "/etc/passwd", "x\ny"}) {
        EXPECT_FALSE(session.discardSnapshot(QString::fromUtf8(bad))) << bad;
        EXPECT_FALSE(session.recoverSnapshot(QString::fromUtf8(bad))) << bad;
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(capture.contains("recoverSnapshot: empty path for uuid", spdlog::level::warn));
    EXPECT_FALSE(session.hasProject());
}

TEST_F(EditorSessionAutosave, RecoveryFailures) {
    EditorSession session(nullptr);
    fs::create_directories(sessionsFolderPath());
    const auto put = [](const std::string &uuid, const std::string &body) {
        writeFile(sessionsFolderPath() / (uuid + ".autosave.jxproj"), body);
    };
    put("broken", "{not json");
    put("nopath", R"({"projectUuid":"nopath"})");
    put("gone", R"({"originalPath":"/nonexistent/project","state":{}})");
    const fs::path folder = makeProjectFolder(dir.path(), {{0, 1'000'000}});
    put("nostate", R"({"originalPath":")" + folder.generic_string() + R"("})");

    LogCapture capture;
    EXPECT_FALSE(session.recoverSnapshot("broken"));
    EXPECT_TRUE(capture.contains("recoverSnapshot: failed to read", spdlog::level::warn));
    EXPECT_FALSE(session.recoverSnapshot("nopath"));
    EXPECT_TRUE(capture.contains("recoverSnapshot: missing 'originalPath'", spdlog::level::warn));
    EXPECT_FALSE(session.recoverSnapshot("gone"));
    EXPECT_TRUE(capture.contains("recoverSnapshot: original path '/nonexistent/project' missing"));
    EXPECT_FALSE(session.hasProject());
    EXPECT_FALSE(session.recoverSnapshot("nostate"));
    EXPECT_TRUE(capture.contains("recoverSnapshot: state parse failed:", spdlog::level::warn));
    EXPECT_TRUE(session.hasProject()); // open as loaded from its folder
    EXPECT_FALSE(session.discardSnapshot("missing"));
    EXPECT_TRUE(session.discardSnapshot("broken"));
    EXPECT_FALSE(fs::exists(sessionsFolderPath() / "broken.autosave.jxproj"));
}

} // namespace
} // namespace jx::test
