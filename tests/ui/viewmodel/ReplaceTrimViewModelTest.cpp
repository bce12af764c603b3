// The replace window's view model against a real session, real generated
// media and the real filmstrip registry: the decision between replacing at
// once, refusing and opening the window; the selection and its confirm as one
// undo entry; stale hash results; the atlas wait and its watchdog; and the
// looping audition in the foreign preview. Timers run on a test clock.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>

#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "project/AssetImport.h"
#include "session/ClipEditController.h"
#include "session/TimelineEditFixture.h"
#include "session/ThumbnailServices.h"
#include "support/MediaFixtures.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "ui/editor/viewmodel/ReplaceTrimViewModel.h"
#include "ui/viewmodel/PanelTestSupport.h"

namespace jx::test {
namespace {

struct Media {
    QString video10s;
    QString video4s;
    QString video3s;
    QString png;
    QString text;
};

QString videoFixture(const char *name, double seconds) {
    VideoFixtureOptions o;
    o.seconds = seconds;
    o.width = 160;
    o.height = 120;
    o.fps = 15;
    return QString::fromStdString(makeVideoFixture(name, o).string());
}

const Media &media() {
    static const Media m = [] {
        Media out;
        out.video10s = videoFixture("replace-10s.mp4", 10.0);
        out.video4s = videoFixture("replace-4s.mp4", 4.0);
        out.video3s = videoFixture("replace-3s.mp4", 3.0);
        const std::filesystem::path png = makeImageFixture("replace-still.png", 64, 48);
        out.png = QString::fromStdString(png.string());
        const std::filesystem::path text = png.parent_path() / "replace-notes.txt";
        std::ofstream(text) << "not media";
        out.text = QString::fromStdString(text.string());
        return out;
    }();
    return m;
}

QString hashOf(const QString &path) {
    return QFileInfo(QString::fromStdString(contentHashFileName(path.toStdString()))).completeBaseName();
}

// A hash job that waits until the test lets it answer.
struct GatedHash {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> answered{false};
};

class ReplaceTrimTest : public ::testing::Test, public TimelineEditFixture {
protected:
    void SetUp() override {
        (void)media();
        // m2 shows [0, 4 s] of a 4 s file: its source window is 4 s.
        VideoSlice &m2 = *session.findVideoSlice("m2");
        m2.mediaInfo.imagePath = media().video4s.toStdString();
        m2.mediaInfo.durationUs = 4 * kSec;
        m2.mediaInfo.imageWidth = 160;
        m2.mediaInfo.imageHeight = 120;
        reindex();
    }
    void TearDown() override {
        vm.cancel();
        vm.cancelPreparing();
        // Stale hash jobs finish before the next test starts.
        QThreadPool::globalInstance()->waitForDone();
    }

    ThumbnailAtlasRegistry *registry() { return session.thumbnailServices()->atlasRegistry(); }
    bool waitOpen() { return QTest::qWaitFor([&] { return vm.isOpen(); }, 60000); }
    size_t undoCount() { return session.commandStack().undoCount(); }
    const VideoSlice &m2() { return *session.findVideoSlice("m2"); }

