// Which sources are too heavy for the preview, and when the settings want a
// proxy for them.

#include <gtest/gtest.h>

#include "proxy/ProxyDecision.h"

namespace jx::proxy {
namespace {

struct NeedCase {
    int width;
    int height;
    int64_t gopUs;
    const char *codec;
    bool needs;
};

TEST(ProxyDecision, SourceNeedsProxyAtTheBounds) {
    const NeedCase cases[] = {
        {3839, 2159, 3'000'000, "h264", false}, // every bound met exactly
        {3840, 2160, 1'000'000, "h264", true},  // UHD
        {2160, 3840, 1'000'000, "h264", true},  // portrait UHD
        {3000, 2160, 1'000'000, "h264", true},  // short side alone
        {0, 5000, 1'000'000, "h264", false},    // size unknown
        {1920, 1080, 3'000'001, "h264", true},  // sparse keyframes
        {1920, 1080, 1'000'000, "vp9", true},
        {1920, 1080, 1'000'000, "vp8", true},
        {1920, 1080, 1'000'000, "av1", true},
        {1920, 1080, 1'000'000, "VP9", false}, // exact names only
        {1920, 1080, 1'000'000, "hevc", false},
    };
    for (const NeedCase &c : cases)
        EXPECT_EQ(sourceNeedsProxy(c.width, c.height, c.gopUs, c.codec), c.needs)
            << c.width << "x" << c.height << " gop " << c.gopUs << " " << c.codec;
}

TEST(ProxyDecision, SettingsWantProxiesWhenEnabledOrForSparseKeyframes) {
    EXPECT_TRUE(wantsProxyForBitrate(true, 3840, 2160, 1'000'000));
    EXPECT_FALSE(wantsProxyForBitrate(false, 3840, 2160, 1'000'000));
    EXPECT_FALSE(wantsProxyForBitrate(false, 1920, 1080, 3'000'000));
    EXPECT_TRUE(wantsProxyForBitrate(false, 1920, 1080, 4'000'000));
}

} // namespace
} // namespace jx::proxy
