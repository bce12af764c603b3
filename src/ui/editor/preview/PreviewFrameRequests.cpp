#include "ui/editor/preview/PreviewFrameRequests.h"

#include <algorithm>
#include <limits>

#include "project/CompositionLayer.h"
#include "utils/Log.h"

namespace jx {

DecodeSize overlayDecodeSize(int canvasHeight, double scale, int mediaWidth, int mediaHeight) {
    const int H = canvasHeight > 0 ? canvasHeight : 1080;
    const double s = std::clamp(scale, 0.05, 1.0);
    const int target = static_cast<int>(H * s);
    int step = 1080;
    for (int candidate : {360, 540, 720, 1080}) {
        if (candidate >= target) {
            step = candidate;
            break;
        }
    }
    const int srcH = mediaHeight > 0 ? mediaHeight : H;
    const int srcW = mediaWidth > 0 ? mediaWidth : H * 16 / 9;
    const int h = std::min(step, srcH);
    if (h < srcH) return {int(int64_t(srcW) * h / srcH), h};
    return {};
}

namespace {

PreviewFrameRequest makeRequest(uint64_t slot, const std::string &path, int64_t sourceUs, int intent,
                                DecodeSize size) {
    PreviewFrameRequest r;
    r.slotIdx = slot;
    r.path = path;
    r.sourceUs = sourceUs;
    r.priority = slot > 0 ? 1 : 0;
    r.intent = static_cast<uint32_t>(intent);
    r.targetWidth = size.width;
    r.targetHeight = size.height;
    return r;
}

bool sideIsDrawn(const TransitionState &t, const FrameRequestInputs &in) {
    return t.active && t.kind == static_cast<int>(TransitionWindowKind::Cross) && in.transitionDrawable &&
           in.transitionDrawable(t.type);
}

} // namespace

namespace {

bool showsMainStill(const std::vector<const CompositionLayer *> &layers) {
    return std::any_of(layers.begin(), layers.end(), [](const CompositionLayer *l) {
        return l && l->kind == kLayerKindPhoto && l->isMainTrackPhoto;
    });
}

} // namespace

uint64_t firstOverlaySlot(const CompositionFrame &frame) {
    const auto layers = frame.visibleLayers();
    const bool mainVideo = std::any_of(layers.begin(), layers.end(), [](const CompositionLayer *l) {
        return l && l->kind == kLayerKindVideo && l->zOrder == 0 && !l->sourcePath.empty();
    });
    return (mainVideo || showsMainStill(layers)) ? 1 : 0;
}

int64_t transitionSideSourceUs(const CompositionLayer &side, int64_t timelineUs, bool outgoing, bool *ranOut) {
    const bool windowed = side.sourceEndUs > side.sourceBeginUs;
    const bool past = outgoing && windowed && timelineUs >= side.endUs;
    if (ranOut) *ranOut = past;
    if (past) return side.sourceEndUs - 1;
    if (!outgoing && timelineUs < side.startUs) return side.sourceBeginUs;
    int64_t us = std::max(side.sourceUsAt(timelineUs), side.sourceBeginUs);
    if (outgoing && windowed) us = std::min(us, side.sourceEndUs - 1);
    return us;
}

std::vector<PreviewFrameRequest> buildFrameRequests(const CompositionFrame &frame, const FrameRequestInputs &in) {
    std::vector<PreviewFrameRequest> out;
    const auto layers = frame.visibleLayers();
    const bool mainStill = showsMainStill(layers);
    uint64_t next = firstOverlaySlot(frame);
    for (const CompositionLayer *l : layers) {
        if (!l || l->kind != kLayerKindVideo || l->sourcePath.empty()) continue;
        const uint64_t slot = l->zOrder == 0 ? kSlotMain : next++;
        const int64_t sourceUs = l->sourceUsAt(frame.timeUs);
        DecodeSize size;
        if (slot > 0) size = overlayDecodeSize(in.canvasHeight, l->transform.scale, l->sourceWidth, l->sourceHeight);
        int intent = in.intent;
        if (l->isReverse) {
            // A reversed clip decodes backwards: one picture at a time.
            intent = kIntentScrub;
            SPDLOG_DEBUG("PreviewRenderer::postVideoFrameRequests: reverse layer slot={} playheadUs={} "
                         "reversedSrcUs={} path={}",
                         slot, frame.timeUs, sourceUs, l->sourcePath);
        }
        out.push_back(makeRequest(slot, l->sourcePath, sourceUs, intent, size));
    }

    // While a still shows on the main track, warm up the main clip that follows.
    if (mainStill && in.allLayers) {
        const CompositionLayer *best = nullptr;
        int64_t bestGap = std::numeric_limits<int64_t>::max();
        for (const CompositionLayer &l : *in.allLayers) {
            if (l.kind != kLayerKindVideo || l.zOrder != 0 || l.sourcePath.empty()) continue;
            const int64_t gap = l.startUs - frame.timeUs;
            if (gap < 0 || gap > kNextMainLookaheadUs || gap >= bestGap) continue;
            best = &l;
            bestGap = gap;
        }
        if (best) {
            const int64_t end = best->sourceEndUs > best->sourceBeginUs ? best->sourceEndUs : best->sourceBeginUs;
            const int64_t sourceUs = std::max<int64_t>(0, best->isReverse ? end - 1 : best->sourceBeginUs);
            out.push_back(makeRequest(kSlotMain, best->sourcePath, sourceUs, kIntentPlay, {}));
        }
    }

    // The two sides of a drawn transition decode on their own slots.
    const TransitionState *drawn = nullptr;
    if (sideIsDrawn(frame.transition, in)) drawn = &frame.transition;
    else if (!frame.transition.active && frame.upcomingTransition.type != int(kTransitionTypeNone) &&
             sideIsDrawn(frame.upcomingTransition, in))
        drawn = &frame.upcomingTransition;
    if (drawn) {
        struct Side {
            const CompositionLayer *layer;
            uint64_t slot;
            bool outgoing;
        };
        for (const Side &side : {Side{&drawn->toLayer, kSlotTransitionTo, false},
                                 Side{&drawn->fromLayer, kSlotTransitionFrom, true}}) {
            const CompositionLayer &l = *side.layer;
            if (l.kind != kLayerKindVideo || l.sourcePath.empty()) continue;
            const int64_t us = transitionSideSourceUs(l, frame.timeUs, side.outgoing, nullptr);
            out.push_back(makeRequest(side.slot, l.sourcePath, us, kIntentTransitionSide, {}));
        }
    }
    return out;
}

} // namespace jx
