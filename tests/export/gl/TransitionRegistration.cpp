// The composition root registers the transition shaders at start-up; the
// export tests do it here, in a unit that does not see the project records
// (both declare the "no transition" constant).
#include "render/TransitionShaderRegistry.h"

namespace jx::test {
void registerTransitionsForExportTests() { registerAllTransitionShaders(); }
} // namespace jx::test
