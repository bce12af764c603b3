// The session's side of reverse bakes, against a baker that reports on the
// test's command: queued sources at open, reverse records from a ready bake,
// the forward revert of a cancelled one, and calls of a closed project dropped.

#include <gtest/gtest.h>

#include <map>
#include <QSignalSpy>

#include "session/ReverseBakeService.h"
#include "session/SessionqFixture.h"

using namespace jx;
using namespace jx::test;

namespace {

class FakeBaker : public ReverseBakeService {
public:
    bool start(const std::filesystem::path &folder) override {
        folder_ = folder;
        running_ = startSucceeds;
        return startSucceeds;
    }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    void enqueue(const std::string &source) override { queued.push_back(source); }
    void cancel(const std::string &key) override {
        cancelled.push_back(key);
        if (onFinished) onFinished(key, index.at(key), ReverseBakeResult::Cancelled);
    }
    std::optional<ReverseBakeEntry> lookup(const std::string &key) const override {
        const auto it = index.find(key);
        return it == index.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::pair<std::string, ReverseBakeEntry>> lookupByPath(const std::string &source) const override {
        for (const auto &[key, entry] : index)
            if (entry.originalAbsPath == source) return std::pair(key, entry);
        return std::nullopt;
    }
    void setOnStarted(OnStarted c) override { onStarted = std::move(c); }
    void setOnProgress(OnProgress c) override { onProgress = std::move(c); }
    void setOnReady(OnReady c) override { onReady = std::move(c); }
    void setOnFinished(OnFinished c) override { onFinished = std::move(c); }

    bool startSucceeds = true;
    std::vector<std::string> queued, cancelled;
    std::map<std::string, ReverseBakeEntry> index;
    OnStarted onStarted;
    OnProgress onProgress;
    OnReady onReady;
    OnFinished onFinished;
    std::filesystem::path folder_;
    bool running_ = false;
};

const std::string kSource = "/media/source.mp4";

class ReverseBakeTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        auto reversed = [](const std::string &uuid, int64_t start, int64_t beginUs, int64_t endUs) {
            VideoSlice s = makeSlice(uuid, start, 3 * kSec);
            s.mediaInfo.imagePath = kSource;
            s.mediaInfo.durationUs = 10 * kSec;
            s.isReverse = true;
            s.beginUs = beginUs;
            s.endUs = endUs;
            return s;
        };
        VideoSlice forward = makeSlice("forward", 9 * kSec, kSec);
        forward.mediaInfo.imagePath = kSource;
        videoTrack(0).items = {reversed("r1", 0, 2 * kSec, 5 * kSec), reversed("r2", 3 * kSec, 4 * kSec, 0),
                               reversed("r3", 6 * kSec, 12 * kSec, 0), forward};
        reindex();
        session.commandStack().clear();
        baker = std::make_shared<FakeBaker>();
        baker->index["k1"] = {kSource, "source_rev.mp4", 10 * kSec};
    }
    const VideoSlice *slice(const char *uuid) { return session.findVideoSlice(uuid); }
    std::shared_ptr<FakeBaker> baker;
};

TEST_F(ReverseBakeTest, WiringQueuesMissingBakesAndReadyBakesBecomeReverseRecords) {
    session.setReverseBakeService(baker);
    EXPECT_TRUE(baker->isRunning());
    EXPECT_EQ(baker->folder_, folder() / "Reversed");
    EXPECT_TRUE(std::filesystem::is_directory(folder() / "Reversed"));
    EXPECT_EQ(baker->queued, (std::vector<std::string>{kSource, kSource, kSource}));

    QSignalSpy progress(&session, &EditorSession::reverseJobProgress);
    QSignalSpy finished(&session, &EditorSession::reverseJobFinished);
    baker->onProgress("k1", {0, 0});
    baker->onProgress("k1", {3, 4});
    baker->onReady("k1", baker->index["k1"]);
    drainEvents();
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress[0][1].toInt(), 0);
    EXPECT_EQ(progress[1][1].toInt(), 75);
    EXPECT_EQ(progress[1][0].toString(), QString::fromStdString(kSource));
    EXPECT_EQ(progress[2][1].toInt(), 100);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0][1].toBool());

    struct Case {
        const char *uuid;
        int64_t startUs, durationUs;
    };
    // 2-5 s of 10 s; an open end takes media duration minus begin; never negative.
    for (const Case &c : {Case{"r1", 5 * kSec, 3 * kSec}, Case{"r2", 0, 6 * kSec}, Case{"r3", 0, 0}}) {
        const VideoSlice *s = slice(c.uuid);
        ASSERT_TRUE(s->reverseInfo.has_value()) << c.uuid;
        EXPECT_EQ(s->reverseInfo->startUs, c.startUs) << c.uuid;
        EXPECT_EQ(s->reverseInfo->durationUs, c.durationUs) << c.uuid;
        EXPECT_EQ(s->reverseInfo->mediaInfo.imagePath, (folder() / "Reversed" / "source_rev.mp4").string());
        EXPECT_EQ(s->reverseInfo->mediaInfo.durationUs, 10 * kSec);
    }
    EXPECT_FALSE(slice("forward")->reverseInfo.has_value());
    EXPECT_FALSE(session.commandStack().canUndo());
}

TEST_F(ReverseBakeTest, AReadyBakeWithoutDurationUsesTheSlicesMediaDuration) {
    session.setReverseBakeService(baker);
    baker->onReady("k1", {kSource, "r.mp4", 0});
    drainEvents();
    EXPECT_EQ(slice("r1")->reverseInfo->startUs, 5 * kSec);
}

TEST_F(ReverseBakeTest, CancellingTurnsTheSlicesForwardInOneUndoEntry) {
    session.setReverseBakeService(baker);
    QSignalSpy finished(&session, &EditorSession::reverseJobFinished);
    session.cancelReverseJob("/media/unknown.mp4");
    EXPECT_TRUE(baker->cancelled.empty());

    session.cancelReverseJob(QString::fromStdString(kSource));
    drainEvents();
    EXPECT_EQ(baker->cancelled, (std::vector<std::string>{"k1"}));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0][1].toBool());
    for (const char *uuid : {"r1", "r2", "r3"})
        EXPECT_FALSE(slice(uuid)->isReverse) << uuid;
    EXPECT_EQ(session.commandStack().undoText(), "Cancel reverse");

    session.undo();
    for (const char *uuid : {"r1", "r2", "r3"})
        EXPECT_TRUE(slice(uuid)->isReverse) << uuid;
    EXPECT_FALSE(session.commandStack().canUndo());
}

TEST_F(ReverseBakeTest, CallsOfAClosedProjectAreDropped) {
    session.setReverseBakeService(baker);
    const auto ready = baker->onReady;
    ready("k1", baker->index["k1"]); // posted, not yet run
    QSignalSpy finished(&session, &EditorSession::reverseJobFinished);
    session.closeProject();
    EXPECT_FALSE(baker->isRunning());
    EXPECT_FALSE(baker->onReady);
    drainEvents();
    EXPECT_EQ(finished.size(), 0);
}

TEST_F(ReverseBakeTest, AFailedStartQueuesNothing) {
    baker->startSucceeds = false;
    session.setReverseBakeService(baker);
    EXPECT_TRUE(baker->queued.empty());
    EXPECT_TRUE(baker->onReady); // the callbacks stay installed
}

} // namespace
