#include "export/ExportRenderTarget.h"

#include "render/Compositor.h"
#include "render/LayerStack.h"
#include "render/OffscreenRenderer.h"
#include "utils/Log.h"

namespace jx {

struct ExportRenderTarget::Impl {
    OffscreenRenderer renderer;
};

ExportRenderTarget::ExportRenderTarget() : d_(std::make_unique<Impl>()) {}
ExportRenderTarget::~ExportRenderTarget() = default;

int ExportRenderTarget::prepare() { return d_->renderer.prepareContext(); }

int ExportRenderTarget::init(int width, int height, const std::string &shaderDir)
{
    return d_->renderer.init(width, height, shaderDir);
}

namespace {

const ClipPlate *paintPlate(OffscreenRenderer &renderer, const PlateRequest &request)
{
    PlateLook look = request.look;
    look.filter = request.filter.enabled ? &request.filter : nullptr;
    look.chroma = request.chroma.enabled ? &request.chroma : nullptr;
    look.mask = &request.mask;
    look.animMask = &request.animMask;
    if (request.frame)
        return renderer.paintClipPlate(*request.frame, request.scaleMode, look, nullptr,
                                       hasActiveFx(request.fx) ? &request.fx : nullptr);
    if (request.rgba) return renderer.paintClipPlateRgba(request.rgba, request.rgbaWidth, request.rgbaHeight, look);
    return nullptr;
}

} // namespace

int ExportRenderTarget::compose(LayerStack &stack, const FramePlates &plates)
{
    if (plates.wanted && stack.transition.active && d_->renderer.platesReady()) {
        const ClipPlate *a = paintPlate(d_->renderer, plates.a);
        const ClipPlate *b = a ? paintPlate(d_->renderer, plates.b) : nullptr;
        if (a && b) {
            stack.transition.plateA = a;
            stack.transition.plateB = b;
        } else if (!stack.transition.legacyYuvAllowed) {
            SPDLOG_WARN("ExportPipeline: dual-clip plate bake failed but geometry needs plates; hard-cutting to "
                        "canvas-base instead of legacy YUV");
        }
    }
    if (!stack.transition.active && d_->renderer.platesReady()) {
        for (const auto &l : plates.layers) {
            const ClipPlate *plate = paintPlate(d_->renderer, l.request);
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
    const int rc = jx::compose(d_->renderer, stack);
    d_->renderer.releaseFramePlates();
    return rc;
}

int ExportRenderTarget::readRgba(std::vector<uint8_t> *out) { return d_->renderer.readRgba(out); }

int ExportRenderTarget::readNv12(std::vector<uint8_t> *out) { return d_->renderer.readNv12(out); }

void ExportRenderTarget::shutdown() { d_->renderer.shutdown(); }

} // namespace jx
