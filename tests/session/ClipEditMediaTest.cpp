// The clip edit controller's edits that take media files, on a real session
// with files generated at test time: drop destinations, inserts, replace,
// freeze frame. Each edit is one undo entry that gives the page back exactly.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/audio/denoise/AudioDenoiseJob.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "session/CutoutMatteService.h"
#include "session/ImportController.h"
#include "session/ReverseBakeService.h"
#include "session/ThumbnailServices.h"
#include "session/TimelineEditFixture.h"
#include "session/detail/DropDestinations.h"
#include "support/MediaFixtures.h"

using namespace jx;
using namespace jx::test;

namespace {

struct Media {
    QString video2s; // 2 s, 320x240
    QString video4s;
    QString png;
    QString text;
};

const Media &media() {
    static const Media m = [] {
        Media out;
        VideoFixtureOptions o;
        o.seconds = 2.0;
        out.video2s = QString::fromStdString(makeVideoFixture("clipedit-2s.mp4", o).string());
        o.seconds = 4.0;
        out.video4s = QString::fromStdString(makeVideoFixture("clipedit-4s.mp4", o).string());
        const std::filesystem::path png = makeImageFixture("clipedit-still.png", 64, 48);
        out.png = QString::fromStdString(png.string());
        const std::filesystem::path text = png.parent_path() / "clipedit-notes.txt";
        std::ofstream(text) << "not media";
        out.text = QString::fromStdString(text.string());
        return out;
    }();
    return m;
}

class ClipEditMediaTest : public ::testing::Test, public TimelineEditFixture {
protected:
    void SetUp() override {
        (void)media();
        // The main slices play the 4 s fixture.
        for (VideoSlice &s : page().videoTracks[0].items) {
            s.mediaInfo.imagePath = media().video4s.toStdString();
            s.mediaInfo.durationUs = 4 * kSec;
            s.mediaInfo.imageWidth = 320;
            s.mediaInfo.imageHeight = 240;
            s.mediaInfo.mediaIdentifier = "fixture-4s";
        }
        // The canvas the first main clip's 4:3 would sync it to anyway.
        page().renderRatioWidth = 720;
        page().renderRatioHeight = 540;
        reindex();
    }

