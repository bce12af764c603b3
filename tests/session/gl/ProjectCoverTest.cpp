// The project cover: the three choices written into the project folder, the
// queries of the cover dialog, and the refresh that follows edits.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "project/CoverModel.h"
#include "session/PlaybackController.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"

namespace jx::test {
namespace {

namespace fs = std::filesystem;

fs::path redVideo() {
    const auto path = privateHome() / "project_cover_red.mp4";
    if (!fs::exists(path))
        runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x240:r=30:d=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                   path.string()});
    return path;
}

struct CoverFixture {
    TempDir dir;
    EditorSession session{nullptr};
    fs::path coverPng() const { return session.project().projectDir() / "Cover" / "cover.png"; }
    fs::path listThumb() const { return session.project().folder().pageDir() / "coverImage.png"; }
    CoverFixture(bool withClip = true) {
        session.newProject(QString::fromStdString((dir / "P").string()));
        if (withClip) {
            VideoSlice clip = makeSlice("red", 0, 1'000'000);
            clip.mediaInfo.imagePath = redVideo().string();
            clip.mediaInfo.durationUs = 1'000'000;
            session.project().addVideoSlice(clip);
            session.refreshDurationAndClampPlayhead();
            session.rebuildCompositionSnapshot();
        }
    }
};

TEST(ProjectCover, WithoutAProjectEveryQueryIsEmpty) {
    EditorSession session(nullptr);
    EXPECT_EQ(session.currentCoverType(), 0);
    EXPECT_EQ(session.currentCoverFrameMs(), 0);
    EXPECT_TRUE(session.currentCoverImagePath().isEmpty());
    EXPECT_TRUE(session.currentCoverImageUrl().isEmpty());
    EXPECT_FALSE(session.isUserPinnedCover());
}

TEST(ProjectCover, AFrameCoverIsComposedAtTheCanvasAspect) {
    CoverFixture f;
    ASSERT_TRUE(f.session.setProjectCanvasSize(1920, 1080));
    QSignalSpy changed(&f.session, &EditorSession::coverChanged);
    QSignalSpy events(&f.session, &EditorSession::usageEvent);
    f.session.setCoverFromFrame(-5);
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.at(0).at(0).toString(), QStringLiteral("cover_set"));
    EXPECT_EQ(events.at(0).at(1).toMap(), (QVariantMap{{QStringLiteral("source"), QStringLiteral("frame")}}));
    EXPECT_EQ(f.session.currentCoverType(), int(CoverType::Timeline));
    EXPECT_EQ(f.session.currentCoverFrameMs(), 0);
    EXPECT_TRUE(f.session.isUserPinnedCover());
    ASSERT_EQ(changed.count(), 1);
    const QImage cover(QString::fromStdString(f.coverPng().string()));
    ASSERT_EQ(cover.size(), QSize(1920, 1080));
    EXPECT_EQ(cover.pixelColor(960, 540).red() > 200, true);
    EXPECT_EQ(QImage(QString::fromStdString(f.listThumb().string())).size(), QSize(1067, 600));
    EXPECT_EQ(f.session.currentCoverImagePath().toStdString(), f.coverPng().string());
    EXPECT_TRUE(f.session.currentCoverImageUrl().query().startsWith(QStringLiteral("v=")));

    f.session.resetCover();
    EXPECT_EQ(f.session.currentCoverType(), int(CoverType::Normal));
    EXPECT_FALSE(f.session.isUserPinnedCover());
    EXPECT_EQ(changed.count(), 2) << "the generated cover is written at once";
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events.at(1).at(0).toString(), QStringLiteral("cover_reset"));
    EXPECT_TRUE(events.at(1).at(1).toMap().isEmpty());
}

TEST(ProjectCover, AnEmptyMainTrackTakesNoFrameCover) {
    CoverFixture f(false);
    QSignalSpy events(&f.session, &EditorSession::usageEvent);
    f.session.setCoverFromFrame(1000);
    EXPECT_EQ(f.session.currentCoverType(), int(CoverType::Normal));
    EXPECT_EQ(events.count(), 0) << "nothing was set";
    EXPECT_FALSE(fs::exists(f.coverPng()));
}

TEST(ProjectCover, APickedImageIsCutToTheCanvasAspectAndStaysPinned) {
    CoverFixture f;
    ASSERT_TRUE(f.session.setProjectCanvasSize(1080, 1920));
    QImage wide(4000, 1000, QImage::Format_RGB888);
    wide.fill(Qt::green);
    const QString picked = QString::fromStdString((f.dir / "wide.png").string());
    ASSERT_TRUE(wide.save(picked));

    QSignalSpy events(&f.session, &EditorSession::usageEvent);
    f.session.setCoverFromImage(picked);
    f.session.setCoverFromImage(picked);
    EXPECT_EQ(f.session.currentCoverType(), int(CoverType::Photo));
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events.at(1).at(1).toMap().value(QStringLiteral("source")).toString(), QStringLiteral("image"));
    int pinnedFiles = 0;
    for (const auto &entry : fs::directory_iterator(f.session.project().projectDir() / "Cover"))
        pinnedFiles += entry.path().filename() != "cover.png" ? 1 : 0;
    EXPECT_EQ(pinnedFiles, 2) << "earlier picks stay in the folder";
    EXPECT_EQ(QImage(QString::fromStdString(f.coverPng().string())).size(), QSize(563, 1000));

    // A pinned file that went missing is not replaced by a generated cover.
    const std::string pinned = f.session.project().folder().brief().coverModel.typeFilenameMap.at(2);
    fs::remove(f.session.project().projectDir() / "Cover" / pinned);
    LogCapture log;
    QSignalSpy changed(&f.session, &EditorSession::coverChanged);
    f.session.writeProjectCover();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(log.contains("writeProjectCover (Photo): pinned cover"));
    EXPECT_EQ(QImage(QString::fromStdString(f.coverPng().string())).size(), QSize(563, 1000));

    LogCapture missing;
    f.session.setCoverFromImage(QString::fromStdString((f.dir / "absent.png").string()));
    EXPECT_TRUE(missing.contains("setCoverFromImage: source missing"));
    EXPECT_EQ(events.count(), 2) << "a pick that failed reports nothing";
}

TEST(ProjectCover, TheGeneratedCoverFollowsEditsButWaitsForPlaybackToStop) {
    CoverFixture f;
    QSignalSpy changed(&f.session, &EditorSession::coverChanged);
    f.session.setPlaying(true);
    f.session.project().markModified();
    // The refresh comes due and is held back, not written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.session.coverRefreshWaitsForPlayback(); }, 10000));
    EXPECT_EQ(changed.count(), 0) << "deferred while playing";
    f.session.setPlaying(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 10000));
    EXPECT_TRUE(fs::exists(f.coverPng()));
}

TEST(ProjectCover, LegacyCoversServeUntilTheFirstRewriteRemovesThem) {
    CoverFixture f;
    const fs::path legacy = f.session.project().projectDir() / "cover.jpg";
    QImage old(8, 8, QImage::Format_RGB888);
    old.fill(Qt::gray);
    ASSERT_TRUE(old.save(QString::fromStdString(legacy.string())));
    writeFile(f.session.project().projectDir() / "cover_custom.png", "x");
    EXPECT_EQ(f.session.currentCoverImagePath().toStdString(), legacy.string());
    f.session.writeProjectCover();
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_FALSE(fs::exists(f.session.project().projectDir() / "cover_custom.png"));
    EXPECT_EQ(f.session.currentCoverImagePath().toStdString(), f.coverPng().string());
}

} // namespace
} // namespace jx::test
