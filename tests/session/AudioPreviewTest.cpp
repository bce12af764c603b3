// The mixer's timeline composition and the library file preview player,
// driven on a mixer without an output device (its wall clock runs the preview).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/audio/AudioMixer.h"
#include "session/AudioFilePlayer.h"
#include "session/SessionTestUtil.h"
#include "session/TimelineCompositionSource.h"
#include "support/MediaFixtures.h"

namespace jx::test {
namespace {

void pumpUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(TimelineCompositionSource, SoundingLayersAtTheTimeInStackingOrder) {
    TempDir dir;
    EditorSession session(nullptr);
    const auto source = makeTimelineCompositionSource(&session);
    EXPECT_TRUE(source(0).layers.empty()) << "no project, no layers";

    session.newProject(QString::fromStdString((dir / "P").string()));
    Project &project = session.project();
    VideoSlice video = makeSlice("v", 0, 1'000'000);
    video.mediaInfo.imagePath = "/x/v.mp4";
    project.addVideoSlice(video);
    for (MusicItem music : {makeMusic("late", 500'000, 1'000'000, 0), makeMusic("early", 0, 1'000'000, 1)}) {
        music.path = "/x/" + music.uuid + ".mp3";
        project.addMusicItem(music);
    }
    session.rebuildCompositionSnapshot();

    const auto uuids = [&](int64_t t) {
        std::vector<std::string> out;
        const CompositionFrame frame = source(t);
        EXPECT_EQ(frame.timeUs, t);
        for (const CompositionLayer &l : frame.layers) out.push_back(l.sliceUuid);
        return out;
    };
    EXPECT_EQ(uuids(0).size(), 2u);
    EXPECT_EQ(uuids(600'000).size(), 3u);
    EXPECT_EQ(uuids(1'000'000), std::vector<std::string>{"late"}) << "span ends are exclusive";
    const CompositionFrame frame = source(600'000);
    EXPECT_TRUE(std::is_sorted(frame.layers.begin(), frame.layers.end(),
                               [](const CompositionLayer &a, const CompositionLayer &b) { return a.zOrder < b.zOrder; }));

    // A previewed library asset replaces the timeline.
    session.setForeignPreview(QStringLiteral("/x/asset.mp4"), 1, 3'000'000);
    ASSERT_EQ(source(0).layers.size(), 1u);
    EXPECT_EQ(source(0).layers[0].sourcePath, "/x/asset.mp4");
    session.clearForeignPreview();
}

struct PlayerFixture {
    EditorSession session{nullptr};
    AudioMixer mixer;
    AudioFilePlayer player{&session, mixer};
    std::vector<std::string> signals;
    PlayerFixture() {
        QObject::connect(&player, &AudioFilePlayer::loadedChanged, [this] { signals.push_back("loaded"); });
        QObject::connect(&player, &AudioFilePlayer::playingChanged, [this] { signals.push_back("playing"); });
        QObject::connect(&player, &AudioFilePlayer::positionChanged, [this] { signals.push_back("position"); });
        QObject::connect(&player, &AudioFilePlayer::finished, [this] { signals.push_back("finished"); });
    }
};

TEST(AudioFilePlayer, AFailedLoadPlaysNothing) {
    PlayerFixture f;
    TempDir dir;
    EXPECT_FALSE(f.player.load(QString::fromStdString((dir / "missing.mp3").string())));
    EXPECT_EQ(f.player.durationUs(), 0);
    f.player.play();
    EXPECT_FALSE(f.player.isPlaying());
    EXPECT_EQ(f.signals, std::vector<std::string>{"loaded"});
}

TEST(AudioFilePlayer, PlaysToTheEndThenGivesTheMixerBack) {
    PlayerFixture f;
    ASSERT_TRUE(f.player.load(QString::fromStdString(makeAudioFixture("preview_short.wav", 0.3).string())));
    EXPECT_NEAR(double(f.player.durationUs()), 300'000.0, 5'000.0);

    // Seeks clamp to the file; while paused they leave the mixer alone.
    f.mixer.setPositionUs(42);
    f.player.seekMs(-5);
    EXPECT_EQ(f.player.positionUs(), 0);
    f.player.seekMs(10'000);
    EXPECT_EQ(f.player.positionUs(), f.player.durationUs());
    EXPECT_EQ(f.mixer.positionUs(), 42);
    f.player.seekMs(100);

    f.signals.clear();
    f.player.play();
    EXPECT_TRUE(f.player.isPlaying());
    EXPECT_TRUE(f.player.previewInstalled());
    EXPECT_GE(f.mixer.positionUs(), 100'000) << "the mixer clock is the position in the file";
    pumpUntil([&] { return !f.signals.empty() && f.signals.back() == "finished"; }, 5000);
    ASSERT_GE(f.signals.size(), 4u);
    const std::vector<std::string> tail(f.signals.end() - 3, f.signals.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"playing", "position", "finished"}));
    EXPECT_EQ(f.player.positionUs(), 0);
    EXPECT_FALSE(f.player.previewInstalled());
    EXPECT_FALSE(f.player.isPlaying());
}

TEST(AudioFilePlayer, StepsAsideForTheTimeline) {
    PlayerFixture f;
    ASSERT_TRUE(f.player.load(QString::fromStdString(makeAudioFixture("preview_long.wav", 5.0).string())));

    // Timeline seek completing while the preview plays: paused, preview kept.
    f.player.play();
    f.signals.clear();
    Q_EMIT f.session.seekCompleted(0);
    EXPECT_FALSE(f.player.isPlaying());
    EXPECT_TRUE(f.player.previewInstalled());
    EXPECT_EQ(f.signals, std::vector<std::string>{"playing"});

    // The timeline starts while the preview is paused: removed without a signal.
    f.signals.clear();
    f.session.setPlaying(true);
    EXPECT_FALSE(f.player.previewInstalled());
    EXPECT_TRUE(f.signals.empty());
    f.session.setPlaying(false);

    // While it plays: the preview yields to the timeline and says so.
    f.player.play();
    EXPECT_FALSE(f.session.playing());
    f.signals.clear();
    f.session.setPlaying(true);
    EXPECT_FALSE(f.player.isPlaying());
    EXPECT_EQ(f.signals, std::vector<std::string>{"playing"});
    f.session.setPlaying(false);

    // Close with nothing playing still hands back the timeline and reports the position.
    f.signals.clear();
    f.player.close();
    EXPECT_EQ(f.signals, std::vector<std::string>{"position"});
}

TEST(AudioFilePlayer, PreviewCompositionHasOneMusicLayerInsideTheFile) {
    const auto source = AudioFilePlayer::previewSource("/a/song.mp3", 2'000'000);
    ASSERT_EQ(source(0).layers.size(), 1u);
    const CompositionFrame frame = source(1'999'999);
    ASSERT_EQ(frame.layers.size(), 1u);
    const CompositionLayer &layer = frame.layers.at(0);
    EXPECT_EQ(layer.kind, kLayerKindAudio);
    EXPECT_EQ(layer.sourcePath, "/a/song.mp3");
    EXPECT_EQ(layer.endUs, 2'000'000);
    EXPECT_TRUE(source(2'000'000).layers.empty());
    EXPECT_TRUE(source(-1).layers.empty());
}

} // namespace
} // namespace jx::test
