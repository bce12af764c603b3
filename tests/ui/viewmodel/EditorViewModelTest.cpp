// The editor view model: file-type tests, refused types, the extension sent
// with usage events, and the canvas drop destinations over a recording clip
// edit controller.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "analytics/Analytics.h"
#include "session/SessionqFixture.h"
#include "ui/editor/viewmodel/EditorPorts.h"
#include "ui/editor/viewmodel/EditorViewModel.h"
#include "ui/editor/viewmodel/SessionClipEditPort.h"

namespace jx::test {
namespace {

// Records every call; answers what the test sets.
class RecordingClipEdit : public ClipEditPort {
public:
    std::vector<std::string> calls;
    bool result = true;
    QString newPipUuid = QStringLiteral("pip-new");

    bool note(const std::string &c) {
        calls.push_back(c);
        return result;
    }
    bool insertBeforeClip(const QString &, const QString &p) override { return note("before " + p.toStdString()); }
    bool insertAfterClip(const QString &, const QString &p) override { return note("after " + p.toStdString()); }
    bool insertAtCursorSplit(const QString &, const QString &p) override { return note("cursor " + p.toStdString()); }
    bool insertAtCursorSplit(const QString &, const QStringList &p) override {
        return note("cursor-list " + std::to_string(p.size()));
    }
    bool insertBeforeAfterBatch(const QString &, const QStringList &p, bool before) override {
        return note(std::string(before ? "before" : "after") + "-list " + std::to_string(p.size()));
    }
    QString dropOverAsPip(const QString &, const QString &p) override {
        note("over " + p.toStdString());
        return result ? newPipUuid : QString();
    }
    bool replaceClip(const QString &, const QString &p, qlonglong in, qlonglong len) override {
        return note("replace " + p.toStdString() + " " + std::to_string(in) + " " + std::to_string(len));
    }
    bool replaceFromCursorSplit(const QString &, const QString &p) override {
        return note("replace-cursor " + p.toStdString());
    }
    QList<bool> dropDestinationAvailability(const QString &, const QStringList &) override {
        return {true, false, true};
    }
    QString resolveDropTargetClipUuid() override { return QStringLiteral("target"); }
    bool pinVideoSliceLane(const QString &, int) override { return note("pin"); }
    bool duplicateClip(const QString &) override { return note("duplicate"); }
    bool removeClip(const QString &) override { return note("remove"); }
    bool freezeFrameAtPlayhead(const QString &) override { return note("freeze"); }
    bool convertSliceToPip(const QString &) override { return note("to-pip"); }
    bool convertSliceToMain(const QString &) override { return note("to-main"); }
};

class RecordingImport : public ImportPort {
public:
    std::vector<std::string> calls;
    QString uuid = QStringLiteral("new-item");
    QString note(const std::string &c) {
        calls.push_back(c);
        return uuid;
    }
    QString addVideoSliceToTrack(const QString &p, const QString &, qlonglong t, int) override {
        return note("video " + p.toStdString() + " " + std::to_string(t));
    }
    QString addPhotoSliceToTrack(const QString &p, const QString &, qlonglong t, int, bool, bool, bool) override {
        return note("photo " + p.toStdString() + " " + std::to_string(t));
    }
    QString addMusicItem(const QString &p, const QString &) override { return note("music " + p.toStdString()); }
    QString addMusicItemAtPlayhead(const QString &p, const QString &) override {
        return note("music-playhead " + p.toStdString());
    }
    QString addMusicItemAtUs(const QString &p, qlonglong us, const QString &, bool) override {
        return note("music-at " + p.toStdString() + " " + std::to_string(us));
    }
    void importBatchToMainTrack(const QStringList &, qlonglong) override { note("batch-main"); }
    void importMusicFilesAtTime(const QStringList &, qlonglong) override { note("music-files"); }
    void importPipImageFilesToTrack(const QStringList &, const QString &, qlonglong) override { note("pip-images"); }
    void importPipImageFilesOnNewLane(const QStringList &, const QString &, qlonglong, bool) override {
        note("pip-images-lane");
    }
    void importPipVideoFilesToTrack(const QStringList &, const QString &, qlonglong) override { note("pip-videos"); }
    void importPipVideoFilesOnNewLane(const QStringList &, const QString &, qlonglong, bool) override {
        note("pip-videos-lane");
    }
    void beginBatch(int n) override { note("batch " + std::to_string(n)); }
    void markItemFinished(const QString &key, bool ok) override {
        note(std::string(ok ? "done " : "failed ") + key.toStdString());
    }
};

// Captures the usage events sent while it lives.
class EventCapture {
public:
    EventCapture() {
        analytics::setEventSink([this](const std::string &name, const analytics::EventParams &params) {
            events.emplace_back(name, params);
        });
    }
    ~EventCapture() { analytics::setEventSink({}); }
    std::vector<std::pair<std::string, analytics::EventParams>> events;
};

TEST(EditorFileTypes, SuffixTable) {
    struct Case {
        const char *path;
        bool video, image, music, subtitle;
    };
    const std::vector<Case> cases = {
        {"/m/clip.GIF", true, false, false, false},   // gif is video only, never music
        {"/m/logo.svg", false, true, false, false},   // svg passes the image test
        {"/m/a.MP4", true, false, true, false},       // video with sound counts as music
        {"/m/song.opus", false, false, true, false},
        {"/m/captions.SRT", false, false, false, true},
        {"/m/raw.dng", false, true, false, false},
        {"/m/noext", false, false, false, false},
        {"/m/a.mp4.txt", false, false, false, false},
    };
    for (const Case &c : cases) {
        const QString p = QString::fromLatin1(c.path);
        EXPECT_EQ(isVideoFilePath(p), c.video) << c.path;
        EXPECT_EQ(isImageFilePath(p), c.image) << c.path;
        EXPECT_EQ(isMusicSourcePath(p), c.music) << c.path;
        EXPECT_EQ(isSubtitleFilePath(p), c.subtitle) << c.path;
    }
}

TEST(EditorFileTypes, ExtensionComesFromTheFileName) {
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"/media/Clip.MOV", "mov"}, {"/a.b/file", ""}, {"/media/noext", ""},
        {"/media/trailing.", ""},   {"C.D/x.tar.GZ", "gz"}};
    for (const auto &[path, ext] : cases)
        EXPECT_EQ(fileExtensionForReport(QString::fromLatin1(path)), QString::fromLatin1(ext)) << path;
}

class EditorVmTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        vm = std::make_unique<EditorViewModel>(&session);
        vm->setClipEditPort(&clipEdit);
        vm->setImportPort(&importer);
    }
    RecordingClipEdit clipEdit;
    RecordingImport importer;
    std::unique_ptr<EditorViewModel> vm;
};

TEST_F(EditorVmTest, RefusedTypesEmitOneMismatchWithTheirMessage) {
    struct Case {
        std::function<void()> call;
        const char *messageStart;
    };
    const std::vector<Case> cases = {
        {[&] { vm->importVideoFile("/m/photo.png"); }, "This track only accepts video files"},
        {[&] { vm->importPhotoFile("/m/clip.GIF"); }, "This track only accepts image files"},
        {[&] { vm->importVideoOrPhotoFileToTrack("/m/a.wav", ""); }, "This track only accepts video or image files."},
        {[&] { vm->importMusicFile("/m/anim.gif"); }, "This track only accepts audio files"},
        {[&] { vm->importSubtitleFile("/m/a.ass"); }, "This track only accepts subtitle files (srt)."},
        {[&] { vm->importVideoOrPhotoFileToTrackOnNewLane("/m/a.txt", "video-1", 0, true); },
         "This track only accepts video or image files."},
    };
    for (const Case &c : cases) {
        QSignalSpy spy(vm.get(), &EditorViewModel::importTypeMismatch);
        c.call();
        ASSERT_EQ(spy.count(), 1) << c.messageStart;
        EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("Type Mismatch"));
        EXPECT_TRUE(spy.at(0).at(1).toString().startsWith(QString::fromLatin1(c.messageStart)))
            << spy.at(0).at(1).toString().toStdString();
    }
    EXPECT_TRUE(importer.calls.empty());
}

