#include "export/ExportTransitionTypes.h"

#include "render/TransitionShaderRegistry.h"

namespace jx {

bool exportTransitionKnown(int type) { return TransitionShaderRegistry::instance().contains(type); }

bool exportTransitionIsOverlay(int type)
{
    return TransitionShaderRegistry::instance().familyOf(type) == kFamilyOverlay;
}

void registerExportTransitionShaders() { registerAllTransitionShaders(); }

} // namespace jx
