#pragma once
// Whether a transition type has a shader the preview can draw. Kept apart so
// files that see the project's transition constants need not see the
// registry's. The registry is filled once at start-up, before any render
// thread reads it.

namespace jx {

bool previewTransitionDrawable(int type);

} // namespace jx
