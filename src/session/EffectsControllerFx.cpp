// The clip effect window (FX) of video slices: which effect, where in the
// slice, how long, its loop period and its parameters. A slice holds at most
// one effect after any edit made here.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "editor/ProjectSetCommands.h"
#include "project/FxKeyTable.h"
#include "project/PageState.h"
#include "project/Project.h"
#include "project/TimeMath.h"
#include "project/VideoSlice.h"
#include "render/fx/BasicFxDurationSpec.h"
#include "render/fx/FxScriptRegistry.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int32_t kNotBasicFx = 1000;
constexpr double kMinLoopSeconds = 0.001;        // shorter default loops count as none
constexpr int64_t kMinLoopUs = 200'000;          // loop periods of every effect but the flashes
constexpr int64_t kMaxLoopUs = 5'000'000;
constexpr double kMinTrimmedWindowSeconds = 0.2; // a shorter window left by a trim is dropped

bool isSceneMoveType(int32_t type) { return type >= 200 && type <= 205; }
bool isFlashType(int32_t type) { return type == 236 || type == 237; }

// Seconds of a basic-effect limit to microseconds. The product is taken in
// single precision like the limits themselves, so 0.7 s gives 700000 µs and
// not one less.
int64_t specUs(float seconds) { return static_cast<int64_t>(seconds * 1'000'000.0f); }

FxParameters currentFxOrEmpty(const VideoSlice &slice) {
    return slice.fxParametersArray.empty() ? FxParameters{} : slice.fxParametersArray.front();
}

const FxParameters *currentFx(const VideoSlice &slice) {
    return slice.fxParametersArray.empty() ? nullptr : &slice.fxParametersArray.front();
}

qlonglong secondsToMs(double seconds) { return static_cast<qlonglong>(seconds * 1000.0 + 0.5); }

// Times from callers and scripts in microseconds, truncated and held within
// the query range so sums and differences of them stay exact.
int64_t msToUs(qlonglong ms) { return std::clamp<int64_t>(ms, -kMaxQueryUs / 1000, kMaxQueryUs / 1000) * 1000; }
int64_t scriptSecondsToUs(double seconds) {
    return static_cast<int64_t>(std::clamp(seconds * 1e6, -double(kMaxQueryUs), double(kMaxQueryUs)));
}

} // namespace

int64_t sourceDeltaToDisplayUs(int64_t sourceDeltaUs, int64_t sourceSpanUs, int64_t displayDurationUs) {
    if (sourceSpanUs <= 0 || displayDurationUs <= 0) return sourceDeltaUs;
    return saturatingUsFromDouble(static_cast<double>(sourceDeltaUs) * static_cast<double>(displayDurationUs) /
                                  static_cast<double>(sourceSpanUs));
}

// The window of `fx` after the slice lost headTrimUs at its head and now shows
// newDisplayDurationUs; none when less than 0.2 s of the window remains.
static std::optional<FxParameters> clampSliceFxToWindow(const FxParameters &fx, int64_t headTrimUs,
                                                        int64_t newDisplayDurationUs) {
    double s = fx.localStart - static_cast<double>(headTrimUs) / 1e6;
    const double e = std::min(static_cast<double>(newDisplayDurationUs) / 1e6, s + fx.length);
    s = std::max(s, 0.0);
    if (e - s < kMinTrimmedWindowSeconds) return std::nullopt;
    const long long startMs = std::llround(s * 1000.0);
    const long long endMs = std::llround(e * 1000.0);
    FxParameters out = fx;
    out.localStart = static_cast<double>(startMs) / 1000.0;
    out.length = static_cast<double>(endMs - startMs) / 1000.0;
    const int32_t type = fxTypeForUniqueKey(fx.uniqueKey);
    if (isSceneMoveType(type))
        out.loopLength = std::min(out.length, fx.loopLength);
    else if (!isBasicFxPresetType(type))
        if (const FxScript *script = FxScriptRegistry::instance().find(fx.uniqueKey))
            out.loopLength = std::min(script->loopMaxLength, fx.loopLength);
    return out;
}

