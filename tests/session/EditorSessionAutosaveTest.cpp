// Autosave ticks, snapshots, and the recovery of an unfinished session.

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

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
    const fs::path stepFile = liveStepFile(session.project());
    const std::string stepBefore = readFile(stepFile);
    const auto writtenBefore = fs::last_write_time(stepFile);
    session.onAutoSaveTick();
    EXPECT_EQ(liveStepFile(session.project()), stepFile);
    EXPECT_EQ(readFile(stepFile), stepBefore);
    EXPECT_EQ(fs::last_write_time(stepFile), writtenBefore);
    EXPECT_FALSE(QFile::exists(session.currentSnapshotPath()));
}

TEST_F(EditorSessionAutosave, TickSavesStepFileAndWritesSnapshotThatSaveRemoves) {
    EditorSession session(nullptr);
    openFresh(session, {{0, 1'000'000}});
    session.project().addVideoSlice(makeSlice("edited", 1'000'000, 2'000'000));
    ASSERT_TRUE(session.project().isModified());

    session.onAutoSaveTick();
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
    EXPECT_FALSE(QFile::exists(snapshotPath)) << "a clean save discards the snapshot";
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

// Makes a folder read-only for one test: a read-only bind mount when the test
// runs as root (permissions do not stop root), else the write bits removed.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path &folder) : folder_(folder) {
        if (::geteuid() == 0) {
            const std::string quoted = "'" + folder_.string() + "'";
            mounted_ = std::system(("mount --bind " + quoted + " " + quoted + " 2>/dev/null").c_str()) == 0;
            active_ = mounted_ &&
                      std::system(("mount -o remount,bind,ro " + quoted + " 2>/dev/null").c_str()) == 0;
        } else {
            for (const auto &e : fs::recursive_directory_iterator(folder_))
                if (e.is_directory())
                    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::remove);
            fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
            active_ = true;
        }
    }
    ~ReadOnlyFolder() {
        if (mounted_) {
            std::system(("umount '" + folder_.string() + "'").c_str());
        } else if (active_) {
            fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
            for (const auto &e : fs::recursive_directory_iterator(folder_))
                if (e.is_directory())
                    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
        }
    }
    bool active() const { return active_; }

private:
    fs::path folder_;
    bool mounted_ = false;
    bool active_ = false;
};

TEST_F(EditorSessionAutosave, FailingSaveStillLeavesARecoverableSnapshot) {
    // The snapshot exists for the save that fails: a read-only project
    // folder must not keep the edits out of it.
    QString uuid;
    fs::path folder;
    {
        auto session = std::make_unique<EditorSession>(nullptr);
        folder = openFresh(*session, {{0, 1'000'000}});
        session->project().addVideoSlice(makeSlice("edited", 1'000'000, 2'000'000));
        uuid = QFileInfo(session->projectDirPath()).fileName();
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.active())
            GTEST_SKIP() << "the project folder cannot be made read-only here";
        LogCapture capture;
        session->onAutoSaveTick();
        EXPECT_TRUE(capture.contains("auto-save: failed to save project", spdlog::level::err));
        EXPECT_TRUE(session->project().isModified());
        EXPECT_TRUE(QFile::exists(session->currentSnapshotPath()));
        session.reset(); // the process is killed: no save, no close
    }
    EditorSession next(nullptr);
    ASSERT_TRUE(next.recoverSnapshot(uuid));
    EXPECT_NE(next.findVideoSlice("edited"), nullptr);
}

TEST_F(EditorSessionAutosave, SnapshotWithABadStateIsRefusedAndKept) {
    const fs::path folder = makeProjectFolder(dir.path(), {{0, 1'000'000}});
    const std::vector<std::string> badStates = {"[]", "\"page\"", "0", "null", "[{\"videoTracks\": []}]"};
    fs::create_directories(sessionsFolderPath());
    for (size_t i = 0; i < badStates.size(); ++i) {
        SCOPED_TRACE(badStates[i]);
        const std::string uuid = "bad" + std::to_string(i);
        const fs::path file = sessionsFolderPath() / (uuid + ".autosave.jxproj");
        writeFile(file, R"({"originalPath":")" + folder.generic_string() + R"(","state":)" + badStates[i] + "}");
        EditorSession session(nullptr);
        LogCapture capture;
        EXPECT_FALSE(session.recoverSnapshot(QString::fromStdString(uuid)));
        EXPECT_TRUE(capture.contains("not an object", spdlog::level::warn));
        EXPECT_TRUE(capture.contains("is not applied and kept for inspection", spdlog::level::warn));
        EXPECT_TRUE(fs::exists(file));
        // The project stays as its folder has it, with nothing to save over it.
        ASSERT_TRUE(session.hasProject());
        EXPECT_FALSE(session.project().isModified());
        EXPECT_NE(session.findVideoSlice(session.project().page().videoTracks.front().items.front().uuid), nullptr);
    }
}

