#include "render/FramePlates.h"

#include "utils/Log.h"

namespace jx {

PlateLook plateLookOf(const PlateRequest &request)
{
    PlateLook look = request.look;
    look.filter = request.filter.enabled ? &request.filter : nullptr;
    look.chroma = request.chroma.enabled ? &request.chroma : nullptr;
    look.mask = &request.mask;
    look.animMask = &request.animMask;
    return look;
}

void attachFramePlates(LayerStack &stack, const FramePlates &plates, const PaintPlateFn &paint, const char *who)
{
    if (plates.wanted && stack.transition.active) {
        const ClipPlate *a = paint(plates.a);
        const ClipPlate *b = a ? paint(plates.b) : nullptr;
        if (a && b) {
            stack.transition.plateA = a;
            stack.transition.plateB = b;
        } else if (!stack.transition.legacyYuvAllowed) {
            SPDLOG_WARN("{}: dual-clip plate bake failed but geometry needs plates; hard-cutting to canvas-base "
                        "instead of legacy YUV",
                        who);
        }
    }
    if (stack.transition.active) return;
    for (const auto &l : plates.layers) {
        const ClipPlate *plate = paint(l.request);
        if (!plate) continue; // drawn directly instead
        switch (l.layer) {
        case LayerPlate::Layer::Video:
            if (l.index < stack.videos.size()) stack.videos[l.index].plate = plate;
            break;
        case LayerPlate::Layer::Photo:
            if (l.index < stack.photos.size()) stack.photos[l.index].plate = plate;
            break;
        case LayerPlate::Layer::Text:
            if (l.index < stack.texts.size()) stack.texts[l.index].plate = plate;
            break;
        }
    }
}

} // namespace jx