const VideoSlice *EffectsController::fxTarget(const char *op, const std::string &uuid) const {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("{}: no project", op);
        return nullptr;
    }
    const VideoSlice *slice = session_->findVideoSlice(uuid);
    if (!slice) SPDLOG_WARN("{}: slice uuid '{}' not found", op, uuid);
    return slice;
}

bool EffectsController::pushSliceFxCommand(const std::string &uuid, bool hadOld, const FxParameters &oldFx,
                                           bool hasNew, const FxParameters &newFx) {
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, const bool &present, const FxParameters &entry) {
        if (!session || !session->hasProject()) return false;
        FxParameters written = entry;
        if (!present) written.uniqueKey.clear();
        if (!session->project().setSliceFx(target, written)) return false;
        session->bumpTransitionRevision();
        Q_EMIT session->sliceTransitionChanged(QString::fromStdString(target));
        announceSlice(target);
        return true;
    };
    return pushCommand(
        std::make_unique<SetSliceFxCommand>(uuid, hadOld, oldFx, hasNew, newFx, apply));
}

bool EffectsController::setSliceFxByKey(const QString &uuid, const QString &uniqueKey, qlonglong durationMs) try {
    return setSliceFxByKey(uuid, uniqueKey, durationMs, 0);
} catch (...) {
    reportEntryFailure("EffectsController::setSliceFxByKey");
    return {};
}

bool EffectsController::setSliceFxByKey(const QString &uuid, const QString &uniqueKey, qlonglong durationMs,
                                        qlonglong startOffsetMs) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *slice = fxTarget("setSliceFxByKey", id);
    if (!slice) return false;
    const FxParameters old = currentFxOrEmpty(*slice);
    const bool hadOld = !slice->fxParametersArray.empty();
    const std::string key = uniqueKey.toStdString();
    if (key.empty()) return hadOld ? pushSliceFxCommand(id, true, old, false, FxParameters{}) : true;

    const int32_t type = fxTypeForUniqueKey(key);
    const FxScript *script = nullptr;
    if (type == kNotBasicFx) {
        script = FxScriptRegistry::instance().find(key);
        if (!script) {
            SPDLOG_WARN("setSliceFxByKey: unknown uniqueKey '{}', ignoring", key);
            return false;
        }
    }
    const BasicFxDurationSpec spec = basicFxDurationSpec(type);
    const int64_t sliceUs = slice->displayDurationUs;

    int64_t minUs = 0;
    int64_t maxUs = 0;
    if (script) {
        if (durationMs < 1) durationMs = static_cast<qlonglong>(scriptSecondsToUs(script->defaultLength) / 1000.0 + 0.5);
        minUs = scriptSecondsToUs(script->minLength);
        maxUs = std::min(std::max(minUs, sliceUs), scriptSecondsToUs(script->maxLength));
    } else {
        if (durationMs < 1) durationMs = static_cast<qlonglong>(spec.defaultLength * 1000.0f + 0.5f);
        minUs = specUs(spec.minLength);
        // A scene move pans over the clip: it may span the whole slice.
        maxUs = isSceneMoveType(type) ? std::max(minUs, sliceUs) : specUs(spec.maxLength);
    }
    const int64_t lengthUs = std::min(std::max(msToUs(durationMs), minUs), maxUs);
    const int64_t latestUs = std::max<int64_t>(sliceUs - lengthUs, 0);
    const int64_t startUs = std::clamp<int64_t>(msToUs(startOffsetMs), 0, latestUs);

    FxParameters next = old;
    next.uniqueKey = key;
    next.localStart = static_cast<double>(startUs) / 1e6;
    next.length = static_cast<double>(lengthUs) / 1e6;
    if (key != old.uniqueKey) {
        // Another effect: its own default loop, except that scene moves keep
        // the period the previous one had.
        next.loopLength = isSceneMoveType(type) ? old.loopLength : 0.0;
        if (spec.loopDefaultLength > kMinLoopSeconds)
            next.loopLength = static_cast<double>(specUs(spec.loopDefaultLength)) / 1e6;
        if (script && script->loopDefaultLength > kMinLoopSeconds) next.loopLength = script->loopDefaultLength;
    }
    if (hadOld && key == old.uniqueKey && next.localStart == old.localStart && next.length == old.length &&
        next.loopLength == old.loopLength)
        return true;
    return pushSliceFxCommand(id, hadOld, old, true, next);
} catch (...) {
    reportEntryFailure("EffectsController::setSliceFxByKey");
    return {};
}

