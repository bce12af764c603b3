#include "ui/editor/inspector/viewmodel/FxPanelViewModel.h"

#include "session/EntryGuard.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/PreviewFrameProvider.h"
#include "project/FxKeyTable.h"
#include "render/fx/BasicFxDurationSpec.h"
#include "render/fx/FxScriptRegistry.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "session/PlaybackController.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr char kMacroName[] = "Edit FX";
constexpr double kDefaultMinSeconds = 0.3;
constexpr double kDefaultMaxSeconds = 4.0;
constexpr int kDefaultDurationMs = 1000;

bool isMoveSceneType(int type) { return type >= 200 && type <= 205; }
bool isFlashType(int type) { return type == 236 || type == 237; }

const FxScript *findScript(const QString &key) {
    return key.isEmpty() ? nullptr : FxScriptRegistry::instance().find(key.toStdString());
}

// Parameter keys whose slider has a translated label.
QString labelKeyForParamKey(const QString &key) {
    static const std::pair<const char *, const char *> kLabels[] = {
        {"effect_adjust_intensity", "message.intensity"},
        {"effect_adjust_blur", "message.blur"},
        {"effect_adjust_size", "message.size"},
        {"effect_adjust_opacity", "message.opacity"},
    };
    for (const auto &[param, label] : kLabels)
        if (key == QLatin1String(param))
            return QString::fromLatin1(label);
    SPDLOG_WARN("FxPanelViewModel: no i18n label mapped for adjustable param key '{}', falling back to the raw key",
                key.toStdString());
    return key;
}

// A loop cap in whole milliseconds from seconds.
int loopCapMs(double seconds) { return static_cast<int>(seconds * 1000.0 + 0.5); }

} // namespace

FxPanelViewModel::FxPanelViewModel(EditorSession *session, ControlBarViewModel *controlBar, QObject *parent,
                                   PanelTimerFactory timers)
    : QObject(parent), session_(session), controlBar_(controlBar), adjustables_(new FxAdjustableListModel(this)) {
    if (!timers)
        timers = makeQtPanelTimer;
    clampTimer_ = timers();
    clampTimer_->setCallback([this] { onClampTimeout(); });
    if (!session) {
        SPDLOG_WARN("FxPanelViewModel: constructed with null session");
    } else {
        connect(session, &EditorSession::clipChanged, this, &FxPanelViewModel::onClipChanged);
        connect(session, &EditorSession::projectChanged, this, &FxPanelViewModel::close);
    }
    if (controlBar)
        connect(controlBar, &ControlBarViewModel::playingChanged, this, &FxPanelViewModel::onPlayingChanged);
}

FxPanelViewModel::~FxPanelViewModel() = default;

// --- Readers ------------------------------------------------------------------

bool FxPanelViewModel::canWrite() const { return session_ && isOpen_; }

int FxPanelViewModel::selectedType() const { return fxTypeForUniqueKey(selectedKey_.toStdString()); }

QString FxPanelViewModel::currentFxKey(const QString &uuid) const {
    if (!session_)
        return {};
    const VideoSlice *slice = session_->findVideoSlice(uuid.toStdString());
    if (!slice || slice->fxParametersArray.empty())
        return {};
    return QString::fromStdString(slice->fxParametersArray.front().uniqueKey);
}

std::map<std::string, double> FxPanelViewModel::currentParams(const QString &uuid) const {
    if (!session_)
        return {};
    const VideoSlice *slice = session_->findVideoSlice(uuid.toStdString());
    if (!slice || slice->fxParametersArray.empty())
        return {};
    return slice->fxParametersArray.front().params;
}