    // Waits until no import task runs and every slice of the page carries its
    // content identifier (the last background answer of an import).
    void settle() {
        QElapsedTimer timer;
        timer.start();
        const auto done = [&] {
            if (session.importer()->runningWorkers() != 0 || session.importer()->queuedWorkers() != 0)
                return false;
            for (const VideoTrack &t : page().videoTracks)
                for (const VideoSlice &s : t.items)
                    if (s.uuid.size() > 8 && s.mediaInfo.mediaIdentifier.empty())
                        return false;
            return true;
        };
        while (!done() && timer.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(done()) << "imports did not settle";
        QCoreApplication::processEvents();
    }

    std::vector<std::string> mainOrder() {
        std::vector<std::string> out;
        for (const VideoSlice &s : page().videoTracks[0].items)
            out.push_back(s.uuid.size() > 8 ? std::string("new") : s.uuid);
        return out;
    }

    // Runs an edit whose imports finish in the background, then checks one
    // entry, exact undo and exact redo.
    template <typename Edit>
    void expectSettledRoundTrip(const std::string &name, Edit edit) {
        SCOPED_TRACE(name);
        const std::string before = pageJson();
        const size_t entries = session.commandStack().undoCount();
        edit();
        EXPECT_FALSE(session.isMacroOpen()) << "no macro stays open across the import";
        settle();
        ASSERT_EQ(session.commandStack().undoCount(), entries + 1) << "one entry, the import's patch adds none";
        expectConsistent(name + " do");
        const std::string after = pageJson();
        session.undo();
        expectConsistent(name + " undo");
        EXPECT_EQ(pageJson(), before);
        session.redo();
        expectConsistent(name + " redo");
        EXPECT_EQ(pageJson(), after);
    }
};

TEST(DropDestinations, TableOfTargetsAndPlayheads) {
    using detail::DropNeighbours;
    constexpr int64_t ms = 1000;
    struct Case {
        const char *name;
        bool onMain;
        int64_t playhead, start, end;
        DropNeighbours n;
        int paths;
        detail::DropFlags expected; // before, after, cursor, over, replace, replace from cursor
    };
    const std::vector<Case> cases = {
        {"main, 20 ms into it", true, 1020 * ms, 1000 * ms, 5000 * ms, {}, 1, {1, 1, 0, 1, 1, 0}},
        {"main, well inside", true, 2000 * ms, 1000 * ms, 5000 * ms, {}, 1, {1, 1, 1, 1, 1, 1}},
        {"main, playhead outside", true, 6000 * ms, 1000 * ms, 5000 * ms, {}, 1, {1, 1, 1, 1, 0, 0}},
        {"main, two paths", true, 2000 * ms, 1000 * ms, 5000 * ms, {}, 2, {1, 1, 1, 1, 0, 0}},
        {"overlay, neighbour 30 ms before", false, 2000 * ms, 1000 * ms, 5000 * ms, {970 * ms, INT64_MAX}, 1,
         {0, 1, 1, 1, 1, 1}},
        {"overlay, next touches the end", false, 2000 * ms, 1000 * ms, 5000 * ms, {INT64_MIN, 5000 * ms}, 1,
         {1, 0, 0, 1, 1, 1}},
        {"overlay at 0 with nothing before", false, 2000 * ms, 0, 5000 * ms, {}, 1, {0, 1, 1, 1, 1, 1}},
        {"overlay shorter than 50 ms", false, 0, 1000 * ms, 1040 * ms, {}, 1, {1, 1, 0, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::computeDropDestinations(c.onMain, c.playhead, c.start, c.end, c.n, c.paths), c.expected);
    }
}

TEST_F(ClipEditMediaTest, AvailabilityProbesTheReplacementAndTargetFallsBackToTheMainSlice) {
    session.setPlayheadUs(5 * kSec);
    page().videoTracks[0].items[1].endUs = 10 * kSec; // m2 plays 10 s of its source
    const auto flags = [&](const QStringList &paths) { return edit().dropDestinationAvailability("m2", paths); };
    EXPECT_TRUE(flags({media().png})[detail::kDropReplace]) << "a photo always fits";
    EXPECT_FALSE(flags({media().video4s})[detail::kDropReplace]) << "4 s cannot stand in for 10 s";
    EXPECT_FALSE(flags({media().png, media().png})[detail::kDropReplace]);
    EXPECT_EQ(edit().dropDestinationAvailability("nope", {}), QList<bool>(6, false));

    session.setSelectedClipId("a1"); // a music item does not count
    EXPECT_EQ(edit().resolveDropTargetClipUuid(), "m2");
    session.setPlayheadUs(30 * kSec);
    EXPECT_EQ(edit().resolveDropTargetClipUuid(), "m3") << "past the end: the last main slice";
}

TEST_F(ClipEditMediaTest, DropOverAMainClipMakesTheFirstOverlayTrack) {
    page().videoTracks.resize(1);
    reindex();
    session.setPlayheadUs(5 * kSec);
    const QString uuid = edit().dropOverAsPip("m2", media().png);
    ASSERT_FALSE(uuid.isEmpty());
    settle();
    ASSERT_EQ(page().videoTracks.size(), 2u);
    ASSERT_EQ(page().videoTracks[1].items.size(), 1u);
    EXPECT_EQ(page().videoTracks[1].items[0].startTimeUs, 5 * kSec);
}

TEST_F(ClipEditMediaTest, InsertsOnTheMainTrackLandWhereThePlayheadSays) {
    struct Case {
        const char *name;
        int64_t playheadUs;
        std::function<bool(ClipEditController &)> edit;
        std::vector<std::string> order;
    };
    const QString png = media().png;
    const std::vector<Case> cases = {
        {"after", 0, [&](ClipEditController &e) { return e.insertAfterClip("m2", png); },
         {"m1", "m2", "new", "m3"}},
        {"before, playhead past the target: behind it", 10 * kSec,
         [&](ClipEditController &e) { return e.insertBeforeClip("m2", png); }, {"m1", "m2", "new", "m3"}},
        {"before", 0, [&](ClipEditController &e) { return e.insertBeforeClip("m2", png); },
         {"m1", "new", "m2", "m3"}},
        {"at cursor on the start edge: no split", 4 * kSec,
         [&](ClipEditController &e) { return e.insertAtCursorSplit("m2", png); }, {"m1", "new", "m2", "m3"}},
    };
    for (const Case &c : cases) {
        session.setPlayheadUs(c.playheadUs);
        expectSettledRoundTrip(c.name, [&] {
            ASSERT_TRUE(c.edit(edit()));
            settle();
            EXPECT_EQ(mainOrder(), c.order);
        });
        session.undo();
        session.commandStack().clear();
    }
}

TEST_F(ClipEditMediaTest, VideoAtCursorIsOneClosedEntryAndTheLaterPatchIsNone) {
    session.setPlayheadUs(5 * kSec);
    expectSettledRoundTrip("video at cursor", [&] {
        ASSERT_TRUE(edit().insertAtCursorSplit("m2", media().video2s));
        EXPECT_EQ(session.undoText(), "Insert at Cursor");
    });
    const auto &main = page().videoTracks[0].items;
    ASSERT_EQ(main.size(), 5u);
    EXPECT_EQ(main[2].startTimeUs, 5 * kSec);
    EXPECT_EQ(main[2].displayDurationUs, 2 * kSec) << "the redo brings back the patched clip";
    EXPECT_EQ(session.findVideoSlice("m3")->startTimeUs, 10 * kSec);
}

TEST_F(ClipEditMediaTest, CursorBatchIsOneEntryInDropOrderThatRestoresEveryTrack) {
    session.setLinkLayersEnabled(true);
    session.setPlayheadUs(5 * kSec);
    expectSettledRoundTrip("three files at the cursor", [&] {
        ASSERT_TRUE(edit().insertAtCursorSplit("m2", QStringList{media().video2s, media().png, media().video2s}));
    });
    const auto &main = page().videoTracks[0].items;
    ASSERT_EQ(main.size(), 7u);
    EXPECT_EQ(main[2].mediaInfo.type, kMediaTypeVideo);
    EXPECT_EQ(main[3].mediaInfo.type, kMediaTypePhoto);
    EXPECT_EQ(main[4].mediaInfo.type, kMediaTypeVideo);
    EXPECT_EQ(main[2].startTimeUs, 5 * kSec);

    session.undo();
    const std::string before = pageJson();
    EXPECT_FALSE(edit().insertAtCursorSplit("m2", QStringList{media().png, media().text}));
    EXPECT_EQ(pageJson(), before) << "an unsupported file refuses the whole list";
}

TEST_F(ClipEditMediaTest, OverlayBeforeIsCappedToTheGapAndEndsAtTheTarget) {
    VideoSlice target = makeSlice("o3", 6 * kSec, 2 * kSec, 2, true);
    VideoSlice prev = makeSlice("o4", 0, 4 * kSec, 2, true);
    page().videoTracks[1].items.push_back(target);
    page().videoTracks[1].items.push_back(prev);
    reindex();
    expectSettledRoundTrip("before on a lane", [&] { ASSERT_TRUE(edit().insertBeforeClip("o3", media().png)); });
    const VideoSlice *added = nullptr;
    for (const VideoSlice &s : page().videoTracks[1].items)
        if (s.uuid.size() > 8)
            added = &s;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->laneIndex, 2);
    EXPECT_EQ(added->displayDurationUs, 2 * kSec);
    EXPECT_EQ(added->startTimeUs, 4 * kSec);
}

TEST_F(ClipEditMediaTest, OverlayAtCursorMakesRoomOnTheLaneAsOneEntry) {
    page().videoTracks[1].items.push_back(makeSlice("o3", 10 * kSec, 1 * kSec, 0, true)); // after o1, same lane
    page().videoTracks[1].items[0].mediaInfo.mediaIdentifier = "o1-media"; // its halves count as settled
    reindex();
    session.setPlayheadUs(2 * kSec); // inside o1 (1 s .. 3 s)
    expectSettledRoundTrip("photo at the cursor on a lane", [&] {
        ASSERT_TRUE(edit().insertAtCursorSplit("o1", media().png));
        EXPECT_EQ(session.undoText(), "Insert at Cursor");
    });
    const VideoSlice *added = nullptr, *right = nullptr;
    for (const VideoSlice &s : page().videoTracks[1].items) {
        if (s.uuid.size() > 8 && s.mediaInfo.type == kMediaTypePhoto)
            added = &s;
        else if (s.uuid.size() > 8)
            right = &s;
    }
    ASSERT_NE(added, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(added->startTimeUs, 2 * kSec);
    EXPECT_EQ(added->laneIndex, 0);
    EXPECT_LE(added->displayDurationUs, 7 * kSec) << "capped to the gap before o3";
    EXPECT_EQ(right->startTimeUs, 2 * kSec + added->displayDurationUs) << "the right half moves behind it";
}

TEST_F(ClipEditMediaTest, ReplaceShortensByTheSourceAtTheClipsSpeed) {
    struct Case {
        const char *name;
        double speed;
        QString file;
        int64_t length; // of m2 afterwards
    };
    const std::vector<Case> cases = {
        {"2 s video into a 4 s clip", 1.0, media().video2s, 2 * kSec},
        {"4 s video at speed 2 fills 2 s", 2.0, media().video4s, 2 * kSec},
        {"photo keeps the length", 1.0, media().png, 4 * kSec},
    };
    for (const Case &c : cases) {
        page().videoTracks[0].items[1].mSpeed = c.speed;
        expectRoundTrip(c.name, [&] {
            ASSERT_TRUE(edit().replaceClip("m2", c.file));
            EXPECT_EQ(session.findVideoSlice("m2")->displayDurationUs, c.length);
            EXPECT_EQ(session.findVideoSlice("m3")->startTimeUs, 4 * kSec + c.length);
            const MediaInfo &now = session.findVideoSlice("m2")->mediaInfo;
            EXPECT_NE(now.imagePath.find("/Asset/"), std::string::npos) << "the file is copied into the project";
            if (now.type == kMediaTypePhoto)
                EXPECT_TRUE(std::filesystem::exists(now.imagePreviewPath)) << "a photo gets its preview";
        });
        session.commandStack().clear();
    }
    page().videoTracks[0].items[1].mSpeed = 1.0;
    const std::string before = pageJson();
    EXPECT_FALSE(edit().replaceClip("m2", media().text));
    page().videoTracks[0].items[1].lockedInEditor = true;
    EXPECT_FALSE(edit().replaceClip("m2", media().video2s)) << "a locked clip keeps its media";
    page().videoTracks[0].items[1].lockedInEditor = false;
    EXPECT_EQ(pageJson(), before);
}

TEST_F(ClipEditMediaTest, ReplaceFromCursorKeepsTheOldMediaAsATail) {
    session.setPlayheadUs(5 * kSec);
    expectRoundTrip("replace from cursor", [&] {
        ASSERT_TRUE(edit().replaceFromCursorSplit("m2", media().video2s));
        EXPECT_EQ(session.undoText(), "Replace from Cursor");
    });
    session.redo();
    const auto &main = page().videoTracks[0].items;
    ASSERT_EQ(main.size(), 5u);
    EXPECT_EQ(main[2].startTimeUs, 5 * kSec);
    EXPECT_EQ(main[2].displayDurationUs, 2 * kSec);
    EXPECT_EQ(main[3].startTimeUs, 7 * kSec);
    EXPECT_EQ(main[3].displayDurationUs, 1 * kSec);
    EXPECT_EQ(main[3].beginUs, 3 * kSec) << "the tail plays on from where the old media was";
    EXPECT_EQ(session.findVideoSlice("m3")->startTimeUs, 8 * kSec);
    session.setPlayheadUs(12 * kSec);
    EXPECT_FALSE(edit().replaceFromCursorSplit("m3", media().video2s)) << "the playhead at the end is refused";
}

TEST_F(ClipEditMediaTest, FreezeWritesItsPngAndOneUndoRestoresThePage) {
    session.setPlayheadUs(6 * kSec);
    std::string png;
    expectRoundTrip("freeze in the middle", [&] {
        ASSERT_TRUE(edit().freezeFrameAtPlayhead("m2"));
        const auto &main = page().videoTracks[0].items;
        ASSERT_EQ(main.size(), 5u);
        EXPECT_EQ(main[2].mediaInfo.type, kMediaTypePhoto);
        EXPECT_EQ(main[2].startTimeUs, 6 * kSec);
        EXPECT_EQ(main[2].displayDurationUs, 1'500'000);
        png = main[2].mediaInfo.imagePath;
        EXPECT_EQ(session.undoText(), "Freeze frame");
    });
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(320, 240)) << "a frame is never enlarged";
    EXPECT_NE(png.find("/Asset/freeze_"), std::string::npos);

    // The same frame again names the same file; a refused split of another
    // freeze never deletes a file a photo on the timeline shows.
    session.redo();
    const VideoSlice shown = page().videoTracks[0].items[2];
    EXPECT_FALSE(edit().pushFreezeCommand(shown, "video-0", "m3", png, 8 * kSec, true));
    EXPECT_TRUE(std::filesystem::exists(png));
}

TEST_F(ClipEditMediaTest, FreezeFitsTheFrameToTheCanvasAspect) {
    // A portrait canvas narrower than the 320x240 source.
    page().renderRatioWidth = 160;
    page().renderRatioHeight = 240;
    session.setPlayheadUs(6 * kSec);
    ASSERT_TRUE(edit().freezeFrameAtPlayhead("m2"));
    const VideoSlice &photo = page().videoTracks[0].items[2];
    // 4:3 fitted into 160 wide.
    EXPECT_EQ(photo.mediaInfo.imageWidth, 160);
    EXPECT_EQ(photo.mediaInfo.imageHeight, 120);
    EXPECT_EQ(QImage(QString::fromStdString(photo.mediaInfo.imagePath)).size(), QSize(160, 120));
}

// A matte store that holds one matte file for every source.
class OneMatte : public CutoutMatteService {
public:
    explicit OneMatte(std::filesystem::path matte) : matte_(std::move(matte)) {}
    std::optional<std::filesystem::path> findCoveringMatte(const std::string &, int64_t, int64_t) const override {
        return matte_;
    }
    CutoutMatteJob *makeJob(const std::string &, int64_t, int64_t, const std::filesystem::path &,
                            QObject *) override {
        return nullptr;
    }

private:
    std::filesystem::path matte_;
};

TEST_F(ClipEditMediaTest, FreezeOfACutOutClipKeepsOnlyItsSubject) {
    // The matte: the left half of the picture is the subject. Its name
    // carries the source window it covers, [0 s, 5 s).
    const std::filesystem::path matte =
        std::filesystem::path(media().png.toStdString()).parent_path() / "cutkey_0_5000000.mp4";
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i",
                           "color=c=black:s=320x240:d=5:r=30,drawbox=x=0:y=0:w=160:h=240:color=white:t=fill",
                           "-pix_fmt", "yuv420p", "-c:v", "libx264", matte.string()}));
    session.setCutoutMatteService(std::make_shared<OneMatte>(matte));
    page().videoTracks[0].items[1].videoCutoutInfo = CutoutState{};
    reindex();
    session.setPlayheadUs(6 * kSec);
    expectRoundTrip("freeze of a cut-out clip", [&] { ASSERT_TRUE(edit().freezeFrameAtPlayhead("m2")); });
    session.redo();
    const QImage frozen(QString::fromStdString(page().videoTracks[0].items[2].mediaInfo.imagePath));
    ASSERT_FALSE(frozen.isNull());
    const int y = frozen.height() / 2;
    // The fixture is a limited-range encode: its white reads as 235, its black as 16.
    EXPECT_GE(qAlpha(frozen.pixel(frozen.width() / 10, y)), 230) << "the subject stays";
    EXPECT_LE(qAlpha(frozen.pixel(frozen.width() * 9 / 10, y)), 20) << "the background is cut away";
    EXPECT_FALSE(page().videoTracks[0].items[2].videoCutoutInfo) << "the photo is already cut out";
}

