#include "ui/editor/inspector/viewmodel/TransitionPanelViewModel.h"

#include "session/EntryGuard.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

#include "project/SliceRecords.h"
#include "project/TransitionCatalog.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "session/PlaybackController.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr char kMacroName[] = "Edit Transition";
constexpr int64_t kMinIntervalUs = 200'000;
constexpr int64_t kStepUs = 100'000;
constexpr double kEdgeMaxSeconds = 2.5;

int64_t secondsToUs(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return static_cast<int64_t>(seconds * 1'000'000 + 0.5);
}

const char *modeName(TransitionPanelViewModel::Mode mode) {
    switch (mode) {
    case TransitionPanelViewModel::Head:
        return "Head";
    case TransitionPanelViewModel::Tail:
        return "Tail";
    default:
        return "Cross";
    }
}

} // namespace

TransitionPanelViewModel::TransitionPanelViewModel(EditorSession *session, QObject *parent, PanelTimerFactory timers,
                                                   std::function<int64_t()> clockMs)
    : QObject(parent), session_(session), previewTimer_(timers ? timers() : makeQtPanelTimer()),
      clockMs_(std::move(clockMs)) {
    if (!clockMs_) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        clockMs_ = [clock] { return clock->elapsed(); };
    }
    // The tick timer is single-shot; each tick that keeps playing re-arms it.
    previewTimer_->setCallback([this] { onPreviewTick(); });
    if (!session) {
        SPDLOG_WARN("TransitionPanelViewModel: constructed with null session");
        return;
    }
    connect(session, &EditorSession::clipChanged, this, &TransitionPanelViewModel::onClipChanged);
    connect(session, &EditorSession::projectChanged, this, &TransitionPanelViewModel::close);
    connect(session, &EditorSession::headTransitionChanged, this, &TransitionPanelViewModel::onHeadOrTailChanged);
    connect(session, &EditorSession::tailTransitionChanged, this, &TransitionPanelViewModel::onHeadOrTailChanged);
}

TransitionPanelViewModel::~TransitionPanelViewModel() {
    // A sheet torn down while open (the window closing) leaves neither its
    // macro nor its preview frame behind.
    if (!isOpen_)
        return;
    cancelPickerMacro();
    previewTimer_->stop();
    clearOverride();
}

int TransitionPanelViewModel::selectedFamily() const { return transitionFamilyOf(selectedType_); }

int TransitionPanelViewModel::selectedVariantIndex() const { return transitionVariantIndex(selectedType_); }

int TransitionPanelViewModel::selectedVariantCount() const {
    return transitionFamilyVariantCount(transitionFamilyOf(selectedType_));
}

// --- Opening and closing ----------------------------------------------------------

void TransitionPanelViewModel::rollBackIfOpen() {
    if (!isOpen_)
        return;
    if (pickerMacroOpen_) {
        cancelPickerMacro();
        refreshFromSession();
    }
    stopPreview();
}

void TransitionPanelViewModel::openEdge(Mode mode) {
    if (!session_)
        return;
    rollBackIfOpen();
    const Mode oldMode = mode_;
    mode_ = mode;
    isOpen_ = true;
    rightSliceUuid_.clear();
    beginPickerMacro();
    if (oldMode != mode_)
        Q_EMIT modeChanged();
    refreshFromSession();
    SPDLOG_INFO("TransitionPanelViewModel: opened ({}) type={} interval={}s", modeName(mode_), selectedType_,
                intervalSeconds_);
}

void TransitionPanelViewModel::openForHead() try { openEdge(Head); } catch (...) {
    reportEntryFailure("TransitionPanelViewModel::openForHead");
}

void TransitionPanelViewModel::openForTail() try { openEdge(Tail); } catch (...) {
    reportEntryFailure("TransitionPanelViewModel::openForTail");
}

