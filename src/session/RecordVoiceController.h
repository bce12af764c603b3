#pragma once
// Voice-over recording into the audio tracks. The user opens the record
// panel, places the playhead and presses record: a 3-2-1 countdown runs while
// the recorder gets ready, then the microphone is captured while the playhead
// moves forward in real time, and the finished take lands as a voice clip
// (mType 2) on the first audio track, one undo entry, on a lane that is free
// over the whole take. Apply keeps the takes of the panel session; Cancel
// removes them and deletes their files.
//
// The controller has no properties of its own: what QML sees is the session's
// record properties (recordState, recordPanelOpen, canStartRecord, ...), all
// notified by recordStateChanged. QML reaches the controller as
// EditorSession.recordVoice; the record panel's view model forwards its
// buttons to the invokables below.
//
// GUI thread only, the recorder's stop result included (it is posted to the
// GUI thread and dropped when this controller is gone by then).

#include <cstdint>
#include <filesystem>
#include <vector>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace jx {

namespace core::audio {
class VoiceRecorder;
struct VoiceRecordResult;
} // namespace core::audio

class EditorSession;
struct AudioTrack;

class RecordVoiceController : public QObject {
    Q_OBJECT
public:
    // Answers of the eligibility query; only Eligible allows recording.
    enum Eligibility : int {
        Eligible = 0,
        InsideTake = 1,     // the playhead lies inside a new take on the target lane
        OutsideContent = 2, // negative, or at or beyond the end of all tracks
        NoRoom = 3,         // less than kMinRoomUs before the next take or the end
    };

    static constexpr int kCountdownSeconds = 3;
    static constexpr int kCountdownIntervalMs = 1000;
    static constexpr int kWatchdogIntervalMs = 750;
    static constexpr int kTickerIntervalMs = 16;
    // Pressing record while playing pauses first and lets the transport settle.
    static constexpr int kPauseSettleMs = 100;
    static constexpr int64_t kMinRoomUs = 50'000;

    explicit RecordVoiceController(EditorSession *session);
    ~RecordVoiceController() override;

    Q_INVOKABLE void togglePanel();
    Q_INVOKABLE void requestStart();
    Q_INVOKABLE void requestStop();
    Q_INVOKABLE void requestCancel();
    Q_INVOKABLE void requestApply();
    Q_INVOKABLE void requestCancelOrClosePanel();
    Q_INVOKABLE void deleteEditClip(const QString &clipUuid);
    // Where the current (or last) recording starts, in ms, for the panel.
    Q_INVOKABLE qlonglong recordStartMs() const noexcept { return pendingStartUs_ / 1000; }
    // Peak of the last captured buffer, 0..1, for the panel's meter.
    Q_INVOKABLE double inputLevel() const;

    // The session calls this after a project was saved and closed while the
    // panel was open: the takes stay in the saved project and on disk.
    void resetForProjectClose();

    // The recording state, as EditorSession::RecordState.
    int state() const { return state_; }
    int64_t pendingStartUs() const { return pendingStartUs_; }
    // The eligibility code at a playhead position. Reads the model only.
    Eligibility eligibilityAt(int64_t playheadUs) const;
    // The lane a take spanning [startUs, endUs) goes to on the first audio
    // track; 0 without a project or an audio track. Reads the model only.
    int targetVoiceLane(int64_t windowStartUs, int64_t windowEndUs) const;
    const std::set<std::string> &takeClipIds() const { return takeClipIds_; }
    core::audio::VoiceRecorder *recorder() const { return recorder_; }

private:
    // What the undo entries of one take share: once the take is discarded,
    // its entry neither removes nor re-adds anything.
    struct TakeEntryState {
        bool discarded = false;
    };
    struct TakeFile {
        std::filesystem::path path;
        std::shared_ptr<TakeEntryState> entry;
        // Undo history changed by something other than this controller since
        // the take was inserted: some entry may still refer to the file.
        bool foreignHistory = false;
    };

    void beginPreparingRecording();
    void failPreparation();
    void onCountdownTick();
    void startPlayheadTicker();
    void onPlayheadTickerTick();
    void onInterruptionWatchdogTick();
    void stopRecorderAndFinish();
    void onRecordingFinished(const core::audio::VoiceRecordResult &result);
    bool checkEligibilityAtPlayhead(int64_t playheadUs) const;
    // The take's file holds mediaDurationUs; the clip shows durationUs of it.
    void insertRecordedClip(const std::filesystem::path &path, int64_t mediaDurationUs, int64_t durationUs);
    void discardAllTakes();
    void discardOneTake(const std::string &uuid);
    void deleteTakeFileIfUnreferenced(const TakeFile &take);
    void seekToNextVoiceClipFrom(int64_t timeUs);
    void refreshEditClipId();
    void updateCanStartRecord();
    void stopCountdown();
    void publishState();
    void noteHistoryActivity();
    void onMusicRemoved();
    void onTimelineMoved();
    void onMusicItemSplit(const QString &originalUuid, const QString &leftUuid, const QString &rightUuid);
    void onMusicItemUnsplit(const QString &leftUuid, const QString &rightUuid, const QString &restoredUuid);
    const AudioTrack *firstAudioTrack() const;
    std::set<std::string> voiceClipIds() const;
    std::filesystem::path takePathFor(const std::string &stored) const;

    EditorSession *session_ = nullptr;
    core::audio::VoiceRecorder *recorder_ = nullptr; // child
    int state_ = 0; // EditorSession::RecordState
    int64_t pendingStartUs_ = 0;
    bool prepareReady_ = false;
    QString editClipId_;
    bool prepareNotReady_ = false;
    bool interrupted_ = false;
    bool saveFailed_ = false;
    bool autoStopped_ = false;
    int64_t autoStopCeilingUs_ = 0; // where the last automatic stop happened
    std::optional<int64_t> pendingInsert_;
    QTimer countdownTimer_;
    int countdownRemaining_ = 0;
    QTimer interruptionWatchdogTimer_;
    QTimer playheadTickerTimer_;
    QElapsedTimer recordingClock_;
    std::set<std::string> takeClipIds_;
    std::string lastEditClipId_;
    int64_t lastEditClipStartUs_ = 0;
    bool closeAfterStop_ = false;
    std::set<std::string> preexistingVoiceClipIds_;
    // Files of the takes inserted since the panel opened, in insertion order.
    std::vector<TakeFile> takeFiles_;
    // The command stack's revision right after this controller's last push.
    uint64_t ownHistoryRevision_ = 0;
};

} // namespace jx
