#include "ui/editor/preview/PreviewGlGrading.h"

#include <cstdio>

namespace jx {

int glCapabilityFromVersion(const char *version) {
    if (!version) return kGlUnsupported;
    int major = 0, minor = 0;
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2) return kGlUnsupported;
    // Integers, not major + minor / 10 in floating point, where 3.3 can land
    // just below itself.
    const int v = major * 10 + minor;
    if (v < 33) return kGlUnsupported;
    if (v < 42) return kGlLimitedEffects;
    return kGlOk;
}

const char *glCapabilityName(int level) {
    switch (level) {
    case kGlUnsupported: return "Unsupported";
    case kGlLimitedEffects: return "LimitedEffects";
    default: return "Ok";
    }
}

} // namespace jx
