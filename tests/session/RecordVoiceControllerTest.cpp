// Voice-over recording on a real session: a take fed by SDL's disk driver
// lands as one voice clip with one undo entry; cancel removes the takes and
// deletes a file no undo entry can bring back; the eligibility rules; and a
// stop result that outlives its session.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/audio/SdlAudioDriver.h"
#include "editor/CommandStack.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/RecordVoiceController.h"
#include "session/SessionqFixture.h"
#include "support/MediaFixtures.h"

namespace jx {
namespace {

namespace fs = std::filesystem;
using test::makeMusic;
using test::makeSlice;
using test::OpenSessionFixture;

constexpr int64_t kSec = 1'000'000;

bool pumpUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A 440 Hz tone as raw s16le 48 kHz stereo: what the disk driver "hears".
fs::path makeMicInput(const fs::path &dir) {
    const fs::path raw = dir / "mic.raw";
    if (!test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=20", "-ac", "2", "-f",
                          "s16le", "-c:a", "pcm_s16le", raw.string()}))
        return {};
    return raw;
}

std::vector<const MusicItem *> voiceClips(EditorSession &session) {
    std::vector<const MusicItem *> out;
    for (const AudioTrack &t : session.project().page().audioTracks)
        for (const MusicItem &m : t.items)
            if (m.mType == static_cast<int>(AudioType::Voice))
                out.push_back(&m);
    return out;
}

class RecordVoiceControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx.videoTrack(0).items = {makeSlice("main-1", 0, 10 * kSec)};
        fx.session.project().recalculateDuration();
        fx.reindex();
    }
    RecordVoiceController &voice() { return *fx.session.recordVoice(); }
    // One take from the playhead: countdown, about `ms` of capture, stop.
    void recordTake(int ms) {
        voice().requestStart();
        ASSERT_EQ(fx.session.recordState(), EditorSession::Preparing);
        EXPECT_EQ(fx.session.recordCountdownSeconds(), RecordVoiceController::kCountdownSeconds);
        ASSERT_TRUE(pumpUntil([&] { return fx.session.recordState() == EditorSession::Recording; }, 10000));
        pumpFor(ms);
        voice().requestStop();
        EXPECT_EQ(fx.session.recordState(), EditorSession::Generating);
        ASSERT_TRUE(pumpUntil([&] { return fx.session.recordState() == EditorSession::Idle; }, 10000));
    }
    OpenSessionFixture fx;
};

