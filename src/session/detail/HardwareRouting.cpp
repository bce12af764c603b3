#include "session/detail/HardwareRouting.h"

#include <fmt/format.h>

namespace jx::detail {

AdapterVendor classifyAdapterVendor(uint32_t vendorId) {
    switch (vendorId) {
    case 0x10DE:
        return AdapterVendor::Nvidia;
    case 0x1002:
    case 0x1022:
        return AdapterVendor::Amd;
    case 0x8086:
        return AdapterVendor::Intel;
    case 0x1414:
        return AdapterVendor::Microsoft;
    default:
        return AdapterVendor::Other;
    }
}

PipRouting decidePipRouting(const HardwareFacts &facts) {
    bool intelPresent = false;
    bool discretePresent = false;
    for (const DisplayAdapter &adapter : facts.adapters) {
        const AdapterVendor vendor = classifyAdapterVendor(adapter.vendorId);
        intelPresent = intelPresent || vendor == AdapterVendor::Intel;
        discretePresent = discretePresent || vendor == AdapterVendor::Nvidia || vendor == AdapterVendor::Amd;
    }

    PipRouting routing;
    if (intelPresent && !discretePresent) {
        routing.requestQsvDevice = true;
        if (facts.qsvRuntimeIsOneVpl) {
            routing.logLine = "EditorSession: Intel oneVPL (Iris Xe+/Arc) -- QSV concurrent sessions safe, no override";
        } else {
            routing.forcePrimarySoftwareDecode = true;
            routing.logLine =
                "EditorSession: Intel legacy QSV (single-session libmfx) -- preview cache forced sw decode";
        }
        return routing;
    }
    if (facts.secondaryModes.empty())
        return routing;

    const bool firstIsQsv = facts.secondaryModes.front() == HwDecodeMode::QSV;
    if (firstIsQsv && !facts.qsvRuntimeIsOneVpl) {
        routing.requestQsvDevice = true;
        if (!discretePresent) {
            routing.logLine = "EditorSession: PiP secondary is Intel QSV with no dGPU -- skipped (non-oneVPL), PiP "
                              "uses primary cache";
            return routing;
        }
        routing.createSecondaryCache = true;
        routing.secondaryModes = facts.secondaryModes;
        routing.laneBudgetMin = 1;
        routing.laneBudgetMax = 1;
        routing.logLine = "[HW-ROUTE] pip secondary=Intel without oneVPL -- single QSV session on hybrid (main track "
                          "on dGPU via VAAPI), HARD CAP budget=1 (no grow)";
        return routing;
    }

    routing.createSecondaryCache = true;
    routing.secondaryModes = facts.secondaryModes;
    if (facts.secondaryAdapterTier <= 0) {
        routing.laneBudgetMin = 0;
        routing.laneBudgetMax = 1;
    } else if (facts.secondaryAdapterTier == 1) {
        routing.laneBudgetMin = 1;
        routing.laneBudgetMax = 2;
    } else {
        routing.laneBudgetMin = 2;
        routing.laneBudgetMax = 4;
    }
    routing.logLine = fmt::format("[HW-ROUTE] pip secondary cache created (tier={}, lane budget min={} max={})",
                                  facts.secondaryAdapterTier, routing.laneBudgetMin, routing.laneBudgetMax);
    return routing;
}

} // namespace jx::detail
