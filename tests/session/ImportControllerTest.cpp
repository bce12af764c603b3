// Media import on a real session with files generated at test time:
// placeholders at once, results patched in the background, one undo entry
// per batch, cancel, failures, and answers that arrive too late.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include "editor/CommandStack.h"
#include "project/Project.h"
#include "session/ImportController.h"
#include "session/ImportProgressTracker.h"
#include "session/PlaybackController.h"
#include "session/SessionqFixture.h"
#include "session/ImportTestSupport.h"
#include "session/detail/ImportHelpers.h"

namespace jx {
namespace {

using test::Fixtures;
using test::OpenSessionFixture;
using test::fixtures;
using test::makeSlice;
using test::pumpUntil;

struct SliceView {
    std::string uuid;
    int64_t start;
    int64_t duration;
};

std::vector<SliceView> trackView(const VideoTrack &track) {
    std::vector<SliceView> out;
    for (const VideoSlice &s : track.items)
        out.push_back({s.uuid, s.startTimeUs, s.displayDurationUs});
    return out;
}

bool sameViews(const std::vector<SliceView> &a, const std::vector<SliceView> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].uuid != b[i].uuid || a[i].start != b[i].start || a[i].duration != b[i].duration)
            return false;
    return true;
}

class ImportControllerTest : public ::testing::Test {
protected:
    void SetUp() override { (void)fixtures(); }
    ImportController &importer() { return *fx.session.importer(); }
    ImportProgressTracker &tracker() { return *fx.session.importProgress(); }
    bool settle(int *maxRunning = nullptr) {
        return pumpUntil([&] { return !tracker().active() && importer().runningWorkers() == 0; }, &importer(),
                         maxRunning);
    }
    void addMainSlices(const std::vector<std::pair<int64_t, int64_t>> &spans) {
        int n = 0;
        for (const auto &[start, duration] : spans) {
            VideoSlice s = makeSlice("orig-" + std::to_string(++n), start, duration);
            fx.videoTrack(0).items.push_back(s);
        }
        fx.session.project().recalculateDuration();
        fx.reindex();
    }
    const VideoSlice *slice(const std::string &uuid) { return fx.session.findVideoSlice(uuid); }
    OpenSessionFixture fx;
};

