#include "ui/editor/inspector/viewmodel/TrimPanelViewModel.h"

#include "session/EntryGuard.h"

#include <QElapsedTimer>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "project/KeyframeCurvePresets.h"
#include "project/Project.h"
#include "project/TrimPlacement.h"
#include "session/EditorSession.h"
#include "session/PlaybackController.h"
#include "session/TimelineDragController.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "utils/Log.h"

// Gesture moves arrive on every mouse move: they go to the operation log at
// trace level, so a drag does not flood it.
#define JX_OPLOG_MOVE(...) SPDLOG_LOGGER_TRACE(::jx::operationLogger(), __VA_ARGS__)

namespace jx {
namespace {

constexpr char kMacroName[] = "Trim Panel Session";
constexpr double kDefaultCustomSec = 3.0;
constexpr int64_t kPhotoOriginalUs = 3'000'000;
// A playhead this close to the audition's end restarts it from the start.
constexpr int64_t kAuditionEndSlackMs = 100;
constexpr int kMinTimerMs = 16;

int64_t secondsToUs(double seconds) { return static_cast<int64_t>(seconds * 1'000'000.0 + 0.5); }

} // namespace

TrimPanelViewModel::TrimPanelViewModel(EditorSession *session, ControlBarViewModel *controlBar, UiPreferences *preferences,
                                       QObject *parent, PanelTimerFactory timers)
    : QObject(parent), session_(session), controlBar_(controlBar), preferences_(preferences) {
    if (!session) {
        SPDLOG_WARN("TrimPanelViewModel: constructed with null session");
        return;
    }
    connect(session, &EditorSession::projectChanged, this, &TrimPanelViewModel::close);
    if (!timers)
        timers = makeQtPanelTimer;
    stopTimer_ = timers();
    deferredAuditionTimer_ = timers();
    stopTimer_->setCallback([this] { onStopTimer(); });
    deferredAuditionTimer_->setCallback([this] { onDeferredAudition(); });
}

TrimPanelViewModel::~TrimPanelViewModel() = default;

double TrimPanelViewModel::customDurationSeconds() const {
    if (preferences_) {
        const double v = preferences_->trimCustomDurationSec();
        if (v > 0)
            return v;
    }
    return kDefaultCustomSec;
}

int64_t TrimPanelViewModel::displayDurationUs(int64_t sourceSpanUs) const {
    if (speedPoints_.empty())
        return static_cast<int64_t>(sourceSpanUs / (speed_ > 0 ? speed_ : 1.0));
    return buildSpeedCurveTimeMap(speedPoints_, sourceSpanUs).outputDurationUs;
}

int64_t TrimPanelViewModel::sourceSpanUs(int64_t displayUs) const {
    if (speedPoints_.empty())
        return static_cast<int64_t>(displayUs * (speed_ > 0 ? speed_ : 1.0));
    return sourceDurationForCurveOutput(speedPoints_, displayUs);
}

int64_t TrimPanelViewModel::auditionEndMs() const { return (savedStartUs_ + displayDurationUs(spanUs())) / 1000; }

// --- Opening and closing -----------------------------------------------------

void TrimPanelViewModel::openForUuid(const QString &uuid) try {
    if (!session_)
        return;
    if (uuid.isEmpty()) {
        close();
        return;
    }
    QElapsedTimer cost;
    cost.start();
    wasPlayingAtOpen_ = controlBarPlaying();
    if (wasPlayingAtOpen_)
        toggleControlBar();
    stopTimer_->stop();
    setTrimAuditioning(false, -1);

    const bool wasOpen = isOpen_;
    // A walk to another slice leaves the previous one as it was saved; its
    // working window has been committed (or dropped) by the caller already.
    revertPreviewIfActive();
    if (!loadSlice(uuid)) {
        SPDLOG_WARN("TrimPanelViewModel: openForUuid('{}') -- slice not resolvable", uuid.toStdString());
        // Nothing is left open behind a sheet that is closed: the macro and
        // the preview suppression go with it, so undo and later edits work.
        deferredAuditionTimer_->stop();
        releaseSessionHolds();
        navUuids_.clear();
        currentIndex_ = 0;
        Q_EMIT stateChanged();
        return;
    }
    // The redo history survives a cancelled sheet; only a macro this sheet
    // opened is ever ended or cancelled by it.
    if (!wasOpen && !panelMacroOpen_ && !session_->isMacroOpen()) {
        session_->beginMacroPreservingRedo(QString::fromLatin1(kMacroName));
        panelMacroOpen_ = session_->isMacroOpen();
    }
    session_->setPreviewTransitionsSuppressed(true);
    previewSuppressed_ = true;

    navUuids_ = session_->mainTrackVideoSliceUuids();
    currentIndex_ = static_cast<int>(navUuids_.indexOf(clipUuid_));
    if (currentIndex_ < 0) {
        navUuids_ = QStringList{clipUuid_};
        currentIndex_ = 0;
    }
    Q_EMIT stateChanged();
    Q_EMIT workingChanged();
    Q_EMIT customDurationChanged();
    // The first audition opens a playback pipeline: it starts from the event
    // loop so the sheet can slide in at once.
    deferredAuditionTimer_->start(0);
    SPDLOG_INFO("TrimPanelViewModel: opened uuid={} dur={}s src={}s savedBegin={}us savedEnd={}us workingBegin={}us "
                "workingEnd={}us savedStart={}us mediaDur={}us assetPath={}",
                clipUuid_.toStdString(), (savedEndUs_ - savedBeginUs_) / 1e6, mediaSourceDurationUs_ / 1e6,
                savedBeginUs_, savedEndUs_, workingBeginUs_, workingEndUs_, savedStartUs_, mediaSourceDurationUs_,
                assetPath_.toStdString());
    SPDLOG_TRACE("[TrimPanelViewModel::openForUuid] synchronous return cost {} us (audition deferred + pipeline open "
                 "async)",
                 cost.nsecsElapsed() / 1000);
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::openForUuid");
}

bool TrimPanelViewModel::loadSlice(const QString &uuid) {
    const QVariantMap m = session_->sliceTrimInfo(uuid);
    if (m.isEmpty()) {
        resetState();
        return false;
    }
    isOpen_ = true;
    clipUuid_ = uuid;
    assetPath_ = m.value(QStringLiteral("assetPath")).toString();
    thumbPath_ = m.value(QStringLiteral("thumbPath")).toString();
    isPhoto_ = m.value(QStringLiteral("isPhoto")).toBool();
    isReverse_ = m.value(QStringLiteral("isReverse")).toBool();
    mediaSourceDurationUs_ = m.value(QStringLiteral("mediaSourceDurationUs")).toLongLong();
    savedBeginUs_ = m.value(QStringLiteral("beginUs")).toLongLong();
    savedEndUs_ = m.value(QStringLiteral("endUs")).toLongLong();
    savedDisplayDurationUs_ = m.value(QStringLiteral("displayDurationUs")).toLongLong();
    savedStartUs_ = m.value(QStringLiteral("startTimeUs")).toLongLong();
    pipMaxDisplayDurationUs_ = m.value(QStringLiteral("pipMaxDisplayDurationUs"), 0).toLongLong();
    speed_ = m.value(QStringLiteral("mSpeed"), 1.0).toDouble();
    speedPoints_ = speedPointsFromVariantList(m.value(QStringLiteral("speedPoints")).toList());
    if (!assetPath_.isEmpty()) {
        const QString hash = session_->assetHashFromImagePath(assetPath_);
        if (!hash.isEmpty())
            session_->ensureAtlasBuilt(hash, assetPath_, 0);
    }
    // The slice's own fields, unnormalised (an end of 0 reads "to the
    // source's end"): the preview is undone back to exactly these.
    if (const VideoSlice *stored = session_->findVideoSlice(uuid.toStdString()))
        storedAtOpen_ = {stored->beginUs, stored->endUs, stored->displayDurationUs, stored->startTimeUs};
    if (isPhoto_) {
        // A photo may stand longer than an hour on the timeline: its source
        // reaches at least that far, or the first drag would cut it.
        mediaSourceDurationUs_ = std::max(kPhotoSourceUs, savedDisplayDurationUs_);
        savedBeginUs_ = 0;
        savedEndUs_ = savedDisplayDurationUs_;
    }
    workingBeginUs_ = savedBeginUs_;
    workingEndUs_ = savedEndUs_;
    return true;
}

void TrimPanelViewModel::resetState() {
    isOpen_ = auditionLooping_ = wasPlayingAtOpen_ = isPhoto_ = isReverse_ = false;
    clipUuid_.clear();
    assetPath_.clear();
    thumbPath_.clear();
    mediaSourceDurationUs_ = savedBeginUs_ = savedEndUs_ = savedDisplayDurationUs_ = savedStartUs_ = 0;
    workingBeginUs_ = workingEndUs_ = pipMaxDisplayDurationUs_ = 0;
    speed_ = 1.0;
    speedPoints_.clear();
}

void TrimPanelViewModel::releaseSessionHolds() {
    if (!session_)
        return;
    if (previewSuppressed_) {
        session_->setPreviewTransitionsSuppressed(false);
        previewSuppressed_ = false;
    }
    if (panelMacroOpen_) {
        session_->cancelMacro();
        panelMacroOpen_ = false;
    }
}

void TrimPanelViewModel::close() {
    if (!isOpen_)
        return;
    stopTimer_->stop();
    deferredAuditionTimer_->stop();
    setTrimAuditioning(false, -1);
    if (!wasPlayingAtOpen_ && controlBarPlaying())
        toggleControlBar();
    revertPreviewIfActive();
    // After confirm the macro is already closed; otherwise this rolls back
    // every slice committed while the sheet was open.
    releaseSessionHolds();
    resetState();
    navUuids_.clear();
    currentIndex_ = 0;
    Q_EMIT stateChanged();
    Q_EMIT workingChanged();
}

void TrimPanelViewModel::confirm() try {
    commitWorking();
    SPDLOG_DEBUG("TrimPanelViewModel: confirm uuid={} dur={}s", clipUuid_.toStdString(), spanUs() / 1e6);
    if (panelMacroOpen_ && session_) {
        session_->endMacro();
        panelMacroOpen_ = false;
    }
    close();
    Q_EMIT closeRequested();
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::confirm");
}

void TrimPanelViewModel::cancel() try {
    SPDLOG_DEBUG("TrimPanelViewModel: cancel uuid={}", clipUuid_.toStdString());
    close();
    Q_EMIT closeRequested();
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::cancel");
}

bool TrimPanelViewModel::commitWorking() {
    if (!session_ || !isOpen_)
        return false;
    revertPreviewIfActive();
    if (workingBeginUs_ == savedBeginUs_ && workingEndUs_ == savedEndUs_)
        return false;
    return session_->commitPanelTrim(clipUuid_, workingBeginUs_, workingEndUs_, displayDurationUs(spanUs()));
}

void TrimPanelViewModel::prev() try {
    const int n = static_cast<int>(navUuids_.size());
    if (!isOpen_ || n == 0)
        return;
    const QString target = navUuids_.at((currentIndex_ - 1 + n) % n);
    commitWorking();
    openForUuid(target);
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::prev");
}

void TrimPanelViewModel::next() try {
    const int n = static_cast<int>(navUuids_.size());
    if (!isOpen_ || n == 0)
        return;
    const QString target = navUuids_.at((currentIndex_ + 1) % n);
    commitWorking();
    openForUuid(target);
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::next");
}

// --- Working window -----------------------------------------------------------

void TrimPanelViewModel::changeTail() {
    pausePlaybackIfPlaying();
    if (previewApplied_)
        applyPreview();
    Q_EMIT workingChanged();
}

void TrimPanelViewModel::dragLeftBy(double dxSeconds, double pressBeginSeconds) try {
    if (!isOpen_)
        return;
    JX_OPLOG_MOVE("TrimPanelViewModel::dragLeftBy: uuid={} dx={:.3f}", clipUuid_.toStdString(), dxSeconds);
    int64_t b = secondsToUs(dxSeconds + pressBeginSeconds);
    b = std::max<int64_t>(b, 0);
    b = std::min(b, workingEndUs_ - kMinSpanUs);
    // The overlay's room is timeline time; the window is source time.
    if (pipMaxDisplayDurationUs_ > 0)
        b = std::max(b, workingEndUs_ - sourceSpanUs(pipMaxDisplayDurationUs_));
    if (b == workingBeginUs_)
        return;
    workingBeginUs_ = b;
    changeTail();
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::dragLeftBy");
}

void TrimPanelViewModel::dragRightBy(double dxSeconds, double pressEndSeconds) try {
    if (!isOpen_)
        return;
    JX_OPLOG_MOVE("TrimPanelViewModel::dragRightBy: uuid={} dx={:.3f}", clipUuid_.toStdString(), dxSeconds);
    int64_t e = secondsToUs(dxSeconds + pressEndSeconds);
    e = std::min(e, mediaSourceDurationUs_);
    if (pipMaxDisplayDurationUs_ > 0)
        e = std::min(e, workingBeginUs_ + sourceSpanUs(pipMaxDisplayDurationUs_));
    e = std::max(e, workingBeginUs_ + kMinSpanUs);
    if (e == workingEndUs_)
        return;
    workingEndUs_ = e;
    changeTail();
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::dragRightBy");
}

void TrimPanelViewModel::scrollToStart(double startSeconds) try {
    if (!isOpen_)
        return;
    JX_OPLOG_MOVE("TrimPanelViewModel::scrollToStart: uuid={} start={:.3f}", clipUuid_.toStdString(), startSeconds);
    const int64_t span = spanUs();
    int64_t s = secondsToUs(startSeconds);
    s = std::min(s, mediaSourceDurationUs_ - span);
    s = std::max<int64_t>(s, 0);
    if (s == workingBeginUs_)
        return;
    workingBeginUs_ = s;
    workingEndUs_ = s + span;
    changeTail();
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::scrollToStart");
}

void TrimPanelViewModel::afterLengthChange() {
    changeTail();
    if (auditionLooping_ && !isPhoto_)
        startAudition(true);
    else
        seekToWorkingStart();
}

void TrimPanelViewModel::applyPreset(double seconds) try {
    if (!isOpen_)
        return;
    JX_OPLOG("TrimPanelViewModel::applyPreset: uuid={} seconds={:.2f}", clipUuid_.toStdString(), seconds);
    int64_t d = std::max(secondsToUs(seconds), kMinSpanUs);
    if (pipMaxDisplayDurationUs_ > 0 && pipMaxDisplayDurationUs_ < d)
        d = pipMaxDisplayDurationUs_;
    const int64_t s = sourceSpanUs(d);
    int64_t e = workingBeginUs_ + s;
    if (e > mediaSourceDurationUs_) {
        workingBeginUs_ = std::max<int64_t>(0, mediaSourceDurationUs_ - s);
        e = mediaSourceDurationUs_;
    }
    workingEndUs_ = e;
    afterLengthChange();
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::applyPreset");
}

void TrimPanelViewModel::applyOriginal() try {
    if (!isOpen_)
        return;
    JX_OPLOG("TrimPanelViewModel::applyOriginal: uuid={}", clipUuid_.toStdString());
    workingBeginUs_ = 0;
    workingEndUs_ = isPhoto_ ? kPhotoOriginalUs : mediaSourceDurationUs_;
    if (pipMaxDisplayDurationUs_ > 0)
        workingEndUs_ = std::min(workingBeginUs_ + sourceSpanUs(pipMaxDisplayDurationUs_), workingEndUs_);
    afterLengthChange();
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::applyOriginal");
}

void TrimPanelViewModel::applyCustom() try {
    if (!isOpen_)
        return;
    const double value = customDurationSeconds();
    JX_OPLOG("TrimPanelViewModel::applyCustom: uuid={} customSec={:.2f}", clipUuid_.toStdString(), value);
    applyPreset(value);
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::applyCustom");
}

void TrimPanelViewModel::storeCustomDuration(double seconds) {
    preferences_->setTrimCustomDurationSec(seconds);
    Q_EMIT customDurationChanged();
}

void TrimPanelViewModel::setCustomDurationSeconds(double seconds) try {
    if (!preferences_) {
        SPDLOG_WARN("TrimPanelViewModel::setCustomDurationSeconds: no AppPreferences");
        return;
    }
    JX_OPLOG("TrimPanelViewModel::setCustomDurationSeconds: uuid={} seconds={:.2f}", clipUuid_.toStdString(),
             seconds);
    storeCustomDuration(seconds);
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::setCustomDurationSeconds");
}

void TrimPanelViewModel::beginGesture() try {
    if (!isOpen_)
        return;
    gestureStartSpanUs_ = spanUs();
    if (controlBarPlaying())
        toggleControlBar();
    stopTimer_->stop();
    setTrimAuditioning(false, -1);
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::beginGesture");
}

void TrimPanelViewModel::endGesture() try {
    if (!isOpen_)
        return;
    // The custom duration is replayed as a display duration (applyCustom
    // goes through applyPreset), so it is stored as one.
    if (preferences_ && spanUs() != gestureStartSpanUs_)
        storeCustomDuration(displayDurationUs(spanUs()) / 1e6);
    if (auditionLooping_ && !isPhoto_)
        startAudition(true);
    else
        seekToWorkingStart();
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::endGesture");
}

double TrimPanelViewModel::sourceSecondsForElapsedDisplaySeconds(double elapsedDisplaySec) const try {
    if (speedPoints_.empty())
        return elapsedDisplaySec * (speed_ > 0 ? speed_ : 1.0);
    const int64_t t = std::max<int64_t>(secondsToUs(elapsedDisplaySec), 0);
    return buildSpeedCurveTimeMap(speedPoints_, spanUs()).sourceUsAt(t) / 1e6;
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::sourceSecondsForElapsedDisplaySeconds");
    return {};
}

// --- Preview and audition -------------------------------------------------------

bool TrimPanelViewModel::controlBarPlaying() const { return controlBar_ && controlBar_->playing(); }

void TrimPanelViewModel::toggleControlBar() {
    if (controlBar_)
        controlBar_->togglePlay();
}

void TrimPanelViewModel::setTrimAuditioning(bool on, int64_t endUs) {
    if (session_ && session_->playback())
        session_->playback()->setTrimAuditioning(on, endUs);
}

void TrimPanelViewModel::seek(int64_t ms) {
    if (session_ && session_->playback())
        session_->playback()->seek(ms);
}

void TrimPanelViewModel::pausePlaybackIfPlaying() {
    if (!session_ || !controlBarPlaying())
        return;
    toggleControlBar();
    stopTimer_->stop();
    setTrimAuditioning(false, -1);
}

void TrimPanelViewModel::applyPreview() {
    if (!session_ || !isOpen_)
        return;
    const int64_t d = displayDurationUs(spanUs());
    SPDLOG_TRACE("[applyPreview] uuid={} workB={} workE={} workD={}", clipUuid_.toStdString(), workingBeginUs_,
                 workingEndUs_, d);
    if (TimelineDragController *drag = session_->drag())
        drag->previewSliceTrim(clipUuid_, workingBeginUs_, workingEndUs_, d);
    previewApplied_ = true;
}

void TrimPanelViewModel::revertPreviewIfActive() {
    SPDLOG_TRACE("[revertPreviewIfActive] active={} uuid={} savedB={} savedE={} savedD={}", previewApplied_,
                 clipUuid_.toStdString(), savedBeginUs_, savedEndUs_, savedDisplayDurationUs_);
    if (!previewApplied_)
        return;
    previewApplied_ = false;
    if (!session_ || !session_->hasProject())
        return;
    // The slice goes back exactly as it was read at open, timeline start
    // included. Treated as a new trim, the way back from a head trim is a
    // head that grows before the main track's start, which the placement
    // rules clamp: the preview would stay, outside undo, and the commit
    // that follows would find nothing to record.
    const std::string id = clipUuid_.toStdString();
    const VideoSlice *slice = session_->findVideoSlice(id);
    const StoredTrim &o = storedAtOpen_;
    if (!slice || (slice->beginUs == o.beginUs && slice->endUs == o.endUs &&
                   slice->displayDurationUs == o.displayDurationUs && slice->startTimeUs == o.startUs))
        return;
    const bool onMainTrack = videoTrackIndexOfSlice(session_->project().page(), id) == 0;
    session_->applySliceTrim(id, o.beginUs, o.endUs, o.displayDurationUs, o.startUs, onMainTrack);
}

void TrimPanelViewModel::startAudition(bool restart) {
    auditionLooping_ = true;
    applyPreview();
    const int64_t endMs = auditionEndMs();
    const int64_t now = session_ ? session_->playheadMs() : 0;
    int64_t anchor = now;
    if (restart || now < startMs() || now >= endMs - kAuditionEndSlackMs) {
        seek(startMs());
        anchor = startMs();
    }
    setTrimAuditioning(true, savedStartUs_ + displayDurationUs(spanUs()));
    toggleControlBar();
    const int64_t remain = std::max<int64_t>(kMinTimerMs, endMs - anchor);
    stopTimer_->start(static_cast<int>(remain));
    SPDLOG_TRACE("[startAudition] play uuid={} savedB={} savedE={} workB={} workE={} savedStart={} startMs={} "
                 "endMs={} now={} anchor={} remainMs={}",
                 clipUuid_.toStdString(), savedBeginUs_, savedEndUs_, workingBeginUs_, workingEndUs_, savedStartUs_,
                 startMs(), endMs, now, anchor, remain);
}

void TrimPanelViewModel::onStopTimer() {
    if (!isOpen_ || !session_ || !controlBar_)
        return;
    SPDLOG_TRACE("[onStopTimer] enter playheadMs={} endMs={} previewActive={}", session_->playheadMs(),
                 auditionEndMs(), previewApplied_);
    if (!controlBarPlaying())
        return;
    if (auditionLooping_ && !isPhoto_) {
        seek(startMs());
        setTrimAuditioning(true, savedStartUs_ + displayDurationUs(spanUs()));
        stopTimer_->start(static_cast<int>(std::max<int64_t>(kMinTimerMs, auditionEndMs() - startMs())));
        return;
    }
    toggleControlBar();
    setTrimAuditioning(false, -1);
    seek(auditionEndMs() > 0 ? auditionEndMs() - 1 : 0);
}

void TrimPanelViewModel::onDeferredAudition() {
    if (!isOpen_ || !session_)
        return;
    if (isPhoto_)
        seekToWorkingStart();
    else
        startAudition(true);
}

void TrimPanelViewModel::togglePlay() try {
    if (!session_ || !controlBar_ || !isOpen_)
        return;
    const bool wasPlaying = controlBarPlaying();
    JX_OPLOG("TrimPanelViewModel::togglePlay: uuid={} wasPlaying={}", clipUuid_.toStdString(), wasPlaying);
    if (wasPlaying) {
        toggleControlBar();
        stopTimer_->stop();
        setTrimAuditioning(false, -1);
        auditionLooping_ = false;
    } else {
        startAudition(false);
    }
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::togglePlay");
}

void TrimPanelViewModel::seekToWorkingStart() try {
    if (!session_ || !isOpen_)
        return;
    SPDLOG_TRACE("[seekToWorkingStart] uuid={} startMs={} previewActive={}", clipUuid_.toStdString(), startMs(),
                 previewApplied_);
    seek(startMs());
} catch (...) {
    reportEntryFailure("TrimPanelViewModel::seekToWorkingStart");
}

} // namespace jx
