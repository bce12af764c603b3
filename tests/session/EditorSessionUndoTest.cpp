// Undo, redo and macros through the session, and the undo entry of an
// inserted clip.

#include <gtest/gtest.h>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace jx::test {
namespace {

// A session with an open project whose main track holds the given slices.
struct OpenSession {
    TempDir dir;
    EditorSession session{nullptr};
    explicit OpenSession(const std::vector<std::pair<int64_t, int64_t>> &slices = {}) {
        const fs::path folder = makeProjectFolder(dir.path(), slices);
        session.openProject(QString::fromStdString(folder.string()));
    }
    // Pushes a command that adds `delta` to *value, as a controller would.
    void pushAdd(int &value, int delta, const std::string &text = "Add") {
        session.commandStack().push(std::make_unique<LambdaCommand>(
            text, [&value, delta] { value += delta; return true; }, [&value, delta] { value -= delta; }));
        session.notifyUndoStateChanged();
    }
};

TEST(EditorSessionUndo, UndoAndRedoStepThroughPushedCommands) {
    OpenSession s;
    int value = 0;
    s.pushAdd(value, 1, "One");
    s.pushAdd(value, 10, "Ten");
    EXPECT_TRUE(s.session.canUndo());
    EXPECT_EQ(s.session.undoText(), "Ten");
    s.session.undo();
    EXPECT_EQ(value, 1);
    EXPECT_EQ(s.session.redoText(), "Ten");
    s.session.redo();
    EXPECT_EQ(value, 11);
    EXPECT_FALSE(s.session.canRedo());
}

TEST(EditorSessionUndo, UndoWithNothingToUndoStillAnnouncesAndRefreshes) {
    OpenSession s;
    s.session.project().page().subtitleTracks.resize(2);
    s.session.project().page().subtitleTracks[1].uuid = "second";
    QStringList batches;
    QObject::connect(&s.session, &EditorSession::subtitleTrackBatchChanged,
                     [&](const QString &uuid) { batches << uuid; });
    SignalLog log(s.session);
    s.session.undo();
    EXPECT_EQ(log.count("undoStateChanged"), 1);
    EXPECT_EQ(log.count("durationMsChanged"), 1);
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[1], QStringLiteral("second"));
}

TEST(EditorSessionUndo, UndoPullsPlayheadBackToMainTrackEnd) {
    struct Case {
        int64_t playheadUs;
        int64_t expectedUs;
    };
    for (const Case c : {Case{6'000'000, 4'000'000}, Case{3'000'000, 3'000'000}}) {
        OpenSession s({{0, 4'000'000}});
        s.session.setPlayheadUs(c.playheadUs);
        s.session.undo();
        EXPECT_EQ(s.session.playheadUs(), c.expectedUs) << c.playheadUs;
    }
    OpenSession empty; // an empty main track never moves the playhead
    empty.session.setPlayheadUs(9'000'000);
    empty.session.undo();
    EXPECT_EQ(empty.session.playheadUs(), 9'000'000);
}

TEST(EditorSessionUndo, MacroGroupsPushesIntoOneEntryAndOneSignal) {
    OpenSession s;
    int value = 0;
    SignalLog log(s.session);
    s.session.beginMacro(QStringLiteral("Move overlay"));
    EXPECT_TRUE(s.session.isMacroOpen());
    for (int i = 0; i < 3; ++i)
        s.pushAdd(value, 1);
    EXPECT_EQ(log.count("undoStateChanged"), 0);
    s.session.endMacro();
    EXPECT_EQ(log.count("undoStateChanged"), 1);
    EXPECT_EQ(s.session.commandStack().undoCount(), 1u);
    EXPECT_EQ(s.session.undoText(), "Move overlay");
    s.session.undo();
    EXPECT_EQ(value, 0);
}

TEST(EditorSessionUndo, UndoIsRefusedWhileMacroIsOpenButStillAnnounced) {
    OpenSession s;
    int value = 0;
    s.pushAdd(value, 1);
    s.session.beginMacro(QStringLiteral("Drag"));
    SignalLog log(s.session);
    s.session.undo();
    EXPECT_EQ(value, 1);
    EXPECT_EQ(log.count("undoStateChanged"), 1);
    s.session.cancelMacro();
}

