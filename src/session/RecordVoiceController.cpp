#include "session/RecordVoiceController.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

#include <QPointer>
#include <QUuid>

#include "core/audio/AudioCaptureDevice.h"
#include "core/audio/VoiceRecorder.h"
#include "editor/CommandStack.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/PlaybackController.h"
#include "session/TimelineDragController.h"
#include "session/detail/ImportHelpers.h"
#include "utils/Log.h"

namespace jx {

namespace fs = std::filesystem;
using core::audio::AudioCaptureDevice;
using core::audio::VoiceRecorder;
using core::audio::VoiceRecordResult;

namespace {

constexpr int kVoiceType = static_cast<int>(AudioType::Voice);
constexpr int Idle = EditorSession::Idle;
constexpr int Preparing = EditorSession::Preparing;
constexpr int Recording = EditorSession::Recording;
constexpr int Generating = EditorSession::Generating;

bool isVoice(const MusicItem &m) { return m.mType == kVoiceType; }

int64_t itemEnd(const MusicItem &m) { return m.startTimeUs + m.sliceDurationUs; }

// Takes one music item out of the page and tells the timeline; false when
// there is no project or no such item.
bool removeMusicClipAndNotify(EditorSession *session, const std::string &uuid) {
    if (!session->hasProject())
        return false;
    Project &project = session->project();
    const auto where = project.locateMusicItem(uuid);
    if (!where)
        return false;
    const QString trackQ = QString::fromStdString(project.page().audioTracks[where->trackIndex].uuid);
    const int row = where->row;
    project.removeMusicItem(uuid);
    session->rebuildUuidIndex();
    session->rebuildCompositionSnapshot();
    session->remapSelectionUuid(QString::fromStdString(uuid), QString());
    Q_EMIT session->musicRemoved(session->currentPageId(), row, trackQ);
    Q_EMIT session->projectDurationMsChanged();
    Q_EMIT session->durationMsChanged();
    return true;
}

} // namespace

RecordVoiceController::RecordVoiceController(EditorSession *session)
    : QObject(session), session_(session), recorder_(new VoiceRecorder(this)) {
    countdownTimer_.setInterval(kCountdownIntervalMs);
    interruptionWatchdogTimer_.setInterval(kWatchdogIntervalMs);
    playheadTickerTimer_.setInterval(kTickerIntervalMs);
    playheadTickerTimer_.setTimerType(Qt::PreciseTimer);
    connect(&countdownTimer_, &QTimer::timeout, this, &RecordVoiceController::onCountdownTick);
    connect(&interruptionWatchdogTimer_, &QTimer::timeout, this, &RecordVoiceController::onInterruptionWatchdogTick);
    connect(&playheadTickerTimer_, &QTimer::timeout, this, &RecordVoiceController::onPlayheadTickerTick);
    connect(session_, &EditorSession::playheadMsChanged, this, &RecordVoiceController::onTimelineMoved);
    connect(session_, &EditorSession::musicInserted, this, &RecordVoiceController::onTimelineMoved);
    connect(session_, &EditorSession::musicChanged, this, &RecordVoiceController::onTimelineMoved);
    connect(session_, &EditorSession::musicRemoved, this, &RecordVoiceController::onMusicRemoved);
    connect(session_, &EditorSession::musicItemSplit, this, &RecordVoiceController::onMusicItemSplit);
    connect(session_, &EditorSession::musicItemUnsplit, this, &RecordVoiceController::onMusicItemUnsplit);
}

RecordVoiceController::~RecordVoiceController() {
    // The recorder (a child) aborts an unfinished take in its destructor; a
    // stop result still on its way finds this controller gone and is dropped.
    countdownTimer_.stop();
    interruptionWatchdogTimer_.stop();
    playheadTickerTimer_.stop();
}

double RecordVoiceController::inputLevel() const try { return recorder_->peakLevel(); } catch (...) {
    reportEntryFailure("RecordVoiceController::inputLevel");
    return {};
}

// --- Published state -------------------------------------------------------------

void RecordVoiceController::publishState() {
    EditorSession::RecordProperties &props = session_->recordProperties();
    if (state_ != Idle)
        props.panelOpen = true;
    if (props.state != state_) {
        props.state = state_;
        Q_EMIT session_->recordStateChanged();
    }
}

void RecordVoiceController::stopCountdown() {
    countdownTimer_.stop();
    countdownRemaining_ = 0;
    session_->recordProperties().countdownSeconds = 0;
    Q_EMIT session_->recordStateChanged();
}

void RecordVoiceController::updateCanStartRecord() {
    const int64_t playhead = session_->playheadUs();
    const bool eligible = state_ == Idle && checkEligibilityAtPlayhead(playhead);
    EditorSession::RecordProperties &props = session_->recordProperties();
    SPDLOG_TRACE("RecordVoiceController::updateCanStartRecord: playheadUs={} hasProject={} state={} eligible={} "
                 "wasCanStartRecord={}",
                 playhead, session_->hasProject(), state_, eligible, props.canStart);
    if (props.canStart != eligible) {
        props.canStart = eligible;
        Q_EMIT session_->recordStateChanged();
    }
}

void RecordVoiceController::refreshEditClipId() {
    QString result;
    if (state_ == Idle && session_->hasProject()) {
        TimelineDragController *drag = session_->drag();
        if (drag && drag->isTrimming()) {
            result = drag->trimSliceId();
        } else {
            const int64_t p = session_->playheadUs();
            for (const AudioTrack &track : session_->project().page().audioTracks) {
                for (const MusicItem &m : track.items) {
                    if (!isVoice(m) || preexistingVoiceClipIds_.count(m.uuid))
                        continue;
                    if (m.startTimeUs <= p && p <= itemEnd(m)) {
                        result = QString::fromStdString(m.uuid);
                        lastEditClipId_ = m.uuid;
                        lastEditClipStartUs_ = m.startTimeUs;
                        break;
                    }
                }
                if (!result.isEmpty())
                    break;
            }
        }
    }
    editClipId_ = result;
    EditorSession::RecordProperties &props = session_->recordProperties();
    if (props.editClipId != result) {
        props.editClipId = result;
        Q_EMIT session_->recordStateChanged();
    }
}

// --- Eligibility -------------------------------------------------------------------

const AudioTrack *RecordVoiceController::firstAudioTrack() const {
    if (!session_->hasProject())
        return nullptr;
    const auto &tracks = session_->project().page().audioTracks;
    return tracks.empty() ? nullptr : &tracks.front();
}

int RecordVoiceController::targetVoiceLane(int64_t windowStartUs, int64_t windowEndUs) const {
    // A missing audio track means lane 0: the insertion creates the track,
    // this query never does (it runs on every playhead change).
    const AudioTrack *track = firstAudioTrack();
    return track ? session_detail::freeAudioLane(*track, windowStartUs, windowEndUs, std::string()) : 0;
}

RecordVoiceController::Eligibility RecordVoiceController::eligibilityAt(int64_t p) const {
    if (!session_->hasProject())
        return OutsideContent;
    const int lane = targetVoiceLane(p, p);
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (const AudioTrack &track : session_->project().page().audioTracks)
        for (const MusicItem &m : track.items)
            if (isVoice(m) && !preexistingVoiceClipIds_.count(m.uuid) && m.laneIndex == lane)
                ranges.emplace_back(m.startTimeUs, itemEnd(m));
    std::sort(ranges.begin(), ranges.end());
    const int64_t endUs = session_->allTracksEndUs();
    Eligibility code = Eligible;
    const bool inside =
        std::any_of(ranges.begin(), ranges.end(), [p](const auto &r) { return r.first <= p && p < r.second; });
    if (inside) {
        code = InsideTake;
    } else if (p < 0 || p >= endUs) {
        code = OutsideContent;
    } else {
        const auto next = std::lower_bound(ranges.begin(), ranges.end(),
                                           std::make_pair(p, std::numeric_limits<int64_t>::min()));
        const int64_t nextStart = next == ranges.end() ? std::numeric_limits<int64_t>::max() : next->first;
        if (std::min(endUs, nextStart) - p < kMinRoomUs)
            code = NoRoom;
    }
    const auto &videoTracks = session_->project().page().videoTracks;
    SPDLOG_TRACE("RecordVoiceController::checkEligibilityAtPlayhead: playheadUs={} targetLane={} "
                 "sameLaneVoiceItems={} mainTrackItemCount={} rangeEndUs={} result={}",
                 p, lane, ranges.size(), videoTracks.empty() ? -1 : int64_t(videoTracks.front().items.size()), endUs,
                 int(code));
    return code;
}

bool RecordVoiceController::checkEligibilityAtPlayhead(int64_t playheadUs) const {
    return session_->hasProject() && eligibilityAt(playheadUs) == Eligible;
}

// --- Panel -------------------------------------------------------------------------

std::set<std::string> RecordVoiceController::voiceClipIds() const {
    std::set<std::string> ids;
    if (!session_->hasProject())
        return ids;
    for (const AudioTrack &track : session_->project().page().audioTracks)
        for (const MusicItem &m : track.items)
            if (isVoice(m))
                ids.insert(m.uuid);
    return ids;
}

void RecordVoiceController::togglePanel() try {
    if (state_ != Idle)
        return;
    EditorSession::RecordProperties &props = session_->recordProperties();
    if (props.panelOpen) {
        props.panelOpen = false;
        discardAllTakes();
    } else {
        if (!AudioCaptureDevice::hasInputDevice()) {
            SPDLOG_WARN("RecordVoiceController::togglePanel: no microphone detected");
            Q_EMIT session_->recordNoMicrophone();
            return;
        }
        if (!AudioCaptureDevice::hasMicrophonePermission()) {
            SPDLOG_WARN("RecordVoiceController::togglePanel: microphone permission denied");
            Q_EMIT session_->recordMicrophonePermissionDenied();
            return;
        }
        props.panelOpen = true;
        preexistingVoiceClipIds_ = voiceClipIds();
    }
    refreshEditClipId();
    updateCanStartRecord();
    Q_EMIT session_->recordStateChanged();
} catch (...) {
    reportEntryFailure("RecordVoiceController::togglePanel");
}

void RecordVoiceController::requestStart() try {
    const int64_t playhead = session_->playheadUs();
    SPDLOG_DEBUG("RecordVoiceController::requestStart: entry, state(before)={} globalPlayheadUs={}", state_, playhead);
    switch (state_) {
    case Recording:
        requestStop();
        return;
    case Idle:
        if (!AudioCaptureDevice::hasInputDevice()) {
            SPDLOG_WARN("RecordVoiceController: no microphone detected");
            Q_EMIT session_->recordNoMicrophone();
            return;
        }
        if (!checkEligibilityAtPlayhead(playhead)) {
            SPDLOG_WARN("RecordVoiceController::requestStart: rejected by checkEligibilityAtPlayhead at playheadUs={} "
                        "despite the click reaching requestStart (canStartRecord desync between the button binding "
                        "and this guard?)",
                        playhead);
            return;
        }
        pendingStartUs_ = playhead;
        prepareNotReady_ = interrupted_ = saveFailed_ = autoStopped_ = false;
        state_ = Preparing;
        prepareReady_ = false;
        SPDLOG_INFO("RecordVoiceController::requestStart: Preparing entered, pendingStartUs={}", pendingStartUs_);
        if (session_->playing()) {
            if (PlaybackController *playback = session_->playback())
                playback->pause();
            QTimer::singleShot(kPauseSettleMs, this, &RecordVoiceController::beginPreparingRecording);
            return;
        }
        beginPreparingRecording();
        return;
    case Preparing:
        state_ = Idle;
        prepareReady_ = false;
        stopCountdown();
        recorder_->abort();
        break;
    default: // Generating: the take is being finished
        return;
    }
    publishState();
    updateCanStartRecord();
    refreshEditClipId();
} catch (...) {
    reportEntryFailure("RecordVoiceController::requestStart");
}

void RecordVoiceController::beginPreparingRecording() {
    if (state_ != Preparing)
        return; // cancelled during the pause delay
    countdownRemaining_ = kCountdownSeconds;
    session_->recordProperties().countdownSeconds = kCountdownSeconds;
    Q_EMIT session_->recordStateChanged();
    countdownTimer_.start();
    if (!session_->hasProject()) {
        SPDLOG_ERROR("RecordVoiceController: no open project, cannot prepare recording");
        failPreparation();
        return;
    }
    const fs::path folder = ProjectFileManager::customMusicDir(session_->project().projectDir());
    std::error_code ec;
    fs::create_directories(folder, ec); // a failure shows in prepare
    const fs::path path =
        folder / ("voice_" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".m4a");
    if (recorder_->prepare(path) != 0) {
        SPDLOG_ERROR("RecordVoiceController: VoiceRecorder::prepare failed for '{}'", path.string());
        // A prepare that got as far as creating the file leaves it behind.
        recorder_->abort();
        failPreparation();
        return;
    }
    prepareReady_ = true;
    publishState();
    updateCanStartRecord();
    refreshEditClipId();
}

void RecordVoiceController::failPreparation() {
    stopCountdown();
    if (state_ != Recording && state_ != Generating) {
        state_ = Idle;
        prepareReady_ = false;
    }
    publishState();
    updateCanStartRecord();
    refreshEditClipId();
    // The countdown was already showing: without a word the press would
    // look ignored, so the page gets the same notice as a start that fails
    // at the end of the countdown.
    Q_EMIT session_->recordStartFailed();
}

void RecordVoiceController::onCountdownTick() {
    --countdownRemaining_;
    session_->recordProperties().countdownSeconds = std::max(0, countdownRemaining_);
    Q_EMIT session_->recordStateChanged();
    if (countdownRemaining_ > 0)
        return;
    stopCountdown();
    if (state_ == Preparing) {
        if (prepareReady_) {
            state_ = Recording;
        } else {
            prepareNotReady_ = true;
            state_ = Idle;
            prepareReady_ = false;
        }
    }
    SPDLOG_DEBUG("RecordVoiceController::onCountdownTick: countdown finished, state(after)={}", state_);
    if (std::exchange(prepareNotReady_, false)) {
        SPDLOG_WARN("RecordVoiceController: prepareToRecord not ready when countdown finished");
        recorder_->abort();
        Q_EMIT session_->recordStartFailed();
    } else if (state_ == Recording) {
        startPlayheadTicker();
    }
    publishState();
    updateCanStartRecord();
    refreshEditClipId();
}

// --- Recording ---------------------------------------------------------------------

void RecordVoiceController::startPlayheadTicker() {
    recorder_->startCapture();
    interruptionWatchdogTimer_.start();
    SPDLOG_DEBUG("RecordVoiceController::startPlayheadTicker: entry, pendingStartUs={}", pendingStartUs_);
    recordingClock_.start();
    playheadTickerTimer_.start();
}

void RecordVoiceController::onPlayheadTickerTick() {
    if (state_ != Recording) {
        playheadTickerTimer_.stop();
        return;
    }
    const int64_t elapsedUs = recordingClock_.nsecsElapsed() / 1000;
    const int64_t playhead = pendingStartUs_ + elapsedUs;
    SPDLOG_TRACE("RecordVoiceController::onPlayheadTickerTick: elapsedUs={} globalPlayheadUs={}", elapsedUs, playhead);
    if (!session_->hasProject()) {
        session_->setPlayheadUs(playhead);
        return;
    }
    // A recording never runs past the content or into a later take.
    int64_t ceiling = std::numeric_limits<int64_t>::max();
    for (const std::string &uuid : takeClipIds_)
        if (const MusicItem *m = session_->findMusicItem(uuid); m && m->startTimeUs > pendingStartUs_)
            ceiling = std::min(ceiling, m->startTimeUs);
    ceiling = std::min<int64_t>(ceiling, session_->allTracksEndUs());
    if (playhead < ceiling) {
        session_->setPlayheadUs(playhead);
        return;
    }
    SPDLOG_INFO("RecordVoiceController::onPlayheadTickerTick: duration limit reached, ceilingUs={} "
                "finalPlayheadUs={}, auto-stopping",
                ceiling, ceiling);
    session_->setPlayheadUs(ceiling);
    if (state_ == Recording) {
        autoStopped_ = true;
        autoStopCeilingUs_ = ceiling;
        stopRecorderAndFinish();
    }
}

void RecordVoiceController::onInterruptionWatchdogTick() {
    if (state_ != Recording) {
        interruptionWatchdogTimer_.stop();
        return;
    }
    const bool stalled = recorder_->isCaptureStalled();
    const bool silent = recorder_->hasLongSilence();
    if (!stalled && !silent)
        return;
    SPDLOG_WARN("RecordVoiceController: system interruption detected (stalled={}, silent={}), stopping recording",
                stalled, silent);
    interrupted_ = true;
    stopRecorderAndFinish();
}

void RecordVoiceController::requestStop() try {
    if (state_ == Recording)
        stopRecorderAndFinish();
} catch (...) {
    reportEntryFailure("RecordVoiceController::requestStop");
}

void RecordVoiceController::stopRecorderAndFinish() {
    state_ = Generating;
    interruptionWatchdogTimer_.stop();
    playheadTickerTimer_.stop();
    publishState();
    // The result is posted to the GUI thread; it may arrive after this
    // controller (and its session) are gone, and is then dropped.
    QPointer<RecordVoiceController> self(this);
    recorder_->stop([self](const VoiceRecordResult &result) {
        if (self)
            self->onRecordingFinished(result);
    });
}

void RecordVoiceController::onRecordingFinished(const VoiceRecordResult &result) {
    const bool wasInterrupted = std::exchange(interrupted_, false);
    const bool wasAutoStopped = std::exchange(autoStopped_, false);
    if (state_ == Generating) {
        if (result.success)
            pendingInsert_ = pendingStartUs_;
        else
            saveFailed_ = true;
        state_ = Idle;
        prepareReady_ = false;
    }
    if (wasInterrupted)
        Q_EMIT session_->recordInterrupted();
    if (wasAutoStopped)
        SPDLOG_INFO("RecordVoiceController: recording auto-stopped at track duration limit");
    if (std::exchange(saveFailed_, false) || !result.success) {
        SPDLOG_ERROR("RecordVoiceController: recording save failed: {}", result.error);
        Q_EMIT session_->recordSaveFailed();
    } else if (pendingInsert_) {
        pendingInsert_.reset();
        // A late tick lets the capture run a little past the ceiling; the
        // take still ends there, never over a later take or past the content.
        int64_t durationUs = result.durationUs;
        if (wasAutoStopped && autoStopCeilingUs_ > pendingStartUs_)
            durationUs = std::min(durationUs, autoStopCeilingUs_ - pendingStartUs_);
        insertRecordedClip(result.outputPath, result.durationUs, durationUs);
    }
    publishState();
    updateCanStartRecord();
    refreshEditClipId();
    if (std::exchange(closeAfterStop_, false))
        requestCancel();
}

// --- Takes -------------------------------------------------------------------------

void RecordVoiceController::noteHistoryActivity() {
    const uint64_t revision = session_->commandStack().revision();
    if (revision == ownHistoryRevision_)
        return;
    for (TakeFile &take : takeFiles_)
        take.foreignHistory = true;
    ownHistoryRevision_ = revision;
}

void RecordVoiceController::insertRecordedClip(const fs::path &path, int64_t mediaDurationUs, int64_t durationUs) {
    if (!session_->hasProject())
        return;
    PageState &page = session_->project().page();
    page.ensureDefaultTracks();
    if (page.audioTracks.empty()) {
        SPDLOG_ERROR("RecordVoiceController: audioTracks empty after ensureDefaultTracks");
        return;
    }
    const std::string trackUuid = page.audioTracks.front().uuid;
    MusicItem item;
    item.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    item.mType = kVoiceType;
    item.startTimeUs = pendingStartUs_;
    item.beginUs = 0;
    item.sliceDurationUs = durationUs;
    item.durationUs = mediaDurationUs;
    item.laneIndex = targetVoiceLane(item.startTimeUs, item.startTimeUs + durationUs);
    item.lanePinned = true;
    item.volume = 1.0;
    item.speed = 1.0;
    item.name = path.filename().string();
    item.path = path.string();

    auto entry = std::make_shared<TakeEntryState>();
    EditorSession *session = session_;
    const QString pageId = session_->currentPageId();
    const QString trackQ = QString::fromStdString(trackUuid);
    auto add = [session, entry, pageId, trackUuid, trackQ, item] {
        if (entry->discarded)
            return true; // the take was cancelled: its entry changes nothing
        if (!session->hasProject())
            return false;
        Project &project = session->project();
        if (!project.addMusicItemToTrack(trackUuid, item)) {
            SPDLOG_ERROR("RecordVoiceController: addMusicItemToTrack failed for '{}'", trackUuid);
            return false;
        }
        const auto where = project.locateMusicItem(item.uuid);
        const int row = where ? where->row : 0;
        session->upsertUuidLocation(item.uuid, EditorSession::ItemLocation::Kind::MusicItem, trackUuid,
                                    static_cast<size_t>(row));
        session->rebuildCompositionSnapshot();
        Q_EMIT session->musicInserted(pageId, row, trackQ);
        Q_EMIT session->projectDurationMsChanged();
        return true;
    };
    auto remove = [session, entry, uuid = item.uuid] {
        return entry->discarded || removeMusicClipAndNotify(session, uuid);
    };
    noteHistoryActivity();
    const bool pushed = session_->commandStack().push(
        std::make_unique<AddMusicItemCommand>(item.uuid, std::move(add), std::move(remove)));
    ownHistoryRevision_ = session_->commandStack().revision();
    session_->notifyUndoStateChanged();

    const MusicItem *stored = pushed ? session_->findMusicItem(item.uuid) : nullptr;
    const auto where = stored ? session_->project().locateMusicItem(item.uuid) : std::nullopt;
    const int row = where ? where->row : -1;
    SPDLOG_DEBUG("RecordVoiceController::insertRecordedClip: after push, uuid={} rowAfterPush={} startTimeUs={} "
                "sliceDurationUs={} laneIndex={} mType={} path='{}'",
                item.uuid, row, stored ? stored->startTimeUs : -1, stored ? stored->sliceDurationUs : -1,
                stored ? stored->laneIndex : -1, stored ? stored->mType : -1,
                stored ? stored->path : std::string("<not found>"));
    if (row < 0)
        return; // the recording stays on disk: it is the user's audio
    takeClipIds_.insert(item.uuid);
    takeFiles_.push_back(TakeFile{path, entry, false});
    const QString uuid = QString::fromStdString(item.uuid);
    session_->setTrimClipId(uuid);
    session_->setSelectedClipIdFromUserClick(uuid);
    session_->setPlayheadUs(item.startTimeUs + durationUs);
}

fs::path RecordVoiceController::takePathFor(const std::string &stored) const {
    const fs::path p = fs::u8path(stored);
    if (p.is_absolute() || !session_->hasProject())
        return p;
    return session_->project().projectDir() / p;
}

void RecordVoiceController::discardAllTakes() {
    if (!session_->hasProject()) {
        takeClipIds_.clear();
        takeFiles_.clear();
        return;
    }
    noteHistoryActivity();
    const std::set<std::string> takes = std::move(takeClipIds_);
    takeClipIds_.clear();
    for (const std::string &uuid : takes)
        discardOneTake(uuid);
    // The takes' own undo entries are neutralised: undoing one later finds
    // nothing to remove and changes nothing, and redo never brings back a
    // clip whose file is deleted.
    std::vector<TakeFile> files = std::move(takeFiles_);
    takeFiles_.clear();
    for (TakeFile &take : files) {
        take.entry->discarded = true;
        deleteTakeFileIfUnreferenced(take);
    }
}

void RecordVoiceController::deleteTakeFileIfUnreferenced(const TakeFile &take) {
    // Another undo entry (a split, a delete, a move of the take) may bring a
    // clip of this file back, and a copy of the clip may still use it: then
    // the file stays.
    if (take.foreignHistory) {
        SPDLOG_INFO("RecordVoiceController::discardOneTake: keeping '{}': other undo entries may refer to it",
                    take.path.string());
        return;
    }
    for (const AudioTrack &track : session_->project().page().audioTracks)
        for (const MusicItem &m : track.items)
            if (!m.path.empty() && takePathFor(m.path) == take.path) {
                SPDLOG_INFO("RecordVoiceController::discardOneTake: keeping '{}': clip {} still uses it",
                            take.path.string(), m.uuid);
                return;
            }
    std::error_code ec;
    fs::remove(take.path, ec); // an already missing file is no error
    if (ec)
        SPDLOG_WARN("RecordVoiceController::discardOneTake: failed to delete '{}': {}", take.path.string(),
                    ec.message());
}

void RecordVoiceController::discardOneTake(const std::string &uuid) {
    const QString uuidQ = QString::fromStdString(uuid);
    const bool wasSelected = session_->selectedClipId() == uuidQ;
    if (removeMusicClipAndNotify(session_, uuid) && wasSelected)
        session_->setSelectedClipId(QString());
}

void RecordVoiceController::requestCancel() try {
    if (state_ == Recording || state_ == Generating)
        return;
    if (state_ == Preparing) {
        stopCountdown();
        recorder_->abort();
    }
    state_ = Idle;
    prepareReady_ = false;
    discardAllTakes();
    session_->recordProperties().panelOpen = false;
    publishState();
    Q_EMIT session_->recordStateChanged();
    updateCanStartRecord();
    refreshEditClipId();
} catch (...) {
    reportEntryFailure("RecordVoiceController::requestCancel");
}

void RecordVoiceController::requestCancelOrClosePanel() try {
    if (state_ == Recording) {
        closeAfterStop_ = true;
        requestStop();
    } else if (state_ == Generating) {
        closeAfterStop_ = true;
    } else {
        requestCancel();
    }
} catch (...) {
    reportEntryFailure("RecordVoiceController::requestCancelOrClosePanel");
}

void RecordVoiceController::requestApply() try {
    if (state_ == Generating)
        return;
    const QString clip = session_->recordProperties().editClipId;
    takeClipIds_.clear();
    takeFiles_.clear(); // kept takes are ordinary clips from now on
    session_->recordProperties().panelOpen = false;
    Q_EMIT session_->recordStateChanged();
    if (!clip.isEmpty())
        Q_EMIT session_->recordApplied(clip);
} catch (...) {
    reportEntryFailure("RecordVoiceController::requestApply");
}

void RecordVoiceController::deleteEditClip(const QString &clipUuid) try {
    if (!session_->hasProject())
        return;
    const MusicItem *m = session_->findMusicItem(clipUuid.toStdString());
    if (!m)
        return;
    const int64_t startUs = m->startTimeUs;
    // An undoable removal: the uuid stays a take and its file stays for undo.
    if (ClipEditController *edit = session_->clipEdit())
        edit->removeClip(clipUuid);
    seekToNextVoiceClipFrom(startUs);
} catch (...) {
    reportEntryFailure("RecordVoiceController::deleteEditClip");
}

void RecordVoiceController::seekToNextVoiceClipFrom(int64_t timeUs) {
    if (!session_->hasProject() || session_->project().page().audioTracks.empty())
        return;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const AudioTrack &track : session_->project().page().audioTracks)
        for (const MusicItem &m : track.items)
            if (isVoice(m) && m.startTimeUs >= timeUs)
                best = std::min(best, m.startTimeUs);
    if (best == std::numeric_limits<int64_t>::max())
        return;
    // Whole milliseconds rounded up: the playhead lands on the clip, not a
    // fraction of a millisecond before it.
    if (PlaybackController *playback = session_->playback())
        playback->seek((best + 999) / 1000);
}

