// Voice-over recording on a real session: a take fed by SDL's disk driver
// lands as one voice clip with one undo entry; cancel removes the takes and
// deletes a file no undo entry can bring back; the eligibility rules; and a
// stop result that outlives its session.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/audio/AudioCaptureDevice.h"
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

// A 440 Hz tone (or digital silence) as raw s16le 48 kHz stereo: what the
// disk driver "hears".
fs::path makeMicInput(const fs::path &dir, bool silent = false) {
    const fs::path raw = dir / (silent ? "silence.raw" : "mic.raw");
    const std::string source = silent ? "anullsrc=r=48000:cl=stereo:d=20" : "sine=frequency=440:sample_rate=48000:duration=20";
    if (!test::runFfmpeg({"-f", "lavfi", "-i", source, "-ac", "2", "-f", "s16le", "-c:a", "pcm_s16le", raw.string()}))
        return {};
    return raw;
}

// Puts the capture device back to normal whatever a test injected.
struct FaultGuard {
    explicit FaultGuard(core::audio::AudioCaptureDevice::InjectedFault f) {
        core::audio::AudioCaptureDevice::injectFault(f);
    }
    ~FaultGuard() { core::audio::AudioCaptureDevice::injectFault(core::audio::AudioCaptureDevice::InjectedFault::None); }
};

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
    // The disk driver's capture plays the tone (or silence) as the microphone.
    void feedMic(bool silent = false) {
        const fs::path input = makeMicInput(dir.path(), silent);
        ASSERT_FALSE(input.empty());
        driver = std::make_unique<test::SdlAudioDriver>("disk", (dir.path() / "out.raw").string(), input.string());
        ASSERT_TRUE(driver->ok());
    }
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
    test::TempDir dir;
    // Declared before the session, so the session goes first.
    std::unique_ptr<test::SdlAudioDriver> driver;
    OpenSessionFixture fx;
};

