#include "ui/editor/preview/PreviewFxPlates.h"

#include <algorithm>

#include "render/ClipPlatePainter.h"
#include "utils/Log.h"

namespace jx {

namespace {

// The look shared by video and photo records; the option blocks live in the caller.
template <typename Layer>
PlateLook lookOf(const Layer &l, PlateFilterOptions *filter, PlateChromaOptions *chroma) {
    PlateLook look;
    look.transform = l.transform;
    look.crop.srcRect = l.cropRect;
    look.crop.cropAngleRad = l.cropAngleRad;
    look.plateRect = {l.fx.contentRect[0], l.fx.contentRect[1], l.fx.contentRect[2], l.fx.contentRect[3]};
    look.opacity = l.opacity;
    look.blurType = l.blurType;
    look.blurStrength = l.blurStrength;
    look.blurCenterX = l.blurCenterX;
    look.blurCenterY = l.blurCenterY;
    look.borderWidth = l.borderWidth;
    look.borderColor = l.borderColor;
    *filter = {l.filterEnabled, l.filterId, l.lutIntensity, l.adjust, l.hsl, l.lutPath.c_str()};
    look.filter = filter->enabled ? filter : nullptr;
    *chroma = {l.chromaEnabled, l.chroma[0], l.chroma[1], l.chroma[2], l.chroma[3], l.chroma[4]};
    look.chroma = chroma->enabled ? chroma : nullptr;
    look.mask = isLayerMasked(l.mask) ? &l.mask : nullptr;
    look.animMask = isLayerMasked(l.animMask) ? &l.animMask : nullptr;
    return look;
}

} // namespace

int PreviewFxPlates::paint(GpuRasterPrimitive &gpu, LayerStack &stack, int width, int height) {
    releaseFrame();
    if (stack.transition.active || width < 1 || height < 1) return 0;
    std::vector<ClipFxParams *> wanted;
    for (VideoLayer &v : stack.videos)
        if (hasActiveFx(v.fx)) wanted.push_back(&v.fx);
    // Mosaics and magnifiers work on the picture below them, never through a plate.
    const auto photoWants = [](const PhotoLayer &p) {
        return hasActiveFx(p.fx) && !p.mosaicEnabled && !p.magnifierEnabled;
    };
    for (PhotoLayer &p : stack.photos)
        if (photoWants(p)) wanted.push_back(&p.fx);
    if (wanted.empty()) return 0;
    if (pool_.plateWidth() != width || pool_.plateHeight() != height) {
        pool_.releaseAll();
        if (const int rc = pool_.initPreview(width, height, width, height); rc != 0) {
            SPDLOG_WARN("PreviewFxPlates: plate pool sizing {}x{} failed rc={}", width, height, rc);
            return 0;
        }
    }
    pool_.ensureSlots(int(std::min<size_t>(wanted.size(), PlatePool::kSlotCount)));
    if (pool_.takeLazyAllocFailure()) SPDLOG_WARN("PreviewFxPlates: a plate could not be allocated");

    const auto paintOne = [&](auto &layer, int scaleMode) {
        ClipPlate *plate = nullptr;
        const int slot = pool_.acquire(&plate);
        if (slot < 0 || !plate) return;
        PlateFilterOptions filter;
        PlateChromaOptions chroma;
        const PlateLook look = lookOf(layer, &filter, &chroma);
        const int rc = renderYuvToPlate(gpu, *plate, *layer.fx.frame, scaleMode, look, nullptr, &layer.fx);
        if (rc != 0) {
            SPDLOG_DEBUG("PreviewFxPlates: effect plate rc={} kind={}", rc, layer.fx.basicKind);
            pool_.release(slot);
            return;
        }
        framePlates_.push_back(slot);
        layer.plate = plate;
    };
    for (VideoLayer &v : stack.videos)
        if (hasActiveFx(v.fx)) paintOne(v, v.scaleMode);
    // A photo's record is already fitted to its picture: its frame fills it.
    for (PhotoLayer &p : stack.photos)
        if (photoWants(p)) paintOne(p, kScaleFill);
    return int(framePlates_.size());
}

void PreviewFxPlates::releaseFrame() {
    for (const int slot : framePlates_) pool_.release(slot);
    framePlates_.clear();
}

void PreviewFxPlates::releaseAll() {
    framePlates_.clear();
    pool_.releaseAll();
}

} // namespace jx