void RecordVoiceController::resetForProjectClose() {
    if (state_ != Idle) {
        stopCountdown();
        interruptionWatchdogTimer_.stop();
        playheadTickerTimer_.stop();
        if (state_ == Preparing || state_ == Recording)
            recorder_->abort();
        state_ = Idle;
        prepareReady_ = false;
    }
    // The project was saved with its takes: only forget them.
    takeClipIds_.clear();
    takeFiles_.clear();
    session_->recordProperties().panelOpen = false;
    publishState();
    Q_EMIT session_->recordStateChanged();
    updateCanStartRecord();
    refreshEditClipId();
}

// --- Session signals -------------------------------------------------------------

void RecordVoiceController::onTimelineMoved() {
    refreshEditClipId();
    updateCanStartRecord();
}

void RecordVoiceController::onMusicRemoved() {
    if (session_->recordProperties().panelOpen && !lastEditClipId_.empty() &&
        !session_->findMusicItem(lastEditClipId_)) {
        const int64_t start = lastEditClipStartUs_;
        lastEditClipId_.clear();
        seekToNextVoiceClipFrom(start);
    }
    refreshEditClipId();
    updateCanStartRecord();
}

void RecordVoiceController::onMusicItemSplit(const QString &originalUuid, const QString &leftUuid,
                                             const QString &rightUuid) {
    if (!takeClipIds_.count(originalUuid.toStdString()))
        return;
    takeClipIds_.insert(leftUuid.toStdString());
    takeClipIds_.insert(rightUuid.toStdString());
}

void RecordVoiceController::onMusicItemUnsplit(const QString &leftUuid, const QString &rightUuid,
                                               const QString &restoredUuid) {
    if (takeClipIds_.count(leftUuid.toStdString()) || takeClipIds_.count(rightUuid.toStdString()))
        takeClipIds_.insert(restoredUuid.toStdString());
}

} // namespace jx