void TransitionPanelViewModel::openForRightSliceUuid(const QString &uuid) try {
    if (!session_)
        return;
    rollBackIfOpen();
    EffectsController *effects = session_->effects();
    if (!uuid.isEmpty() && effects) {
        const int64_t prev = effects->sliceTransitionPrevDurationUs(uuid);
        const int64_t next = effects->sliceTransitionNextDurationUs(uuid);
        if (prev > 0 && next > 0) {
            const Mode oldMode = mode_;
            mode_ = Cross;
            isOpen_ = true;
            rightSliceUuid_ = uuid;
            beginPickerMacro();
            if (oldMode != mode_)
                Q_EMIT modeChanged();
            refreshFromSession();
            SPDLOG_INFO("TransitionPanelViewModel: opened (Cross) uuid={} type={} interval={}s", uuid.toStdString(),
                        selectedType_, intervalSeconds_);
            return;
        }
        SPDLOG_WARN("TransitionPanelViewModel: openForRightSliceUuid('{}') -- not a valid junction (prev={}, next={})",
                    uuid.toStdString(), prev, next);
    }
    close();
} catch (...) {
    reportEntryFailure("TransitionPanelViewModel::openForRightSliceUuid");
}

void TransitionPanelViewModel::beginPickerMacro() {
    if (!session_ || pickerMacroOpen_)
        return;
    // A macro already open belongs to someone else: joining it would let this
    // sheet's cancel roll back (or its confirm close) edits that are not its own.
    if (!session_->isMacroOpen()) {
        session_->beginMacroPreservingRedo(QString::fromLatin1(kMacroName));
        pickerMacroOpen_ = session_->isMacroOpen();
    }
    if (!pickerMacroOpen_)
        SPDLOG_WARN("TransitionPanelViewModel: picker macro not started");
}

void TransitionPanelViewModel::cancelPickerMacro() {
    if (pickerMacroOpen_ && session_ && session_->isMacroOpen())
        session_->cancelMacro();
    pickerMacroOpen_ = false;
}

void TransitionPanelViewModel::close() {
    if (!isOpen_)
        return;
    isOpen_ = false;
    if (session_)
        cancelPickerMacro();
    pickerMacroOpen_ = false;
    stopPreview();
    // A finished preview holds its last frame while the sheet is open; the
    // sheet never leaves it on screen once it is gone.
    clearOverride();
    rightSliceUuid_.clear();
    selectedType_ = kTransitionTypeNone;
    intervalSeconds_ = 0;
    maxIntervalSeconds_ = kDefaultMaxIntervalSeconds;
    if (mode_ != Cross) {
        mode_ = Cross;
        Q_EMIT modeChanged();
    }
    Q_EMIT stateChanged();
    Q_EMIT closeRequested();
}

void TransitionPanelViewModel::confirm() try {
    if (session_ && pickerMacroOpen_) {
        // The session drops an empty macro: a sheet that changed nothing leaves no entry.
        if (session_->isMacroOpen())
            session_->endMacro();
        pickerMacroOpen_ = false;
    }
    close();
} catch (...) {
    reportEntryFailure("TransitionPanelViewModel::confirm");
}

void TransitionPanelViewModel::cancel() try {
    if (session_ && pickerMacroOpen_) {
        cancelPickerMacro();
        refreshFromSession();
    }
    close();
} catch (...) {
    reportEntryFailure("TransitionPanelViewModel::cancel");
}

// --- Reading and writing ----------------------------------------------------------

void TransitionPanelViewModel::refreshFromSession() {
    if (!session_ || !isOpen_)
        return;
    EffectsController *effects = session_->effects();
    int type = kTransitionTypeNone;
    int64_t intervalUs = 0;
    double bound = kEdgeMaxSeconds;
    if (mode_ == Cross) {
        if (!effects)
            return;
        type = effects->sliceTransitionType(rightSliceUuid_);
        intervalUs = effects->sliceTransitionIntervalUs(rightSliceUuid_);
        const int64_t prev = effects->sliceTransitionPrevDurationUs(rightSliceUuid_);
        const int64_t next = effects->sliceTransitionNextDurationUs(rightSliceUuid_);
        if (prev <= 0 || next <= 0) {
            SPDLOG_TRACE("TransitionPanelViewModel: junction lost, closing");
            close();
            return;
        }
        const int64_t cap = transitionIntervalCapUs(type, prev, next);
        bound = std::max<int64_t>(kMinIntervalUs, cap / kStepUs * kStepUs) / 1e6;
    } else if (mode_ == Head) {
        type = session_->headTransitionType();
        intervalUs = session_->headTransitionIntervalUs();
    } else {
        type = session_->tailTransitionType();
        intervalUs = session_->tailTransitionIntervalUs();
    }
    maxIntervalSeconds_ = bound;
    selectedType_ = type;
    intervalSeconds_ = intervalUs / 1e6;
    Q_EMIT stateChanged();
}