// A baker that only remembers what it was asked to bake.
class QueueingBaker : public ReverseBakeService {
public:
    bool start(const std::filesystem::path &) override { return true; }
    void stop() override {}
    bool isRunning() const override { return true; }
    void enqueue(const std::string &source) override { queued.push_back(source); }
    void cancel(const std::string &) override {}
    std::optional<ReverseBakeEntry> lookup(const std::string &) const override { return std::nullopt; }
    std::optional<std::pair<std::string, ReverseBakeEntry>> lookupByPath(const std::string &) const override {
        return std::nullopt;
    }
    void setOnStarted(OnStarted) override {}
    void setOnProgress(OnProgress) override {}
    void setOnReady(OnReady) override {}
    void setOnFinished(OnFinished) override {}
    std::vector<std::string> queued;
};

TEST_F(ClipEditMediaTest, ReplacingAReversedClipBakesTheNewMediaBackwards) {
    auto baker = std::make_shared<QueueingBaker>();
    page().videoTracks[0].items[1].isReverse = true;
    session.setReverseBakeService(baker);
    baker->queued.clear(); // what the opening queued
    ASSERT_TRUE(edit().replaceClip("m2", media().video2s));
    const std::string stored = session.findVideoSlice("m2")->mediaInfo.imagePath;
    EXPECT_EQ(baker->queued, std::vector<std::string>{stored});
    EXPECT_FALSE(session.findVideoSlice("m2")->reverseInfo);
    session.undo();
    ASSERT_EQ(baker->queued.size(), 2u) << "the old media had no reversed copy either";
    EXPECT_EQ(baker->queued[1], media().video4s.toStdString());
    session.setReverseBakeService(nullptr);
}

