#include "export/ExportRenderTarget.h"

#include "render/Compositor.h"
#include "render/LayerStack.h"
#include "render/OffscreenRenderer.h"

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

int ExportRenderTarget::compose(const LayerStack &stack)
{
    // The export paints no clip plates yet, so no plate has to go back to
    // the pool after the frame.
    return jx::compose(d_->renderer, stack);
}

int ExportRenderTarget::readRgba(std::vector<uint8_t> *out) { return d_->renderer.readRgba(out); }

int ExportRenderTarget::readNv12(std::vector<uint8_t> *out) { return d_->renderer.readNv12(out); }

void ExportRenderTarget::shutdown() { d_->renderer.shutdown(); }

} // namespace jx