TEST(EditorSessionUndo, SecondBeginIsRefusedAndOnlyOneEndCloses) {
    OpenSession s;
    LogCapture capture;
    s.session.beginMacro(QStringLiteral("First"));
    s.session.beginMacro(QStringLiteral("Second"));
    EXPECT_TRUE(capture.contains("beginMacro called while already in macro: Second", spdlog::level::err));
    int value = 0;
    s.pushAdd(value, 1);
    s.session.endMacro();
    EXPECT_FALSE(s.session.isMacroOpen());
    EXPECT_EQ(s.session.undoText(), "First");
    s.session.endMacro();
    EXPECT_TRUE(capture.contains("endMacro called without beginMacro", spdlog::level::err));
    s.session.cancelMacro();
    EXPECT_TRUE(capture.contains("cancelMacro called without beginMacro", spdlog::level::err));
}

TEST(EditorSessionUndo, BeginRefusedByStackLeavesSessionFlagClear) {
    OpenSession s;
    LogCapture capture;
    ASSERT_TRUE(s.session.commandStack().beginMacro("direct"));
    s.session.beginMacro(QStringLiteral("Panel"));
    EXPECT_FALSE(s.session.isMacroOpen());
    EXPECT_TRUE(capture.contains("beginMacro rejected by stack (macro already active): Panel", spdlog::level::err));
    // The session never closes a macro it did not open.
    s.session.endMacro();
    EXPECT_TRUE(s.session.commandStack().isMacroOpen());
    s.session.commandStack().abortMacro();
}

TEST(EditorSessionUndo, EmptyMacrosAndTheRedoStack) {
    OpenSession s;
    int value = 0;
    s.pushAdd(value, 1);
    s.session.undo();
    ASSERT_TRUE(s.session.canRedo());

    s.session.beginMacroPreservingRedo(QStringLiteral("Edit Transition"));
    s.session.endMacro();
    EXPECT_TRUE(s.session.canRedo());
    EXPECT_FALSE(s.session.canUndo());

    s.session.beginMacro(QStringLiteral("Plain"));
    s.session.endMacro();
    EXPECT_FALSE(s.session.canRedo());
    EXPECT_FALSE(s.session.canUndo());
}

TEST(EditorSessionUndo, CancelRevertsPushesInReverseOrder) {
    OpenSession s;
    std::vector<int> undone;
    s.session.beginMacro(QStringLiteral("Panel"));
    for (int i = 1; i <= 2; ++i)
        s.session.commandStack().push(std::make_unique<LambdaCommand>(
            "step", [] { return true; }, [&undone, i] { undone.push_back(i); }));
    s.session.cancelMacro();
    EXPECT_EQ(undone, (std::vector<int>{2, 1}));
    EXPECT_FALSE(s.session.canUndo());
}

TEST(EditorSessionUndo, ClosingAProjectCancelsAnOpenMacro) {
    OpenSession s;
    int value = 0;
    s.session.beginMacro(QStringLiteral("Panel"));
    s.pushAdd(value, 5);
    s.session.closeProject();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(s.session.isMacroOpen());
    EXPECT_FALSE(s.session.commandStack().isMacroOpen());
}

TEST(EditorSessionUndo, InsertedMainTrackClipUndoClosesGapAndMovesPlayhead) {
    struct Case {
        int64_t playheadUs;
        int64_t expectedUs;
    };
    for (const Case c : {Case{12'000'000, 10'000'000}, Case{20'000'000, 15'000'000}, Case{8'000'000, 8'000'000}}) {
        OpenSession s({{0, 10'000'000}, {10'000'000, 10'000'000}});
        Project &project = s.session.project();
        const std::string main = project.page().videoTracks.front().uuid;
        // The importer already placed the clip and made room for it.
        project.page().shiftSlicesFrom(main, 10'000'000, 5'000'000);
        const VideoSlice inserted = makeSlice("inserted", 10'000'000, 5'000'000);
        ASSERT_TRUE(project.restoreVideoSliceAt(main, inserted, 1));
        s.session.registerInsertedClipUndo(inserted, main, 1, false, 0, 0, 0);
        ASSERT_EQ(s.session.undoText(), "Add Clip");

        s.session.setPlayheadUs(c.playheadUs);
        s.session.undo();
        const auto &items = project.page().videoTracks.front().items;
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1].startTimeUs, 10'000'000);
        EXPECT_EQ(s.session.playheadUs(), c.expectedUs) << c.playheadUs;

        s.session.redo();
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[1].uuid, "inserted");
        EXPECT_EQ(items[2].startTimeUs, 15'000'000);
        EXPECT_NE(s.session.findVideoSlice("inserted"), nullptr);
    }
}