TEST_F(ClipEditMediaTest, ReplaceGivesUpTheFilmstripNoClipShowsAnyMore) {
    // Only m2 shows the 4 s file.
    for (const char *id : {"m1", "m3"})
        session.findVideoSlice(id)->mediaInfo.imagePath = "/media/elsewhere.mp4";
    QSignalSpy states(session.thumbnailServices()->atlasRegistry(), &ThumbnailAtlasRegistry::atlasStateChanged);
    const auto invalidated = [&](const std::string &path) {
        const QString hash = QString::fromStdString(std::filesystem::path(path).stem().string());
        int n = 0;
        for (const QList<QVariant> &args : states)
            n += args[0].toString() == hash && args[1].toInt() == ThumbnailAtlasRegistry::Missing;
        return n;
    };
    ASSERT_TRUE(edit().replaceClip("m2", media().video2s));
    EXPECT_EQ(invalidated(media().video4s.toStdString()), 1);
    const std::string stored = session.findVideoSlice("m2")->mediaInfo.imagePath;
    session.undo();
    EXPECT_EQ(invalidated(stored), 1) << "undo gives up the replacement's filmstrip";
}

TEST_F(ClipEditMediaTest, ExtractingADenoisedClipDenoisesItsSound) {
    std::vector<std::pair<QString, int>> starts;
    session.setDenoiseJobStarter([&](const QString &path, int level, auto) {
        starts.emplace_back(path, level);
        return static_cast<core::audio::denoise::AudioDenoiseJob *>(nullptr);
    });
    VideoSlice &m2 = page().videoTracks[0].items[1];
    m2.mediaInfo.hasAudio = true;
    m2.denoiseEnabled = true;
    m2.denoiseLevel = 2;
    ASSERT_FALSE(edit().extractAudio("m2").isEmpty());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], std::make_pair(media().video4s, 2));

    starts.clear();
    page().videoTracks[0].items[2].mediaInfo.hasAudio = true;
    ASSERT_FALSE(edit().extractAudio("m3").isEmpty());
    EXPECT_TRUE(starts.empty()) << "a clip without denoise starts no job";
}

