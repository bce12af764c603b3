#include "core/cutout/CutoutStrokeSpec.h"

namespace jx::core::cutout {

CutoutStrokeSpec strokeSpecForType(int type) {
    switch (type) {
    case 1: return {true, false, 0, 100, 0, 0, 30, 0, 0.2f, 0.3f};
    case 3: return {true, true, 0, 100, 0, 100, 30, 20, 0.2f, 0.3f};
    case 5: return {true, true, -50, 50, -50, 50, 20, 0, 0.8f, 0.8f};
    case 6: return {true, true, 0, 100, 0, 100, 30, 0, 1.0f, 0.3f};
    case 7: return {true, false, 0, 100, 0, 0, 30, 0, 0.6f, 0.3f};
    case 8: return {true, false, 0, 60, 0, 0, 30, 0, 0.6f, 0.3f};
    default: return {};
    }
}

} // namespace jx::core::cutout
