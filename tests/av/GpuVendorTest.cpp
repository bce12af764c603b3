#include <gtest/gtest.h>

#include <filesystem>

#include "av/GpuVendor.h"
#include "support/LogCapture.h"

namespace {

using namespace jx::av;

TEST(GpuVendor, PciIdsAndNames) {
    struct Case {
        uint32_t pci;
        GpuVendor vendor;
        const char *name;
    } cases[] = {
        {0x10DE, GpuVendor::NVIDIA, "NVIDIA"},   {0x1002, GpuVendor::AMD, "AMD"},
        {0x1022, GpuVendor::AMD, "AMD"},         {0x8086, GpuVendor::Intel, "Intel"},
        {0x1414, GpuVendor::Microsoft, "Microsoft (BasicRender/WARP)"},
        {0x1234, GpuVendor::Other, "Other"},      {0x0, GpuVendor::Other, "Other"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vendorFromPciId(c.pci), c.vendor) << std::hex << c.pci;
        EXPECT_STREQ(vendorName(c.vendor), c.name);
    }
    EXPECT_STREQ(vendorName(GpuVendor::Unknown), "Unknown");
    EXPECT_STREQ(vendorName(static_cast<GpuVendor>(9)), "Unknown");
}

TEST(GpuVendor, DriverBugTable) {
    struct Case {
        GpuVendor vendor;
        uint32_t device;
        uint32_t flags;
    } cases[] = {
        {GpuVendor::Intel, 0x5912, 3}, {GpuVendor::Intel, 0x591B, 3}, {GpuVendor::Intel, 0x3E92, 1},
        {GpuVendor::Intel, 0x041E, 1}, {GpuVendor::Intel, 0x0416, 1}, {GpuVendor::Intel, 0x0412, 1},
        {GpuVendor::Intel, 0x0A26, 1}, {GpuVendor::NVIDIA, 0x1CB6, 1}, {GpuVendor::NVIDIA, 0x0F00, 1},
        // the vendor is compared as the enum, not the PCI id
        {GpuVendor::NVIDIA, 0x5912, 0}, {GpuVendor::AMD, 0x1CB6, 0},   {GpuVendor::Intel, 0x1234, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(driverBugFlags(c.vendor, c.device), c.flags) << std::hex << c.device;
}

TEST(GpuVendor, ConcurrentHwDecode) {
    EXPECT_TRUE(supportsConcurrentHwDecode({}));
    GpuAdapterInfo intel;
    intel.vendor = GpuVendor::Intel;
    GpuAdapterInfo amd;
    amd.vendor = GpuVendor::AMD;
    EXPECT_FALSE(supportsConcurrentHwDecode({intel}));
    EXPECT_TRUE(supportsConcurrentHwDecode({intel, amd}));
}

TEST(GpuVendor, GlCapabilityTiers) {
    struct Case {
        const char *text;
        GlCapability tier;
    } cases[] = {
        {nullptr, GlCapability::Unsupported},
        {"3.2 Mesa", GlCapability::Unsupported},
        {"OpenGL ES 3.2", GlCapability::Unsupported},
        {"3.3.0 NVIDIA", GlCapability::LimitedEffects},
        {"4.1 Metal", GlCapability::LimitedEffects},
        {"4.2", GlCapability::Ok},
        {"4.6.0 NVIDIA 550", GlCapability::Ok},
        {"4.5 (Core Profile) Mesa 22.3.6", GlCapability::Ok},
        {"3.10", GlCapability::LimitedEffects},  // two-digit minor shifts the value: 4.0
        {"4", GlCapability::Unsupported},
    };
    for (const auto &c : cases) EXPECT_EQ(glCapabilityFromVersion(c.text), c.tier) << (c.text ? c.text : "null");
    EXPECT_STREQ(glCapabilityName(GlCapability::LimitedEffects), "LimitedEffects");
    EXPECT_STREQ(glCapabilityName(GlCapability::Ok), "Ok");
    EXPECT_STREQ(glCapabilityName(static_cast<GlCapability>(7)), "Unsupported");
}

TEST(GpuVendor, ThisMachineHasNoAdapters) {
    if (std::filesystem::exists("/sys/class/drm")) GTEST_SKIP() << "machine lists DRM devices";
    setAdapterSourceForTesting(nullptr);
    jx::test::LogCapture log;
    EXPECT_TRUE(enumerateAdapters().empty());
    EXPECT_FALSE(queryHighPerfAdapterInfo().valid);
    std::string name = "stale";
    EXPECT_EQ(primaryAdapterVendor(name), GpuVendor::Unknown);
    EXPECT_TRUE(name.empty());
}

} // namespace
