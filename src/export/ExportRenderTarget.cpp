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

int ExportRenderTarget::compose(LayerStack &stack, const FramePlates &plates)
{
    OffscreenRenderer &renderer = d_->renderer;
    if (renderer.platesReady()) {
        attachFramePlates(
            stack, plates,
            [&renderer](const PlateRequest &request) -> const ClipPlate * {
                const PlateLook look = plateLookOf(request);
                if (request.frame)
                    return renderer.paintClipPlate(*request.frame, request.scaleMode, look, nullptr,
                                                   hasActiveFx(request.fx) ? &request.fx : nullptr);
                if (request.rgba)
                    return renderer.paintClipPlateRgba(request.rgba, request.rgbaWidth, request.rgbaHeight, look);
                return nullptr;
            },
            "ExportPipeline");
    }
    const int rc = jx::compose(renderer, stack);
    renderer.releaseFramePlates();
    return rc;
}

int ExportRenderTarget::readRgba(std::vector<uint8_t> *out) { return d_->renderer.readRgba(out); }

int ExportRenderTarget::readNv12(std::vector<uint8_t> *out) { return d_->renderer.readNv12(out); }

void ExportRenderTarget::shutdown() { d_->renderer.shutdown(); }

} // namespace jx
