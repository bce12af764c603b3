#include "export/ExportTransitionTypes.h"

#include "render/TransitionShaderRegistry.h"

namespace jx {

void registerExportTransitionShaders() { registerAllTransitionShaders(); }

} // namespace jx
