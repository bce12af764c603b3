#include "ui/editor/preview/PreviewTransitions.h"

#include "render/TransitionShaderRegistry.h"

namespace jx {

bool previewTransitionDrawable(int type) { return TransitionShaderRegistry::instance().contains(type); }

} // namespace jx