TEST_F(ImportControllerTest, BatchOfThreeFilesBecomesOneUndoEntry) {
    addMainSlices({{0, 4'000'000}, {4'000'000, 5'000'000}});
    const std::vector<SliceView> before = trackView(fx.videoTrack(0));
    const size_t undoBefore = fx.session.commandStack().undoCount();
    const Fixtures &f = fixtures();

    importer().importBatchToMainTrack({f.mp4, f.rotated, f.png}, 5000);
    // Placeholders are in the model before the call returns.
    const VideoTrack &main = fx.videoTrack(0);
    ASSERT_EQ(main.items.size(), 5u);
    EXPECT_TRUE(tracker().active());
    EXPECT_EQ(tracker().totalCount(), 3);
    // Snapped to the boundary at 4 s and kept back to back in list order.
    EXPECT_EQ(main.items[1].startTimeUs, 4'000'000);
    EXPECT_EQ(main.items[1].displayDurationUs, ImportController::kPlaceholderDurationUs);
    EXPECT_EQ(main.items[1].mediaInfo.originalFileName, "import-plain.mp4");
    EXPECT_EQ(main.items[2].mediaInfo.originalFileName, "import-rotated.mp4");
    EXPECT_EQ(main.items[3].mediaInfo.originalFileName, "import-still.png");
    const std::string videoUuid = main.items[1].uuid;
    const std::string rotatedUuid = main.items[2].uuid;
    const std::string photoUuid = main.items[3].uuid;

    ASSERT_TRUE(settle());
    EXPECT_EQ(tracker().doneCount(), 3);
    EXPECT_EQ(tracker().failedCount(), 0);

    const std::regex assetName(".*/Asset/[0-9a-f]{16}\\.(mp4|png)$");
    for (const std::string &uuid : {videoUuid, rotatedUuid, photoUuid}) {
        ASSERT_NE(slice(uuid), nullptr);
        EXPECT_TRUE(std::regex_match(slice(uuid)->mediaInfo.imagePath, assetName)) << slice(uuid)->mediaInfo.imagePath;
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(slice(uuid)->mediaInfo.imagePath)));
    }
    EXPECT_NEAR(static_cast<double>(slice(videoUuid)->displayDurationUs), 3e6, 1e5);
    EXPECT_NEAR(static_cast<double>(slice(rotatedUuid)->displayDurationUs), 4e6, 1e5);
    // A quarter turn either way: the display size is the coded size turned.
    EXPECT_EQ(slice(rotatedUuid)->rotation % 2, 1);
    EXPECT_EQ(slice(rotatedUuid)->mediaInfo.imageWidth, 240);
    EXPECT_EQ(slice(rotatedUuid)->mediaInfo.imageHeight, 320);
    EXPECT_EQ(slice(videoUuid)->mediaInfo.imageWidth, 320);
    EXPECT_EQ(slice(photoUuid)->mediaInfo.imageWidth, 64);
    EXPECT_EQ(slice(photoUuid)->mediaInfo.imageHeight, 48);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(slice(photoUuid)->mediaInfo.imagePreviewPath)));
    // Back to back after the probes, the old second slice after them.
    EXPECT_EQ(slice(rotatedUuid)->startTimeUs, slice(videoUuid)->startTimeUs + slice(videoUuid)->displayDurationUs);
    EXPECT_EQ(slice(photoUuid)->startTimeUs, slice(rotatedUuid)->startTimeUs + slice(rotatedUuid)->displayDurationUs);
    EXPECT_EQ(slice("orig-2")->startTimeUs, slice(photoUuid)->startTimeUs + slice(photoUuid)->displayDurationUs);

    EXPECT_EQ(fx.session.commandStack().undoCount(), undoBefore + 1);
    EXPECT_EQ(fx.session.undoText(), "Import clips");
    const std::vector<SliceView> after = trackView(fx.videoTrack(0));

    fx.session.undo();
    EXPECT_TRUE(sameViews(trackView(fx.videoTrack(0)), before));
    fx.session.redo();
    EXPECT_TRUE(sameViews(trackView(fx.videoTrack(0)), after));
    EXPECT_EQ(slice(rotatedUuid)->rotation % 2, 1);
    fx.session.undo();
    EXPECT_TRUE(sameViews(trackView(fx.videoTrack(0)), before));
}

TEST_F(ImportControllerTest, BatchUndoRestoresLinkedLayers) {
    addMainSlices({{0, 4'000'000}});
    fx.session.setLinkLayersEnabled(true);
    MusicItem music;
    music.uuid = "music-1";
    music.pin.pinStartSec = 0; // pinned to the main track: moves with it
    music.startTimeUs = 4'000'000;
    music.sliceDurationUs = 1'000'000;
    music.durationUs = 1'000'000;
    fx.audioTrack(0).items.push_back(music);
    fx.reindex();

    importer().importBatchToMainTrack({fixtures().mp4, fixtures().png}, 0);
    ASSERT_TRUE(settle());
    ASSERT_EQ(fx.videoTrack(0).items.size(), 3u);
    const int64_t shifted = fx.audioTrack(0).items[0].startTimeUs;
    EXPECT_GT(shifted, 4'000'000);
    fx.session.undo();
    EXPECT_EQ(fx.videoTrack(0).items.size(), 1u);
    EXPECT_EQ(fx.audioTrack(0).items[0].startTimeUs, 4'000'000);
    fx.session.redo();
    EXPECT_EQ(fx.audioTrack(0).items[0].startTimeUs, shifted);
}

