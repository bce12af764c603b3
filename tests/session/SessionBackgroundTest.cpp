// Background work around playback, seeks and a hidden window, and the asset
// keys of filmstrip atlases.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "session/ImportController.h"
#include "session/PlaybackController.h"
#include "session/SessionTestUtil.h"
#include "session/ThumbnailServices.h"
#include "support/LogCapture.h"

namespace jx::test {
namespace {

TEST(SessionBackground, ASeekRestartsTheResumeDelayOfAtlasAndPictogramWork) {
    EditorSession session(nullptr);
    ThumbnailAtlasRegistry *registry = session.thumbnailServices()->atlasRegistry();
    session.setPlaying(true);
    EXPECT_TRUE(registry->isPaused());
    QTest::qWait(1000);
    session.playback()->seek(0);
    QTest::qWait(700); // 1700 ms after the start, 700 ms after the seek
    EXPECT_TRUE(registry->isPaused()) << "the seek restarted the 1500 ms delay";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !registry->isPaused(); }, ThumbnailServices::kResumeDelayMs * 4));
    session.setPlaying(false);
}

TEST(SessionBackground, HiddenWindowFlagLogsEachChangeOnce) {
    EditorSession session(nullptr);
    LogCapture log;
    session.setBackgroundActivityPaused(true);
    session.setBackgroundActivityPaused(true);
    EXPECT_TRUE(session.backgroundActivityPaused());
    session.setBackgroundActivityPaused(false);
    EXPECT_EQ(log.count("EditorSession: background activity paused -> true"), 1);
    EXPECT_EQ(log.count("EditorSession: background activity paused -> false"), 1);
}

TEST(SessionBackground, AssetHashIsTheFileStem) {
    EditorSession session(nullptr);
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), QString()},
        {QStringLiteral("/assets/dir/"), QString()},
        {QStringLiteral("/assets/0123456789abcdef.png"), QStringLiteral("0123456789abcdef")},
        {QStringLiteral("/assets/clip.final.mp4"), QStringLiteral("clip.final")},
    };
    for (const auto &[path, hash] : cases)
        EXPECT_EQ(session.assetHashFromImagePath(path), hash) << path.toStdString();
    EXPECT_NE(session.atlasRegistryObject(), nullptr);
}

TEST(SessionBackground, AnImportInFlightAnswersItsProvisionalAtlasKey) {
    TempDir dir;
    EditorSession session(nullptr);
    session.newProject(QString::fromStdString((dir / "P").string()));
    session.project().addVideoSlice(makeSlice("placeholder", 0, 1'000'000));
    session.rebuildUuidIndex();
    writeFile(dir / "source.mp4", "not decoded here");
    QSignalSpy changed(&session, &EditorSession::pendingAssetHashChanged);
    EXPECT_TRUE(session.pendingAssetHash(QStringLiteral("placeholder")).isEmpty());
    session.importer()->applyImportThumbnailKickoff(QStringLiteral("placeholder"),
                                                    QString::fromStdString((dir / "source.mp4").string()), 1'000'000,
                                                    0, 0);
    EXPECT_FALSE(session.pendingAssetHash(QStringLiteral("placeholder")).isEmpty());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("placeholder"));
}

} // namespace
} // namespace jx::test
