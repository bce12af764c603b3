#include "ui/editor/preview/PreviewLayerAssembly.h"

#include <cmath>

#include "project/CompositionLayer.h"
#include "render/LayerGeometry.h"

namespace jx {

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

bool isIdentityPlacement(const CompositionLayer &L) {
    const TransformModel &tr = L.transform;
    return tr.posXNorm == 0.5 && tr.posYNorm == 0.5 && tr.scale == 1.0 && tr.scaleX == 1.0 && tr.scaleY == 1.0 &&
           tr.rotationDeg == 0.0 && L.rotation == 0 && L.borderWidth <= 0 && isFullCrop(L.cropRect) &&
           !L.cutoutEnabled;
}

bool holdsOverlayPicture(VideoSlotPool &pool, size_t slot, bool fetchedFresh, const std::string &path,
                         int64_t sourceUs) {
    if (fetchedFresh) return true;
    const bool own = pool.hasFrameFor(slot, path);
    const auto pts = pool.framePtsUs(slot);
    const bool near = !pts || std::llabs(*pts - sourceUs) <= kBaseHoldWindowUs;
    if (own && near) return true;
    if (own) pool.clearSlot(slot);  // never shown later either
    return false;
}

} // namespace jx