TEST_F(EditorVmTest, AcceptedImportsReachTheImporterWithTheirTimesAndEvents) {
    EventCapture events;
    vm->importVideoFileToTrack("/m/clip.GIF", "", 1200, false);
    vm->importPhotoFileToTrack("/m/logo.svg", "video-1", -7, true);
    vm->importMusicFileAtTime("/m/a.mp3", -5);
    vm->importMusicFileAtTime("/m/a.mp3", 1500);
    const std::vector<std::string> expected = {"video /m/clip.GIF 1200", "photo /m/logo.svg -1",
                                               "music-at /m/a.mp3 -1", "music-at /m/a.mp3 1500000"};
    EXPECT_EQ(importer.calls, expected);
    ASSERT_EQ(events.events.size(), 4u);
    EXPECT_EQ(events.events[0].first, "import_media");
    EXPECT_EQ(events.events[0].second.at("track_kind"), "main");
    EXPECT_EQ(events.events[0].second.at("file_ext"), "gif");
    EXPECT_EQ(events.events[1].first, "import_media_drag");
    EXPECT_EQ(events.events[1].second.at("file_ext"), "svg");
}

TEST_F(EditorVmTest, DropDestinationTable) {
    struct Case {
        int destination;
        bool controllerResult;
        bool expected;
        const char *call; // empty: nothing called
    };
    const std::vector<Case> cases = {
        {0, true, false, ""},
        {7, true, false, ""},
        {-1, true, false, ""},
        {1, true, true, "before /m/a.mp4"},
        {2, false, false, "after /m/a.mp4"},
        {3, true, true, "cursor /m/a.mp4"},
        {4, true, true, "over /m/a.mp4"},
        {4, false, false, "over /m/a.mp4"},
        {5, true, true, "replace /m/a.mp4 0 0"},
        {6, true, true, "replace-cursor /m/a.mp4"},
    };
    for (const Case &c : cases) {
        clipEdit.calls.clear();
        clipEdit.result = c.controllerResult;
        EXPECT_EQ(vm->dispatchCanvasDrop("clip", "/m/a.mp4", c.destination), c.expected) << c.destination;
        if (*c.call)
            EXPECT_EQ(clipEdit.calls, std::vector<std::string>{c.call}) << c.destination;
        else
            EXPECT_TRUE(clipEdit.calls.empty()) << c.destination;
    }
}

TEST_F(EditorVmTest, BatchDropsOpenOneProgressBatchOnlyForSeveralFiles) {
    struct Case {
        QStringList paths;
        int destination;
        std::vector<std::string> importerCalls;
        std::vector<std::string> clipEditCalls;
        bool expected;
    };
    const QStringList three = {"/m/1.mp4", "/m/2.png", "/m/3.mov"};
    const std::vector<Case> cases = {
        {{"/m/1.mp4"}, 4, {}, {"over /m/1.mp4"}, true},
        {three, 4, {"batch 3"}, {"over /m/1.mp4", "over /m/2.png", "over /m/3.mov"}, true},
        {three, 3, {"batch 3"}, {"cursor-list 3"}, true},
        {three, 1, {"batch 3"}, {"before-list 3"}, true},
        {three, 2, {"batch 3"}, {"after-list 3"}, true},
        {three, 0, {}, {}, false}, // nothing to import: no batch left open
        {{}, 4, {}, {}, false},
    };
    for (const Case &c : cases) {
        importer.calls.clear();
        clipEdit.calls.clear();
        clipEdit.result = true;
        EXPECT_EQ(vm->dispatchCanvasDropBatch("clip", c.paths, c.destination), c.expected) << c.destination;
        EXPECT_EQ(importer.calls, c.importerCalls) << c.destination;
        EXPECT_EQ(clipEdit.calls, c.clipEditCalls) << c.destination;
    }
}