TEST_F(ImportControllerTest, ForwardSnapKeepsTheFilesInOrder) {
    addMainSlices({{0, 4'000'000}, {4'000'000, 5'000'000}});
    const Fixtures &f = fixtures();
    // 6600 ms snaps forward to 9000 ms; the second file must follow the first.
    importer().importBatchToMainTrack({f.png, f.png}, 6600);
    const VideoTrack &main = fx.videoTrack(0);
    ASSERT_EQ(main.items.size(), 4u);
    EXPECT_EQ(main.items[2].startTimeUs, 9'000'000);
    EXPECT_EQ(main.items[3].startTimeUs, 12'000'000);
    const std::string first = main.items[2].uuid;
    ASSERT_TRUE(settle());
    EXPECT_EQ(fx.videoTrack(0).items[2].uuid, first);
}

TEST_F(ImportControllerTest, CorruptAndUnsupportedFilesFailCleanly) {
    addMainSlices({{0, 4'000'000}, {4'000'000, 5'000'000}});
    const std::vector<SliceView> before = trackView(fx.videoTrack(0));
    const size_t undoBefore = fx.session.commandStack().undoCount();
    const Fixtures &f = fixtures();
    const QString fakePng = QString::fromStdString((std::filesystem::path(f.text.toStdString()).parent_path() /
                                                    "import-broken.png")
                                                       .string());
    std::ofstream(fakePng.toStdString()) << "not an image";

    importer().importBatchToMainTrack({f.corrupt, f.text, fakePng}, 1000);
    // The text file is not accepted: two placeholders, two counted.
    EXPECT_EQ(fx.videoTrack(0).items.size(), 4u);
    EXPECT_EQ(tracker().totalCount(), 2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(tracker().failedCount(), 2);
    EXPECT_TRUE(sameViews(trackView(fx.videoTrack(0)), before));
    EXPECT_EQ(fx.session.commandStack().undoCount(), undoBefore);

    // A single corrupt file: the placeholder goes, the track is as it was.
    const QString uuid = importer().addVideoSlice(f.corrupt, 4000);
    ASSERT_FALSE(uuid.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return importer().runningWorkers() == 0 && !slice(uuid.toStdString()); }));
    EXPECT_TRUE(sameViews(trackView(fx.videoTrack(0)), before));

    // A batch of nothing importable opens no progress batch.
    importer().importBatchToMainTrack({f.text}, -1);
    EXPECT_FALSE(tracker().active());
}

// A file that cannot be imported is named to the user with the reason, and
// the view it briefly took (the placeholder selected for trimming, the
// playhead on it) goes back to what the user had: the clip selected before,
// its trim focus and the playhead where it stood.
struct FailedImportCase {
    const char *name;
    std::function<QString()> makeFile;
    const char *reasonKey;
};

void PrintTo(const FailedImportCase &c, std::ostream *os) { *os << c.name; }

class FailedImportTable : public ImportControllerTest, public ::testing::WithParamInterface<FailedImportCase> {};

TEST_P(FailedImportTable, NamesTheFileAndGivesTheViewBack) {
    const FailedImportCase &c = GetParam();
    addMainSlices({{0, 4'000'000}, {4'000'000, 5'000'000}});
    const std::vector<SliceView> before = trackView(fx.videoTrack(0));
    fx.session.setTrimClipId(QStringLiteral("orig-1"));
    fx.session.playback()->seek(1500);
    ASSERT_TRUE(pumpUntil([&] { return fx.session.playheadMs() == 1500; }));
    std::vector<std::pair<QString, QString>> failures;
    QObject::connect(&importer(), &ImportController::importFailed,
                     [&](const QString &file, const QString &key) { failures.emplace_back(file, key); });

    const QString path = c.makeFile();
    importer().importBatchToMainTrack({path}, -1);
    ASSERT_EQ(fx.videoTrack(0).items.size(), 3u) << "the placeholder is in at once";
    EXPECT_NE(fx.session.selectedClipId(), QStringLiteral("orig-1"));
    ASSERT_TRUE(settle());

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, QFileInfo(path).fileName());
    EXPECT_EQ(failures[0].second, QString::fromLatin1(c.reasonKey));
    EXPECT_TRUE(sameViews(trackView(fx.videoTrack(0)), before));
    EXPECT_EQ(fx.session.selectedClipId(), QStringLiteral("orig-1"));
    EXPECT_EQ(fx.session.trimClipId(), QStringLiteral("orig-1"));
    EXPECT_TRUE(pumpUntil([&] { return fx.session.playheadMs() == 1500; })) << fx.session.playheadMs();
}