TEST_F(RecordVoiceControllerTest, ADiskFedTakeIsOneVoiceClipAndCancelDeletesItsFile) {
    ASSERT_NO_FATAL_FAILURE(feedMic());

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

TEST_F(RecordVoiceControllerTest, CaptureFailuresAreToldAndLeaveNothingBehind) {
    ASSERT_NO_FATAL_FAILURE(feedMic());
    QSignalSpy noMic(&fx.session, &EditorSession::recordNoMicrophone);
    QSignalSpy startFailed(&fx.session, &EditorSession::recordStartFailed);
    using Fault = core::audio::AudioCaptureDevice::InjectedFault;
    {
        FaultGuard noDevice(Fault::NoDevice);
        voice().togglePanel();
        EXPECT_FALSE(fx.session.recordPanelOpen()) << "the panel opened without a microphone";
        EXPECT_EQ(noMic.count(), 1);
    }
    voice().togglePanel();
    ASSERT_TRUE(fx.session.recordPanelOpen());
    fx.session.setPlayheadUs(1 * kSec);
    {
        // The microphone goes away while the panel is open.
        FaultGuard noDevice(Fault::NoDevice);
        voice().requestStart();
        EXPECT_EQ(fx.session.recordState(), EditorSession::Idle);
        EXPECT_EQ(noMic.count(), 2);
    }
    {
        // The device is listed but does not open: the countdown that began
        // stops at once and the page hears of it.
        FaultGuard openFails(Fault::OpenFails);
        voice().requestStart();
        EXPECT_EQ(fx.session.recordState(), EditorSession::Idle);
        EXPECT_EQ(fx.session.recordCountdownSeconds(), 0);
        EXPECT_EQ(startFailed.count(), 1);
        EXPECT_TRUE(fx.session.canStartRecord()) << "a failed start leaves the next one possible";
    }
    EXPECT_TRUE(voiceClips(fx.session).empty());
    const fs::path custom = fs::path(fx.session.project().projectDir()) / "Music" / "Custom";
    if (fs::exists(custom))
        EXPECT_TRUE(fs::is_empty(custom)) << "a failed start left a file";
}

TEST_F(RecordVoiceControllerTest, PressingRecordWhilePlayingPausesAndWaitsBeforeTheCountdown) {
    ASSERT_NO_FATAL_FAILURE(feedMic());
    voice().togglePanel();
    fx.session.setPlayheadUs(1 * kSec);

    // A second press inside the settle delay cancels: the delayed preparation
    // finds the state changed and starts no countdown.
    fx.session.setPlaying(true);
    voice().requestStart();
    EXPECT_EQ(voice().state(), EditorSession::Preparing);
    voice().requestStart();
    EXPECT_EQ(voice().state(), EditorSession::Idle);
    // Nothing is meant to happen, so there is no state to wait on: let the
    // delayed call run.
    pumpFor(RecordVoiceController::kPauseSettleMs * 3);
    EXPECT_EQ(fx.session.recordState(), EditorSession::Idle);
    EXPECT_EQ(fx.session.recordCountdownSeconds(), 0);

    // Otherwise the countdown starts once the transport has had its delay.
    fx.session.setPlaying(true);
    QElapsedTimer sincePress;
    sincePress.start();
    voice().requestStart();
    EXPECT_EQ(voice().state(), EditorSession::Preparing);
    EXPECT_EQ(fx.session.recordCountdownSeconds(), 0) << "the countdown began before the transport settled";
    ASSERT_TRUE(pumpUntil([&] { return fx.session.recordCountdownSeconds() == 3; }, 5000));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(sincePress.elapsed(), RecordVoiceController::kPauseSettleMs * 95 / 100);
    voice().requestStart(); // cancel the countdown
    EXPECT_EQ(fx.session.recordState(), EditorSession::Idle);
}

TEST_F(RecordVoiceControllerTest, RecordingStopsByItselfAtTheContentEndAndBeforeALaterTake) {
    ASSERT_NO_FATAL_FAILURE(feedMic());
    voice().togglePanel();

    // A take at 5 s, then a recording from 4.6 s runs into it and stops there.
    fx.session.setPlayheadUs(5 * kSec);
    recordTake(600);
    ASSERT_EQ(voiceClips(fx.session).size(), 1u);
    fx.session.setPlayheadUs(4'600'000);
    ASSERT_TRUE(fx.session.canStartRecord());
    voice().requestStart();
    ASSERT_TRUE(pumpUntil([&] { return fx.session.recordState() == EditorSession::Recording; }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return fx.session.recordState() == EditorSession::Idle; }, 10000))
        << "the recording ran on past the later take";
    auto clips = voiceClips(fx.session);
    ASSERT_EQ(clips.size(), 2u);
    const auto earlier = std::min_element(clips.begin(), clips.end(), [](auto *a, auto *b) {
        return a->startTimeUs < b->startTimeUs;
    });
    EXPECT_EQ((*earlier)->startTimeUs, 4'600'000);
    // However late the last tick, the take ends at the later one.
    EXPECT_LE((*earlier)->startTimeUs + (*earlier)->sliceDurationUs, 5 * kSec) << "the take overlaps the later one";
    EXPECT_EQ((*earlier)->laneIndex, 0);

    // From 9.7 s the content's end (10 s) is the ceiling.
    fx.session.setPlayheadUs(9'700'000);
    voice().requestStart();
    ASSERT_TRUE(pumpUntil([&] { return fx.session.recordState() == EditorSession::Recording; }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return fx.session.recordState() == EditorSession::Idle; }, 10000))
        << "the recording ran on past the content's end";
    EXPECT_EQ(voiceClips(fx.session).size(), 3u);
    EXPECT_EQ(fx.session.allTracksEndUs(), 10 * kSec) << "the take reached past the content";
}

TEST_F(RecordVoiceControllerTest, TheWatchdogStopsALongSilenceAndKeepsWhatWasRecorded) {
    ASSERT_NO_FATAL_FAILURE(feedMic(true));
    QSignalSpy interrupted(&fx.session, &EditorSession::recordInterrupted);
    voice().togglePanel();
    fx.session.setPlayheadUs(1 * kSec);
    voice().requestStart();
    ASSERT_TRUE(pumpUntil([&] { return fx.session.recordState() == EditorSession::Recording; }, 10000));
    // Digital silence for longer than the device's limit ends the take.
    ASSERT_TRUE(pumpUntil([&] { return fx.session.recordState() == EditorSession::Idle; }, 15000))
        << "the watchdog did not stop a silent recording";
    EXPECT_EQ(interrupted.count(), 1);
    const auto clips = voiceClips(fx.session);
    ASSERT_EQ(clips.size(), 1u) << "what was captured before the stop is a take";
    EXPECT_GE(clips[0]->sliceDurationUs, core::audio::AudioCaptureDevice::kLongSilenceUs - 200'000);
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