TEST_F(RecordVoiceControllerTest, ADiskFedTakeIsOneVoiceClipAndCancelDeletesItsFile) {
    test::TempDir dir;
    const fs::path mic = makeMicInput(dir.path());
    ASSERT_FALSE(mic.empty());
    test::SdlAudioDriver driver("disk", (dir.path() / "out.raw").string(), mic.string());
    ASSERT_TRUE(driver.ok());

    voice().togglePanel();
    ASSERT_TRUE(fx.session.recordPanelOpen());
    fx.session.setPlayheadUs(1 * kSec);
    EXPECT_TRUE(fx.session.canStartRecord());
    const size_t undoBefore = fx.session.commandStack().undoCount();

    recordTake(1000);
    auto clips = voiceClips(fx.session);
    ASSERT_EQ(clips.size(), 1u);
    const MusicItem take = *clips[0];
    EXPECT_EQ(take.startTimeUs, 1 * kSec);
    EXPECT_GT(take.sliceDurationUs, 500'000);
    EXPECT_LT(take.sliceDurationUs, 3 * kSec);
    EXPECT_EQ(take.durationUs, take.sliceDurationUs);
    EXPECT_TRUE(take.lanePinned);
    EXPECT_EQ(fs::path(take.path).parent_path().filename(), "Custom");
    EXPECT_EQ(fs::path(take.path).filename().string().rfind("voice_", 0), 0u);
    EXPECT_NE(fs::path(take.path).stem().string(), "voice_" + take.uuid) << "the clip's uuid is not the file's";
    ASSERT_TRUE(fs::exists(take.path));
    EXPECT_EQ(fx.session.commandStack().undoCount(), undoBefore + 1);
    EXPECT_EQ(fx.session.commandStack().undoText(), "Add Music Item");
    EXPECT_EQ(fx.session.playheadUs(), take.startTimeUs + take.sliceDurationUs);
    EXPECT_EQ(fx.session.trimClipId().toStdString(), take.uuid);
    EXPECT_EQ(fx.session.recordEditClipId().toStdString(), take.uuid);

    voice().requestCancel();
    EXPECT_FALSE(fx.session.recordPanelOpen());
    EXPECT_TRUE(voiceClips(fx.session).empty());
    EXPECT_FALSE(fs::exists(take.path)) << "no undo entry can bring the take back";
    // The take's own entry was neutralised: undo and redo change nothing and
    // never bring back a clip whose file is gone.
    fx.session.undo();
    EXPECT_TRUE(voiceClips(fx.session).empty());
    fx.session.redo();
    EXPECT_TRUE(voiceClips(fx.session).empty());

    // A take that another entry refers to (its split) keeps its file, and the
    // split halves are takes too.
    voice().togglePanel();
    fx.session.setPlayheadUs(4 * kSec);
    recordTake(1000);
    clips = voiceClips(fx.session);
    ASSERT_EQ(clips.size(), 1u);
    const MusicItem second = *clips[0];
    fx.session.setPlayheadUs(second.startTimeUs + second.sliceDurationUs / 2);
    ASSERT_TRUE(fx.session.clipEdit()->splitSingleMusicItem(QString::fromStdString(second.uuid)));
    ASSERT_EQ(voiceClips(fx.session).size(), 2u);
    voice().requestCancel();
    EXPECT_TRUE(voiceClips(fx.session).empty());
    EXPECT_TRUE(fs::exists(second.path));
}

TEST_F(RecordVoiceControllerTest, EligibilityTableAndTheQueryNeverCreatesTracks) {
    // Takes recorded since the panel opened (none pre-existing): lane 0 holds
    // [2 s, 3 s); the content ends at 10 s.
    fx.audioTrack(0).items = {makeMusic("take", 2 * kSec, 1 * kSec, 0, true)};
    fx.audioTrack(0).items[0].mType = static_cast<int>(AudioType::Voice);
    fx.reindex();
    struct Case {
        const char *what;
        int64_t playheadUs;
        RecordVoiceController::Eligibility code;
    };
    for (const Case &c : {Case{"at the take's start", 2 * kSec, RecordVoiceController::InsideTake},
                          // Inside it the free lane is the one above, where nothing lies.
                          Case{"inside the take", 2'500'000, RecordVoiceController::Eligible},
                          Case{"at the take's end", 3 * kSec, RecordVoiceController::Eligible},
                          Case{"exactly 50 ms before it", 2 * kSec - 50'000, RecordVoiceController::Eligible},
                          Case{"49.999 ms before it", 2 * kSec - 49'999, RecordVoiceController::NoRoom},
                          Case{"exactly 50 ms before the end", 10 * kSec - 50'000, RecordVoiceController::Eligible},
                          Case{"49.999 ms before the end", 10 * kSec - 49'999, RecordVoiceController::NoRoom},
                          Case{"at the end", 10 * kSec, RecordVoiceController::OutsideContent},
                          Case{"negative", -1, RecordVoiceController::OutsideContent}})
        EXPECT_EQ(voice().eligibilityAt(c.playheadUs), c.code) << c.what;

    EXPECT_EQ(voice().targetVoiceLane(2'500'000, 3'500'000), 1);
    EXPECT_EQ(voice().targetVoiceLane(3 * kSec, 4 * kSec), 0);

    // Without audio tracks the query reads lane 0 and adds nothing.
    fx.page().audioTracks.clear();
    fx.reindex();
    fx.session.setPlayheadUs(4 * kSec);
    EXPECT_EQ(voice().eligibilityAt(4 * kSec), RecordVoiceController::Eligible);
    EXPECT_EQ(voice().targetVoiceLane(4 * kSec, 5 * kSec), 0);
    EXPECT_TRUE(fx.page().audioTracks.empty());
    EXPECT_TRUE(fx.session.canStartRecord());
}

TEST(RecordVoiceControllerLifetime, AStopResultAfterTheSessionIsGoneIsDropped) {
    test::TempDir dir;
    const fs::path mic = makeMicInput(dir.path());
    ASSERT_FALSE(mic.empty());
    test::SdlAudioDriver driver("disk", (dir.path() / "out.raw").string(), mic.string());
    ASSERT_TRUE(driver.ok());
    auto fx = std::make_unique<OpenSessionFixture>();
    fx->videoTrack(0).items = {makeSlice("main-1", 0, 10 * kSec)};
    fx->session.project().recalculateDuration();
    fx->reindex();
    RecordVoiceController &voice = *fx->session.recordVoice();
    voice.togglePanel();
    voice.requestStart();
    ASSERT_TRUE(pumpUntil([&] { return fx->session.recordState() == EditorSession::Recording; }, 10000));
    pumpFor(200);
    voice.requestStop(); // the result is posted, not delivered yet
    ASSERT_EQ(fx->session.recordState(), EditorSession::Generating);
    fx.reset();
    pumpFor(100); // the posted result runs now and must find nothing to call
    SUCCEED();
}

} // namespace
} // namespace jx