QString writeTextAs(const char *name) {
    const std::filesystem::path path =
        std::filesystem::path(fixtures().text.toStdString()).parent_path() / name;
    std::ofstream(path) << "plain text, not media\n";
    return QString::fromStdString(path.string());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FailedImportTable,
    ::testing::Values(
        FailedImportCase{"textNamedAsVideo", [] { return writeTextAs("notes-as-video.mp4"); },
                         "message.import_failed_unreadable"},
        FailedImportCase{"soundOnlyVideo",
                         [] { return QString::fromStdString(test::makeAudioFixture("import-sound-only.mp4").string()); },
                         "message.import_failed_no_picture"},
        FailedImportCase{"textNamedAsPhoto", [] { return writeTextAs("notes-as-photo.png"); },
                         "message.import_failed_not_a_picture"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ImportControllerTest, FailedFilesOfABatchAreEachNamedAndTheGoodOnesStay) {
    addMainSlices({{0, 4'000'000}});
    fx.session.setSelectedClipId(QStringLiteral("orig-1"));
    QStringList named;
    QObject::connect(&importer(), &ImportController::importFailed,
                     [&](const QString &file, const QString &) { named << file; });
    const QString bad1 = writeTextAs("batch-bad-1.mp4"), bad2 = writeTextAs("batch-bad-2.mov");
    importer().importBatchToMainTrack({bad1, fixtures().mp4, bad2}, -1);
    ASSERT_TRUE(settle());
    named.sort();
    EXPECT_EQ(named, (QStringList{QStringLiteral("batch-bad-1.mp4"), QStringLiteral("batch-bad-2.mov")}));
    EXPECT_EQ(fx.videoTrack(0).items.size(), 2u) << "the good file stays";

    // A cancelled import is no failure to tell about.
    named.clear();
    importer().importBatchToMainTrack({fixtures().mp4, fixtures().rotated}, -1);
    tracker().cancel();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(named.isEmpty());
}

TEST_F(ImportControllerTest, FailedOverlayPlaceholderLeavesOtherLanesAlone) {
    addMainSlices({{0, 10'000'000}});
    VideoTrack &overlay = fx.videoTrack(1);
    VideoSlice other = makeSlice("lane1", 3'000'000, 1'000'000, 1);
    other.lanePinned = true;
    overlay.items.push_back(other);
    fx.reindex();
    const QString uuid = importer().addVideoSliceToTrack(fixtures().corrupt, "video-1", 1000, 0);
    ASSERT_FALSE(uuid.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return importer().runningWorkers() == 0 && !slice(uuid.toStdString()); }));
    ASSERT_NE(slice("lane1"), nullptr);
    EXPECT_EQ(slice("lane1")->startTimeUs, 3'000'000);
}

TEST_F(ImportControllerTest, FailedMainPlaceholderReversesItsLinkedShift) {
    addMainSlices({{0, 4'000'000}, {4'000'000, 4'000'000}});
    fx.session.setLinkLayersEnabled(true);
    MusicItem music;
    music.uuid = "music-1";
    music.pin.pinStartSec = 1;
    music.startTimeUs = 5'000'000;
    music.sliceDurationUs = 1'000'000;
    music.durationUs = 1'000'000;
    fx.audioTrack(0).items.push_back(music);
    fx.reindex();
    const QString uuid = importer().addVideoSlice(fixtures().corrupt, 4000);
    ASSERT_EQ(fx.audioTrack(0).items[0].startTimeUs, 7'000'000);
    ASSERT_TRUE(pumpUntil([&] { return importer().runningWorkers() == 0 && !slice(uuid.toStdString()); }));
    EXPECT_EQ(fx.audioTrack(0).items[0].startTimeUs, 5'000'000);
    EXPECT_EQ(slice("orig-2")->startTimeUs, 4'000'000);
}

