#include "ui/editor/preview/PreviewLayerAssembly.h"

#include <cmath>

#include "project/CompositionLayer.h"
#include "render/LayerGeometry.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr double kPi = 3.14159265358979323846;

int normalisedTurns(int q) { return ((q % 4) + 4) % 4; }

VideoLayer fillerLayer(const VideoFrameYuv420 *scratch) {
    VideoLayer l;
    l.yuv = scratch;
    return l;
}

} // namespace

bool isDrawableCrossTransition(const CompositionFrame &frame, const std::function<bool(int type)> &drawable) {
    const TransitionState &t = frame.transition;
    return t.active && t.kind == static_cast<int>(TransitionWindowKind::Cross) && drawable && drawable(t.type);
}

void classifyLayers(const CompositionFrame &frame, bool fresh, const std::function<bool(int type)> &drawable,
                    ClassifiedLayers &out) {
    if (!fresh) return;
    const auto layers = frame.visibleLayers();
    out.videos.reserve(layers.size());
    out.photos.reserve(layers.size());
    out.texts.reserve(layers.size());
    const bool cross = isDrawableCrossTransition(frame, drawable);
    const TransitionState &t = frame.transition;
    // The side that owns the frame time; integer division truncates toward zero.
    const int64_t mid = (t.startUs + t.endUs) / 2;
    const std::string &owner = frame.timeUs < mid ? t.fromSliceUuid : t.toSliceUuid;
    for (const CompositionLayer *l : layers) {
        if (!l) {
            SPDLOG_WARN("[RENDER-VIDEO] null layer pointer in visibleLayers() -- skipping (composition snapshot "
                        "tamper?)");
            continue;
        }
        const bool isSide = cross && !l->sliceUuid.empty() &&
                            (l->sliceUuid == t.fromSliceUuid || l->sliceUuid == t.toSliceUuid);
        switch (l->kind) {
        case kLayerKindVideo:
            if (!isSide || l->sliceUuid == owner) out.videos.push_back(l);
            break;
        case kLayerKindPhoto:
            if (!isSide) out.photos.push_back(l);  // the transition draws both photo sides
            break;
        case kLayerKindText: out.texts.push_back(l); break;
        default: break;
        }
    }
}

BaseFrameChoice chooseBaseFrame(bool fetchedFresh, const VideoSlotPool &pool, const std::string &path,
                                int64_t sourceUs) {
    if (fetchedFresh) return BaseFrameChoice::Fresh;
    if (pool.hasFrameFor(0, path)) {
        const auto pts = pool.framePtsUs(0);
        if (!pts || std::llabs(*pts - sourceUs) <= kBaseHoldWindowUs) return BaseFrameChoice::HeldSameClip;
    }
    if (!pool.frames.empty() && VideoSlotPool::isValid(pool.frames[0]) && !pool.pathAt(0).empty())
        return BaseFrameChoice::HeldAny;
    return BaseFrameChoice::Scratch;
}

std::array<float, 4> turnCropQuad(const CropRectF &c, int quarterTurns) {
    const float l = float(c.left), t = float(c.top), r = float(c.right), b = float(c.bottom);
    switch (normalisedTurns(quarterTurns)) {
    case 1: return {t, 1.0f - r, b, 1.0f - l};
    case 3: return {1.0f - b, l, 1.0f - t, r};
    default: return {l, t, r, b};
    }
}

bool isIdentityPlacement(const CompositionLayer &L) {
    const TransformModel &tr = L.transform;
    return tr.posXNorm == 0.5 && tr.posYNorm == 0.5 && tr.scale == 1.0 && tr.scaleX == 1.0 && tr.scaleY == 1.0 &&
           tr.rotationDeg == 0.0 && L.rotation == 0 && L.borderWidth <= 0 && isFullCrop(L.cropRect) &&
           !L.cutoutEnabled;
}

