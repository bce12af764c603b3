// The fit/fill button of the clip toolbar: the scale-mode write, the toggle
// that also gives a moved clip its framing back, and the tests the toolbar
// shows its state with.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>
#include <cstdlib>
#include <memory>

#include <QtMath>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "editor/PropertyCommands.h"
#include "project/CompositionLayer.h"
#include "project/Project.h"
#include "project/VideoSlice.h"
#include "render/LayerGeometry.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "session/TimelineSnap.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int64_t kMinKeyframeToleranceUs = 40'000;
constexpr double kKeyframeTolerancePixels = 8.0;
// How far off a quarter turn a rotation may be and still count as on it.
constexpr double kQuarterTurnSlackDeg = 0.01;

const char *modeName(int mode) { return mode == kScaleModeFill ? "Cover" : "Contain"; }

double reducedDeg(double degrees) {
    double r = std::fmod(degrees, 360.0);
    return r < 0 ? r + 360.0 : r;
}

// How far the rotation is from its nearest quarter turn; 359.995 is 0.005
// away from 0, not 359.995.
double offQuarterTurnDeg(double degrees, double quarterTurnDeg) {
    const double d = std::abs(quarterTurnDeg - reducedDeg(degrees));
    return std::min(d, 360.0 - d);
}

bool centredAndUnscaled(const TransformModel &t) {
    return t.posXNorm == 0.5 && t.posYNorm == 0.5 && t.scale == 1.0 && t.scaleX == 1.0 && t.scaleY == 1.0;
}

// Where the clip lands on the canvas: the log lines show it before and after.
PixelRect placedRect(QSize canvas, const VideoSlice &s, int mode, const TransformModel &t) {
    const PixelRect base = clipBaseRectPx(canvas.width(), canvas.height(), s.mediaInfo.imageWidth,
                                          s.mediaInfo.imageHeight, mode, s.mCropRectF, t);
    return applyTransformToRect({0, 0, canvas.width(), canvas.height()}, base, t);
}

// One side of a "Fit / Fill" entry: everything its apply writes.
struct FitFillState {
    int mode = kScaleModeFit;
    TransformModel transform;
    KeyframeContext keyframes;
    PixelRect rect;
};

void writeKeyframeTransform(Keyframe &k, const TransformModel &t) {
    k.positionX = k.centerX = t.posXNorm;
    k.positionY = k.centerY = t.posYNorm;
    k.scale = t.scale;
    k.radians = t.rotationDeg * M_PI / 180.0;
    k.scaleX = static_cast<float>(t.scaleX);
    k.scaleY = static_cast<float>(t.scaleY);
}

void resetFirstCurve(KeyframeContext &context) {
    if (context.keyframeArray.empty()) return;
    context.keyframeArray.front().interpolateType = 0;
    context.keyframeArray.front().interpolateTypeRaw = 0;
}

} // namespace

bool keyframeTimingDiffers(const KeyframeContext &before, const KeyframeContext &after) {
    const auto &a = before.keyframeArray;
    const auto &b = after.keyframeArray;
    if (a.size() != b.size()) return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].timeOffsetUs != b[i].timeOffsetUs || a[i].interpolateTypeRaw != b[i].interpolateTypeRaw)
            return true;
    return false;
}

double EffectsController::nearestQuarterTurnDeg(double degrees) {
    const double k = std::fmod(std::round(reducedDeg(degrees) / 90.0), 4.0);
    return k * 90.0;
}

TransformModel EffectsController::effectiveSliceTransform(const VideoSlice &slice, int64_t playheadUs) const {
    if (slice.keyframeContext.keyframeArray.empty()) return slice.transform;
    CompositionLayer layer;
    layer.opacity = static_cast<float>(slice.opacity);
    layer.transform = slice.transform;
    slice.keyframeContext.evaluateAt(playheadUs - slice.startTimeUs, layer);
    return layer.transform;
}

int64_t EffectsController::keyframeToleranceUs() const {
    const double zoom = session_ ? session_->timelineZoomPxPerMs() : 0.0;
    return std::max(kMinKeyframeToleranceUs, snapToleranceUs(kKeyframeTolerancePixels, zoom));
}