TEST_F(EditorSessionAutosave, RenamedTitleReachesTheBriefWithTheNextTick) {
    EditorSession session(nullptr);
    const fs::path folder = openFresh(session, {{0, 1'000'000}});
    ASSERT_FALSE(session.project().isModified());
    session.setProjectTitle(QStringLiteral("  Holiday cut "));
    EXPECT_TRUE(session.project().isModified());
    session.onAutoSaveTick();
    session.closeProject();

    Project reopened;
    ASSERT_TRUE(reopened.open(folder));
    EXPECT_EQ(reopened.folder().brief().name, "Holiday cut");
}

// The project folder deleted while the project is open (from a file
// manager): every way a save is asked for tells the user once the folder is
// found gone, writes nothing where the folder was (no husk of a folder with
// only a cover in it) and keeps the edits in the autosave snapshot; saving
// into another folder then writes the whole project there and goes on there.
namespace folderloss {

enum class Save { AutosaveTick, SaveProject, CloseProject };

struct Case {
    const char *name;
    Save save;
    int lossSignalsAfterTwoCalls;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class ProjectFolderLost : public EditorSessionAutosave, public ::testing::WithParamInterface<Case> {};

TEST_P(ProjectFolderLost, NothingIsWrittenWhereTheFolderWasAndTheEditsStayInTheSnapshot) {
    const Case &c = GetParam();
    EditorSession session(nullptr);
    const fs::path folder = openFresh(session, {{0, 1'000'000}});
    ASSERT_FALSE(session.projectFolderMissing());
    session.project().addVideoSlice(makeSlice("edited", 1'000'000, 2'000'000));
    fs::remove_all(folder);
    QStringList lost;
    QObject::connect(&session, &EditorSession::projectFolderLost, [&](const QString &path) { lost << path; });

    for (int i = 0; i < 2; ++i) {
        switch (c.save) {
        case Save::AutosaveTick: session.onAutoSaveTick(); break;
        case Save::SaveProject: session.saveProject(); break;
        case Save::CloseProject: session.closeProject(); break;
        }
    }
    EXPECT_FALSE(fs::exists(folder)) << "a save made a partial project folder";
    EXPECT_EQ(lost.size(), c.lossSignalsAfterTwoCalls);
    if (!lost.isEmpty()) {
        EXPECT_EQ(lost.front().toStdString(), folder.generic_string());
        EXPECT_TRUE(session.projectFolderMissing());
    }
    const fs::path snapshot = sessionsFolderPath() / (folder.filename().string() + ".autosave.jxproj");
    ASSERT_TRUE(fs::exists(snapshot)) << "the edits are in no snapshot";
    EXPECT_NE(readFile(snapshot).find("edited"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EverySave, ProjectFolderLost,
                         ::testing::Values(Case{"autosaveTellsOnce", Save::AutosaveTick, 1},
                                           Case{"explicitSaveTellsEachTime", Save::SaveProject, 2},
                                           Case{"closeKeepsTheSnapshot", Save::CloseProject, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditorSessionAutosave, SavingElsewhereWritesTheWholeProjectAndGoesOnThere) {
    EditorSession session(nullptr);
    const fs::path folder = openFresh(session, {{0, 1'000'000}});
    session.project().addVideoSlice(makeSlice("edited", 1'000'000, 2'000'000));
    fs::remove_all(folder);
    session.saveProject();
    ASSERT_TRUE(session.projectFolderMissing());

    const fs::path elsewhere = dir.path() / "rescued";
    fs::create_directories(elsewhere);
    EXPECT_FALSE(session.saveProjectAs(QString()));
    ASSERT_TRUE(session.saveProjectAs(QString::fromStdString(elsewhere.string())));
    const fs::path moved = elsewhere / folder.filename();
    EXPECT_EQ(session.projectDirPath().toStdString(), moved.generic_string());
    EXPECT_FALSE(session.projectFolderMissing());
    EXPECT_FALSE(session.project().isModified());
    EXPECT_TRUE(fs::exists(moved / "brief.json"));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(QFile::exists(session.currentSnapshotPath())) << "a clean save discards the snapshot";
    // A second rescue into the same place would overwrite it: refused.
    EXPECT_FALSE(session.saveProjectAs(QString::fromStdString(elsewhere.string())));

    // Later edits are saved in the new place.
    session.project().addVideoSlice(makeSlice("later", 3'000'000, 1'000'000));
    session.saveProject();
    session.closeProject();
    EditorSession next(nullptr);
    next.openProject(QString::fromStdString(moved.string()));
    ASSERT_TRUE(next.hasProject());
    EXPECT_NE(next.findVideoSlice("edited"), nullptr);
    EXPECT_NE(next.findVideoSlice("later"), nullptr);
}

} // namespace folderloss

} // namespace
} // namespace jx::test
