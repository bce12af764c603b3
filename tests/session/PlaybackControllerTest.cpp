// The playback controller driven headless: offscreen Qt, SDL's dummy audio
// driver (real-time callbacks), generated media. The log lines are the
// behaviour of mounting and pre-roll, so several tests read them.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>

#include <SDL.h>

#include "core/IProxyResolver.h"
#include "core/MediaAssetPreviewPlayer.h"
#include "core/VideoFrameYuv420.h"
#include "core/audio/AudioMixer.h"
#include "session/CoverFrames.h"
#include "session/PlaybackController.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"

namespace jx::test {
namespace {

void pumpUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

VideoSlice videoClip(const std::string &uuid, const std::filesystem::path &path, int64_t startUs, int64_t beginUs,
                     int64_t durationUs, int64_t mediaDurationUs) {
    VideoSlice s = makeSlice(uuid, startUs, durationUs);
    s.mediaInfo.imagePath = path.string();
    s.mediaInfo.durationUs = mediaDurationUs;
    s.mediaInfo.fps = 30.0;
    s.mediaInfo.hasAudio = true;
    s.beginUs = beginUs;
    s.endUs = beginUs + durationUs;
    return s;
}

// SDL's audio subsystem on the dummy driver the test environment selects;
// without it no output device exists.
struct SdlAudio {
    const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    ~SdlAudio() {
        if (ok)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

// A session with its own mixer on the dummy audio device (or none) and an open project.
struct PlaybackFixture {
    std::optional<SdlAudio> sdl;
    TempDir dir;
    AudioMixer mixer;
    EditorSession session{nullptr};
    PlaybackController &playback = *session.playback();

    explicit PlaybackFixture(bool withDevice = true) {
        if (withDevice) {
            sdl.emplace();
            EXPECT_EQ(mixer.openOutputDevice(48000, 2), 0);
        }
        session.setAudioMixer(&mixer);
        session.newProject(QString::fromStdString((dir / "P").string()));
    }
    ~PlaybackFixture() {
        playback.stop();
        session.setAudioMixer(nullptr);
        mixer.closeOutputDevice();
    }
    void add(const VideoSlice &clip) { session.project().addVideoSlice(clip); }
    void commit() {
        session.refreshDurationAndClampPlayhead();
        session.rebuildCompositionSnapshot();
        session.rebuildUuidIndex();
    }
};

TEST(PlaybackController, SplitThenCutPlaysThroughOnePipelineThenThePreRolledOne) {
    const auto a = makeVideoFixture("play_a.mp4", {.seconds = 2.0});
    const auto b = makeVideoFixture("play_b.mp4", {.seconds = 2.0, .width = 240, .height = 160});
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    PlaybackFixture f;
    // A split in two (continuous in the source), then a cut to another source.
    f.add(videoClip("a1", a, 0, 0, 600'000, 2'000'000));
    f.add(videoClip("a2", a, 600'000, 600'000, 600'000, 2'000'000));
    f.add(videoClip("b1", b, 1'200'000, 0, 800'000, 2'000'000));
    f.commit();
    ASSERT_EQ(f.session.durationMs(), 2000);

    LogCapture log;
    std::vector<qlonglong> playheads;
    QObject::connect(&f.session, &EditorSession::playheadMsChanged, &f.session,
                     [&] { playheads.push_back(f.session.playheadMs()); });
    f.playback.play();
    ASSERT_TRUE(f.session.playing());
    pumpUntil([&] { return !f.session.playing(); }, 15'000);
    ASSERT_FALSE(f.session.playing()) << "playback reaches the project end and stops";

    // Mount, then the swap to the pre-rolled pipeline at the cut.
    EXPECT_EQ(log.count("cut_telemetry: type=mount src='" + a.string() + "'"), 1);
    EXPECT_EQ(log.count("started preroll for next slice 'b1'"), 1);
    EXPECT_EQ(log.count("cut_telemetry: type=swap_prerolled src='" + b.string() + "'"), 1);
    const auto lines = log.lines();
    const auto indexOf = [&](std::string_view text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(text) != std::string::npos)
                return int(i);
        return -1;
    };
    EXPECT_LT(indexOf("type=mount"), indexOf("started preroll"));
    EXPECT_LT(indexOf("started preroll"), indexOf("type=swap_prerolled"));

    // Nothing at the split: the running pipeline continues without a seek,
    // a pre-roll or a rebuild.
    EXPECT_EQ(log.count("[SPLIT-DUP] boundary prevUuid=a1 nextUuid=a2"), 1);
    EXPECT_TRUE(log.contains("needsSeek=false"));
    for (const char *absent : {"swap_same_source_seek", "swap_rebuild", "forcedSeek", "prerollAlloc", "hang ceiling",
                               "preroll rejected", "ensurePipelineOpenAt: PlaybackPipeline::open failed"})
        EXPECT_EQ(log.count(absent), 0) << absent;

    // The gate held the clock for the first picture of each mounted pipeline.
    EXPECT_GE(log.count("video cold-start gate released (post-renderTick)"), 2);
    EXPECT_FALSE(f.playback.coldStartGateArmed());

    // The playhead only moved forward, then parked 1 ms before the end.
    ASSERT_GE(playheads.size(), 20u);
    EXPECT_EQ(playheads.back(), 1999);
    for (size_t i = 1; i + 1 < playheads.size(); ++i)
        EXPECT_LE(playheads[i - 1], playheads[i]) << "sample " << i;
    EXPECT_GT(f.playback.displayedFrames(), 20);
}

TEST(PlaybackController, WithoutAnAudioDeviceEveryCutIsRebuiltOnTheFallbackClock) {
    const auto a = makeVideoFixture("play_a.mp4", {.seconds = 2.0});
    const auto b = makeVideoFixture("play_b.mp4", {.seconds = 2.0, .width = 240, .height = 160});
    PlaybackFixture f(false);
    f.add(videoClip("a1", a, 0, 0, 400'000, 2'000'000));
    f.add(videoClip("b1", b, 400'000, 0, 400'000, 2'000'000));
    f.commit();
    LogCapture log;
    f.playback.play();
    pumpUntil([&] { return !f.session.playing(); }, 10'000);
    EXPECT_FALSE(f.session.playing());
    EXPECT_TRUE(log.contains("EditorSession::play: no audio output device available", spdlog::level::warn));
    EXPECT_EQ(log.count("cut_telemetry: type=swap_rebuild src='" + b.string() + "'"), 1);
    EXPECT_EQ(log.count("started preroll"), 0);
    EXPECT_EQ(f.session.playheadMs(), 799);
}

TEST(PlaybackController, PauseParksThePipelineAndPlayReusesIt) {
    const auto a = makeVideoFixture("play_a.mp4", {.seconds = 2.0});
    PlaybackFixture f;
    f.add(videoClip("a1", a, 0, 0, 2'000'000, 2'000'000));
    f.commit();
    QSignalSpy playing(&f.session, &EditorSession::playingChanged);
    LogCapture log;
    f.playback.play();
    pumpUntil([&] { return f.session.playheadMs() >= 300; }, 5000);
    f.playback.pause();
    EXPECT_FALSE(f.playback.pipelineActive());
    ASSERT_NE(f.playback.activePipeline(), nullptr) << "parked, not closed";
    const qlonglong parkedAt = f.session.playheadMs();
    EXPECT_EQ(playing.count(), 2);
    f.playback.pause();
    EXPECT_EQ(playing.count(), 2) << "pause while paused emits nothing";

    f.playback.play();
    pumpUntil([&] { return f.session.playheadMs() >= parkedAt + 200; }, 5000);
    EXPECT_EQ(log.count("cut_telemetry: type=mount"), 1) << "the same source is reused";
    EXPECT_EQ(log.count("[ensurePipelineOpenAt] same-src"), 1);
    f.playback.stop();
    EXPECT_EQ(f.playback.activePipeline(), nullptr);
}

TEST(PlaybackController, PlayReturnsWhileTheAudioMixIsStuck) {
    const auto a = makeVideoFixture("play_a.mp4", {.seconds = 2.0});
    // Declared before the fixture: the mix-ahead thread may still be inside
    // the stuck pass until the fixture closes the device.
    std::mutex mutex;
    std::condition_variable wake;
    bool entered = false, released = false, playReturned = false;
    PlaybackFixture f;
    f.add(videoClip("a1", a, 0, 0, 2'000'000, 2'000'000));
    f.commit();
    // A mix pass that does not return until released, as a hung read would.
    f.mixer.setCompositionSource([&](int64_t t) {
        std::unique_lock lock(mutex);
        entered = true;
        wake.notify_all();
        wake.wait(lock, [&] { return released; });
        return CompositionFrame{t, {}, {}, {}};
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(wake.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    // Should play() wait for the mix, the watchdog frees it after 10 s and
    // the test fails rather than hangs.
    std::atomic<bool> watchdogFired{false};
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        watchdogFired = !wake.wait_for(lock, std::chrono::seconds(10), [&] { return playReturned; });
        released = true;
        wake.notify_all();
    });
    f.playback.play();
    {
        std::lock_guard lock(mutex);
        playReturned = true;
    }
    wake.notify_all();
    watchdog.join();
    EXPECT_FALSE(watchdogFired.load()) << "play() waited for the audio mix";
    EXPECT_TRUE(f.session.playing());
    // Once the mix runs again, sound and the clock start.
    pumpUntil([&] { return f.session.playheadMs() >= 300; }, 10'000);
    EXPECT_GE(f.session.playheadMs(), 300);
    f.playback.stop();
    f.mixer.setCompositionSource(nullptr);
}

TEST(PlaybackController, SeekClampsAndNudgesStepWholeFrames) {
    PlaybackFixture f;
    VideoSlice clip = makeSlice("c", 0, 10'000'000);
    clip.mediaInfo.fps = 29.97;
    f.add(clip);
    f.commit();
    QSignalSpy completed(&f.session, &EditorSession::seekCompleted);

    struct Case {
        qlonglong ms, expected;
    };
    for (const Case c : {Case{-5, 0}, Case{10'000, 9'999}, Case{4'321, 4'321}}) {
        f.playback.seek(c.ms);
        EXPECT_EQ(f.session.playheadMs(), c.expected) << c.ms;
        EXPECT_EQ(f.mixer.positionUs() / 1000, c.expected) << "the clock follows";
        EXPECT_EQ(completed.takeLast().at(0).toLongLong(), c.expected);
    }
    const int64_t clockBefore = f.mixer.positionUs();
    f.playback.setDisplayPositionMs(20'000);
    EXPECT_EQ(f.session.playheadMs(), 9'999);
    EXPECT_EQ(f.mixer.positionUs(), clockBefore) << "display-only moves leave the clock";

    // 29.97 fps counts as 30: frame 30 becomes 31.
    f.playback.seek(1000);
    f.playback.nudgePlayheadFrames(1);
    EXPECT_EQ(f.session.playheadMs(), 1033);
    f.playback.seek(0);
    f.playback.nudgePlayheadFrames(-1);
    EXPECT_EQ(f.session.playheadMs(), 0);
}

TEST(PlaybackController, EditJumpsFollowTheMainTrackStarts) {
    PlaybackFixture f;
    for (int i = 0; i < 3; ++i)
        f.add(makeSlice("s" + std::to_string(i), i * 5'000'000, 5'000'000));
    f.commit();
    struct Case {
        bool next;
        qlonglong from, to;
    };
    for (const Case c : {Case{true, 7000, 10000}, Case{true, 10000, 0}, Case{false, 7000, 0}, Case{false, 5000, 0},
                         Case{false, 10000, 5000}, Case{false, 12000, 5000}}) {
        f.playback.seek(c.from);
        c.next ? f.playback.jumpToNextEdit() : f.playback.jumpToPrevEdit();
        EXPECT_EQ(f.session.playheadMs(), c.to) << (c.next ? "next from " : "prev from ") << c.from;
        EXPECT_EQ(f.session.selectedClipId().toStdString(), "s" + std::to_string(c.to / 5000));
    }
}

TEST(PlaybackController, OverrideAndSoloSignalOnlyOnChange) {
    PlaybackFixture f;
    f.add(makeSlice("c", 0, 5'000'000));
    f.commit();
    QSignalSpy source(&f.session, &EditorSession::previewFrameSourceChanged);
    f.playback.setPreviewOverrideMs(1200);
    f.playback.setPreviewOverrideMs(1200);
    EXPECT_EQ(source.count(), 1);
    f.playback.clearPreviewOverride();
    f.playback.clearPreviewOverride();
    EXPECT_EQ(source.count(), 2);
    f.playback.setPreviewSoloUuid(QStringLiteral("c"), 0);
    f.playback.setPreviewSoloUuid(QStringLiteral("c"), -3);
    EXPECT_EQ(source.count(), 3) << "a frozen time below 1 ms is stored as 0";
    f.playback.clearPreviewSoloUuid();
    f.playback.clearPreviewSoloUuid();
    EXPECT_EQ(source.count(), 4);
}

TEST(PlaybackController, SegmentPlayStopsOneMillisecondBeforeItsEnd) {
    PlaybackFixture f;
    f.add(makeSlice("c", 0, 5'000'000)); // no media: the clock alone runs
    f.commit();
    QSignalSpy playing(&f.session, &EditorSession::playingChanged);
    f.playback.playSegmentMs(1000, 1200);
    EXPECT_TRUE(f.playback.isSegmentPlaying());
    pumpUntil([&] { return !f.session.playing(); }, 5000);
    EXPECT_EQ(f.session.playheadMs(), 1199);
    EXPECT_FALSE(f.playback.isSegmentPlaying());
    EXPECT_EQ(playing.count(), 3) << "started, paused, and once more for the segment stop";
}

class FixedResolver : public proxy::IProxyResolver {
public:
    std::string source, proxy;
    std::string resolve(const std::string &path) override { return path == source && !proxy.empty() ? proxy : path; }
};

TEST(PlaybackController, AProxyThatBecomesReadyTakesOverThePlayingSource) {
    const auto a = makeVideoFixture("play_a.mp4", {.seconds = 2.0});
    const auto proxyFile = makeVideoFixture("play_a_proxy.mp4", {.seconds = 2.0, .width = 160, .height = 120});
    PlaybackFixture f;
    f.add(videoClip("a1", a, 0, 0, 2'000'000, 2'000'000));
    f.commit();
    auto resolver = std::make_shared<FixedResolver>();
    resolver->source = a.string();
    f.playback.setProxyResolver(resolver);
    const QString source = QString::fromStdString(a.string()), proxy = QString::fromStdString(proxyFile.string());
    LogCapture log;
    f.playback.play();
    pumpUntil([&] { return f.session.playheadMs() >= 300; }, 5000);

    EXPECT_FALSE(f.playback.switchActivePipelineToReadyProxy(source, proxy));
    EXPECT_TRUE(log.contains("reason=resolver-not-ready"));
    resolver->proxy = proxyFile.string();
    const qlonglong before = f.session.playheadMs();
    EXPECT_TRUE(f.playback.switchActivePipelineToReadyProxy(source, proxy));
    EXPECT_TRUE(log.contains("armed (proxy-ready remount)"));
    EXPECT_FALSE(f.playback.switchActivePipelineToReadyProxy(source, proxy));
    EXPECT_TRUE(log.contains("reason=already-opened-proxy"));
    pumpUntil([&] { return f.session.playheadMs() >= before + 200; }, 5000);
    EXPECT_GE(f.session.playheadMs(), before + 200) << "playback continues on the proxy";
    EXPECT_FALSE(f.playback.coldStartGateArmed());
}

// --- Covers -----------------------------------------------------------------------

TEST(PlaybackCover, SampleTimesKeepAFrameInsideTheClip) {
    VideoSlice clip = makeSlice("c", 0, 1'000'000);
    clip.beginUs = 500'000;
    clip.endUs = 1'500'000;
    EXPECT_EQ(PlaybackController::coverSampleSourceUs(clip, 500'000), 516'667);
    EXPECT_EQ(PlaybackController::coverSampleSourceUs(clip, 700'000), 700'000);
    clip.isReverse = true;
    EXPECT_EQ(PlaybackController::coverSampleSourceUs(clip, 500'000), 1'500'000 - 16'667);
    EXPECT_EQ(PlaybackController::coverSampleSourceUs(clip, 700'000), 1'300'000);
    EXPECT_EQ(PlaybackController::coverSampleSourceUs(clip, 5'000'000), 500'000) << "never below the in-point";
}

TEST(PlaybackCover, BakeCropsRotatesAndCovers) {
    QImage image(40, 20, QImage::Format_RGB888);
    image.fill(Qt::red);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixelColor(x, y, Qt::blue);
    CropRectF crop;
    crop.left = 0.6; // left >= right: no crop
    crop.right = 0.4;
    QImage out = PlaybackController::bakeCoverImage(image, crop, 40, 20, 0);
    ASSERT_EQ(out.size(), QSize(40, 20));
    EXPECT_EQ(out.format(), QImage::Format_RGB888);
    EXPECT_EQ(out.pixelColor(2, 10), QColor(Qt::red));

    crop = {};
    crop.left = 0.5; // the right (blue) half only
    out = PlaybackController::bakeCoverImage(image, crop, 10, 10, 0);
    EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::blue));

    // -1 quarter turn is three: a landscape picture turns portrait.
    crop = {};
    out = PlaybackController::bakeCoverImage(image, crop, 20, 40, -1);
    ASSERT_EQ(out.size(), QSize(20, 40));
    EXPECT_EQ(out.pixelColor(10, 2), QColor(Qt::blue)) << "the right half ends on top after three turns";
    EXPECT_TRUE(PlaybackController::bakeCoverImage(QImage(), crop, 10, 10, 0).isNull());
}

TEST(CoverFrames, Yuv420ToRgbUsesLimitedRangeAndRefusesBadGeometry) {
    VideoFrameYuv420 frame;
    frame.width = 2;
    frame.height = 2;
    frame.strides = {2, 1, 1};
    frame.planes[0] = {235, 235, 16, 16};
    frame.planes[1] = {128};
    frame.planes[2] = {128};
    QImage image = cover::yuv420ToQImageManual(frame);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(0, 0, 0));

    VideoFrameYuv420 shortPlane = frame;
    shortPlane.planes[0].resize(3);
    EXPECT_TRUE(cover::yuv420ToQImageManual(shortPlane).isNull());
    VideoFrameYuv420 nv12 = frame;
    nv12.isNv12 = true;
    EXPECT_TRUE(cover::yuv420ToQImageManual(nv12).isNull());
    VideoFrameYuv420 huge;
    huge.width = 20000;
    huge.height = 2;
    huge.strides = {20000, 10000, 10000};
    huge.planes = {std::vector<uint8_t>(40000, 16), std::vector<uint8_t>(10000, 128), std::vector<uint8_t>(10000, 128)};
    EXPECT_TRUE(cover::yuv420ToQImageManual(huge).isNull()) << "a side beyond 16384 is refused";
    VideoFrameYuv420 narrow = frame;
    narrow.strides[0] = 1;
    EXPECT_TRUE(cover::yuv420ToQImageManual(narrow).isNull());
}

TEST(PlaybackCover, RequestsWhileBusyCoalesceToTheLatest) {
    const auto a = makeVideoFixture("cover_a.mp4", {.seconds = 2.0, .withAudio = false});
    PlaybackFixture f;
    f.session.project().page().renderRatioWidth = 1920;
    f.session.project().page().renderRatioHeight = 1080;
    f.add(videoClip("a1", a, 0, 0, 2'000'000, 2'000'000));
    f.commit();
    f.playback.setCoverFolder(QString::fromStdString((f.dir / "covers").string()));
    // The composition itself needs GL (its own suite); here a flat picture of
    // the asked size stands in, so only the queueing is under test.
    f.playback.setCoverComposer([](const EditorSession::CompositionSnapshot &snapshot, int64_t, int w, int h) {
        QImage image;
        if (snapshot.layers) {
            image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
        }
        return image;
    });
    std::vector<std::pair<QUrl, qlonglong>> ready;
    QObject::connect(&f.session, &EditorSession::coverPreviewReady, &f.session,
                     [&](const QUrl &url, qlonglong ms) { ready.emplace_back(url, ms); });
    f.playback.requestCoverPreview(100);
    f.playback.requestCoverPreview(200);
    f.playback.requestCoverPreview(300);
    f.playback.requestCoverPreview(400);
    pumpUntil([&] { return ready.size() >= 2; }, 10'000);
    pumpUntil([] { return false; }, 100); // nothing more arrives
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready[0].second, 100);
    EXPECT_EQ(ready[1].second, 400) << "only the newest waiting request survives";
    for (const auto &[url, ms] : ready) {
        ASSERT_TRUE(url.isLocalFile()) << ms;
        EXPECT_TRUE(url.toLocalFile().startsWith(QString::fromStdString((f.dir / "covers").string())));
        EXPECT_TRUE(url.query().startsWith(QStringLiteral("v=")));
        const QImage saved(url.toLocalFile());
        EXPECT_EQ(saved.size(), QSize(569, 320)) << "16:9 canvas: 569 x 320";
    }
    EXPECT_NE(ready[0].first, ready[1].first) << "each save bumps the version";

    // A time no clip can serve still answers, with an empty URL.
    f.session.closeProject();
    ready.clear();
    f.playback.requestCoverPreview(50);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_TRUE(ready[0].first.isEmpty());
}

TEST(PlaybackCover, CropPreviewOfAPortraitVideo) {
    const auto portrait = makeVideoFixture("cover_portrait.mp4", {.seconds = 1.0, .width = 180, .height = 320,
                                                                  .withAudio = false});
    PlaybackFixture f;
    VideoSlice clip = videoClip("p", portrait, 0, 0, 1'000'000, 1'000'000);
    clip.mediaInfo.imageWidth = 1080;
    clip.mediaInfo.imageHeight = 1920;
    f.add(clip);
    f.commit();
    f.playback.setCoverFolder(QString::fromStdString((f.dir / "covers").string()));
    QUrl url;
    bool answered = false;
    QObject::connect(&f.session, &EditorSession::coverPreviewReady, &f.session, [&](const QUrl &u, qlonglong) {
        url = u;
        answered = true;
    });
    f.playback.requestCoverPreviewForUuid(QStringLiteral("p"), 0);
    pumpUntil([&] { return answered; }, 10'000);
    ASSERT_FALSE(url.isEmpty());
    EXPECT_EQ(QImage(url.toLocalFile()).size(), QSize(720, 1280));
}

// --- The asset preview player and the foreign preview ---------------------------------------

TEST(MediaAssetPreviewPlayer, SeekClampsOnlyToAKnownDuration) {
    const auto a = makeVideoFixture("asset_a.mp4", {.seconds = 2.0});
    AudioMixer mixer;
    MediaAssetPreviewPlayer player(mixer);
    ASSERT_TRUE(player.load(QString::fromStdString(a.string())));
    struct Case {
        qlonglong known, ms, expectedMs;
    };
    for (const Case c : {Case{0, -5, 0}, Case{1'500'000, 2000, 1500}, Case{0, 1200, 1200}}) {
        player.setKnownDurationUs(c.known);
        player.seek(c.ms);
        EXPECT_EQ(player.positionMs(), c.expectedMs) << c.ms << " with known " << c.known;
    }
}

TEST(MediaAssetPreviewPlayer, AFileWithoutStreamsFailsToLoad) {
    TempDir dir;
    writeFile(dir / "not_media.mp4", "plain text");
    AudioMixer mixer;
    MediaAssetPreviewPlayer player(mixer);
    LogCapture log;
    EXPECT_FALSE(player.load(QString::fromStdString((dir / "not_media.mp4").string())));
    EXPECT_TRUE(log.contains("media asset preview: failed to open", spdlog::level::warn));
    player.play();
    EXPECT_FALSE(player.playing()) << "an empty player does not play";
}

TEST(MediaAssetPreviewPlayer, PlayingPastTheKnownDurationRewindsAndPauses) {
    const auto a = makeVideoFixture("asset_a.mp4", {.seconds = 2.0});
    SdlAudio sdl;
    AudioMixer mixer;
    MediaAssetPreviewPlayer player(mixer);
    ASSERT_TRUE(player.load(QString::fromStdString(a.string())));
    EXPECT_TRUE(mixer.isOutputDeviceOpen()) << "load opens the device when it is closed";
    player.setKnownDurationUs(300'000);
    QSignalSpy playing(&player, &MediaAssetPreviewPlayer::playingChanged);
    player.play();
    pumpUntil([&] { return !player.playing(); }, 5000);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.positionMs(), 0);
    EXPECT_EQ(playing.count(), 2);
}

TEST(PlaybackController, ForeignPreviewDrivesTheControlClockAndEndsCleanly) {
    const auto a = makeVideoFixture("asset_a.mp4", {.seconds = 2.0});
    PlaybackFixture f;
    QSignalSpy source(&f.session, &EditorSession::previewFrameSourceChanged);
    EXPECT_FALSE(f.playback.startForeignPreview(QString::fromStdString((f.dir / "missing.mp4").string()), 1, 1000));
    EXPECT_EQ(f.playback.foreignPlayer(), nullptr);
    EXPECT_FALSE(f.session.foreignPreviewActive());

    ASSERT_TRUE(f.playback.startForeignPreview(QString::fromStdString(a.string()), 1, 2000));
    EXPECT_EQ(source.count(), 1);
    EXPECT_TRUE(f.session.foreignPreviewActive());
    ASSERT_NE(f.playback.foreignPlayer(), nullptr);
    EXPECT_TRUE(f.playback.foreignPlayer()->playing()) << "a video starts at once";
    pumpUntil([&] { return f.session.effectivePreviewUs() >= 200'000; }, 5000);
    EXPECT_GE(f.session.effectivePreviewUs(), 200'000) << "the preview time follows the player's clock";
    const int beforeStop = source.count(); // the first picture reaching the preview also signals
    f.playback.stopForeignPreview();
    f.playback.stopForeignPreview(); // safe to repeat
    EXPECT_FALSE(f.session.foreignPreviewActive());
    EXPECT_EQ(source.count(), beforeStop + 1);
}

} // namespace
} // namespace jx::test
