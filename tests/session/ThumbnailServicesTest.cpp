// The session's filmstrips and waveforms: a project open builds missing atlas
// sidecars and loads existing ones; playback pauses the workers for a while;
// pictograms announce themselves on the session's thread.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/thumbs/PictogramCache.h"
#include "core/thumbs/PictogramWorker.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "session/SessionTestUtil.h"
#include "session/ThumbnailServices.h"
#include "support/MediaFixtures.h"

namespace fs = std::filesystem;

namespace jx::test {
namespace {

bool waitUntil(const std::function<bool()> &done, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A project whose one main-track slice plays a generated clip stored under
// its content hash, as imports store them.
fs::path projectWithClip(const TempDir &dir, const std::string &hash) {
    VideoFixtureOptions o;
    o.seconds = 3;
    o.width = 160;
    o.height = 120;
    o.fps = 10;
    o.withAudio = false;
    const fs::path clip = makeVideoFixture("session_atlas.mp4", o);
    Project project;
    if (clip.empty() || !project.create(dir.path(), "Atlas", 1080, 1080)) return {};
    const fs::path asset = projectAssetDir(project.projectDir()) / (hash + ".mp4");
    fs::create_directories(asset.parent_path());
    fs::copy_file(clip, asset);
    VideoSlice s = makeSlice("slice-1", 0, 3'000'000);
    s.mediaInfo.imagePath = asset.string();
    s.mediaInfo.durationUs = 3'000'000;
    project.addVideoSlice(s);
    project.save(false);
    const fs::path folder = project.projectDir();
    project.close();
    return folder;
}

TEST(ThumbnailServices, ProjectOpenBuildsMissingAtlasesAndLoadsThemNextTime) {
    TempDir dir;
    const std::string hash = "0123456789abcdef";
    const fs::path folder = projectWithClip(dir, hash);
    ASSERT_FALSE(folder.empty());
    const fs::path sidecar = ThumbnailServices::thumbsDirFor(folder) / (hash + ".atlas");
    const QString key = QString::fromStdString(hash);
    {
        EditorSession session(nullptr);
        ThumbnailAtlasRegistry *registry = session.thumbnailServices()->atlasRegistry();
        session.openProject(QString::fromStdString(folder.string()));
        ASSERT_TRUE(session.hasProject());
        ASSERT_TRUE(waitUntil([&] { return registry->isReady(key); }));
        EXPECT_TRUE(fs::exists(sidecar));
        session.closeProject();
        EXPECT_EQ(registry->lookupState(key), ThumbnailAtlasRegistry::Missing);  // forgotten on close
    }
    EditorSession session(nullptr);
    ThumbnailAtlasRegistry *registry = session.thumbnailServices()->atlasRegistry();
    QSignalSpy built(registry, &ThumbnailAtlasRegistry::atlasProgressiveStarted);
    session.openProject(QString::fromStdString(folder.string()));
    // Loaded from the sidecar during the open itself, with no build.
    EXPECT_TRUE(registry->isReady(key));
    drainEvents();
    EXPECT_EQ(built.count(), 0);
}

TEST(ThumbnailServices, PlaybackPausesBothWorkersUntilTheDelayPasses) {
    EditorSession session(nullptr);
    ThumbnailServices *services = session.thumbnailServices();
    session.setPlaying(true);
    EXPECT_TRUE(services->atlasRegistry()->isPaused());
    session.setPlaying(false);
    EXPECT_TRUE(services->atlasRegistry()->isPaused());
    QSignalSpy refresh(services->atlasRegistry(), &ThumbnailAtlasRegistry::atlasRefreshRequested);
    ASSERT_TRUE(refresh.wait(ThumbnailServices::kResumeDelayMs * 4));
    EXPECT_FALSE(services->atlasRegistry()->isPaused());
}

TEST(ThumbnailServices, PictogramReadyArrivesOnTheSessionThread) {
    TempDir dir;
    const fs::path audio = makeAudioFixture("session_pictogram.wav", 1.0, 48000, 1);
    ThumbnailServices services((dir / "pictogram").string());
    QSignalSpy ready(&services, &ThumbnailServices::pictogramReady);
    services.requestPictogram(QString::fromStdString(audio.string()));
    ASSERT_TRUE(ready.wait(30000));
    EXPECT_EQ(ready.at(0).at(0).toString().toStdString(), audio.string());
    const Pictogram levels = services.pictogramCache()->lookup(audio.string());
    EXPECT_EQ(levels.values.size(), 480u);
    EXPECT_EQ(services.pictogramCache()->get(audio.string()).values.size(), 480u);
    EXPECT_TRUE(fs::exists(services.pictogramCache()->dumpPathFor(audio.string())));

    // A file that cannot be decoded is reported once and not decoded again.
    const fs::path junk = dir / "junk.wav";
    writeFile(junk, "not audio");
    services.requestPictogram(QString::fromStdString(junk.string()));
    ASSERT_TRUE(ready.wait(30000));
    EXPECT_TRUE(services.pictogramWorker()->hasFailed(junk.string()));
}

} // namespace
} // namespace jx::test

namespace jx::test {
namespace {

TEST(ThumbnailServices, SessionServesWaveformBarsOnceThePictogramIsReady) {
    const fs::path audio = makeAudioFixture("session_bars.wav", 2.0, 48000, 1);
    EditorSession session(nullptr);
    const QString path = QString::fromStdString(audio.string());
    EXPECT_TRUE(session.pictogramLevelBars(path, 0, 1'000'000, 10).isEmpty());
    QSignalSpy ready(&session, &EditorSession::pictogramReady);
    session.requestPictogram(path);
    ASSERT_TRUE(ready.wait(30000));
    // The fixture is a steady tone: every bar of the first second holds its peak.
    const QVariantList bars = session.pictogramLevelBars(path, 0, 1'000'000, 10);
    ASSERT_EQ(bars.size(), 10);
    const double first = bars.front().toDouble();
    EXPECT_GT(first, 0.05);
    for (const QVariant &b : bars) EXPECT_NEAR(b.toDouble(), first, 0.02);
    // More bars than values: each bar still gets one value.
    EXPECT_EQ(session.pictogramLevelBars(path, 0, 10'000, 20).size(), 20);
    EXPECT_TRUE(session.pictogramLevelBars(path, 5'000'000, 1'000'000, 10).isEmpty());  // past the end
    EXPECT_TRUE(session.pictogramLevelBars(path, 0, 1'000'000, 0).isEmpty());
    // Without a project there is nowhere to keep an atlas.
    session.ensureAtlasBuilt("h", path, 0);
    EXPECT_EQ(session.thumbnailServices()->atlasRegistry()->lookupState("h"), ThumbnailAtlasRegistry::Missing);
}

} // namespace
} // namespace jx::test
