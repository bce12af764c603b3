#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "support/TestEnvironment.h"
#include "ui/home/CircularAvatarImageProvider.h"
#include "ui/home/model/HomeProjectListModel.h"

using jx::HomeProjectListModel;

namespace {

TEST(HomeLabels, DurationLabel) {
    const std::pair<std::int64_t, const char *> cases[] = {
        {0, "0:00"}, {-5, "0:00"}, {999, "0:00"}, {59'999, "0:59"}, {60'000, "1:00"}, {3'600'000, "60:00"},
        {4'503'000, "75:03"},
    };
    for (const auto &[ms, label] : cases) EXPECT_EQ(jx::formatDurationLabel(ms), label) << ms;
}

TEST(HomeLabels, AgoLabel) {
    constexpr std::int64_t now = 1'800'000'000'000;
    constexpr std::int64_t day = 86'400'000;
    const std::pair<std::int64_t, const char *> cases[] = {
        {59'999, "just now"},      {60'000, "1 min ago"},       {119'999, "1 min ago"},
        {120'000, "2 mins ago"},   {3'599'999, "59 mins ago"},  {3'600'000, "1 hour ago"},
        {86'399'999, "23 hours ago"}, {day, "yesterday"},       {2 * day, "2 days ago"},
        {6 * day, "6 days ago"},   {7 * day, "1 week ago"},     {13 * day, "1 week ago"},
        {14 * day, "2 weeks ago"}, {29 * day, "4 weeks ago"},   {30 * day, "1 month ago"},
        {59 * day, "1 month ago"}, {364 * day, "12 months ago"}, {365 * day, "1 year ago"},
        {730 * day, "2 years ago"}, {-60'000, "just now"},
    };
    for (const auto &[diff, label] : cases) EXPECT_EQ(jx::formatAgoLabel(now - diff, now), label) << diff;
    EXPECT_EQ(jx::formatAgoLabel(0, now), "just now");
}

TEST(HomeProjectListModel, RolesAndBounds) {
    HomeProjectListModel model;
    model.setEntries({{"/p/a", "A", 2, 61'000, 10, "file:///p/a/cover.jpg?v=10", true, "/p/a/.author_avatar.png"}});
    const QModelIndex row = model.index(0);
    EXPECT_EQ(model.roleNames().size(), 10);
    EXPECT_EQ(model.data(row, HomeProjectListModel::DurationLabelRole).toString(), "1:01");
    EXPECT_EQ(model.data(row, HomeProjectListModel::ThumbColorRole).value<QColor>(), QColor("#1C1E21"));
    EXPECT_EQ(model.data(row, HomeProjectListModel::AvatarPathRole).toString(), "/p/a/.author_avatar.png");
    EXPECT_FALSE(model.data(model.index(1), HomeProjectListModel::TitleRole).isValid());
    EXPECT_FALSE(model.data(row, Qt::UserRole + 11).isValid());
    EXPECT_EQ(model.rowCount(row), 0);
}

TEST(HomeProjectListModel, SortedInsertPutsTiesInFront) {
    HomeProjectListModel model;
    model.setEntries({{"/a", "", 0, 0, 30}, {"/b", "", 0, 0, 20}, {"/c", "", 0, 0, 10}});
    EXPECT_EQ(model.insertByLastModified({"/tie", "", 0, 0, 20}), 1);
    EXPECT_EQ(model.insertByLastModified({"/old", "", 0, 0, 1}), 4);
    EXPECT_EQ(model.insertByLastModified({"/new", "", 0, 0, 99}), 0);
}

TEST(CircularAvatarImageProvider, SizesCropAndTransparentCorners) {
    jx::test::TempDir tmp;
    // A JPEG under a ".png" name, 200 x 400: top half red, bottom half blue.
    QImage portrait(200, 400, QImage::Format_RGB32);
    portrait.fill(Qt::red);
    for (int y = 200; y < 400; ++y)
        for (int x = 0; x < 200; ++x) portrait.setPixel(x, y, qRgb(0, 0, 255));
    const QString path = QString::fromStdString((tmp / "avatar.png").string());
    ASSERT_TRUE(portrait.save(path, "JPG"));

    jx::CircularAvatarImageProvider provider;
    struct Case {
        QSize requested;
        int side;
    };
    for (const Case c : {Case{QSize(), 100}, Case{QSize(0, 0), 100}, Case{QSize(48, 32), 32}, Case{QSize(100, 100), 100}}) {
        QSize size;
        const QImage img = provider.requestImage(path, &size, c.requested);
        EXPECT_EQ(size, QSize(c.side, c.side));
        EXPECT_EQ(img.size(), QSize(c.side, c.side));
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(img.pixel(c.side - 1, c.side - 1)), 0);
        EXPECT_EQ(qAlpha(img.pixel(c.side / 2, c.side / 2)), 255);
    }
    // The centred square of the 100 x 200 scaled picture keeps rows 50..149:
    // red above the middle, blue below.
    const QImage img = provider.requestImage(path, nullptr, QSize(100, 100));
    EXPECT_GT(qRed(img.pixel(50, 30)), 200);
    EXPECT_GT(qBlue(img.pixel(50, 70)), 200);

    QSize size(5, 5);
    EXPECT_TRUE(provider.requestImage(QString::fromStdString((tmp / "missing.png").string()), &size, {}).isNull());
    EXPECT_EQ(size, QSize(0, 0));
}

} // namespace
