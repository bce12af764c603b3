#include "AnchorOffset.h"

#include <cmath>

namespace jx {

double convertAnchorOffset(int fromAnchor, int toAnchor, double value, double size, double offset) {
    if (!std::isfinite(value) || !std::isfinite(size))
        return value;
    if (!std::isfinite(offset))
        offset = 0.0;
    if (fromAnchor == toAnchor)
        return value;
    double start = 0.0;
    if (fromAnchor == 0)
        start = value;
    else if (fromAnchor == 2)
        start = value - size;
    else
        start = value + offset - size * 0.5;
    if (toAnchor == 0)
        return start;
    if (toAnchor == 2)
        return start + size;
    return start + size * 0.5 - offset;
}

} // namespace jx