TEST_F(ImportControllerTest, CancelRemovesUnstartedPlaceholdersAndCapsRunningTasks) {
    addMainSlices({{0, 4'000'000}});
    const Fixtures &f = fixtures();
    QStringList paths;
    for (int i = 0; i < 8; ++i)
        paths << (i % 2 ? f.png : f.mp4);
    importer().importBatchToMainTrack(paths, -1);
    EXPECT_EQ(fx.videoTrack(0).items.size(), 9u);
    EXPECT_LE(importer().runningWorkers(), ImportController::kMaxRunningWorkers);
    EXPECT_EQ(importer().queuedWorkers(), 5);
    tracker().cancel();
    EXPECT_FALSE(tracker().active());
    int maxRunning = 0;
    ASSERT_TRUE(pumpUntil([&] { return importer().runningWorkers() == 0 && importer().queuedWorkers() == 0; },
                          &importer(), &maxRunning));
    EXPECT_LE(maxRunning, ImportController::kMaxRunningWorkers);
    // At most the three started tasks can have got past their cancel check.
    EXPECT_LE(fx.videoTrack(0).items.size(), 4u);
    EXPECT_GE(fx.videoTrack(0).items.size(), 1u);
    EXPECT_FALSE(importer().hasOpenBatches());

    // The cancel does not reach imports begun after it.
    const QString uuid = importer().addPhotoSlice(f.png);
    ASSERT_TRUE(pumpUntil([&] { return importer().runningWorkers() == 0; }));
    ASSERT_NE(slice(uuid.toStdString()), nullptr);
    EXPECT_EQ(slice(uuid.toStdString())->mediaInfo.imageWidth, 64);
}

TEST_F(ImportControllerTest, GateRunsThreeTasksAndStartsQueuedOnesInOrder) {
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::mutex orderMutex;
    std::vector<int> order;
    std::atomic<int> finished{0};
    for (int i = 0; i < 5; ++i) {
        importer().enqueueWorker([&, i] {
            const int now = ++running;
            int seen = maxRunning.load();
            while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
            }
            {
                std::lock_guard<std::mutex> lock(orderMutex);
                order.push_back(i);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --running;
            ++finished;
        });
    }
    EXPECT_EQ(importer().runningWorkers(), 3);
    EXPECT_EQ(importer().queuedWorkers(), 2);
    // A slot is given back only by workerFinished, as a delivered answer does.
    ASSERT_TRUE(pumpUntil([&] { return finished.load() == 3; }));
    EXPECT_EQ(importer().queuedWorkers(), 2);
    importer().workerFinished();
    ASSERT_TRUE(pumpUntil([&] { return finished.load() == 4; }));
    importer().workerFinished();
    ASSERT_TRUE(pumpUntil([&] { return finished.load() == 5; }));
    for (int i = 0; i < 3; ++i)
        importer().workerFinished();
    EXPECT_EQ(importer().runningWorkers(), 0);
    EXPECT_LE(maxRunning.load(), 3);
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[3], 3);
    EXPECT_EQ(order[4], 4);
}

TEST_F(ImportControllerTest, ResultsForAClosedProjectAreDropped) {
    addMainSlices({{0, 4'000'000}});
    fx.session.saveProject();
    const Fixtures &f = fixtures();
    importer().importBatchToMainTrack({f.mp4, f.png}, -1);
    fx.session.closeProject();
    // Another project with a slice of the same source path.
    test::TempDir other;
    const std::filesystem::path folder = test::makeProjectFolder(other.path(), {{0, 1'000'000}});
    fx.session.openProject(QString::fromStdString(folder.string()));
    ASSERT_TRUE(fx.session.hasProject());
    VideoSlice same = makeSlice("same-source", 1'000'000, 2'000'000);
    same.mediaInfo.type = kMediaTypeVideo;
    same.mediaInfo.imagePath = f.mp4.toStdString();
    fx.session.project().page().videoTracks[0].items.push_back(same);
    fx.session.rebuildUuidIndex();

    ASSERT_TRUE(settle());
    EXPECT_FALSE(importer().hasOpenBatches());
    ASSERT_NE(slice("same-source"), nullptr);
    EXPECT_EQ(slice("same-source")->mediaInfo.imagePath, f.mp4.toStdString());
    EXPECT_EQ(fx.session.project().page().videoTracks[0].items.size(), 2u);
}

