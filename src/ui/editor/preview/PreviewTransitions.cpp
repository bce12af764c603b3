#include "ui/editor/preview/PreviewTransitions.h"

#include <mutex>

#include "render/TransitionShaderRegistry.h"

namespace jx {

bool previewTransitionDrawable(int type) { return TransitionShaderRegistry::instance().contains(type); }

void registerPreviewTransitionsOnce() {
    static std::once_flag once;
    std::call_once(once, [] { registerAllTransitionShaders(); });
}

} // namespace jx
