#pragma once
// Whether a transition type has a shader the preview can draw. Kept apart so
// files that see the project's transition constants need not see the
// registry's.

namespace jx {

bool previewTransitionDrawable(int type);
// Registers the built-in transition programs once per process.
void registerPreviewTransitionsOnce();

} // namespace jx
