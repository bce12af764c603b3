#include "ui/editor/preview/PreviewFxPlates.h"

#include <algorithm>

#include "render/ClipPlatePainter.h"
#include "utils/Log.h"

namespace jx {

int PreviewFxPlates::paint(GpuRasterPrimitive &gpu, LayerStack &stack, const FramePlates &plates, int width,
                           int height) {
    releaseFrame();
    const size_t wanted = (plates.wanted && stack.transition.active ? 2 : 0) +
                          (stack.transition.active ? 0 : plates.layers.size());
    if (wanted == 0 || width < 1 || height < 1) return 0;
    if (pool_.plateWidth() != width || pool_.plateHeight() != height) {
        pool_.releaseAll();
        if (const int rc = pool_.initPreview(width, height, width, height); rc != 0) {
            SPDLOG_WARN("PreviewFxPlates: plate pool sizing {}x{} failed rc={}", width, height, rc);
            return 0;
        }
    }
    pool_.ensureSlots(int(std::min<size_t>(wanted, PlatePool::kSlotCount)));
    if (pool_.takeLazyAllocFailure()) SPDLOG_WARN("PreviewFxPlates: a plate could not be allocated");

    attachFramePlates(
        stack, plates,
        [&](const PlateRequest &request) -> const ClipPlate * {
            ClipPlate *plate = nullptr;
            const int slot = pool_.acquire(&plate);
            if (slot < 0 || !plate) return nullptr;
            const PlateLook look = plateLookOf(request);
            int rc = -2;
            if (request.frame && request.frame->usable())
                rc = renderYuvToPlate(gpu, *plate, *request.frame, request.scaleMode, look, nullptr,
                                      hasActiveFx(request.fx) ? &request.fx : nullptr);
            else if (request.rgba)
                rc = renderRgbaToPlate(gpu, *plate, request.rgba, request.rgbaWidth, request.rgbaHeight, look);
            if (rc != 0) {
                SPDLOG_DEBUG("PreviewFxPlates: plate paint rc={}", rc);
                pool_.release(slot);
                return nullptr;
            }
            framePlates_.push_back(slot);
            return plate;
        },
        "PreviewRenderer");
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