bool EffectsController::setSliceFxLoopLength(const QString &uuid, qlonglong loopLengthMs) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *slice = fxTarget("setSliceFxLoopLength", id);
    if (!slice) return false;
    const FxParameters *current = currentFx(*slice);
    if (!current) return true;
    int64_t loopUs = std::max<int64_t>(msToUs(loopLengthMs), 0);
    if (loopUs != 0) {
        const int32_t type = fxTypeForUniqueKey(current->uniqueKey);
        if (isFlashType(type)) {
            const BasicFxDurationSpec spec = basicFxDurationSpec(type);
            loopUs = std::clamp(loopUs, specUs(spec.loopMinLength), specUs(spec.loopMaxLength));
        } else {
            loopUs = std::clamp(loopUs, kMinLoopUs, kMaxLoopUs);
        }
    }
    const double loopSeconds = static_cast<double>(loopUs) / 1e6;
    if (loopSeconds == current->loopLength) return true;
    FxParameters next = *current;
    next.loopLength = loopSeconds;
    return pushSliceFxCommand(id, true, *current, true, next);
} catch (...) {
    reportEntryFailure("EffectsController::setSliceFxLoopLength");
    return {};
}

bool EffectsController::setSliceFxParam(const QString &uuid, const QString &key, double value) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *slice = fxTarget("setSliceFxParam", id);
    if (!slice) return false;
    const FxParameters *current = currentFx(*slice);
    if (!current) return true;
    const std::string name = key.toStdString();
    if (!std::isfinite(value)) {
        // A project file cannot hold it: it would be saved as null.
        SPDLOG_WARN("setSliceFxParam: refusing non-finite value for '{}' on '{}'", name, id);
        return false;
    }
    if (const auto it = current->params.find(name); it != current->params.end() && it->second == value) return true;
    FxParameters next = *current;
    next.params[name] = value;
    return pushSliceFxCommand(id, true, *current, true, next);
} catch (...) {
    reportEntryFailure("EffectsController::setSliceFxParam");
    return {};
}

bool EffectsController::clearSliceFxParam(const QString &uuid, const QString &key) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *slice = fxTarget("clearSliceFxParam", id);
    if (!slice) return false;
    const FxParameters *current = currentFx(*slice);
    if (!current || current->params.count(key.toStdString()) == 0) return true;
    FxParameters next = *current;
    next.params.erase(key.toStdString());
    return pushSliceFxCommand(id, true, *current, true, next);
} catch (...) {
    reportEntryFailure("EffectsController::clearSliceFxParam");
    return {};
}

bool EffectsController::clampSliceFxForTrim(const QString &uuid, qlonglong headTrimUs,
                                            qlonglong newDisplayDurationUs) try {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("clampSliceFxForTrim: no project");
        return false;
    }
    const std::string id = uuid.toStdString();
    const VideoSlice *slice = session_->findVideoSlice(id);
    const FxParameters *current = slice ? currentFx(*slice) : nullptr;
    if (!current) return true;
    const std::optional<FxParameters> clamped = clampSliceFxToWindow(*current, headTrimUs, newDisplayDurationUs);
    if (!clamped) return pushSliceFxCommand(id, true, *current, false, FxParameters{});
    // A loop change alone is not worth an entry of its own.
    if (clamped->localStart == current->localStart && clamped->length == current->length) return true;
    return pushSliceFxCommand(id, true, *current, true, *clamped);
} catch (...) {
    reportEntryFailure("EffectsController::clampSliceFxForTrim");
    return {};
}