TEST_F(EditorVmTest, BatchDropsReportEveryFileTheImporterNeverGets) {
    struct Case {
        int destination;
        bool controllerResult;
        std::vector<std::string> importerCalls;
    };
    const QStringList two = {"/m/1.mp4", "/m/1.mp4"};
    const std::vector<Case> cases = {
        {4, true, {"batch 2"}}, // the importer reports each overlay
        {4, false, {"batch 2", "failed drop:0:/m/1.mp4", "failed drop:1:/m/1.mp4"}},
        {5, true, {"batch 2", "done drop:0:/m/1.mp4", "done drop:1:/m/1.mp4"}},
        {6, false, {"batch 2", "failed drop:0:/m/1.mp4", "failed drop:1:/m/1.mp4"}},
        {3, true, {"batch 2"}},
        {1, false, {"batch 2", "failed drop:0:/m/1.mp4", "failed drop:1:/m/1.mp4"}},
    };
    for (const Case &c : cases) {
        importer.calls.clear();
        clipEdit.result = c.controllerResult;
        vm->dispatchCanvasDropBatch("clip", two, c.destination);
        EXPECT_EQ(importer.calls, c.importerCalls) << c.destination << " " << c.controllerResult;
    }
}

TEST_F(EditorVmTest, QueriesWithoutControllerOrSessionAreNeutral) {
    EXPECT_EQ(vm->dropDestinationAvailability("clip", {"/m/a.mp4"}),
              (QList<bool>{true, false, true, false, false, false}));
    EXPECT_EQ(vm->resolveDropTargetClipUuid(), QStringLiteral("target"));

    EditorViewModel bare;
    EXPECT_EQ(bare.dropDestinationAvailability("clip", {"/m/a.mp4"}), QList<bool>(6, false));
    EXPECT_FALSE(bare.dispatchCanvasDropBatch("clip", {"/m/a.mp4", "/m/b.mp4"}, 4));
    QSignalSpy back(&bare, &EditorViewModel::backRequested);
    bare.goBack();
    EXPECT_EQ(back.count(), 1);
}

TEST_F(EditorVmTest, TitleTemplateDropsAtZeroForNegativeTimesAndIgnoresDefaultKeys) {
    const size_t before = subtitleTrack(0).items.size();
    vm->insertTitleTemplateToTrackAtTime("default:3", "text-0", 100);
    vm->insertTitleTemplateToTrackAtTime("", "text-0", 100);
    EXPECT_EQ(page().subtitleTracks[0].items.size(), before);
    vm->insertTitleTemplateToTrackAtTime("abc123", "text-0", -20);
    ASSERT_EQ(page().subtitleTracks[0].items.size(), before + 1);
    EXPECT_EQ(page().subtitleTracks[0].items.back().startTimeUs, 0);
}

TEST_F(EditorVmTest, TheSessionPortPinsNewLaneDropsThroughTheController) {
    videoTrack(1).items = {makeSlice("o1", 0, kSec)};
    reindex();
    SessionClipEditPort port(&session);
    EXPECT_TRUE(port.pinVideoSliceLane("o1", 2));
    EXPECT_EQ(session.findVideoSlice("o1")->laneIndex, 2);
    EXPECT_TRUE(session.findVideoSlice("o1")->lanePinned);
    EXPECT_FALSE(port.pinVideoSliceLane("nobody", 1));
    EXPECT_FALSE(SessionClipEditPort(nullptr).pinVideoSliceLane("o1", 0)) << "no session declines";
}

} // namespace
} // namespace jx::test