void TransitionPanelViewModel::writeTransition(int type, int64_t intervalUs) {
    if (!session_ || !isOpen_)
        return;
    EffectsController *effects = session_->effects();
    if (!pickerMacroOpen_ || !effects) {
        SPDLOG_WARN("TransitionPanelViewModel: writeTransition ignored (picker macro inactive)");
        return;
    }
    switch (mode_) {
    case Cross:
        effects->setSliceTransition(rightSliceUuid_, type, intervalUs);
        break;
    case Head:
        effects->setHeadTransition(type, intervalUs);
        break;
    case Tail:
        effects->setTailTransition(type, intervalUs);
        break;
    }
    refreshFromSession();
}

bool TransitionPanelViewModel::selectFamily(int family) try {
    if (!session_ || !isOpen_)
        return false;
    if (static_cast<unsigned>(family) >= static_cast<unsigned>(TransitionFamily::kCount)) {
        SPDLOG_WARN("TransitionPanelViewModel: selectFamily({}) out of range", family);
        return false;
    }
    if (mode_ != Cross && !isEdgeTransitionAllowed(transitionFamilyDefaultType(family))) {
        SPDLOG_WARN("TransitionPanelViewModel: selectFamily({}) not in head/tail whitelist", family);
        return false;
    }
    JX_OPLOG("TransitionPanelViewModel::selectFamily: uuid={} family={} prevType={}", rightSliceUuid_.toStdString(),
             family, selectedType_);
    int type = 0;
    int64_t intervalUs = 0;
    if (family == transitionFamilyOf(selectedType_)) {
        const auto &variants = transitionFamilyVariants(family);
        const int i = transitionVariantIndex(selectedType_);
        type = variants[static_cast<size_t>(i + 1) % variants.size()];
        intervalUs = secondsToUs(intervalSeconds_);
    } else {
        type = transitionFamilyDefaultType(family);
        intervalUs = transitionFamilyDefaultIntervalUs(family);
    }
    writeTransition(type, intervalUs);
    requestPreview(family);
    return true;
} catch (...) {
    reportEntryFailure("TransitionPanelViewModel::selectFamily");
    return {};
}

void TransitionPanelViewModel::setIntervalSeconds(double seconds) try {
    if (!session_ || !isOpen_ || selectedType_ == kTransitionTypeNone)
        return;
    JX_OPLOG("TransitionPanelViewModel::setIntervalSeconds: uuid={} prev={:.2f} new={:.2f}",
             rightSliceUuid_.toStdString(), intervalSeconds_, seconds);
    const double s = std::isfinite(seconds) ? std::clamp(seconds, 0.2, std::max(0.2, maxIntervalSeconds_)) : 0.2;
    writeTransition(selectedType_, secondsToUs(s));
    requestPreview(selectedFamily());
} catch (...) {
    reportEntryFailure("TransitionPanelViewModel::setIntervalSeconds");
}

void TransitionPanelViewModel::applyToAll() try {
    if (!session_ || !isOpen_)
        return;
    JX_OPLOG("TransitionPanelViewModel::applyToAll: uuid={} intervalSec={:.2f}", rightSliceUuid_.toStdString(),
             intervalSeconds_);
    if (mode_ != Cross) {
        SPDLOG_TRACE("TransitionPanelViewModel: applyToAll ignored in head/tail mode");
        return;
    }
    EffectsController *effects = session_->effects();
    if (!pickerMacroOpen_ || !effects) {
        // Spreading outside the sheet's macro would make entries that cancel
        // and confirm no longer speak for.
        SPDLOG_WARN("TransitionPanelViewModel: writeTransition ignored (picker macro inactive)");
        return;
    }
    const int type = selectedType_;
    const int64_t intervalUs = secondsToUs(intervalSeconds_);
    effects->applyTransitionToAllMainTrackJunctions(type, intervalUs);
    if (isEdgeTransitionAllowed(type)) {
        effects->setHeadTransition(type, intervalUs);
        effects->setTailTransition(type, intervalUs);
    }
    if (session_->isMacroOpen())
        session_->endMacro();
    pickerMacroOpen_ = false;
    close();
} catch (...) {
    reportEntryFailure("TransitionPanelViewModel::applyToAll");
}

