#include "proxy/ProxyDecision.h"

#include <algorithm>

namespace jx::proxy {

bool sourceNeedsProxy(int width, int height, int64_t value, const std::string &codecName) {
    if (width > 0 && height > 0) {
        const int longSide = std::max(width, height);
        const int shortSide = std::min(width, height);
        if (longSide > kMaxLongSide || shortSide > kMaxShortSide)
            return true;
    }
    if (value > kMaxKeyframeIntervalUs)
        return true;
    return codecName == "av1" || codecName == "vp9" || codecName == "vp8";
}

bool wantsProxyForBitrate(bool proxiesEnabled, int /*width*/, int /*height*/, int64_t value) {
    return proxiesEnabled || value > kMaxKeyframeIntervalUs;
}

} // namespace jx::proxy
