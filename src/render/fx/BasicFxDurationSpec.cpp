#include "render/fx/BasicFxDurationSpec.h"

namespace jx {

BasicFxDurationSpec basicFxDurationSpec(int32_t type) {
    switch (type) {
    case 220:
    case 226:
    case 229: return {0.6f, 0.2f, 1.0f, 0.0f, 0.0f, 0.0f};
    case 221: return {0.6f, 0.2f, 0.9f, 0.0f, 0.0f, 0.0f};
    case 222: return {0.5f, 0.2f, 1.2f, 0.0f, 0.0f, 0.0f};
    case 223: return {0.5f, 0.2f, 0.9f, 0.0f, 0.0f, 0.0f};
    case 224:
    case 231: return {0.5f, 0.2f, 1.3f, 0.0f, 0.0f, 0.0f};
    case 225: return {0.5f, 0.2f, 1.5f, 0.0f, 0.0f, 0.0f};
    case 227: return {0.7f, 0.2f, 1.9f, 0.0f, 0.0f, 0.0f};
    case 228: return {0.5f, 0.2f, 1.0f, 0.0f, 0.0f, 0.0f};
    case 230: return {0.7f, 0.2f, 1.3f, 0.0f, 0.0f, 0.0f};
    case 232:
    case 233: return {1.2f, 0.5f, 3.0f, 0.0f, 0.0f, 0.0f};
    case 234:
    case 235: return {1.0f, 0.5f, 3.0f, 0.0f, 0.0f, 0.0f};
    // The flashes repeat by default, once every tenth of a second.
    case 236:
    case 237: return {1.2f, 0.1f, 3.0f, 0.1f, 0.1f, 0.5f};
    default: return {};
    }
}

} // namespace jx
