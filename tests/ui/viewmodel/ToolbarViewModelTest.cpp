// The toolbar view model: the layout and panel-width settings as stored,
// refused and written, and which clip the clip commands act on.

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

#include "session/SessionqFixture.h"
#include "ui/editor/viewmodel/EditorPorts.h"
#include "ui/editor/viewmodel/ToolbarViewModel.h"
#include "ui/viewmodel/PanelTestSupport.h"

namespace jx::test {
namespace {

class ToolbarSettings : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

TEST_F(ToolbarSettings, StoredValuesAreAdoptedOnlyWhenValid) {
    struct Case {
        QVariant layout;
        QVariant width;
        int expectedLayout;
        double expectedWidth;
    };
    const std::vector<Case> cases = {
        {QVariant(), QVariant(), 1, 292},
        {3, 500.0, 3, 500},
        {7, 250.0, 1, 292},           // out of range: defaults stay
        {-1, 291.9, 1, 292},
        {"wide", "narrow", 1, 292},   // text that is not a number keeps the default
        {"2", "1000000000", 2, 1e9},  // numbers stored as text parse
        {0, "nan", 0, 292},
    };
    for (const Case &c : cases) {
        QSettings s;
        s.clear();
        if (c.layout.isValid())
            s.setValue("editor/layout", c.layout);
        if (c.width.isValid())
            s.setValue("editor/resourcePanelWidth", c.width);
        s.sync();
        ToolbarViewModel vm;
        EXPECT_EQ(vm.editorLayout(), c.expectedLayout) << c.layout.toString().toStdString();
        EXPECT_DOUBLE_EQ(vm.resourcePanelWidth(), c.expectedWidth) << c.width.toString().toStdString();
    }
}

TEST_F(ToolbarSettings, SettersRefuseOutOfRangeAndWriteOnlyChanges) {
    ToolbarViewModel vm;
    QSignalSpy layout(&vm, &ToolbarViewModel::editorLayoutChanged);
    QSignalSpy width(&vm, &ToolbarViewModel::resourcePanelWidthChanged);
    vm.setEditorLayout(-1);
    vm.setEditorLayout(5);
    vm.setEditorLayout(1); // current
    EXPECT_EQ(layout.count(), 0);
    EXPECT_FALSE(QSettings().contains("editor/layout"));
    vm.setEditorLayout(4);
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(QSettings().value("editor/layout").toInt(), 4);

    vm.setResourcePanelWidth(291.9);
    vm.setResourcePanelWidth(std::numeric_limits<double>::infinity());
    vm.setResourcePanelWidth(292.0);
    EXPECT_EQ(width.count(), 0);
    vm.setResourcePanelWidth(1e9);
    EXPECT_EQ(width.count(), 1);
    EXPECT_DOUBLE_EQ(QSettings().value("editor/resourcePanelWidth").toDouble(), 1e9);
    // A new instance reads back what was written.
    ToolbarViewModel again;
    EXPECT_EQ(again.editorLayout(), 4);
    EXPECT_DOUBLE_EQ(again.resourcePanelWidth(), 1e9);
}

TEST(ToolbarFit, WithoutAClipFollowsThePreferredFillMode) {
    MemoryUiPreferences prefs;
    ToolbarViewModel vm(nullptr, &prefs);
    QSignalSpy changed(&vm, &ToolbarViewModel::selectedSliceFillStateChanged);
    const std::vector<std::pair<const char *, bool>> modes = {{"fit", true}, {"fill", false}, {"Fit!", false}};
    for (const auto &[mode, fit] : modes) {
        prefs.setMediaFillMode(QString::fromLatin1(mode));
        EXPECT_EQ(vm.selectedSliceIsFit(), fit) << mode;
    }
    EXPECT_EQ(changed.count(), 3);
    ToolbarViewModel bare;
    EXPECT_FALSE(bare.selectedSliceIsFit());
}

class RecordingClipCommands : public ClipEditPort {
public:
    std::vector<std::string> calls;
    bool note(const char *op, const QString &u) {
        calls.push_back(std::string(op) + " " + u.toStdString());
        return true;
    }
    bool insertBeforeClip(const QString &, const QString &) override { return false; }
    bool insertAfterClip(const QString &, const QString &) override { return false; }
    bool insertAtCursorSplit(const QString &, const QString &) override { return false; }
    bool insertAtCursorSplit(const QString &, const QStringList &) override { return false; }
    bool insertBeforeAfterBatch(const QString &, const QStringList &, bool) override { return false; }
    QString dropOverAsPip(const QString &, const QString &) override { return {}; }
    bool replaceClip(const QString &, const QString &, qlonglong, qlonglong) override { return false; }
    bool replaceFromCursorSplit(const QString &, const QString &) override { return false; }
    QList<bool> dropDestinationAvailability(const QString &, const QStringList &) override { return {}; }
    QString resolveDropTargetClipUuid() override { return {}; }
    bool pinVideoSliceLane(const QString &, int) override { return false; }
    bool duplicateClip(const QString &u) override { return note("duplicate", u); }
    bool removeClip(const QString &u) override { return note("remove", u); }
    bool freezeFrameAtPlayhead(const QString &u) override { return note("freeze", u); }
    bool convertSliceToPip(const QString &u) override { return note("to-pip", u); }
    bool convertSliceToMain(const QString &u) override { return note("to-main", u); }
    QString extractAudio(const QString &u) override {
        note("extract", u);
        return u;
    }
};

class ToolbarTargets : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        VideoSlice v = makeSlice("v1", 0, 2 * kSec);
        v.mediaInfo.type = kMediaTypeVideo;
        v.mediaInfo.imagePath = "/media/v1.mp4";
        videoTrack(0).items.push_back(v);
        reindex();
        session.refreshDurationAndClampPlayhead();
        session.rebuildCompositionSnapshot();
        vm.setClipEditPort(&commands);
    }
    RecordingClipCommands commands;
    ToolbarViewModel vm{&session};
};

