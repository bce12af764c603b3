#include "project/CompositionLayer.h"

namespace jx {

bool LayerAnimator::isEmpty() const {
    for (const LayerAnimatorItem *item : {&inItem, &outItem, &overallItem})
        if (item->type != 0 && item->interval > 0.0) return false;
    return true;
}

bool layerOrderLess(const CompositionLayer &a, const CompositionLayer &b) {
    if (a.zOrder != b.zOrder) return a.zOrder < b.zOrder;
    return a.isMainTrackPhoto && !b.isMainTrackPhoto;
}

std::vector<const CompositionLayer *> CompositionFrame::visibleLayers() const {
    std::vector<const CompositionLayer *> out;
    out.reserve(layers.size());
    for (const CompositionLayer &layer : layers)
        if (layer.kind == kLayerKindVideo || layer.kind == kLayerKindPhoto || layer.kind == kLayerKindText)
            out.push_back(&layer);
    return out;
}

std::vector<const CompositionLayer *> CompositionFrame::audioLayers() const {
    std::vector<const CompositionLayer *> out;
    out.reserve(layers.size());
    for (const CompositionLayer &layer : layers)
        if (layer.kind == kLayerKindVideo || layer.kind == kLayerKindAudio) out.push_back(&layer);
    return out;
}

} // namespace jx
