// The background-job list: rows follow the job reports, the average and the
// progress stay within 0..100, a project change drops every row, and the
// thumbnail provider answers 100 × 100 or a 1 × 1 placeholder it does not keep.

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

#include "session/SessionqFixture.h"
#include "ui/editor/viewmodel/AsyncTaskListModel.h"
#include "ui/editor/viewmodel/AsyncTaskThumbnailProvider.h"

namespace jx::test {
namespace {

QStringList uuids(const AsyncTaskListModel &m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.data(m.index(i), AsyncTaskListModel::TaskUuidRole).toString();
    return out;
}

TEST(AsyncTaskList, AverageTable) {
    const std::vector<std::pair<std::vector<int>, int>> cases = {
        {{}, 0}, {{33, 50}, 41}, {{100, 0, 0}, 33}, {{150, -20}, 50}, // reports beyond 0..100 are clamped
    };
    for (const auto &[progress, average] : cases) {
        AsyncTaskListModel m;
        for (size_t i = 0; i < progress.size(); ++i) {
            const QString id = QString::number(i);
            m.onJobStarted(id);
            m.onJobProgress(id, progress[i]);
        }
        EXPECT_EQ(m.averageProgress(), average);
        for (int i = 0; i < m.rowCount(); ++i) {
            const int p = m.data(m.index(i), AsyncTaskListModel::ProgressRole).toInt();
            EXPECT_TRUE(p >= 0 && p <= 100) << p;
        }
    }
}

TEST(AsyncTaskList, RowsFollowTheReports) {
    AsyncTaskListModel m;
    QSignalSpy count(&m, &AsyncTaskListModel::countChanged);
    m.onJobProgress("ghost", 50); // never started: no row
    m.onJobStarted("A");
    m.onJobStarted("B");
    m.onJobStarted("C");
    m.onJobStarted("A"); // duplicate: ignored
    EXPECT_EQ(count.count(), 3);
    m.onJobEnded("B");
    m.onJobEnded("nobody");
    EXPECT_EQ(uuids(m), (QStringList{"A", "C"}));
    EXPECT_TRUE(m.hasActiveTasks());

    const QModelIndex first = m.index(0);
    EXPECT_EQ(m.data(first, AsyncTaskListModel::TaskKindRole).toString(), QStringLiteral("cutout"));
    EXPECT_EQ(m.data(first, AsyncTaskListModel::ThumbnailUrlRole).toString(),
              QStringLiteral("image://jxasynctaskthumb/A"));
    EXPECT_FALSE(m.data(first, Qt::DisplayRole).isValid());
    EXPECT_FALSE(m.data(m.index(5), AsyncTaskListModel::TaskUuidRole).isValid());
    EXPECT_EQ(m.roleNames().size(), 4);
}

class AsyncTaskSession : public ::testing::Test, public OpenSessionFixture {};

TEST_F(AsyncTaskSession, ProjectChangeDropsStaleRows) {
    AsyncTaskListModel m(&session);
    m.onJobStarted("A");
    m.onJobStarted("B");
    QSignalSpy count(&m, &AsyncTaskListModel::countChanged);
    session.closeProject();
    EXPECT_EQ(m.count(), 0);
    EXPECT_FALSE(m.hasActiveTasks());
    EXPECT_EQ(m.averageProgress(), 0);
    EXPECT_EQ(count.count(), 1);
}

TEST_F(AsyncTaskSession, ThumbnailIs100SquareAndAMissingSliceIsNotCachedBlank) {
    AsyncTaskThumbnailProvider provider(&session);
    QSize size;
    QImage first = provider.requestImage("p1", &size, QSize(400, 400));
    EXPECT_EQ(size, QSize(1, 1));
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);

    // The slice arrives later: its real still is served then.
    const QString png = QString::fromStdString((folder() / "still.png").string());
    QImage source(320, 200, QImage::Format_RGB32);
    source.fill(Qt::red);
    ASSERT_TRUE(source.save(png));
    VideoSlice slice = makeSlice("p1", 0, 2 * kSec);
    slice.mediaInfo.type = kMediaTypePhoto;
    slice.mediaInfo.imagePath = png.toStdString();
    videoTrack(0).items.push_back(slice);
    reindex();
    QImage second = provider.requestImage("p1", &size, QSize(400, 400));
    EXPECT_EQ(size, QSize(100, 100));
    EXPECT_EQ(second.size(), QSize(100, 100));
}

} // namespace
} // namespace jx::test
