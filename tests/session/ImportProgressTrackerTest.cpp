// The import progress card's counts: batches, item reports, weights,
// thumbnails and proxies in the bar, and cancel.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "session/EditorSession.h"
#include "session/ImportProgressTracker.h"

namespace jx {
namespace {

struct Report {
    enum Kind { Done, Failed, Thumb } kind;
    const char *key;
};

struct TrackerCase {
    const char *name;
    bool thumbnails;
    bool proxies;
    bool copied;
    int total;
    std::vector<Report> reports;
    bool activeAfter;
    int done;
    int failed;
    double fraction;
};

class TrackerTable : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(TrackerTable, CountsAndFraction) {
    const TrackerCase &c = GetParam();
    EditorSession session(nullptr);
    ImportProgressTracker tracker(&session);
    tracker.setOptionsSource([&] { return ImportProgressTracker::BatchOptions{c.thumbnails, c.proxies, c.copied}; });
    tracker.beginBatch(c.total);
    for (const Report &r : c.reports) {
        if (r.kind == Report::Done)
            tracker.markDone(r.key);
        else if (r.kind == Report::Failed)
            tracker.markFailed(r.key);
        else
            tracker.markThumbnailReady(r.key);
    }
    EXPECT_EQ(tracker.active(), c.activeAfter);
    EXPECT_EQ(tracker.doneCount(), c.done);
    EXPECT_EQ(tracker.failedCount(), c.failed);
    EXPECT_NEAR(tracker.fraction(), c.fraction, 1e-9);
    EXPECT_FALSE(tracker.cancelling());
}

using R = Report;
INSTANTIATE_TEST_SUITE_P(
    Batches, TrackerTable,
    ::testing::Values(
        TrackerCase{"ThreeDone", false, false, true, 3, {{R::Done, "a"}, {R::Done, "b"}, {R::Done, "c"}}, false, 3, 0,
                    1.0},
        TrackerCase{"DoneAndFailed", false, false, true, 2, {{R::Done, "a"}, {R::Failed, "b"}}, false, 1, 1, 0.5},
        TrackerCase{"ProxiesNoneQueued", false, true, true, 2, {{R::Done, "a"}, {R::Failed, "b"}}, false, 1, 1, 0.6},
        TrackerCase{"DoneTwiceCountsOnce", false, false, true, 2, {{R::Done, "a"}, {R::Done, "a"}}, true, 1, 0, 0.5},
        TrackerCase{"FailedAfterDoneNotCounted", false, false, true, 2, {{R::Done, "a"}, {R::Failed, "a"}}, true, 1,
                    0, 0.5},
        TrackerCase{"FailedTwiceCountsOnce", false, false, true, 3, {{R::Failed, "a"}, {R::Failed, "a"}}, true, 0, 1,
                    0.0},
        TrackerCase{"ThumbnailsWaitForThumb", true, false, true, 1, {{R::Done, "a"}}, true, 0, 0, 0.3},
        TrackerCase{"ThumbnailsReferencedWeights", true, false, false, 1, {{R::Done, "a"}}, true, 0, 0, 0.05},
        TrackerCase{"ThumbnailsThenReady", true, false, true, 1, {{R::Done, "a"}, {R::Thumb, "a"}}, false, 1, 0, 1.0},
        TrackerCase{"ThumbnailBeforeDone", true, false, true, 1, {{R::Thumb, "a"}, {R::Done, "a"}}, false, 1, 0,
                    1.0}),
    [](const ::testing::TestParamInfo<TrackerCase> &info) { return std::string(info.param.name); });

TEST(ImportProgressTracker, BeginWhileActiveExtendsTheBatch) {
    EditorSession session(nullptr);
    ImportProgressTracker tracker(&session);
    tracker.beginBatch(3);
    tracker.markDone("a");
    tracker.beginBatch(2);
    EXPECT_TRUE(tracker.active());
    EXPECT_EQ(tracker.totalCount(), 5);
    EXPECT_EQ(tracker.doneCount(), 1);
    tracker.markDone("a"); // still known: not counted again
    EXPECT_EQ(tracker.doneCount(), 1);
}

TEST(ImportProgressTracker, IdleReportsAndCancelChangeNothing) {
    EditorSession session(nullptr);
    ImportProgressTracker tracker(&session);
    QSignalSpy changed(&tracker, &ImportProgressTracker::changed);
    tracker.markDone("a");
    tracker.markFailed("b");
    tracker.cancel();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(tracker.doneCount(), 0);
    EXPECT_EQ(tracker.failedCount(), 0);
}

TEST(ImportProgressTracker, CancelEndsTheBatchKeepingCounts) {
    EditorSession session(nullptr);
    ImportProgressTracker &tracker = *session.importProgress();
    tracker.beginBatch(4);
    tracker.markDone("a");
    tracker.cancel();
    EXPECT_FALSE(tracker.active());
    EXPECT_EQ(tracker.doneCount(), 1);
    EXPECT_EQ(tracker.totalCount(), 4);
    // A new batch starts from zero.
    tracker.beginBatch(1);
    EXPECT_EQ(tracker.doneCount(), 0);
    EXPECT_EQ(tracker.totalCount(), 1);
}

TEST(ImportProgressTracker, SessionExposesTrackerToQml) {
    EditorSession session(nullptr);
    const QVariant value = session.property("importProgress");
    QObject *tracker = value.value<QObject *>();
    ASSERT_NE(tracker, nullptr);
    for (const char *name : {"active", "totalCount", "doneCount", "failedCount", "fraction", "cancelling"})
        EXPECT_TRUE(tracker->property(name).isValid()) << name;
    EXPECT_NE(session.property("importer").value<QObject *>(), nullptr);
}

} // namespace
} // namespace jx