    PanelTestClock clock;
    ControlBarViewModel controlBar{&session};
    ReplaceTrimViewModel vm{&session, &controlBar, nullptr, clock.factory()};
    // Timers in creation order: the loop, the scroll settle, the watchdog.
    PanelTestClock::Timer *loopTimer() { return clock.timer(0); }
};

TEST_F(ReplaceTrimTest, ConfirmReplacesTheClipWithTheChosenStretchAsOneEntry) {
    QSignalSpy preparing(&vm, &ReplaceTrimViewModel::preparingChanged);
    QSignalSpy closed(&vm, &ReplaceTrimViewModel::closeRequested);
    ASSERT_TRUE(vm.requestReplace("m2", media().video10s));
    EXPECT_TRUE(vm.preparing());
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(vm.selectionDurationUs(), 4 * kSec);
    EXPECT_EQ(vm.assetDurationUs(), 10 * kSec);
    EXPECT_EQ(vm.inPointUs(), 0);
    EXPECT_EQ(preparing.count(), 1);

    ASSERT_TRUE(waitOpen()) << "the filmstrip atlas never arrived";
    EXPECT_FALSE(vm.preparing());
    EXPECT_EQ(vm.assetHash(), hashOf(media().video10s));
    EXPECT_EQ(vm.assetHash().size(), 16);
    EXPECT_TRUE(registry()->isReady(vm.assetHash()));
    EXPECT_TRUE(session.foreignPreviewActive()) << "the candidate plays in the preview";
    EXPECT_TRUE(vm.playing());
    EXPECT_TRUE(controlBar.playing());

    vm.scrollToIn(7.5);
    EXPECT_EQ(vm.inPointUs(), 6 * kSec) << "clamped so the selection stays inside the candidate";
    vm.scrollToIn(-1.0);
    EXPECT_EQ(vm.inPointUs(), 0);
    vm.scrollToIn(7.5);

    const size_t before = undoCount();
    vm.confirm();
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(session.foreignPreviewActive()) << "the preview returns to the timeline";
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(m2().beginUs, 6 * kSec);
    EXPECT_EQ(m2().endUs, 10 * kSec);
    EXPECT_EQ(m2().displayDurationUs, 4 * kSec);
    EXPECT_EQ(m2().mediaInfo.durationUs, 10 * kSec);
    expectConsistent("after confirm");
    session.undo();
    EXPECT_EQ(m2().mediaInfo.imagePath, media().video4s.toStdString());
    EXPECT_EQ(m2().endUs, 4 * kSec);
}

TEST_F(ReplaceTrimTest, RequestsAnsweredInsideTheCall) {
    struct Case {
        const char *name;
        QString file;
        bool photoClip;
        bool windowless; // the clip has no source window
        bool prepares;
        bool rejected;
        bool replaced;
        int64_t selectionUs;
    };
    const std::vector<Case> cases = {
        {"3 s video for a 4 s window is too short", media().video3s, false, false, false, true, false, 0},
        {"a photo replaces at once", media().png, false, false, false, false, true, 0},
        {"a file that is no media is refused by the controller", media().text, false, false, false, false, false, 0},
        {"a clip without a source window takes the video at once", media().video3s, false, true, false, false, true,
         0},
        {"a video exactly as long as the window prepares", media().video4s, false, false, true, false, false,
         4 * kSec},
        {"a photo clip is never too short", media().video3s, true, false, true, false, false, 3 * kSec},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VideoSlice &slice = *session.findVideoSlice("m2");
        slice.mediaInfo.type = c.photoClip ? kMediaTypePhoto : kMediaTypeVideo;
        slice.beginUs = 0;
        slice.endUs = c.windowless ? 0 : 4 * kSec;
        slice.mediaInfo.durationUs = c.windowless ? 0 : 4 * kSec;
        const std::string page = pageJson();
        const size_t entries = undoCount();
        QSignalSpy rejected(&vm, &ReplaceTrimViewModel::replaceRejectedTooShort);

        EXPECT_EQ(vm.notifyReplaceRejectedIfTooShort("m2", c.file), c.rejected);
        EXPECT_EQ(rejected.count(), c.rejected ? 1 : 0);
        EXPECT_EQ(pageJson(), page) << "the check commits nothing";

        EXPECT_EQ(vm.requestReplace("m2", c.file), c.prepares);
        EXPECT_EQ(vm.preparing(), c.prepares);
        EXPECT_FALSE(vm.isOpen());
        EXPECT_EQ(rejected.count(), c.rejected ? 2 : 0);
        EXPECT_EQ(undoCount(), entries + (c.replaced ? 1 : 0));
        if (c.replaced) {
            EXPECT_NE(m2().mediaInfo.imagePath.find("/Asset/"), std::string::npos);
        } else {
            EXPECT_EQ(pageJson(), page) << "the clip is untouched";
        }
        if (c.prepares) {
            EXPECT_EQ(vm.selectionDurationUs(), c.selectionUs);
        }
        vm.cancelPreparing();
        EXPECT_FALSE(vm.preparing());
        if (c.replaced)
            session.undo();
    }
}

TEST_F(ReplaceTrimTest, BadRequestsAreIgnored) {
    EXPECT_FALSE(vm.requestReplace("", media().video10s));
    EXPECT_FALSE(vm.requestReplace("m2", ""));
    ReplaceTrimViewModel detached(nullptr, nullptr, nullptr, clock.factory());
    EXPECT_FALSE(detached.requestReplace("m2", media().video10s));
    EXPECT_FALSE(detached.notifyReplaceRejectedIfTooShort("m2", media().video3s));
    EXPECT_FALSE(vm.preparing());
}

TEST_F(ReplaceTrimTest, AHashArrivingAfterCancelOpensNothing) {
    auto gated = std::make_shared<GatedHash>();
    vm.setContentHasher([gated](const QString &) {
        gated->opened.wait();
        gated->answered = true;
        return QStringLiteral("00000000000000aa");
    });
    ASSERT_TRUE(vm.requestReplace("m2", media().video10s));
    QSignalSpy state(&vm, &ReplaceTrimViewModel::stateChanged);
    vm.cancelPreparing();
    EXPECT_FALSE(vm.preparing());
    gated->gate.set_value();
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(gated->answered);
    QCoreApplication::processEvents();
    clock.advance(ReplaceTrimViewModel::kPrepareTimeoutMs);
    EXPECT_FALSE(vm.isOpen());
    EXPECT_TRUE(vm.assetHash().isEmpty());
    EXPECT_EQ(state.count(), 1) << "only the cancel itself";
    EXPECT_EQ(registry()->atlasStateOf("00000000000000aa"), ThumbnailAtlasRegistry::Missing);
}

TEST_F(ReplaceTrimTest, AFailedHashOpensTheWindowWithABlankStrip) {
    vm.setContentHasher([](const QString &) -> QString { throw std::runtime_error("unreadable"); });
    ASSERT_TRUE(vm.requestReplace("m2", media().video10s));
    ASSERT_TRUE(waitOpen());
    EXPECT_TRUE(vm.assetHash().isEmpty());
    EXPECT_TRUE(session.foreignPreviewActive()) << "the candidate still plays";
}

TEST_F(ReplaceTrimTest, OnlyTheSecondRequestsHashIsDelivered) {
    auto gated = std::make_shared<GatedHash>();
    vm.setContentHasher([gated](const QString &path) {
        if (path == media().video10s) {
            gated->opened.wait();
            gated->answered = true;
            return QStringLiteral("00000000000000aa");
        }
        return hashOf(path);
    });
    ASSERT_TRUE(vm.requestReplace("m2", media().video10s));
    ASSERT_TRUE(vm.requestReplace("m2", media().video4s));
    ASSERT_TRUE(waitOpen());
    EXPECT_EQ(vm.assetPath(), media().video4s);
    EXPECT_EQ(vm.assetHash(), hashOf(media().video4s));

    QSignalSpy state(&vm, &ReplaceTrimViewModel::stateChanged);
    gated->gate.set_value();
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(gated->answered);
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.assetHash(), hashOf(media().video4s));
    EXPECT_EQ(state.count(), 0);
    EXPECT_EQ(registry()->atlasStateOf("00000000000000aa"), ThumbnailAtlasRegistry::Missing)
        << "the stale result asked for no filmstrip";
}

TEST_F(ReplaceTrimTest, ABuiltAtlasOpensTheWindowWithTheHash) {
    const QString hash = hashOf(media().video10s);
    session.ensureAtlasBuilt(hash, media().video10s, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return registry()->isReady(hash); }, 60000));
    QSignalSpy ready(registry(), &ThumbnailAtlasRegistry::atlasReady);
    ASSERT_TRUE(vm.requestReplace("m2", media().video10s));
    ASSERT_TRUE(waitOpen());
    EXPECT_EQ(ready.count(), 0) << "opened on the hash, not on a new atlas signal";
}

