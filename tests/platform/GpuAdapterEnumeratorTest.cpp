#include <gtest/gtest.h>

#include "platform/FakeDrmSysfs.h"
#include "platform/GpuAdapterEnumerator.h"
#include "support/TestEnvironment.h"

namespace {

using jx::platform::GpuAdapterEnumerator;
using jx::test::TempDir;

using jx::test::makeDrmCard;

TEST(GpuAdapterEnumerator, MissingRootListsNothing) {
    TempDir dir;
    EXPECT_TRUE(GpuAdapterEnumerator(dir / "nope").enumerate().empty());
}

TEST(GpuAdapterEnumerator, ReadsCardsInNumberOrderAndFlagsSoftware) {
    TempDir dir;
    const auto sys = dir / "drm";
    makeDrmCard(sys, "card10", "0x10de", "0x1cb6", "", false, "renderD138");
    makeDrmCard(sys, "card0", "0x8086", "0x5912", "", true, "renderD128");
    makeDrmCard(sys, "card2", "0x1002", "0x73bf", "17163091968", false, "renderD130");
    makeDrmCard(sys, "card3", "", "");  // a virtual card without a PCI device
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
