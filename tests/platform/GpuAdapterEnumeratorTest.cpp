#include <gtest/gtest.h>

#include "platform/GpuAdapterEnumerator.h"
#include "support/TestEnvironment.h"

namespace {

using jx::platform::GpuAdapterEnumerator;
using jx::test::TempDir;
using jx::test::writeFile;

// Lays out one fake DRM card the way sysfs shows it.
void makeCard(const std::filesystem::path &sys, const std::string &card, const std::string &vendor,
              const std::string &device, const std::string &vram = "", bool bootVga = false,
              const std::string &render = "") {
    const auto dev = sys / card / "device";
    std::filesystem::create_directories(dev);
    if (!vendor.empty()) writeFile(dev / "vendor", vendor + "\n");
    if (!device.empty()) writeFile(dev / "device", device + "\n");
    if (!vram.empty()) writeFile(dev / "mem_info_vram_total", vram + "\n");
    writeFile(dev / "boot_vga", bootVga ? "1\n" : "0\n");
    if (!render.empty()) std::filesystem::create_directories(dev / "drm" / render);
}

TEST(GpuAdapterEnumerator, MissingRootListsNothing) {
    TempDir dir;
    EXPECT_TRUE(GpuAdapterEnumerator(dir / "nope").enumerate().empty());
}

TEST(GpuAdapterEnumerator, ReadsCardsInNumberOrderAndFlagsSoftware) {
    TempDir dir;
    const auto sys = dir / "drm";
    makeCard(sys, "card10", "0x10de", "0x1cb6", "", false, "renderD138");
    makeCard(sys, "card0", "0x8086", "0x5912", "", true, "renderD128");
    makeCard(sys, "card2", "0x1002", "0x73bf", "17163091968", false, "renderD130");
    makeCard(sys, "card3", "", "");  // a virtual card without a PCI device
    std::filesystem::create_directories(sys / "card0-HDMI-A-1");  // a connector, not a card
    const auto list = GpuAdapterEnumerator(sys, "/dev/dri").enumerate();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].index, 0u);
    EXPECT_EQ(list[0].pciVendorId, 0x8086u);
    EXPECT_EQ(list[0].pciDeviceId, 0x5912u);
    EXPECT_TRUE(list[0].bootVga);
    EXPECT_EQ(list[0].renderNode, "/dev/dri/renderD128");
    EXPECT_FALSE(list[0].isSoftware);
    EXPECT_EQ(list[1].index, 2u);
    EXPECT_EQ(list[1].dedicatedVideoMemory, 17163091968ull);
    EXPECT_EQ(list[1].videoMemoryBudget, 17163091968ull);
    EXPECT_EQ(list[2].index, 3u);
    EXPECT_TRUE(list[2].isSoftware);
    EXPECT_EQ(list[3].index, 10u);
    EXPECT_EQ(list[3].pciVendorId, 0x10deu);
    EXPECT_NE(list[3].description.find("10de:1cb6"), std::string::npos);
}

} // namespace