TEST_F(ReplaceTrimTest, TheWatchdogOpensTheWindowWhenTheAtlasHangs) {
    registry()->setPaused(true);
    QSignalSpy preparing(&vm, &ReplaceTrimViewModel::preparingChanged);
    ASSERT_TRUE(vm.requestReplace("m2", media().video10s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm.assetHash().isEmpty(); }, 30000));
    EXPECT_TRUE(vm.preparing());
    clock.advance(ReplaceTrimViewModel::kPrepareTimeoutMs - 1);
    EXPECT_FALSE(vm.isOpen());
    clock.advance(1);
    EXPECT_TRUE(vm.isOpen());
    EXPECT_EQ(preparing.count(), 2);
    registry()->setPaused(false);
}

TEST_F(ReplaceTrimTest, TheAuditionLoopsOverTheSelectionFromTheInPoint) {
    ASSERT_TRUE(vm.requestReplace("m2", media().video10s));
    ASSERT_TRUE(waitOpen());
    vm.scrollToIn(2.0);
    clock.advance(ReplaceTrimViewModel::kScrollSettleMs); // re-seeks the playing audition
    ASSERT_TRUE(QTest::qWaitFor([&] { return controlBar.playheadMs() >= 2300; }, 10000));
    EXPECT_GT(vm.playheadInSelectionSeconds(), 0.0);

    // Pause, then play again: it resumes at the in point, not where it stopped.
    vm.togglePlay();
    EXPECT_FALSE(vm.playing());
    EXPECT_FALSE(controlBar.playing());
    EXPECT_FALSE(loopTimer()->isActive());
    const qlonglong pausedAt = controlBar.playheadMs();
    vm.togglePlay();
    EXPECT_TRUE(vm.playing());
    EXPECT_TRUE(controlBar.playing());
    EXPECT_GE(controlBar.playheadMs(), 2000);
    EXPECT_LT(controlBar.playheadMs(), pausedAt);

    // The playhead reaching the selection's end starts the next pass.
    controlBar.seekToDisplayedMs(6000);
    EXPECT_GE(controlBar.playheadMs(), 2000);
    EXPECT_LT(controlBar.playheadMs(), 3000);

    // Without a playhead signal at the end, the loop timer does it after
    // twice the selection length.
    ASSERT_TRUE(loopTimer()->isActive());
    EXPECT_EQ(loopTimer()->lastIntervalMs(), 8000);
    controlBar.seekToDisplayedMs(4500);
    clock.advance(8000);
    EXPECT_GE(controlBar.playheadMs(), 2000);
    EXPECT_LT(controlBar.playheadMs(), 3000);
    EXPECT_TRUE(loopTimer()->isActive());

    // Paused, a settled scroll shows the new in point without playing.
    vm.togglePlay();
    vm.scrollToIn(5.0);
    clock.advance(ReplaceTrimViewModel::kScrollSettleMs);
    EXPECT_EQ(controlBar.playheadMs(), 5000);
    EXPECT_FALSE(controlBar.playing());
}

