// The session's audio appliers, live fades, denoise job scheduling and the
// voice-effect prewarm.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/audio/VoiceEffectCatalog.h"
#include "core/audio/denoise/AudioDenoiseJob.h"
#include "core/audio/voicefx/VoiceFxProcessorCache.h"
#include "editor/PropertyCommands.h"
#include "project/CompositionLayer.h"
#include "session/SessionqFixture.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"

using namespace jx;
using namespace jx::test;
using core::audio::denoise::AudioDenoiseJob;

namespace {

class AudioJobsTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        VideoSlice a = makeSlice("a", 0, 2 * kSec);
        VideoSlice b = makeSlice("b", 2 * kSec, 2 * kSec);
        a.mediaInfo.imagePath = "/media/a.mp4";
        b.mediaInfo.imagePath = "/media/b.mp4";
        videoTrack(0).items = {a, b};
        audioTrack(0).items = {makeMusic("m", 0, 4 * kSec)};
        reindex();
        session.commandStack().clear();
    }
    bool canUndo() { return session.commandStack().canUndo(); }
};

TEST_F(AudioJobsTest, AppliersReportWhetherTheProjectChangedAndOnlyChangesAreRecorded) {
    QSignalSpy changed(&session, &EditorSession::clipChanged);
    // A changed value: one undo entry and the slice's row on its track.
    EXPECT_TRUE(session.pushSliceAudioCommand("b", true, 0.5));
    EXPECT_TRUE(canUndo());
    EXPECT_TRUE(session.findVideoSlice("b")->audioMuted);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][1].toInt(), 1);
    EXPECT_EQ(changed[0][2].toInt(), -1);
    EXPECT_EQ(changed[0][3].toString(), "video-0");
    session.commandStack().clear();

    // The current values push nothing; an unknown clip is refused.
    EXPECT_TRUE(session.pushSliceAudioCommand("b", true, 0.5));
    EXPECT_FALSE(session.pushSliceAudioCommand("nobody", true, 0.5));
    EXPECT_FALSE(canUndo());

    // A command whose applier fails is not an undo entry.
    struct Case {
        const char *what;
        std::function<std::unique_ptr<UndoCommand>()> make;
    };
    const Case cases[] = {
        {"slice audio", [&] { return std::make_unique<SetSliceAudioCommand>("x", false, 1.0, true, 1.0, session.makeSliceAudioApplyFn()); }},
        {"slice denoise", [&] { return std::make_unique<SetSliceDenoiseCommand>("x", false, 1, true, 2, session.makeSliceDenoiseApplyFn()); }},
        {"music denoise", [&] { return std::make_unique<SetMusicDenoiseCommand>("x", false, 1, true, 2, session.makeMusicDenoiseApplyFn()); }},
        {"slice voice", [&] { return std::make_unique<SetSliceVoiceEffectCommand>("x", 0, 3, session.makeSliceVoiceEffectApplyFn()); }},
        {"music voice", [&] { return std::make_unique<SetSliceVoiceEffectCommand>("x", 0, 3, session.makeMusicVoiceEffectApplyFn()); }},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(session.commandStack().push(c.make())) << c.what;
        EXPECT_FALSE(canUndo()) << c.what;
    }

    // Known items: recorded, and undo restores the old value.
    EXPECT_TRUE(session.commandStack().push(
        std::make_unique<SetMusicDenoiseCommand>("m", false, 1, true, 3, session.makeMusicDenoiseApplyFn())));
    EXPECT_TRUE(session.project().page().audioTracks[0].items[0].denoiseEnabled);
    EXPECT_TRUE(session.commandStack().push(
        std::make_unique<SetSliceVoiceEffectCommand>("a", 0, 0, session.makeSliceVoiceEffectApplyFn())));
    session.undo();
    session.undo();
    EXPECT_FALSE(session.project().page().audioTracks[0].items[0].denoiseEnabled);
}

