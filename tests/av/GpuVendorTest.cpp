#include <gtest/gtest.h>

#include <filesystem>

#include "av/AVDecoder.h"
#include "av/FakeHardware.h"
#include "av/GpuVendor.h"
#include "platform/FakeDrmSysfs.h"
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

TEST(GpuVendor, BuiltInLinuxDriverBugTableIsEmpty) {
    for (uint32_t device : {0x5912u, 0x591Bu, 0x3E92u, 0x0412u, 0x1CB6u, 0x0F00u})
        for (GpuVendor vendor : {GpuVendor::Intel, GpuVendor::NVIDIA, GpuVendor::AMD})
            EXPECT_EQ(driverBugFlags(vendor, device), 0u) << std::hex << device;
}

TEST(GpuVendor, DriverBugTableLookup) {
    setDriverBugTableForTesting(std::vector<DriverBugEntry>{
        {GpuVendor::Intel, 0x5912, kDriverBugVAAPI | kDriverBugQSV},
        {GpuVendor::Intel, 0x3E92, kDriverBugVAAPI},
        {GpuVendor::NVIDIA, 0x1CB6, kDriverBugVAAPI},
        {GpuVendor::Intel, 0x3E92, kDriverBugQSV}, // a later entry for the same model is never reached
    });
    struct Case {
        GpuVendor vendor;
        uint32_t device;
        uint32_t flags;
    } cases[] = {
        {GpuVendor::Intel, 0x5912, 3}, {GpuVendor::Intel, 0x3E92, 1}, {GpuVendor::NVIDIA, 0x1CB6, 1},
        // the vendor is compared as the enum, not the PCI id
        {GpuVendor::NVIDIA, 0x5912, 0}, {GpuVendor::AMD, 0x1CB6, 0},   {GpuVendor::Intel, 0x1234, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(driverBugFlags(c.vendor, c.device), c.flags) << std::hex << c.device;
    setDriverBugTableForTesting(std::nullopt);
    EXPECT_EQ(driverBugFlags(GpuVendor::Intel, 0x5912), 0u);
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

// The Linux adapter layer end to end: DRM cards in, vendor defaults out.
TEST(GpuVendor, DrmCardsDriveTheAdapterAnswers) {
    jx::test::TempDir dir;
    const auto sys = dir / "drm";
    jx::test::makeDrmCard(sys, "card0", "0x8086", "0x9bc4", "", true, "renderD128");
    jx::test::makeDrmCard(sys, "card1", "0x1002", "0x73bf", "8589934592", false, "renderD129");
    jx::test::makeDrmCard(sys, "card2", "", "");  // virtual card: skipped, its number leaves a gap
    jx::test::makeDrmCard(sys, "card3", "0x10de", "0x2484", "", false, "renderD131");
    setAdapterSourceForTesting(makePlatformAdapterSource(sys, "/dev/dri"));
    jx::resetDefaultHwPriorityForTesting();

    const auto list = enumerateAdapters();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].vendor, GpuVendor::Intel);
    EXPECT_EQ(list[1].vendor, GpuVendor::AMD);
    EXPECT_EQ(list[1].budget, 8589934592ull);
    EXPECT_EQ(list[2].adapterIndex, 3u);
    const auto hp = queryHighPerfAdapterInfo();
    ASSERT_TRUE(hp.valid);
    EXPECT_EQ(hp.vendor, GpuVendor::AMD);  // the first discrete-vendor card, not the boot card
    EXPECT_EQ(hp.adapterIndex, 1);
    EXPECT_EQ(hp.devicePath, "/dev/dri/renderD129");
    EXPECT_EQ(primaryAdapterVendor(), GpuVendor::AMD);
    // AMD with 8 GiB scores 100, NVIDIA without reported memory 65, Intel 45.
    EXPECT_EQ(jx::computeDefaultHwPriority(), jx::HwModeList{jx::HwDecodeMode::VAAPI});
    EXPECT_EQ(jx::defaultHwPriorityForSecondary(), (jx::HwModeList{jx::HwDecodeMode::NVDEC, jx::HwDecodeMode::VAAPI}));
    EXPECT_EQ(jx::secondaryAdapterTier(), 1);

    // Only an Intel card: it is the boot card and the high-performance one.
    jx::test::TempDir only;
    jx::test::makeDrmCard(only / "drm", "card0", "0x8086", "0x5912", "", true, "renderD128");
    setAdapterSourceForTesting(makePlatformAdapterSource(only / "drm", "/dev/dri"));
    EXPECT_EQ(queryHighPerfAdapterInfo().deviceId, 0x5912u);
    EXPECT_EQ(jx::computeDefaultHwPriority(), (jx::HwModeList{jx::HwDecodeMode::QSV, jx::HwDecodeMode::VAAPI}));
    setAdapterSourceForTesting(nullptr);
    jx::resetDefaultHwPriorityForTesting();
}

} // namespace