bool EffectsController::upsertTransformKeyframe(const VideoSlice &slice, int64_t playheadUs,
                                                const TransformModel &transform, int64_t toleranceUs,
                                                KeyframeContext &context) const {
    auto &frames = context.keyframeArray;
    if (frames.empty()) return false;
    const int64_t start = slice.startTimeUs;
    const int64_t end = slice.startTimeUs + slice.displayDurationUs;
    if (start >= end) return false;
    const int64_t local = playheadUs - start;
    if (local < 0 || local > end - start) return false;

    const auto near = std::find_if(frames.begin(), frames.end(), [&](const Keyframe &k) {
        return std::llabs(k.timeOffsetUs - local) <= toleranceUs;
    });
    if (near != frames.end()) {
        if (near->positionX == transform.posXNorm && near->positionY == transform.posYNorm &&
            near->scale == transform.scale && near->radians == transform.rotationDeg * M_PI / 180.0)
            return false;
        writeKeyframeTransform(*near, transform);
        resetFirstCurve(context);
        return true;
    }

    CompositionLayer layer;
    layer.opacity = static_cast<float>(slice.opacity);
    layer.volume = static_cast<float>(slice.volume);
    layer.transform = slice.transform;
    context.evaluateAt(local, layer);
    Keyframe k;
    k.timeOffsetUs = local;
    k.alpha = layer.opacity;
    k.volume = layer.volume;
    k.anchorPointX = transform.anchorPointX01;
    k.anchorPointY = transform.anchorPointY01;
    k.offsetX = transform.offsetXBase375;
    k.offsetY = transform.offsetYBase375;
    writeKeyframeTransform(k, transform);
    frames.push_back(k);
    std::stable_sort(frames.begin(), frames.end(),
                     [](const Keyframe &a, const Keyframe &b) { return a.timeOffsetUs < b.timeOffsetUs; });
    resetFirstCurve(context);
    return true;
}

bool EffectsController::pushSliceFlagCommand(const std::string &uuid, int kind, int oldValue, int newValue) {
    if (oldValue == newValue) return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, SetSliceFlagCommand::Kind k, std::int32_t v) {
        if (!session) return false;
        Project &project = session->project();
        bool ok = false;
        switch (k) {
        case SetSliceFlagCommand::Kind::Flip: ok = project.setSliceFlip(target, v != 0); break;
        case SetSliceFlagCommand::Kind::Mirror: ok = project.setSliceMirror(target, v != 0); break;
        case SetSliceFlagCommand::Kind::ScaleMode: ok = project.setSliceScaleMode(target, v); break;
        case SetSliceFlagCommand::Kind::Reverse: return false; // written by its own command
        }
        if (ok) announceSlice(target);
        return ok;
    };
    return pushCommand(std::make_unique<SetSliceFlagCommand>(uuid, static_cast<SetSliceFlagCommand::Kind>(kind),
                                                             oldValue, newValue, apply));
}

const VideoSlice *EffectsController::pageVideoSlice(const QString &uuid, size_t *trackIndex) const {
    if (!session_ || !session_->hasProject() || uuid.isEmpty()) return nullptr;
    const std::string id = uuid.toStdString();
    const auto &tracks = session_->project().page().videoTracks;
    for (size_t t = 0; t < tracks.size(); ++t)
        for (const VideoSlice &s : tracks[t].items)
            if (s.uuid == id) {
                if (trackIndex) *trackIndex = t;
                return &s;
            }
    return nullptr;
}

bool EffectsController::setSliceScaleMode(const QString &uuid, int mode) {
    const std::string id = uuid.toStdString();
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("setSliceScaleMode: no project");
        return false;
    }
    const VideoSlice *s = session_->findVideoSlice(id);
    if (s && s->lockedInEditor) {
        SPDLOG_WARN("setSliceScaleMode: clip '{}' is locked", id);
        return false;
    }
    if (!s) {
        SPDLOG_WARN("setSliceScaleMode: slice uuid '{}' not found", id);
        return false;
    }
    return pushSliceFlagCommand(id, static_cast<int>(SetSliceFlagCommand::Kind::ScaleMode), s->scaleMode, mode);
}