CanvasBaseResult appendCanvasBase(LayerStack &stack, const std::vector<const CompositionLayer *> &videoLys,
                                  const CanvasBaseInputs &in) {
    CanvasBaseResult res;
    VideoLayer &base = res.baseLayer;
    if (in.mainIsPhoto) {
        // Overlay videos keep starting at index 1.
        if (!videoLys.empty()) stack.videos.push_back(fillerLayer(in.scratch));
        return res;
    }
    if (in.noMainVideo || videoLys.empty() || !videoLys.front()) {
        if (!videoLys.empty() && !videoLys.front())
            SPDLOG_WARN("[RENDER-VIDEO] videoLys.front() is null -- using black filler");
        base.yuv = in.scratch;
        stack.videos.push_back(base);
        return res;
    }
    const CompositionLayer &L = *videoLys.front();
    SPDLOG_TRACE("[RENDER-STEP] video base i=0 uuid={} step=getYuv path='{}'", L.sliceUuid.substr(0, 8),
                 L.sourcePath);
    const VideoFrameYuv420 *frame = nullptr;
    if (L.isBlank) {
        res.baseIsPlaceholder = true;
    } else {
        const int64_t sourceUs = L.sourceUsAt(in.frameUs);
        const bool fresh = in.fetchMainFrame && in.fetchMainFrame(L);
        res.choice = in.slots ? chooseBaseFrame(fresh, *in.slots, L.sourcePath, sourceUs) : BaseFrameChoice::Scratch;
        frame = res.choice == BaseFrameChoice::Scratch ? in.scratch : &in.slots->frames[0];
    }
    SPDLOG_TRACE("[RENDER-STEP] video base i=0 uuid={} step=gotYuv yuvW={} yuvH={} opacity={:.3f}",
                 L.sliceUuid.substr(0, 8), frame ? frame->width : -1, frame ? frame->height : -1, L.opacity);

    base.yuv = frame;
    base.scaleMode = L.scaleMode != kScaleModeFit ? kScaleFill : kScaleFit;
    const int q = normalisedTurns(L.rotation);
    base.transform.flipX = (q % 2 == 1) ? L.isFlip : L.isMirror;
    base.transform.flipY = (q % 2 == 1) ? L.isMirror : L.isFlip;
    base.transform.rotationDeg =
        float(L.rotation * 90 + L.transform.rotationDeg + L.animationState.rotationDeg);
    base.opacity = L.opacity;
    base.borderWidth = L.borderWidth;
    base.borderColor = L.borderColor;
    base.blurType = L.blur.type;
    base.blurStrength = L.blur.radius;
    base.blurCenterX = L.blur.centerX;
    base.blurCenterY = L.blur.centerY;
    base.mask = L.mask;
    base.animMask = L.revealMask;
    base.filterEnabled = L.hasFilter;
    base.filterId = L.filterId;
    base.lutIntensity = L.filterIntensity;
    base.lutPath = L.filterPath;
    base.adjust = L.adjustments;
    base.hsl = L.hslBands;

    const CropRectF &crop = L.cropRect;
    res.baseCrop = {crop.left, crop.top, crop.right, crop.bottom, crop.angle};
    base.cropAngleRad = float(crop.angle * kPi / 180.0);
    if (isIdentityPlacement(L)) {
        // The compositor draws a rect of 0 x 0 over the whole canvas, fitted or filled.
        base.cropRect = {float(crop.left), float(crop.top), float(crop.right), float(crop.bottom)};
    } else {
        int srcW = frame && frame->usable() ? frame->width : in.canvasWidth;
        int srcH = frame && frame->usable() ? frame->height : in.canvasHeight;
        if (q % 2 == 1) std::swap(srcW, srcH);
        const LayerBounds b =
            layerBoundsPx(in.canvasWidth, in.canvasHeight, srcW, srcH, L.transform, crop, base.scaleMode != kScaleFit);
        base.x = b.bounds.x;
        base.y = b.bounds.y;
        base.width = b.bounds.width;
        base.height = b.bounds.height;
        if (b.rotatedOrCropped) {
            base.transform.unrotatedWidth = q % 2 == 1 ? b.unrotatedHeight : b.unrotatedWidth;
            base.transform.unrotatedHeight = q % 2 == 1 ? b.unrotatedWidth : b.unrotatedHeight;
        } else if (q % 2 == 1) {
            base.transform.unrotatedWidth = base.height;
            base.transform.unrotatedHeight = base.width;
        }
        base.cropRect = turnCropQuad(crop, L.rotation);
    }
    if (!res.baseIsPlaceholder) {
        if (!L.fxParameters.empty()) {
            // The effect needs a rect even where the compositor fits the picture itself.
            VideoLayer placed = base;
            if (placed.width < 1 || placed.height < 1) {
                const bool hasFrame = frame && frame->usable();
                const LayerBounds b = layerBoundsPx(in.canvasWidth, in.canvasHeight,
                                                    hasFrame ? frame->width : in.canvasWidth,
                                                    hasFrame ? frame->height : in.canvasHeight, L.transform, crop,
                                                    base.scaleMode != kScaleFit);
                placed.x = b.bounds.x;
                placed.y = b.bounds.y;
                placed.width = b.bounds.width;
                placed.height = b.bounds.height;
            }
            buildLayerFxParams(L.fxParameters, placed, in.frameUs, L.startUs, &base.fx);
        }
        stack.videos.push_back(base);
    } else {
        stack.videos.push_back(fillerLayer(in.scratch));
    }
    return res;
}

} // namespace jx