TEST_F(ClipEditMediaTest, FreezeRefusesWhatIsNoMainTrackVideo) {
    session.setPlayheadUs(2 * kSec);
    EXPECT_FALSE(edit().freezeFrameAtPlayhead("o1")) << "an overlay video";
    page().videoTracks[0].items[0].lockedInEditor = true;
    EXPECT_FALSE(edit().freezeFrameAtPlayhead("m1")) << "a locked video";
    session.setPlayheadUs(4 * kSec + 20'000);
    ASSERT_TRUE(edit().freezeFrameAtPlayhead("m2"));
    EXPECT_EQ(page().videoTracks[0].items[1].mediaInfo.type, kMediaTypePhoto) << "20 ms in: before the video";
    EXPECT_EQ(session.findVideoSlice("m2")->startTimeUs, 5'500'000);
}

TEST_F(ClipEditMediaTest, PhotoDuplicateGetsAPreviewOfItsOwn) {
    VideoSlice &o1 = page().videoTracks[1].items[0];
    o1.mediaInfo.type = kMediaTypePhoto;
    o1.mediaInfo.imagePath = media().png.toStdString();
    o1.mediaInfo.imagePreviewPath = "/nowhere/o1.png";
    reindex();
    const QString copy = edit().duplicateVideoSlice("o1");
    ASSERT_FALSE(copy.isEmpty());
    const std::string preview = session.findVideoSlice(copy.toStdString())->mediaInfo.imagePreviewPath;
    EXPECT_NE(preview.find(copy.toStdString() + ".png"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(preview));
    EXPECT_EQ(session.findVideoSlice("o1")->mediaInfo.imagePreviewPath, "/nowhere/o1.png");
}

} // namespace