TEST_F(ToolbarTargets, PlayheadFallbackOnlyForTargetCommands) {
    session.setPlayheadUs(kSec / 2);
    session.setSelectedClipId(QString());
    ASSERT_EQ(session.videoClipAtPlayhead(), QStringLiteral("v1"));
    vm.deleteSelectedSlice();
    vm.duplicateSelectedSlice();
    vm.freezeSelectedClip();
    vm.convertSelectedClipToPip();
    vm.extractSelectedAudio();
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"freeze v1", "to-pip v1"}));

    commands.calls.clear();
    session.setSelectedClipId("v1");
    vm.deleteSelectedSlice();
    vm.duplicateSelectedSlice();
    vm.extractSelectedAudio();
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"remove v1", "duplicate v1", "extract v1"}));
}

TEST_F(ToolbarTargets, RotateMirrorFlipReachThePlayheadClipAndUndo) {
    session.setPlayheadUs(kSec / 2);
    session.setSelectedClipId(QString());
    vm.rotateSelectedClipCcw90();
    vm.mirrorSelectedClip();
    vm.flipSelectedClip();
    const VideoSlice &s = *session.findVideoSlice("v1");
    EXPECT_DOUBLE_EQ(s.transform.rotationDeg, 270.0);
    EXPECT_TRUE(s.isMirror);
    EXPECT_TRUE(s.isFlip);
    EXPECT_TRUE(vm.canUndo());
    vm.undo();
    vm.undo();
    vm.undo();
    EXPECT_DOUBLE_EQ(session.findVideoSlice("v1")->transform.rotationDeg, 0.0);
    EXPECT_FALSE(session.findVideoSlice("v1")->isMirror);
}

TEST_F(ToolbarTargets, FitFillButtonTogglesTheSelectedSlicesModeAndItsState) {
    // A square picture on a wide canvas of its own (one that does not follow
    // the first clip): fit and fill look different.
    page().renderRatioWidth = 1920;
    page().renderRatioHeight = 1080;
    page().mFrameType = static_cast<int>(FrameType::R16x9);
    VideoSlice &s = *session.findVideoSlice("v1");
    s.mediaInfo.imageWidth = 1080;
    s.mediaInfo.imageHeight = 1080;
    s.scaleMode = kScaleModeFill;
    session.setSelectedClipId("v1");
    QSignalSpy state(&vm, &ToolbarViewModel::selectedSliceFillStateChanged);
    ASSERT_FALSE(vm.selectedSliceIsFit());

    vm.toggleSelectedClipScaleMode();
    EXPECT_EQ(session.findVideoSlice("v1")->scaleMode, kScaleModeFit);
    EXPECT_TRUE(vm.selectedSliceIsFit());
    EXPECT_GE(state.count(), 1);
    vm.toggleSelectedClipScaleMode();
    EXPECT_EQ(session.findVideoSlice("v1")->scaleMode, kScaleModeFill);
    EXPECT_FALSE(vm.selectedSliceIsFit());
    vm.undo();
    EXPECT_TRUE(vm.selectedSliceIsFit());

    // A picture of the canvas's own aspect fills it either way: the button
    // shows fit and leaves the mode alone.
    session.findVideoSlice("v1")->mediaInfo.imageWidth = 1920;
    EXPECT_TRUE(vm.selectedSliceIsFit());
    vm.toggleSelectedClipScaleMode();
    EXPECT_EQ(session.findVideoSlice("v1")->scaleMode, kScaleModeFit);
}

// Reversed playback is not wired yet: the button reaches the controller,
// which refuses visibly (the page shows a notice) and records nothing.
TEST_F(ToolbarTargets, ReverseSaysItIsNotAvailableAndChangesNothing) {
    QSignalSpy notAvailable(&vm, &ToolbarViewModel::operationNotAvailable);
    session.setSelectedClipId("v1");
    vm.reverseSelectedClip();
    ASSERT_EQ(notAvailable.count(), 1);
    EXPECT_EQ(notAvailable.at(0).at(0).toString(), QStringLiteral("toggleSliceReverse"));
    EXPECT_FALSE(session.findVideoSlice("v1")->isReverse);
    EXPECT_FALSE(vm.canUndo());

    // A photo is refused as before, without the notice.
    session.findVideoSlice("v1")->mediaInfo.type = kMediaTypePhoto;
    vm.reverseSelectedClip();
    EXPECT_EQ(notAvailable.count(), 1);
}

TEST_F(ToolbarTargets, UndoWithAnEmptyStackDoesNothing) {
    QSignalSpy spy(&vm, &ToolbarViewModel::undoStateChanged);
    vm.undo();
    vm.redo();
    EXPECT_FALSE(vm.canUndo());
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
} // namespace jx::test
