// Cutout matte jobs shared per source window and cancelled per clip, and the
// memo of matte files, against a store and jobs driven by the test.

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include <QPointer>
#include <QSignalSpy>

#include "session/CutoutMatteService.h"
#include "session/ExportController.h"
#include "session/SessionqFixture.h"

using namespace jx;
using namespace jx::test;

namespace {

class FakeJob : public CutoutMatteJob {
public:
    FakeJob(QString key, QObject *parent) : CutoutMatteJob(parent), key_(std::move(key)) {}
    QString key() const override { return key_; }
    void start() override { started_ = true; }
    void cancel() override { cancelled = true; }
    bool started_ = false;
    bool cancelled = false;

private:
    QString key_;
};

class FakeStore : public CutoutMatteService {
public:
    std::optional<std::filesystem::path> findCoveringMatte(const std::string &source, int64_t begin,
                                                           int64_t end) const override {
        ++lookups;
        for (const auto &[path, window] : mattes)
            if (window.source == source && window.begin <= begin && end <= window.end) return path;
        return std::nullopt;
    }
    CutoutMatteJob *makeJob(const std::string &source, int64_t begin, int64_t end, const std::filesystem::path &,
                            QObject *parent) override {
        auto *job = new FakeJob(QString::fromStdString(source + "|" + std::to_string(begin) + "|" + std::to_string(end)),
                                parent);
        jobs.push_back(job);
        windows.emplace_back(begin, end);
        return job;
    }
    struct Window {
        std::string source;
        int64_t begin, end;
    };
    std::map<std::string, Window> mattes;
    std::vector<QPointer<FakeJob>> jobs;
    std::vector<std::pair<int64_t, int64_t>> windows;
    mutable int lookups = 0;
};

class CutoutMatteTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        auto clip = [](const char *uuid, int64_t start) {
            VideoSlice s = makeSlice(uuid, start, 2 * kSec);
            s.mediaInfo.imagePath = "/media/person.mp4";
            s.mediaInfo.durationUs = 10 * kSec;
            s.beginUs = 1 * kSec;
            s.endUs = 3 * kSec;
            s.videoCutoutInfo = CutoutState{};
            return s;
        };
        videoTrack(0).items = {clip("a", 0), clip("b", 2 * kSec), makeSlice("plain", 4 * kSec, kSec)};
        reindex();
        store = std::make_shared<FakeStore>();
        session.setCutoutMatteService(store);
    }
    std::shared_ptr<FakeStore> store;
};

TEST_F(CutoutMatteTest, ClipsOfOneWindowShareAJobAndEachCancelsOnlyItself) {
    QSignalSpy started(&session, &EditorSession::cutoutJobStarted);
    QSignalSpy finished(&session, &EditorSession::cutoutJobFinished);
    QSignalSpy cancelled(&session, &EditorSession::cutoutJobCancelled);
    session.startCutoutJob("a");
    session.startCutoutJob("b");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(store->jobs.size(), 2u);
    EXPECT_FALSE(store->jobs[1]) << "the second job of one window is dropped";
    ASSERT_TRUE(store->jobs[0]);
    EXPECT_TRUE(store->jobs[0]->started_);
    EXPECT_EQ(store->windows[0], (std::pair<int64_t, int64_t>{500'000, 3'500'000})); // padded by 0.5 s
    Q_EMIT store->jobs[0]->started(store->jobs[0]->key());
    EXPECT_EQ(started.size(), 2);

    session.cancelInflightCutoutJob("a");
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_FALSE(store->jobs[0]->cancelled);
    EXPECT_TRUE(session.isCutoutJobRunning("b"));
    EXPECT_FALSE(session.isCutoutJobRunning("a"));
    session.cancelInflightCutoutJob("b");
    EXPECT_TRUE(store->jobs[0]->cancelled);
    EXPECT_FALSE(session.isCutoutJobRunning("b"));
    // The cancelled job's report reaches no clip.
    Q_EMIT store->jobs[0]->finished(store->jobs[0]->key(), false);
    EXPECT_EQ(finished.size(), 0);
}

TEST_F(CutoutMatteTest, AFinishedJobReachesEverySubscriberAndTheMemoFindsTheNewMatte) {
    QSignalSpy finished(&session, &EditorSession::cutoutJobFinished);
    EXPECT_FALSE(session.cutoutMatteInfo("a").has_value());
    session.startCutoutJob("a");
    session.startCutoutJob("b");
    store->mattes["/cache/m1.mp4"] = {"/media/person.mp4", 500'000, 3'500'000};
    // The memo still answers from before the job finished.
    EXPECT_FALSE(session.cutoutMatteInfo("a").has_value());
    Q_EMIT store->jobs[0]->finished(store->jobs[0]->key(), true);
    EXPECT_EQ(finished.size(), 2);
    EXPECT_EQ(session.cutoutMatteInfo("a"), std::filesystem::path("/cache/m1.mp4"));
    EXPECT_EQ(session.exporter()->services().cutoutMattePath("b"), "/cache/m1.mp4");
    EXPECT_FALSE(session.cutoutMatteInfo("plain").has_value());

    // A covered clip finishes at once, without a job; the playhead moves into it.
    session.setPlayheadUs(9 * kSec);
    session.startCutoutJob("b");
    EXPECT_EQ(store->jobs.size(), 2u);
    EXPECT_EQ(finished.size(), 3);
    EXPECT_TRUE(finished.back()[1].toBool());
    EXPECT_EQ(session.playheadUs(), 2 * kSec);
}

TEST_F(CutoutMatteTest, OtherThreadsReadTheSnapshotNotTheProject) {
    store->mattes["/cache/m1.mp4"] = {"/media/person.mp4", 0, 10 * kSec};
    session.rebuildCompositionSnapshot();
    std::optional<std::filesystem::path> fromWorker;
    std::thread worker([&] { fromWorker = session.cutoutMatteInfo("a"); });
    worker.join();
    EXPECT_EQ(fromWorker, std::filesystem::path("/cache/m1.mp4"));
}

} // namespace