bool TransitionPanelViewModel::applyTransitionAt(const QString &rightSliceUuid, int family) try {
    openForRightSliceUuid(rightSliceUuid);
    if (!isOpen_ || !pickerMacroOpen_) {
        cancel();
        return false;
    }
    if (!selectFamily(family)) {
        cancel();
        return false;
    }
    const bool taken = transitionFamilyOf(selectedType_) == family;
    confirm();
    return taken;
} catch (...) {
    reportEntryFailure("TransitionPanelViewModel::applyTransitionAt");
    return {};
}

// --- Session signals ------------------------------------------------------------------

void TransitionPanelViewModel::onClipChanged(const QString &, int, int, const QString &) {
    if (session_ && isOpen_ && mode_ == Cross)
        refreshFromSession();
}

void TransitionPanelViewModel::onHeadOrTailChanged() {
    if (session_ && isOpen_ && mode_ != Cross) {
        stopPreview();
        refreshFromSession();
    }
}

// --- Preview ------------------------------------------------------------------------

void TransitionPanelViewModel::setOverride(int64_t ms) {
    if (!session_ || !session_->playback())
        return;
    session_->playback()->setPreviewOverrideMs(ms);
    overrideHeld_ = true;
}

void TransitionPanelViewModel::clearOverride() {
    if (overrideHeld_ && session_ && session_->playback())
        session_->playback()->clearPreviewOverride();
    overrideHeld_ = false;
}

bool TransitionPanelViewModel::requestPreview(int family) try {
    if (!session_ || !isOpen_)
        return false;
    if (family != selectedFamily() || selectedType_ == kTransitionTypeNone || session_->playing()) {
        stopPreview();
        return false;
    }
    int64_t start = 0;
    int64_t end = 0;
    int64_t anchor = 0;
    const int64_t intervalMs = secondsToUs(intervalSeconds_) / 1000;
    if (!session_->transitionPreviewWindowMs(static_cast<int>(mode_), rightSliceUuid_, &start, &end, &anchor,
                                             intervalMs, kPreviewPadMs) ||
        end <= start) {
        stopPreview();
        return false;
    }
    previewStartMs_ = start;
    previewEndMs_ = end;
    previewActive_ = true;
    previewClockStartMs_ = clockMs_();
    setOverride(start);
    if (!previewTimer_->isActive())
        previewTimer_->start(kPreviewTickMs);
    return true;
} catch (...) {
    reportEntryFailure("TransitionPanelViewModel::requestPreview");
    return {};
}

void TransitionPanelViewModel::onPreviewTick() {
    if (!session_ || !isOpen_ || !previewActive_ || session_->playing()) {
        stopPreview();
        return;
    }
    const int64_t elapsed = clockMs_() - previewClockStartMs_;
    const int64_t span = std::max<int64_t>(1, previewEndMs_ - previewStartMs_);
    if (elapsed < span) {
        setOverride(previewStartMs_ + elapsed);
        previewTimer_->start(kPreviewTickMs);
        return;
    }
    // Played once: hold the last frame until the sheet closes or plays again.
    setOverride(previewEndMs_ - 1);
    previewTimer_->stop();
    previewActive_ = false;
}

void TransitionPanelViewModel::stopPreview() try {
    if (!previewActive_ && !previewTimer_->isActive())
        return;
    previewTimer_->stop();
    previewActive_ = false;
    previewStartMs_ = previewEndMs_ = 0;
    clearOverride();
} catch (...) {
    reportEntryFailure("TransitionPanelViewModel::stopPreview");
}

} // namespace jx