TEST(EditorSessionUndo, InsertedClipRegistrationOutsideAnOpenMacro) {
    OpenSession s({{0, 1'000'000}});
    Project &project = s.session.project();
    const std::string main = project.page().videoTracks.front().uuid;
    int value = 0;
    s.session.beginMacro(QStringLiteral("Panel"));
    s.pushAdd(value, 1);
    const VideoSlice inserted = makeSlice("inserted", 1'000'000, 1'000'000);
    ASSERT_TRUE(project.restoreVideoSliceAt(main, inserted, 1));
    LogCapture capture;
    s.session.registerInsertedClipUndo(inserted, main, 1, false, 0, 0, 0);
    EXPECT_TRUE(capture.contains("recording import as top-level undo (uuid=inserted)", spdlog::level::warn));
    s.session.endMacro();
    // The stack keeps the edits in the order they happened: the insertion
    // was recorded after the macro's edit, so it is undone first.
    EXPECT_EQ(s.session.commandStack().undoCount(), 2u);
    s.session.undo();
    EXPECT_EQ(project.page().videoTracks.front().items.size(), 1u);
    EXPECT_EQ(value, 1);
    s.session.undo();
    EXPECT_EQ(value, 0);
}

TEST(EditorSessionUndo, InsertedClipAlreadyGoneAndRegistrationRefusals) {
    OpenSession s({{0, 1'000'000}});
    Project &project = s.session.project();
    const std::string main = project.page().videoTracks.front().uuid;
    SignalLog log(s.session);
    s.session.registerInsertedClipUndo(makeSlice("x", 0, 1), main, -1, false, 0, 0, 0);
    EXPECT_FALSE(s.session.canUndo());
    EXPECT_EQ(log.count("undoStateChanged"), 0);

    const VideoSlice inserted = makeSlice("inserted", 1'000'000, 1'000'000);
    ASSERT_TRUE(project.restoreVideoSliceAt(main, inserted, 1));
    s.session.registerInsertedClipUndo(inserted, main, 1, false, 0, 0, 0);
    project.removeVideoSlice("inserted");
    LogCapture capture;
    s.session.undo();
    EXPECT_TRUE(capture.contains("registerInsertedClipUndo: slice inserted already absent", spdlog::level::warn));
    ASSERT_TRUE(s.session.canRedo());
    s.session.redo();
    EXPECT_EQ(project.page().videoTracks.front().items.size(), 2u);
}

TEST(EditorSessionUndo, ShiftOverlayLayersMovesFollowersOnly) {
    OpenSession s({{0, 4'000'000}});
    Project &project = s.session.project();
    const std::string lane = project.addVideoTrack();
    VideoSlice photo = makeSlice("photo", 3'000'000, 3'000'000);
    photo.mediaInfo.type = kMediaTypePhoto;
    VideoSlice video = makeSlice("video", 3'000'000, 3'000'000);
    VideoSlice later = makeSlice("later", 5'000'000, 1'000'000);
    ASSERT_TRUE(project.addVideoSliceToTrack(lane, photo));
    auto &laneItems = project.page().videoTracks.back().items;
    laneItems.push_back(video);
    laneItems.push_back(later);
    // The main track ends at 4 s: only items starting there or later follow it.
    s.session.shiftOverlayLayersFrom(4'000'000, 1'000'000);
    for (const VideoSlice &slice : laneItems) {
        if (slice.uuid == "later")
            EXPECT_EQ(slice.startTimeUs, 6'000'000);
        else
            EXPECT_EQ(slice.startTimeUs, 3'000'000) << slice.uuid;
    }
}

} // namespace
} // namespace jx::test
