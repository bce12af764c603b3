#pragma once
// Grades the preview's OpenGL context: 0 unusable (below 3.3, unreadable),
// 1 limited effects (below 4.2), 2 everything. The comparison is on
// major x 10 + minor, so "3.3" is exactly the lowest usable version.

namespace jx {

enum PreviewGlCapability : int { kGlUnsupported = 0, kGlLimitedEffects = 1, kGlOk = 2 };

// From a GL_VERSION text ("4.5 (Compatibility Profile) Mesa ..."); null or a
// text not starting with "major.minor" (an OpenGL ES context) gives 0.
int glCapabilityFromVersion(const char *version);
const char *glCapabilityName(int level);

} // namespace jx
