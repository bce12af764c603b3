#include "export/ExportRenderTarget.h"

#include "render/LayerStack.h"

namespace jx {

// Placeholder until the offscreen renderer lands: every drawing call fails.
struct ExportRenderTarget::Impl {};

ExportRenderTarget::ExportRenderTarget() : d_(std::make_unique<Impl>()) {}
ExportRenderTarget::~ExportRenderTarget() = default;
int ExportRenderTarget::prepare() { return -1; }
int ExportRenderTarget::init(int, int, const std::string &) { return -1; }
int ExportRenderTarget::compose(const LayerStack &) { return -1; }
int ExportRenderTarget::readRgba(std::vector<uint8_t> *) { return -1; }
void ExportRenderTarget::shutdown() {}

} // namespace jx