TEST_F(AudioJobsTest, LiveFadePatchesTheSnapshotWithoutMarkingTheProject) {
    session.rebuildCompositionSnapshot();
    session.project().save(false);
    ASSERT_FALSE(session.project().isModified());
    EXPECT_TRUE(session.applySliceFade("a", 300'000, 400'000, true));
    EXPECT_FALSE(session.project().isModified());
    bool found = false;
    for (const CompositionLayer &layer : *session.compositionSnapshot().layers)
        if (layer.sliceUuid == "a") {
            found = true;
            EXPECT_EQ(layer.fadeInUs, 300'000);
            EXPECT_EQ(layer.fadeOutUs, 400'000);
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(session.applySliceFade("a", 300'000, 400'000, false));
    EXPECT_TRUE(session.project().isModified());
    EXPECT_FALSE(session.applySliceFade("nobody", 1, 1, true));
}

class DenoiseJobsTest : public AudioJobsTest {
protected:
    void SetUp() override {
        AudioJobsTest::SetUp();
        source = QString::fromStdString(makeAudioFixture("denoise_source.wav", 0.5).string());
        ASSERT_FALSE(source.isEmpty());
        session.setDenoiseJobStarter([this](const QString &path, int level, auto cache) {
            starts.emplace_back(path, level);
            return new AudioDenoiseJob(path.toStdString(), level, std::move(cache), {}, &session);
        });
    }
    QString source;
    std::vector<std::pair<QString, int>> starts;
};

TEST_F(DenoiseJobsTest, RequestsStartJobsKeyedBySourceAndLevel) {
    LogCapture log;
    ASSERT_NE(session.denoiseCache(), nullptr);
    session.maybeScheduleDenoiseJob(source, 7);
    EXPECT_TRUE(log.contains("level=1 cacheHit=false"));
    EXPECT_TRUE(session.isDenoiseJobInflight(source, 1));

    // The same level again supersedes the running job; another level runs beside it.
    session.maybeScheduleDenoiseJob(source, 1);
    EXPECT_EQ(log.count("cancelInflightDenoiseJob: cancelling prior job for"), 1);
    session.maybeScheduleDenoiseJob(source, 2);
    EXPECT_EQ(log.count("cancelInflightDenoiseJob: cancelling prior job for"), 1);
    EXPECT_EQ(starts, (std::vector<std::pair<QString, int>>{{source, 1}, {source, 1}, {source, 2}}));
    EXPECT_TRUE(session.isDenoiseJobInflight(source, 2));

    // An empty path starts nothing; a cancel reaches every level of the source.
    session.maybeScheduleDenoiseJob(QString(), 1);
    EXPECT_EQ(starts.size(), 3u);
    session.cancelInflightDenoiseJob(source);
    EXPECT_EQ(log.count("cancelInflightDenoiseJob: cancelling prior job for"), 3);
}

TEST_F(DenoiseJobsTest, OpeningSchedulesEveryDenoisedItemOfThePage) {
    VideoSlice &a = videoTrack(0).items[0];
    a.mediaInfo.imagePath = source.toStdString();
    a.denoiseEnabled = true;
    a.denoiseLevel = 3;
    MusicItem &m = audioTrack(0).items[0];
    m.path = source.toStdString();
    m.denoiseEnabled = true;
    m.denoiseLevel = 0;
    session.scheduleDenoiseJobsForPage();
    EXPECT_EQ(starts, (std::vector<std::pair<QString, int>>{{source, 3}, {source, 0}}));
}

TEST_F(AudioJobsTest, PrewarmPicksTheClipsThePlayheadReachesFirst) {
    TempDir dir;
    writeFile(dir / "voice_effects.json",
              R"([{"items": [{"itemID": 3, "name": "Kid", "params": [{"type": 7, "valueDict": {"0": 1.5}}]}]}])");
    ASSERT_TRUE(session.voiceEffectCatalog().load(dir.path().string()));

    std::vector<CompositionLayer> layers;
    auto add = [&](const std::string &uuid, int64_t start, int effect) {
        CompositionLayer layer;
        layer.sliceUuid = uuid;
        layer.startUs = start;
        layer.endUs = start + kSec;
        layer.voiceEffect = effect;
        layers.push_back(layer);
    };
    for (int i = 9; i >= 1; --i)
        add("after-" + std::to_string(i), (10 + i) * kSec, 3); // nine after the playhead, latest first
    add("unknown-effect", 5 * kSec, 99);
    add("no-effect", 5 * kSec, 0);
    add("under", 5 * kSec, 3);

    const std::vector<VoiceFxClipSpan> chosen = session.prewarmVoiceFxForPlayhead(layers, 5 * kSec + 10);
    std::vector<std::string> keys;
    for (const VoiceFxClipSpan &span : chosen)
        keys.push_back(span.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"under", "after-1", "after-2", "after-3", "after-4", "after-5",
                                              "after-6", "after-7"}));
}

} // namespace