TEST_F(ImportControllerTest, SingleFileRecordsItsOwnUndoStep) {
    addMainSlices({{0, 4'000'000}});
    const QString uuid = importer().addVideoSlice(fixtures().mp4);
    EXPECT_EQ(fx.session.selectedClipId(), uuid);
    ASSERT_TRUE(pumpUntil([&] { return importer().runningWorkers() == 0; }));
    ASSERT_NE(slice(uuid.toStdString()), nullptr);
    EXPECT_EQ(slice(uuid.toStdString())->startTimeUs, 4'000'000);
    EXPECT_TRUE(fx.session.canUndo());
    fx.session.undo();
    EXPECT_EQ(slice(uuid.toStdString()), nullptr);
    EXPECT_EQ(fx.videoTrack(0).items.size(), 1u);
}

TEST_F(ImportControllerTest, MusicBatchWithAFailedCopyIsOneEntryOfTheRest) {
    const QString tone = QString::fromStdString(test::makeAudioFixture("import-tone.wav", 2.0).string());
    const QString missing = QStringLiteral("/nonexistent/folder/gone.mp3");
    const size_t undoBefore = fx.session.commandStack().undoCount();
    importer().importMusicFilesAtTime({tone, tone, missing}, 1'000'000);
    const AudioTrack &track = fx.audioTrack(0);
    ASSERT_EQ(track.items.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(track.items[i].startTimeUs, 1'000'000);
        EXPECT_EQ(track.items[i].laneIndex, static_cast<int>(i));
        EXPECT_TRUE(track.items[i].lanePinned);
    }
    ASSERT_TRUE(pumpUntil([&] { return importer().runningWorkers() == 0 && !importer().hasOpenBatches(); }));
    ASSERT_EQ(fx.audioTrack(0).items.size(), 2u);
    EXPECT_NEAR(static_cast<double>(fx.audioTrack(0).items[0].sliceDurationUs), 2e6, 5e4);
    EXPECT_NE(fx.audioTrack(0).items[0].path.find("/Music/Custom/"), std::string::npos);
    EXPECT_EQ(fx.session.commandStack().undoCount(), undoBefore + 1);
    EXPECT_EQ(fx.session.undoText(), "Import audio clips");
    fx.session.undo();
    EXPECT_TRUE(fx.audioTrack(0).items.empty());
    fx.session.redo();
    EXPECT_EQ(fx.audioTrack(0).items.size(), 2u);
}

struct MusicLaneCase {
    const char *name;
    int64_t anchorUs;
    int expectLane;
};

class MusicLaneTable : public ImportControllerTest, public ::testing::WithParamInterface<MusicLaneCase> {};

TEST_P(MusicLaneTable, NewItemTakesTheLowestFreeLane) {
    MusicItem existing;
    existing.uuid = "long";
    existing.startTimeUs = 0;
    existing.sliceDurationUs = 10'000'000;
    existing.durationUs = 10'000'000;
    existing.lanePinned = true;
    fx.audioTrack(0).items.push_back(existing);
    fx.reindex();
    const QString uuid = importer().addMusicItemAtUs(QStringLiteral("/nonexistent/x.mp3"), GetParam().anchorUs);
    const MusicItem *item = fx.session.findMusicItem(uuid.toStdString());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->laneIndex, GetParam().expectLane);
    ASSERT_TRUE(pumpUntil([&] { return importer().runningWorkers() == 0; }));
    // The copy failed: the item is gone again and left no undo entry.
    EXPECT_EQ(fx.session.findMusicItem(uuid.toStdString()), nullptr);
    EXPECT_FALSE(fx.session.canUndo());
}