TEST_F(ReplaceTrimTest, ACandidateThePreviewCannotLoadLeavesTheTimelineTransportAlone) {
    // The file probes, then disappears before the preview opens it.
    const std::filesystem::path doomed = folder().parent_path() / "doomed.mp4";
    std::filesystem::copy_file(media().video10s.toStdString(), doomed);
    session.setPlayheadUs(1'500'000);
    ASSERT_TRUE(vm.requestReplace("m2", QString::fromStdString(doomed.string())));
    std::filesystem::remove(doomed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm.isOpen() || !vm.assetHash().isEmpty(); }, 30000));
    clock.advance(ReplaceTrimViewModel::kPrepareTimeoutMs);
    ASSERT_TRUE(vm.isOpen()) << "the window opens without a preview";
    EXPECT_FALSE(session.foreignPreviewActive());
    EXPECT_FALSE(vm.playing());

    vm.togglePlay();
    vm.scrollToIn(3.0);
    clock.advance(ReplaceTrimViewModel::kScrollSettleMs);
    clock.advance(10'000);
    EXPECT_FALSE(session.playing()) << "the timeline does not play in place of the candidate";
    EXPECT_EQ(session.playheadMs(), 1500) << "nor does its playhead move";
    vm.cancel();
    EXPECT_FALSE(session.playing());
}

TEST_F(ReplaceTrimTest, CancelLeavesTheClipAndANewRequestClosesAnOpenWindow) {
    const std::string page = pageJson();
    const size_t entries = undoCount();
    QSignalSpy closed(&vm, &ReplaceTrimViewModel::closeRequested);
    ASSERT_TRUE(vm.requestReplace("m2", media().video10s));
    ASSERT_TRUE(waitOpen());

    // A second pick while the window is open closes it and stops its
    // audition before preparing the new one.
    ASSERT_TRUE(vm.requestReplace("m2", media().video4s));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(vm.isOpen());
    EXPECT_FALSE(session.foreignPreviewActive());
    ASSERT_TRUE(waitOpen());

    vm.cancel();
    EXPECT_EQ(closed.count(), 2);
    EXPECT_FALSE(vm.isOpen());
    EXPECT_FALSE(vm.playing());
    EXPECT_FALSE(session.foreignPreviewActive());
    EXPECT_EQ(undoCount(), entries);
    EXPECT_EQ(pageJson(), page);
}

} // namespace
} // namespace jx::test
