#pragma once
// How picture-in-picture clips decode in the preview: on a second media source
// cache with its own hardware decoder list, or on the primary cache. The
// decision is made once, from facts about the machine's display adapters that
// the caller gathers (or a test supplies); this file only decides.

#include <cstdint>
#include <string>
#include <vector>

#include "av/AVDecoder.h"

namespace jx::detail {

using HwDecodeMode = jx::HwDecodeMode;

struct DisplayAdapter {
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    std::string name;
    uint64_t dedicatedVideoMemory = 0;
};

// Everything the routing reads of the machine. The default is a machine
// without a hardware adapter, which is what a headless Linux host reports.
struct HardwareFacts {
    std::vector<DisplayAdapter> adapters; // hardware adapters only
    bool qsvRuntimeIsOneVpl = false;      // concurrent QSV sessions are safe
    std::vector<HwDecodeMode> secondaryModes;
    int secondaryAdapterTier = -1; // -1 none, 0 other, 1 small discrete or Intel, 2 discrete with >= 4 GiB
};

enum class AdapterVendor { Nvidia, Amd, Intel, Microsoft, Other };
AdapterVendor classifyAdapterVendor(uint32_t vendorId);

struct PipRouting {
    bool requestQsvDevice = false;
    bool forcePrimarySoftwareDecode = false;
    bool createSecondaryCache = false;
    std::vector<HwDecodeMode> secondaryModes; // override handed to the secondary cache
    int laneBudgetMin = 0;
    int laneBudgetMax = 0;
    std::string logLine; // info line describing the decision; empty when there is none
};

PipRouting decidePipRouting(const HardwareFacts &facts);

} // namespace jx::detail