bool EffectsController::applyFxToAllVideoSlices(const QString &referenceUuid, int typeInt, qlonglong durationMs) try {
    return applyFxToAllVideoSlices(referenceUuid, typeInt, durationMs, 0);
} catch (...) {
    reportEntryFailure("EffectsController::applyFxToAllVideoSlices");
    return {};
}

bool EffectsController::applyFxToAllVideoSlices(const QString &referenceUuid, int typeInt, qlonglong durationMs,
                                                qlonglong startOffsetMs) try {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("applyFxToAllVideoSlices: no project");
        return false;
    }
    const std::vector<VideoTrack> &tracks = session_->project().page().videoTracks;
    if (tracks.empty()) return true;
    const std::string ref = referenceUuid.toStdString();
    const auto holdsRef = [&](const VideoTrack &t) {
        return std::any_of(t.items.begin(), t.items.end(), [&](const VideoSlice &s) { return s.uuid == ref; });
    };
    const auto refTrack = std::find_if(tracks.begin(), tracks.end(), holdsRef);
    if (refTrack == tracks.end()) {
        SPDLOG_WARN("applyFxToAllVideoSlices: reference uuid '{}' not found", ref);
        return false;
    }
    // The main track is one scope; the overlay lanes together are the other.
    const bool onMain = refTrack == tracks.begin();
    QStringList targets;
    for (auto t = tracks.begin(); t != tracks.end(); ++t) {
        if ((t == tracks.begin()) != onMain) continue;
        for (const VideoSlice &s : t->items)
            if (!s.lockedInEditor) targets.append(QString::fromStdString(s.uuid));
    }
    if (targets.isEmpty()) return true;
    const QString key = QString::fromStdString(fxUniqueKeyForType(typeInt));
    runInMacro(QStringLiteral("Apply FX to All"), [&] {
        for (const QString &uuid : targets)
            setSliceFxByKey(uuid, key, durationMs, startOffsetMs);
    });
    if (session_) session_->notifyUndoStateChanged();
    SPDLOG_INFO("applyFxToAllVideoSlices: ref='{}' main={} type={} duration={}ms startOffset={}ms clips={}", ref,
                onMain, typeInt, durationMs, startOffsetMs, targets.size());
    return true;
} catch (...) {
    reportEntryFailure("EffectsController::applyFxToAllVideoSlices");
    return {};
}

int EffectsController::sliceFxType(const QString &uuid) const try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty()) return kNotBasicFx;
    const VideoSlice *slice = session_->findVideoSlice(uuid.toStdString());
    const FxParameters *fx = slice ? currentFx(*slice) : nullptr;
    return fx ? fxTypeForUniqueKey(fx->uniqueKey) : kNotBasicFx;
} catch (...) {
    reportEntryFailure("EffectsController::sliceFxType");
    return {};
}

namespace {

template <typename Field>
qlonglong fxFieldMs(EditorSession *session, const QString &uuid, Field field) {
    if (!session || !session->hasProject() || uuid.isEmpty()) return 0;
    const VideoSlice *slice = session->findVideoSlice(uuid.toStdString());
    const FxParameters *fx = slice ? currentFx(*slice) : nullptr;
    return fx ? secondsToMs(fx->*field) : 0;
}

} // namespace

qlonglong EffectsController::sliceFxDurationMs(const QString &uuid) const try {
    return fxFieldMs(session_.data(), uuid, &FxParameters::length);
} catch (...) {
    reportEntryFailure("EffectsController::sliceFxDurationMs");
    return {};
}

qlonglong EffectsController::sliceFxStartOffsetMs(const QString &uuid) const try {
    return fxFieldMs(session_.data(), uuid, &FxParameters::localStart);
} catch (...) {
    reportEntryFailure("EffectsController::sliceFxStartOffsetMs");
    return {};
}

qlonglong EffectsController::sliceFxLoopLengthMs(const QString &uuid) const try {
    return fxFieldMs(session_.data(), uuid, &FxParameters::loopLength);
} catch (...) {
    reportEntryFailure("EffectsController::sliceFxLoopLengthMs");
    return {};
}

} // namespace jx
