// Opening, creating, saving and closing projects through the session.

#include <gtest/gtest.h>

#include <filesystem>

#include <QFile>

#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace jx::test {
namespace {

const std::vector<std::string> kBroadcast = {"projectChanged",    "projectCanvasSizeChanged",
                                             "originalProjectCanvasSizeChanged", "coverChanged",
                                             "currentPageChanged", "playheadMsChanged",
                                             "durationMsChanged",  "playingChanged"};

fs::path copyFixtureProject(const TempDir &dir) {
    const fs::path target = dir / "fixture";
    fs::copy(testDataDir() / "project" / "fixture_project" / "input", target, fs::copy_options::recursive);
    return target;
}

TEST(EditorSessionLifecycle, OpensFixtureProjectAndAnnouncesItInOrder) {
    TempDir dir;
    const fs::path folder = copyFixtureProject(dir);
    EditorSession session(nullptr);
    SignalLog log(session);

    session.openProject(QString::fromStdString(folder.string()));

    ASSERT_TRUE(session.hasProject());
    EXPECT_EQ(session.projectDirPath().toStdString(), folder.generic_string());
    EXPECT_FALSE(session.currentPageId().isEmpty());
    EXPECT_EQ(session.projectCanvasSize(), QSize(1920, 1080));
    // The fixture's page mutes the main track's own audio; the mirror follows.
    EXPECT_TRUE(session.mainVideoEmbeddedAudioMuted());

    // The snapshot is rebuilt while the model opens, before any broadcast.
    const std::vector<std::string> &names = log.names();
    const auto firstRebuild = std::find(names.begin(), names.end(), "compositionSnapshotRebuilt");
    const auto firstProject = std::find(names.begin(), names.end(), "projectChanged");
    ASSERT_NE(firstRebuild, names.end());
    EXPECT_LT(firstRebuild, firstProject);

    // The earliest main-track slice is selected and the broadcast ends the open.
    EXPECT_EQ(session.selectedClipId().toStdString(), "aaaaaaaa-0000-0000-0000-000000000001");
    EXPECT_TRUE(session.previewSelectionFrameVisible());
    const std::vector<std::string> broadcast = log.only(kBroadcast);
    ASSERT_GE(broadcast.size(), kBroadcast.size());
    EXPECT_EQ(std::vector<std::string>(broadcast.end() - static_cast<std::ptrdiff_t>(kBroadcast.size()),
                                       broadcast.end()),
              kBroadcast);
    EXPECT_EQ(names.back(), "playingChanged");

    // The queued follow-up repaints once more after the event loop turns.
    log.clear();
    drainEvents();
    EXPECT_EQ(log.count("playheadMsChanged"), 1);
}

TEST(EditorSessionLifecycle, FailedOpenChangesNothingAndLogs) {
    TempDir dir;
    EditorSession session(nullptr);
    SignalLog log(session);
    LogCapture capture;
    session.openProject(QString::fromStdString((dir / "missing").string()));
    EXPECT_FALSE(session.hasProject());
    EXPECT_EQ(log.count("projectChanged"), 0);
    EXPECT_TRUE(capture.contains("EditorSession::openProject failed for path:", spdlog::level::err));
}

TEST(EditorSessionLifecycle, FailedOpenAfterAnotherProjectClearsTheOldState) {
    TempDir dir;
    const fs::path first = makeProjectFolder(dir.path(), {{0, 2'000'000}});
    EditorSession session(nullptr);
    session.openProject(QString::fromStdString(first.string()));
    ASSERT_EQ(session.selectedClipId(), QStringLiteral("slice-1"));

    session.openProject(QString::fromStdString((dir / "missing").string()));
    EXPECT_FALSE(session.hasProject());
    EXPECT_TRUE(session.selectedClipId().isEmpty());
    EXPECT_TRUE(session.projectTitle().isEmpty());
}

TEST(EditorSessionLifecycle, OpenMovesLeadingGapToZeroAndSelectsEarliestSlice) {
    TempDir dir;
    const fs::path folder = makeProjectFolder(dir.path(), {{2'000'000, 3'000'000}, {5'000'000, 1'000'000}});
    EditorSession session(nullptr);
    session.openProject(QString::fromStdString(folder.string()));
    ASSERT_TRUE(session.hasProject());
    EXPECT_EQ(session.project().page().videoTracks.front().items.front().startTimeUs, 0);
    EXPECT_FALSE(session.project().isModified()); // the repair was saved
    EXPECT_EQ(session.playheadUs(), 0);
    EXPECT_EQ(session.selectedClipId(), QStringLiteral("slice-1"));
    EXPECT_FALSE(session.canUndo());
}

TEST(EditorSessionLifecycle, NewProjectOpensEmptyAndUnselected) {
    TempDir dir;
    EditorSession session(nullptr);
    SignalLog log(session);
    session.newProject(QString::fromStdString((dir / "My Film").string()));
    ASSERT_TRUE(session.hasProject());
    EXPECT_EQ(session.projectCanvasSize(), QSize(1080, 1080));
    EXPECT_TRUE(session.selectedClipId().isEmpty());
    EXPECT_EQ(log.only(kBroadcast), kBroadcast);
    EXPECT_FALSE(session.projectTitle().isEmpty());
}

TEST(EditorSessionLifecycle, CloseWritesEditsAndResetsTheSession) {
    TempDir dir;
    const fs::path folder = makeProjectFolder(dir.path(), {{0, 2'000'000}});
    EditorSession session(nullptr);
    session.openProject(QString::fromStdString(folder.string()));
    session.project().addVideoSlice(makeSlice("added", 2'000'000, 1'000'000));
    session.setPlayheadUs(1'500'000);

    SignalLog log(session);
    session.closeProject();
    EXPECT_FALSE(session.hasProject());
    EXPECT_TRUE(session.selectedClipId().isEmpty());
    EXPECT_TRUE(session.projectTitle().isEmpty());
    EXPECT_EQ(session.playheadUs(), 0);
    EXPECT_EQ(session.projectFrameType(), 2000);
    EXPECT_EQ(log.only(kBroadcast), kBroadcast);

    session.openProject(QString::fromStdString(folder.string()));
    EXPECT_EQ(session.project().page().videoTracks.front().items.size(), 2u);
}

TEST(EditorSessionLifecycle, CloseWhoseSaveFailsKeepsEditsInSnapshot) {
    TempDir dir;
    const fs::path folder = makeProjectFolder(dir.path(), {{0, 2'000'000}});
    EditorSession session(nullptr);
    session.openProject(QString::fromStdString(folder.string()));
    session.project().addVideoSlice(makeSlice("unsaved", 2'000'000, 1'000'000));
    const QString snapshot = session.currentSnapshotPath();
    // The page folder disappears under the running editor.
    fs::remove_all(session.project().folder().pageDir());

    LogCapture capture;
    session.closeProject();
    EXPECT_FALSE(session.hasProject());
    ASSERT_TRUE(QFile::exists(snapshot));
    EXPECT_TRUE(capture.contains("unsaved edits kept in snapshot", spdlog::level::err));
    EXPECT_NE(readFile(snapshot.toStdString()).find("unsaved"), std::string::npos);
}

TEST(EditorSessionLifecycle, CloseThatCannotKeepEditsLeavesProjectOpen) {
    TempDir dir;
    const fs::path folder = makeProjectFolder(dir.path(), {{0, 2'000'000}});
    EditorSession session(nullptr);
    session.openProject(QString::fromStdString(folder.string()));
    session.project().addVideoSlice(makeSlice("unsaved", 2'000'000, 1'000'000));
    fs::remove_all(session.project().folder().pageDir());
    // A file where the sessions folder should be: no snapshot can be written.
    fs::remove_all(sessionsFolderPath());
    fs::create_directories(sessionsFolderPath().parent_path());
    writeFile(sessionsFolderPath(), "not a folder");

    SignalLog log(session);
    session.closeProject();
    EXPECT_TRUE(session.hasProject());
    EXPECT_TRUE(session.project().isModified());
    EXPECT_EQ(log.count("closeFailed"), 1);
    EXPECT_EQ(log.count("projectChanged"), 0);
    fs::remove(sessionsFolderPath());
}

TEST(EditorSessionLifecycle, ClosedSessionIgnoresSaveAndClose) {
    EditorSession session(nullptr);
    SignalLog log(session);
    session.saveProject();
    session.closeProject();
    EXPECT_TRUE(log.names().empty());
}

TEST(EditorSessionLifecycle, RenameTrimsAndIgnoresBlankOrSameNames) {
    TempDir dir;
    EditorSession session(nullptr);
    session.newProject(QString::fromStdString((dir / "Old").string()));
    SignalLog log(session);
    session.setProjectTitle(QStringLiteral("  New name  "));
    EXPECT_EQ(session.projectTitle(), QStringLiteral("New name"));
    EXPECT_EQ(session.project().folder().brief().name, "New name");
    EXPECT_EQ(log.count("projectChanged"), 1);
    session.setProjectTitle(QStringLiteral("New name"));
    session.setProjectTitle(QStringLiteral("   "));
    EXPECT_EQ(log.count("projectChanged"), 1);
}

TEST(EditorSessionLifecycle, ProjectHasAudioFromSlicesOrAudioItems) {
    TempDir dir;
    EditorSession session(nullptr);
    EXPECT_FALSE(session.projectHasAudio());
    session.newProject(QString::fromStdString((dir / "A").string()));
    session.project().addVideoSlice(makeSlice("silent", 0, 1'000'000));
    EXPECT_FALSE(session.projectHasAudio());
    MusicItem item = makeMusic("m", 0, 1'000'000);
    session.project().addMusicItem(item);
    EXPECT_TRUE(session.projectHasAudio());
}

} // namespace
} // namespace jx::test