INSTANTIATE_TEST_SUITE_P(Import, MusicLaneTable,
                         ::testing::Values(MusicLaneCase{"Overlapping", 7'000'000, 1},
                                           MusicLaneCase{"TouchingEnd", 10'000'000, 0}),
                         [](const ::testing::TestParamInfo<MusicLaneCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(ImportControllerTest, OverlayPhotoBatchIsOneEntry) {
    addMainSlices({{0, 10'000'000}});
    fx.videoTrack(1);
    fx.reindex();
    const Fixtures &f = fixtures();
    importer().importPipImageFilesToTrack({f.png, f.png, f.png}, "video-1", 0);
    const VideoTrack &overlay = fx.videoTrack(1);
    ASSERT_EQ(overlay.items.size(), 3u);
    EXPECT_EQ(overlay.items[0].startTimeUs, 0);
    EXPECT_EQ(overlay.items[1].startTimeUs, 3'000'000);
    EXPECT_EQ(overlay.items[2].startTimeUs, 6'000'000);
    ASSERT_TRUE(settle());
    EXPECT_EQ(fx.session.undoText(), "Import photos");
    fx.session.undo();
    EXPECT_TRUE(fx.videoTrack(1).items.empty());
    EXPECT_EQ(fx.videoTrack(0).items.size(), 1u);
    fx.session.redo();
    EXPECT_EQ(fx.videoTrack(1).items.size(), 3u);
}

// --- Pure rules ---------------------------------------------------------------------

struct SnapCase {
    const char *name;
    bool mainTrack;
    std::vector<std::pair<int64_t, int64_t>> slices;
    int64_t atUs;
    int64_t expectUs;
};

class SnapTable : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapTable, SnapsToTheNearestBoundary) {
    const SnapCase &c = GetParam();
    VideoTrack track;
    for (const auto &[start, duration] : c.slices) {
        VideoSlice s = makeSlice("s", start, duration);
        s.mediaInfo.type = kMediaTypeVideo;
        track.items.push_back(s);
    }
    EXPECT_EQ(session_detail::snapInsertionToClipEdge(track, c.mainTrack, c.atUs), c.expectUs);
}

INSTANTIATE_TEST_SUITE_P(
    Import, SnapTable,
    ::testing::Values(
        SnapCase{"MainNearer", true, {{0, 4'000'000}, {4'000'000, 2'000'000}, {6'000'000, 3'000'000}}, 4'999'000,
                 4'000'000},
        SnapCase{"MainTieGoesToFirst", true, {{0, 4'000'000}, {4'000'000, 2'000'000}, {6'000'000, 3'000'000}},
                 5'000'000, 4'000'000},
        SnapCase{"MainFarForward", true, {{0, 4'000'000}, {4'000'000, 5'000'000}}, 8'600'000, 9'000'000},
        SnapCase{"EmptyTrackKeepsTime", true, {}, 1'234'000, 1'234'000},
        SnapCase{"OverlayWithinAllowance", false, {{10'000'400, 1'000'000}}, 10'001'000, 10'000'400},
        SnapCase{"OverlayAtAllowanceStays", false, {{10'000'000, 1'000'000}}, 10'001'000, 10'001'000}),
    [](const ::testing::TestParamInfo<SnapCase> &info) { return std::string(info.param.name); });

TEST(ImportHelpers, SuffixesAreMatchedCaseInsensitivelyVideoFirst) {
    EXPECT_TRUE(isVideoFilePath("/a/CLIP.MP4"));
    EXPECT_TRUE(isVideoFilePath("/a/anim.gif"));
    EXPECT_FALSE(isImageFilePath("/a/anim.gif"));
    EXPECT_TRUE(isImageFilePath("/a/Photo.JPEG"));
    EXPECT_FALSE(isVideoFilePath("/a/notes.txt"));
    EXPECT_FALSE(isImageFilePath("/a/notes.txt"));
}

} // namespace
} // namespace jx