double FxPanelViewModel::currentParamValue(const QString &uuid, const std::string &key, double fallback) const {
    const auto params = currentParams(uuid);
    const auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

double FxPanelViewModel::minDurationSeconds() const {
    if (selectedKey_.isEmpty())
        return kDefaultMinSeconds;
    const int type = selectedType();
    if (isMoveSceneType(type))
        return kDefaultMinSeconds;
    if (isBasicFxPresetType(type))
        return basicFxDurationSpec(type).minLength;
    if (const FxScript *script = findScript(selectedKey_))
        return script->minLength;
    return kDefaultMinSeconds;
}

double FxPanelViewModel::maxDurationSeconds() const {
    if (selectedKey_.isEmpty())
        return kDefaultMaxSeconds;
    const int type = selectedType();
    if (isMoveSceneType(type))
        return std::max(sliceDurationSeconds(), kDefaultMinSeconds);
    if (isBasicFxPresetType(type))
        return basicFxDurationSpec(type).maxLength;
    if (const FxScript *script = findScript(selectedKey_))
        return std::min(std::max(sliceDurationSeconds(), script->minLength),
                        script->maxLength);
    return kDefaultMaxSeconds;
}

double FxPanelViewModel::periodMaxSeconds() const {
    for (const FxAdjustableRow &row : adjustables_->rows())
        if (row.key == QLatin1String(kPeriodKey))
            return row.maxValue;
    return 0.0;
}

// --- Opening and closing -----------------------------------------------------

void FxPanelViewModel::openForUuid(const QString &uuid) try {
    if (!session_)
        return;
    if (uuid.isEmpty() || !session_->findVideoSlice(uuid.toStdString())) {
        if (!uuid.isEmpty())
            SPDLOG_WARN("FxPanelViewModel: openForUuid('{}') -- slice not found", uuid.toStdString());
        close();
        return;
    }
    // The slice left keeps its edits as one entry; this slice gets a macro
    // of its own, so cancel gives back only what was done here.
    endPanelMacro();
    beginPanelMacro();

    selectedKey_ = currentFxKey(uuid);
    if (!selectedKey_.isEmpty())
        fitStoredFx(uuid, selectedKey_);

    EffectsController *fx = session_->effects();
    clipUuid_ = uuid;
    savedKey_ = selectedKey_;
    const int storedMs = fx ? static_cast<int>(fx->sliceFxDurationMs(uuid)) : 0;
    durationMs_ = savedDurationMs_ = storedMs > 0 ? storedMs : kDefaultDurationMs;
    startOffsetMs_ = savedStartOffsetMs_ = fx ? static_cast<int>(fx->sliceFxStartOffsetMs(uuid)) : 0;
    loopLengthMs_ = savedLoopLengthMs_ = fx ? static_cast<int>(fx->sliceFxLoopLengthMs(uuid)) : 0;
    savedParams_ = currentParams(uuid);

    isOpen_ = true;
    if (controlBarPlaying())
        toggleControlBar();
    session_->setPreviewTransitionsSuppressed(true);
    loadSliceInfo(uuid);

    navUuids_ = session_->mainTrackVideoSliceUuids();
    if (!navUuids_.contains(clipUuid_))
        navUuids_ = session_->stackedPipVideoSliceUuids();
    if (!navUuids_.contains(clipUuid_))
        navUuids_ = QStringList{clipUuid_};
    currentIndex_ = static_cast<int>(navUuids_.indexOf(clipUuid_));

    refreshFromSession();
    // The mirror may equal the previous slice's, so the rows are built anew
    // even when refreshing found nothing changed.
    rebuildAdjustables();
    clampTimer_->stop();

    const int64_t playhead = session_->playheadMs();
    if (playhead < sliceStartMs() || playhead >= sliceEndMs())
        seek(sliceStartMs());

    SPDLOG_INFO("FxPanelViewModel: opened uuid={} key={} duration={}ms sliceDur={}s currentIndex={} totalCount={}",
                clipUuid_.toStdString(), selectedKey_.toStdString(), durationMs_, sliceLengthUs() / 1e6,
                currentIndex_, navUuids_.size());
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("FxPanelViewModel::openForUuid");
}

// Writes the stored effect back unchanged so the controller clamps it to the
// slice's current bounds, then caps the loop period at the effect's own.
void FxPanelViewModel::fitStoredFx(const QString &uuid, const QString &key) {
    EffectsController *fx = session_->effects();
    if (!fx)
        return;
    fx->setSliceFxByKey(uuid, key, fx->sliceFxDurationMs(uuid), fx->sliceFxStartOffsetMs(uuid));
    const qlonglong length = fx->sliceFxDurationMs(uuid);
    const qlonglong loop = fx->sliceFxLoopLengthMs(uuid);
    const int type = fxTypeForUniqueKey(key.toStdString());
    qlonglong cap = 0;
    if (isMoveSceneType(type)) {
        cap = length;
    } else if (isFlashType(type)) {
        // Single precision, as the timing table holds it.
        cap = static_cast<int>(basicFxDurationSpec(type).loopMaxLength * 1000.0f + 0.5f);
    } else if (isBasicFxPresetType(type)) {
        return;
    } else if (const FxScript *script = findScript(key)) {
        cap = loopCapMs(script->loopMaxLength);
    }
    if (cap > 0 && cap < loop)
        fx->setSliceFxLoopLength(uuid, cap);
}

void FxPanelViewModel::loadSliceInfo(const QString &uuid) {
    const QVariantMap m = session_->sliceTrimInfo(uuid);
    if (m.isEmpty()) {
        assetPath_.clear();
        thumbPath_.clear();
        isPhoto_ = false;
        mediaSourceDurationUs_ = beginUs_ = endUs_ = displayDurationUs_ = startTimeUs_ = 0;
        selectedKey_.clear();
        return;
    }
    assetPath_ = m.value(QStringLiteral("assetPath")).toString();
    thumbPath_ = m.value(QStringLiteral("thumbPath")).toString();
    isPhoto_ = m.value(QStringLiteral("isPhoto")).toBool();
    mediaSourceDurationUs_ = m.value(QStringLiteral("mediaSourceDurationUs")).toLongLong();
    beginUs_ = m.value(QStringLiteral("beginUs")).toLongLong();
    endUs_ = m.value(QStringLiteral("endUs")).toLongLong();
    displayDurationUs_ = m.value(QStringLiteral("displayDurationUs")).toLongLong();
    startTimeUs_ = m.value(QStringLiteral("startTimeUs")).toLongLong();
    selectedKey_ = currentFxKey(uuid);
}

void FxPanelViewModel::refreshFromSession() {
    if (!session_ || clipUuid_.isEmpty())
        return;
    EffectsController *fx = session_->effects();
    const QString key = currentFxKey(clipUuid_);
    const int length = fx ? static_cast<int>(fx->sliceFxDurationMs(clipUuid_)) : 0;
    const int loop = fx ? static_cast<int>(fx->sliceFxLoopLengthMs(clipUuid_)) : 0;
    bool changed = false;
    if (key != selectedKey_) {
        selectedKey_ = key;
        changed = true;
    }
    if (length > 0 && length != durationMs_) {
        durationMs_ = length;
        changed = true;
    }
    if (loop != loopLengthMs_) {
        loopLengthMs_ = loop;
        changed = true;
    }
    if (changed) {
        rebuildAdjustables();
        Q_EMIT stateChanged();
    }
}

void FxPanelViewModel::onClipChanged(const QString &, int, int, const QString &) {
    // A rollback in progress reports half-restored states: the sheet would
    // answer them with writes that outlive the cancel.
    if (isOpen_ && !rollingBack_)
        refreshFromSession();
}

void FxPanelViewModel::beginPanelMacro() {
    if (panelMacroOpen_ || session_->isMacroOpen())
        return;
    session_->beginMacroPreservingRedo(QString::fromLatin1(kMacroName));
    panelMacroOpen_ = session_->isMacroOpen();
}

void FxPanelViewModel::endPanelMacro() {
    if (!panelMacroOpen_)
        return;
    panelMacroOpen_ = false;
    // A project change may already have closed it with the old project.
    if (session_ && session_->isMacroOpen())
        session_->endMacro();
}

void FxPanelViewModel::close() {
    if (!isOpen_)
        return;
    if (controlBarPlaying())
        toggleControlBar();
    clampTimer_->stop();
    auditionAnchorMs_ = auditionStopMs_ = -1;
    if (session_) {
        setTrimAuditioning(false, -1);
        session_->setPreviewTransitionsSuppressed(false);
    }
    // Closing keeps what was written: the edits become one undo entry.
    endPanelMacro();
    isOpen_ = false;
    clipUuid_.clear();
    assetPath_.clear();
    thumbPath_.clear();
    isPhoto_ = false;
    mediaSourceDurationUs_ = beginUs_ = endUs_ = startTimeUs_ = 0;
    navUuids_.clear();
    currentIndex_ = 0;
    startOffsetMs_ = savedStartOffsetMs_ = loopLengthMs_ = savedLoopLengthMs_ = 0;
    savedParams_.clear();
    adjustables_->setRows({});
    Q_EMIT stateChanged();
    Q_EMIT closeRequested();
}

void FxPanelViewModel::confirm() try { close(); } catch (...) {
    reportEntryFailure("FxPanelViewModel::confirm");
}

void FxPanelViewModel::cancel() try {
    if (canWrite()) {
        SPDLOG_INFO("FxPanelViewModel: cancel uuid={}", clipUuid_.toStdString());
        if (panelMacroOpen_) {
            // Everything written since this slice was opened goes, and with
            // it every trace in the history.
            panelMacroOpen_ = false;
            rollingBack_ = true;
            if (session_->isMacroOpen())
                session_->cancelMacro();
            rollingBack_ = false;
        } else {
            writeSnapshotBack();
        }
        flushPreviewCache();
    }
    close();
} catch (...) {
    reportEntryFailure("FxPanelViewModel::cancel");
}

// Used when the sheet could not own a macro: the snapshot is written back in
// the order key, loop, parameters.
void FxPanelViewModel::writeSnapshotBack() {
    EffectsController *fx = session_->effects();
    if (!fx)
        return;
    fx->setSliceFxByKey(clipUuid_, savedKey_, savedDurationMs_, savedStartOffsetMs_);
    if (savedLoopLengthMs_ != loopLengthMs_)
        fx->setSliceFxLoopLength(clipUuid_, savedLoopLengthMs_);
    const auto now = currentParams(clipUuid_);
    for (const auto &[key, value] : savedParams_) {
        const auto it = now.find(key);
        const bool differs = it == now.end() || std::isnan(value) || std::isnan(it->second) || it->second != value;
        if (differs)
            fx->setSliceFxParam(clipUuid_, QString::fromStdString(key), value);
    }
    for (const auto &entry : now)
        if (!savedParams_.count(entry.first))
            fx->clearSliceFxParam(clipUuid_, QString::fromStdString(entry.first));
}

void FxPanelViewModel::prev() try {
    const int n = static_cast<int>(navUuids_.size());
    if (!isOpen_ || n == 0)
        return;
    openForUuid(navUuids_.at((currentIndex_ - 1 + n) % n));
} catch (...) {
    reportEntryFailure("FxPanelViewModel::prev");
}

void FxPanelViewModel::next() try {
    const int n = static_cast<int>(navUuids_.size());
    if (!isOpen_ || n == 0)
        return;
    openForUuid(navUuids_.at((currentIndex_ + 1) % n));
} catch (...) {
    reportEntryFailure("FxPanelViewModel::next");
}

void FxPanelViewModel::applyToAll() try {
    if (!canWrite())
        return;
    const int type = selectedType();
    if (!selectedKey_.isEmpty() && type == kNoFxType) {
        SPDLOG_WARN("FxPanelViewModel::applyToAll: key '{}' has no fx-basic TransitionType yet, skipping Apply to All",
                    selectedKey_.toStdString());
    } else if (EffectsController *fx = session_->effects()) {
        // The slice's own edits stay one entry; spreading them is the next.
        endPanelMacro();
        fx->applyFxToAllVideoSlices(clipUuid_, type, durationMs_, startOffsetMs_);
    }
    close();
} catch (...) {
    reportEntryFailure("FxPanelViewModel::applyToAll");
}

// --- Writers ------------------------------------------------------------------

void FxPanelViewModel::setSelectedKey(const QString &uniqueKey) try {
    if (!canWrite() || uniqueKey == selectedKey_)
        return;
    JX_OPLOG("FxPanelViewModel::setSelectedKey: uuid={} key={}", clipUuid_.toStdString(), uniqueKey.toStdString());
    selectedKey_ = uniqueKey;
    if (EffectsController *fx = session_->effects()) {
        // Length 0 asks for the effect's default length.
        fx->setSliceFxByKey(clipUuid_, uniqueKey, 0, startOffsetMs_);
        durationMs_ = static_cast<int>(fx->sliceFxDurationMs(clipUuid_));
        startOffsetMs_ = static_cast<int>(fx->sliceFxStartOffsetMs(clipUuid_));
    }
    flushPreviewCache();
    rebuildAdjustables();
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("FxPanelViewModel::setSelectedKey");
}

void FxPanelViewModel::setDuration(int ms) try {
    if (!canWrite() || ms == durationMs_)
        return;
    JX_OPLOG("FxPanelViewModel::setDuration: uuid={} prev={} new={}", clipUuid_.toStdString(), durationMs_, ms);
    durationMs_ = ms;
    writeWindow();
} catch (...) {
    reportEntryFailure("FxPanelViewModel::setDuration");
}

void FxPanelViewModel::setStartOffset(int ms) try {
    if (!canWrite() || ms == startOffsetMs_)
        return;
    JX_OPLOG("FxPanelViewModel::setStartOffset: uuid={} prev={} new={}", clipUuid_.toStdString(), startOffsetMs_,
             ms);
    startOffsetMs_ = ms;
    writeWindow();
} catch (...) {
    reportEntryFailure("FxPanelViewModel::setStartOffset");
}

// The mirror's window goes to the slice; the controller clamps what it
// stores, and that comes back with the next refresh.
void FxPanelViewModel::writeWindow() {
    if (!selectedKey_.isEmpty()) {
        if (EffectsController *fx = session_->effects())
            fx->setSliceFxByKey(clipUuid_, selectedKey_, durationMs_, startOffsetMs_);
        flushPreviewCache();
    }
    // The period's top follows the window's length.
    rebuildAdjustables();
    Q_EMIT stateChanged();
}

void FxPanelViewModel::setAdjustable(const QString &key, double value) try {
    if (!canWrite())
        return;
    EffectsController *fx = session_->effects();
    if (key == QLatin1String(kPeriodKey)) {
        const int periodMs = loopCapMs(value);
        if (periodMs == loopLengthMs_)
            return;
        JX_OPLOG("FxPanelViewModel::setAdjustable: uuid={} key=period prev={:.2f} new={:.2f}",
                 clipUuid_.toStdString(), loopLengthMs_ / 1000.0, periodMs / 1000.0);
        loopLengthMs_ = periodMs;
        if (fx)
            fx->setSliceFxLoopLength(clipUuid_, periodMs);
    } else {
        JX_OPLOG("FxPanelViewModel::setAdjustable: uuid={} key={} value={:.3f}", clipUuid_.toStdString(),
                 key.toStdString(), value);
        if (fx)
            fx->setSliceFxParam(clipUuid_, key, value);
    }
    flushPreviewCache();
    rebuildAdjustables();
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("FxPanelViewModel::setAdjustable");
}

void FxPanelViewModel::resetAllAdjustables() try {
    if (!canWrite())
        return;
    const std::vector<FxAdjustableRow> rows = adjustables_->rows();
    for (const FxAdjustableRow &row : rows) {
        if (row.key == QLatin1String(kPeriodKey))
            setAdjustable(row.key, row.resetValue);
        else if (EffectsController *fx = session_->effects())
            fx->clearSliceFxParam(clipUuid_, row.key);
    }
    flushPreviewCache();
    rebuildAdjustables();
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("FxPanelViewModel::resetAllAdjustables");
}

// --- Adjustable rows ------------------------------------------------------------

void FxPanelViewModel::rebuildAdjustables() {
    std::vector<FxAdjustableRow> rows;
    if (!session_ || selectedKey_.isEmpty()) {
        adjustables_->setRows(std::move(rows));
        return;
    }
    const QString periodKey = QString::fromLatin1(kPeriodKey);
    const QString periodLabel = QStringLiteral("message.period");
    const double length = durationMs_ / 1000.0;
    const double period = loopLengthMs_ / 1000.0;
    const int type = selectedType();
    if (isMoveSceneType(type)) {
        const double maxPeriod = std::min(5.0, length);
        const double reset = std::min(2.5, maxPeriod);
        rows.push_back({periodKey, periodLabel, 0.2, maxPeriod, period > 0 ? std::min(maxPeriod, period) : reset,
                        0.01, reset});
        rows.push_back({QStringLiteral("effect_adjust_intensity"), QStringLiteral("message.intensity"), 0.1, 3.0,
                        currentParamValue(clipUuid_, "effect_adjust_intensity", 1.0), 0.01, 1.0});
    } else if (isFlashType(type)) {
        const BasicFxDurationSpec spec = basicFxDurationSpec(type);
        const double lo = spec.loopMinLength;
        const double hi = spec.loopMaxLength;
        const double reset = spec.loopDefaultLength;
        rows.push_back({periodKey, periodLabel, lo, hi, period > 0 ? std::clamp(period, lo, hi) : reset, 0.01, reset});
    } else if (!isBasicFxPresetType(type)) {
        if (const FxScript *script = findScript(selectedKey_)) {
            if (script->loopDefaultLength > 0.001) {
                const double reset = script->loopDefaultLength;
                rows.push_back({periodKey, periodLabel, script->loopMinLength,
                                script->loopMaxLength, period > 0 ? period : reset, 0.01, reset});
            }
            const auto stored = currentParams(clipUuid_);
            for (const auto &param : script->params) {
                const QString key = QString::fromStdString(param.key);
                const auto it = stored.find(param.key);
                rows.push_back({key, labelKeyForParamKey(key), param.min,
                                param.max,
                                it != stored.end() ? it->second : param.defaultValue, 0.01,
                                param.defaultValue});
            }
        }
    }
    adjustables_->setRows(std::move(rows));
}

// --- Audition -------------------------------------------------------------------

bool FxPanelViewModel::controlBarPlaying() const { return controlBar_ && controlBar_->playing(); }

void FxPanelViewModel::toggleControlBar() {
    if (controlBar_)
        controlBar_->togglePlay();
}

void FxPanelViewModel::setTrimAuditioning(bool on, int64_t endUs) {
    if (session_ && session_->playback())
        session_->playback()->setTrimAuditioning(on, endUs);
}

void FxPanelViewModel::seek(int64_t ms) {
    if (session_ && session_->playback())
        session_->playback()->seek(ms);
}

void FxPanelViewModel::flushPreviewCache() {
    if (!session_)
        return;
    if (PreviewFrameProvider *frames = session_->previewFrameProvider())
        frames->flushRingCacheForSlot(0);
}

void FxPanelViewModel::pauseIfPlaying() try {
    if (isOpen_ && controlBarPlaying())
        toggleControlBar();
} catch (...) {
    reportEntryFailure("FxPanelViewModel::pauseIfPlaying");
}

void FxPanelViewModel::togglePlay() try {
    if (!controlBar_ || !canWrite())
        return;
    if (controlBarPlaying())
        toggleControlBar();
    else
        startAudition(false);
} catch (...) {
    reportEntryFailure("FxPanelViewModel::togglePlay");
}

void FxPanelViewModel::replay() try {
    if (!controlBar_ || !canWrite())
        return;
    if (controlBarPlaying())
        toggleControlBar();
    startAudition(true);
} catch (...) {
    reportEntryFailure("FxPanelViewModel::replay");
}

void FxPanelViewModel::startAudition(bool forceRestart) {
    if (!session_ || !controlBar_)
        return;
    const int64_t sliceStart = sliceStartMs();
    int64_t fxStart = sliceStart;
    int64_t stop = sliceEndMs();
    if (!selectedKey_.isEmpty()) {
        fxStart = std::max(sliceStart, sliceStart + startOffsetMs_);
        stop = std::min(fxStart + durationMs_ + kAuditionPadMs, sliceEndMs());
    }
    auditionStopMs_ = stop;
    const int64_t leadIn = std::max(sliceStart, fxStart - kAuditionPadMs);
    setTrimAuditioning(true, stop * 1000);
    if (forceRestart || session_->playheadMs() >= stop - kAuditionRestartSlackMs) {
        seek(leadIn);
        auditionAnchorMs_ = leadIn;
    } else {
        auditionAnchorMs_ = session_->playheadMs();
    }
    toggleControlBar();
}

void FxPanelViewModel::onPlayingChanged() {
    if (!isOpen_ || !session_ || !controlBar_)
        return;
    if (!controlBar_->playing()) {
        auditionAnchorMs_ = auditionStopMs_ = -1;
        setTrimAuditioning(false, -1);
        clampTimer_->stop();
        return;
    }
    const int64_t stop = auditionStopMs_ > 0 ? auditionStopMs_ : sliceEndMs();
    setTrimAuditioning(true, stop * 1000);
    const int64_t anchor = auditionAnchorMs_ >= 0 ? auditionAnchorMs_ : static_cast<int64_t>(session_->playheadMs());
    auditionAnchorMs_ = -1;
    const int64_t remain = std::max<int64_t>(stop - anchor, kMinClampMs);
    clampTimer_->start(static_cast<int>(remain));
    SPDLOG_INFO("FxPanelViewModel::onPlayingChanged engage clamp uuid={} stopMs={} anchor={} remainMs={}",
                clipUuid_.toStdString(), stop, anchor, remain);
}

void FxPanelViewModel::onClampTimeout() {
    if (isOpen_ && session_ && controlBarPlaying())
        toggleControlBar();
}

bool FxPanelViewModel::isEffectAvailable(const QString &uniqueKey) const try {
    if (uniqueKey.isEmpty())
        return true;
    const std::string key = uniqueKey.toStdString();
    return fxTypeForUniqueKey(key) != 1000 || FxScriptRegistry::instance().find(key) != nullptr;
} catch (...) {
    reportEntryFailure("FxPanelViewModel::isEffectAvailable");
    return {};
}

} // namespace jx
