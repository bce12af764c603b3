// The preview's decoder routing for picture-in-picture clips.

#include <gtest/gtest.h>

#include "session/EditorSession.h"
#include "session/detail/HardwareRouting.h"
#include "support/LogCapture.h"

namespace jx::detail {
namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

DisplayAdapter adapter(uint32_t vendor, uint64_t memory = 0) { return {vendor, 1, "gpu", memory}; }

TEST(HardwareRouting, DecisionTable) {
    using M = HwDecodeMode;
    struct Case {
        const char *name;
        HardwareFacts facts;
        bool forceSoftware;
        bool secondary;
        int min;
        int max;
        const char *log;
    };
    const Case cases[] = {
        {"no adapter", {}, false, false, 0, 0, ""},
        {"intel oneVPL", {{adapter(0x8086)}, true, {M::QSV}, 1}, false, false, 0, 0, "Intel oneVPL"},
        {"intel legacy", {{adapter(0x8086)}, false, {M::QSV}, 1}, true, false, 0, 0, "forced sw decode"},
        {"discrete, no modes", {{adapter(0x10DE, 8 * kGiB)}, false, {}, 2}, false, false, 0, 0, ""},
        {"hybrid legacy QSV first",
         {{adapter(0x8086), adapter(0x10DE, 8 * kGiB)}, false, {M::QSV, M::VAAPI}, 2},
         false, true, 1, 1, "HARD CAP budget=1"},
        {"QSV first, no discrete adapter", {{adapter(0x1414)}, false, {M::QSV}, 0}, false, false, 0, 0,
         "skipped (non-oneVPL)"},
        {"tier 0", {{adapter(0x1414)}, false, {M::VAAPI}, 0}, false, true, 0, 1, "tier=0"},
        {"tier 1", {{adapter(0x1002, 2 * kGiB)}, false, {M::VAAPI}, 1}, false, true, 1, 2, "tier=1"},
        {"tier 2", {{adapter(0x10DE, 4 * kGiB)}, false, {M::NVDEC}, 2}, false, true, 2, 4,
         "lane budget min=2 max=4"},
    };
    for (const Case &c : cases) {
        const PipRouting routing = decidePipRouting(c.facts);
        EXPECT_EQ(routing.forcePrimarySoftwareDecode, c.forceSoftware) << c.name;
        EXPECT_EQ(routing.createSecondaryCache, c.secondary) << c.name;
        EXPECT_EQ(routing.laneBudgetMin, c.min) << c.name;
        EXPECT_EQ(routing.laneBudgetMax, c.max) << c.name;
        EXPECT_NE(routing.logLine.find(c.log), std::string::npos) << c.name << ": " << routing.logLine;
        if (c.secondary) {
            EXPECT_EQ(routing.secondaryModes, c.facts.secondaryModes) << c.name;
        }
    }
}

TEST(HardwareRouting, VendorClasses) {
    EXPECT_EQ(classifyAdapterVendor(0x10DE), AdapterVendor::Nvidia);
    EXPECT_EQ(classifyAdapterVendor(0x1002), AdapterVendor::Amd);
    EXPECT_EQ(classifyAdapterVendor(0x1022), AdapterVendor::Amd);
    EXPECT_EQ(classifyAdapterVendor(0x8086), AdapterVendor::Intel);
    EXPECT_EQ(classifyAdapterVendor(0x1414), AdapterVendor::Microsoft);
    EXPECT_EQ(classifyAdapterVendor(0x5143), AdapterVendor::Other);
}

TEST(HardwareRouting, SessionTakesTheInjectedFacts) {
    jx::test::LogCapture capture;
    EditorSession plain(nullptr);
    EXPECT_FALSE(plain.pipRouting().createSecondaryCache);
    EXPECT_EQ(plain.pipRouting().laneBudgetMax, 0);

    HardwareFacts facts{{adapter(0x10DE, 6 * kGiB)}, false, {HwDecodeMode::NVDEC}, 2};
    EditorSession routed(nullptr, nullptr, facts);
    EXPECT_TRUE(routed.pipRouting().createSecondaryCache);
    EXPECT_TRUE(capture.contains("[HW-ROUTE] pip secondary cache created (tier=2, lane budget min=2 max=4)",
                                 spdlog::level::info));
}

} // namespace
} // namespace jx::detail