bool EffectsController::toggleSliceScaleMode(const QString &uuid) try {
    const std::string id = uuid.toStdString();
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("toggleSliceScaleMode: no project");
        return false;
    }
    if (const VideoSlice *locked = session_->findVideoSlice(id); locked && locked->lockedInEditor) {
        SPDLOG_WARN("toggleSliceScaleMode: clip '{}' is locked", id);
        return false;
    }
    size_t trackIndex = 0;
    const VideoSlice *s = pageVideoSlice(uuid, &trackIndex);
    if (!s) {
        SPDLOG_WARN("toggleSliceScaleMode: slice uuid '{}' not found", id);
        return false;
    }

    const int current = s->scaleMode;
    const int toggled = current == kScaleModeFill ? kScaleModeFit : kScaleModeFill;
    const bool overlay = trackIndex > 0;
    const bool legacyOverlay = overlay && s->transform.pipBaseRectVersion < 2;

    QSize canvas = session_->projectCanvasSize();
    if (canvas.width() < 1) canvas.setWidth(1920);
    if (canvas.height() < 1) canvas.setHeight(1080);
    const int64_t playheadUs = session_->playheadUs();
    const TransformModel t = effectiveSliceTransform(*s, playheadUs);
    const PixelRect before = placedRect(canvas, *s, current, t);
    SPDLOG_INFO("[FILL-FIT] triggered: slice='{}' {} -> {} isPip={} before=({},{} {}x{}) src={}x{} canvas={}x{}", id,
                modeName(current), modeName(toggled), overlay, before.x, before.y, before.width, before.height,
                s->mediaInfo.imageWidth, s->mediaInfo.imageHeight, canvas.width(), canvas.height());

    const double quarterTurn = nearestQuarterTurnDeg(t.rotationDeg);
    const bool identity = t.posXNorm == 0.5 && t.posYNorm == 0.5 && t.scale == 1.0 &&
                          offQuarterTurnDeg(t.rotationDeg, quarterTurn) <= kQuarterTurnSlackDeg;

    if (overlay && !legacyOverlay && identity)
        return pushSliceFlagCommand(id, static_cast<int>(SetSliceFlagCommand::Kind::ScaleMode), current, toggled);

    // A main-track clip that was moved, scaled or turned off its quarter turns
    // first gets its framing back; the next press changes the mode.
    const int target = overlay || identity ? toggled : current;
    TransformModel reset;
    reset.rotationDeg = quarterTurn;
    reset.pipBaseRectVersion = overlay ? 2 : 1;

    FitFillState next{target, reset, s->keyframeContext, {}};
    const bool keyframesChanged =
        upsertTransformKeyframe(*s, playheadUs, reset, keyframeToleranceUs(), next.keyframes);
    const bool structureChanged = keyframesChanged && keyframeTimingDiffers(s->keyframeContext, next.keyframes);
    next.rect = placedRect(canvas, *s, target, reset);
    const FitFillState old{current, s->transform, s->keyframeContext, before};

    // The legacy overlay logs nothing of its own, but a keyframe it inserts
    // still has to reach the timeline's markers.
    const char *logCase = overlay ? (legacyOverlay ? nullptr : "pip snap") : "main";
    QPointer<EditorSession> session = session_;
    auto apply = [this, session, id, keyframesChanged, structureChanged, logCase](const FitFillState &state,
                                                                                  bool undoing) {
        if (!session || !session->hasProject()) return false;
        Project &project = session->project();
        const bool ok = project.setSliceScaleMode(id, state.mode);
        project.setSliceTransform(id, state.transform);
        if (keyframesChanged) project.setSliceKeyframeContext(id, state.keyframes);
        if (structureChanged) session->noteSliceTopologyChanged();
        if (logCase)
            SPDLOG_INFO("[FILL-FIT] {} ({}): slice='{}' {} {}=({},{} {}x{})", undoing ? "undone" : "applied", logCase,
                        id, modeName(state.mode), undoing ? "restored" : "after", state.rect.x, state.rect.y,
                        state.rect.width, state.rect.height);
        announceSlice(id);
        return ok;
    };
    return pushCommand(std::make_unique<LambdaCommand>(
        "Fit / Fill", [apply, next] { return apply(next, false); }, [apply, old] { apply(old, true); }));
} catch (...) {
    reportEntryFailure("EffectsController::toggleSliceScaleMode");
    return {};
}

bool EffectsController::sliceScaleModeIsFit(const QString &uuid) const try {
    const VideoSlice *s = pageVideoSlice(uuid);
    return s && s->scaleMode == kScaleModeFit;
} catch (...) {
    reportEntryFailure("EffectsController::sliceScaleModeIsFit");
    return {};
}

bool EffectsController::sliceTransformIsIdentity(const QString &uuid) const try {
    const VideoSlice *s = pageVideoSlice(uuid);
    return s && centredAndUnscaled(effectiveSliceTransform(*s, session_->playheadUs()));
} catch (...) {
    reportEntryFailure("EffectsController::sliceTransformIsIdentity");
    return {};
}

bool EffectsController::sliceFillsCanvas(const QString &uuid) const try {
    const VideoSlice *s = pageVideoSlice(uuid);
    if (!s) return false;
    const TransformModel t = effectiveSliceTransform(*s, session_->playheadUs());
    if (!centredAndUnscaled(t) ||
        offQuarterTurnDeg(t.rotationDeg, nearestQuarterTurnDeg(t.rotationDeg)) > kQuarterTurnSlackDeg)
        return false;
    const int w = s->mediaInfo.imageWidth;
    const int h = s->mediaInfo.imageHeight;
    const PageState &page = session_->project().page();
    if (w <= 0 || h <= 0 || page.renderRatioWidth <= 0 || page.renderRatioHeight <= 0) return false;
    const CropRectF &c = s->mCropRectF;
    const double cw = std::max(1L, std::lround(std::max(c.right - c.left, 0.000001) * w));
    const double ch = std::max(1L, std::lround(std::max(c.bottom - c.top, 0.000001) * h));
    return std::abs(cw / ch - double(page.renderRatioWidth) / page.renderRatioHeight) < 0.01;
} catch (...) {
    reportEntryFailure("EffectsController::sliceFillsCanvas");
    return {};
}

} // namespace jx
