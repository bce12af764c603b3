#include "av/GpuVendor.h"

#include <cstdio>
#include <mutex>

#include "platform/GpuAdapterEnumerator.h"
#include "utils/Log.h"

namespace jx::av {
namespace {

// Linux driver cases where the VA-API or QSV path fails on a model: none
// measured yet. An entry goes here only with a reproduced failure.
const std::vector<DriverBugEntry> kLinuxDriverBugTable = {};

std::mutex gBugTableMutex;
std::optional<std::vector<DriverBugEntry>> gBugTableOverride;

// The platform's adapters: DRM cards with a PCI device behind them.
class PlatformAdapterSource final : public AdapterSource {
public:
    PlatformAdapterSource(std::filesystem::path sysRoot, std::filesystem::path devRoot)
        : enumerator_(std::move(sysRoot), std::move(devRoot)) {}

    std::vector<GpuAdapterInfo> adapters() override {
        std::vector<GpuAdapterInfo> out;
        for (const auto &e : enumerator_.enumerate()) {
            if (e.isSoftware) continue;
            GpuAdapterInfo info;
            info.vendor = vendorFromPciId(e.pciVendorId);
            info.dedicatedVideoMemory = e.dedicatedVideoMemory;
            info.budget = e.videoMemoryBudget ? e.videoMemoryBudget : e.dedicatedVideoMemory;
            info.deviceId = e.pciDeviceId;
            info.adapterIndex = e.index;
            info.name = e.description;
            out.push_back(std::move(info));
        }
        return out;
    }

    // The first discrete-vendor adapter (NVIDIA, AMD), else the firmware's boot
    // adapter, else the first one: what a "high performance" preference picks.
    HighPerfAdapterInfo highPerformance() override {
        const auto entries = enumerator_.enumerate();
        const platform::GpuAdapterEntry *pick = nullptr;
        for (const auto &e : entries) {
            if (e.isSoftware) continue;
            const auto v = vendorFromPciId(e.pciVendorId);
            if (v == GpuVendor::NVIDIA || v == GpuVendor::AMD) {
                pick = &e;
                break;
            }
        }
        for (const auto &e : entries) {
            if (pick) break;
            if (!e.isSoftware && e.bootVga) pick = &e;
        }
        for (const auto &e : entries) {
            if (pick) break;
            if (!e.isSoftware) pick = &e;
        }
        HighPerfAdapterInfo info;
        if (!pick) {
            SPDLOG_DEBUG("GpuVendor: no hardware adapter listed; high-perf adapter bind disabled");
            return info;
        }
        info.valid = true;
        info.vendor = vendorFromPciId(pick->pciVendorId);
        info.adapterIndex = int32_t(pick->index);
        info.deviceId = pick->pciDeviceId;
        info.name = pick->description;
        info.devicePath = pick->renderNode;
        return info;
    }

private:
    platform::GpuAdapterEnumerator enumerator_;
};

std::mutex gSourceMutex;
std::shared_ptr<AdapterSource> gSource;

std::shared_ptr<AdapterSource> currentSource() {
    std::lock_guard lock(gSourceMutex);
    if (!gSource) gSource = makePlatformAdapterSource();
    return gSource;
}

GpuVendor queryPrimaryAdapter(std::string *name, uint32_t *deviceId) {
    auto source = currentSource();
    const auto hp = source->highPerformance();
    if (hp.valid) {
        if (name) *name = hp.name;
        if (deviceId) *deviceId = hp.deviceId;
        return hp.vendor;
    }
    const auto list = source->adapters();
    if (list.empty()) {
        SPDLOG_DEBUG("GpuVendor: no adapters listed by the platform");
        return GpuVendor::Unknown;
    }
    if (name) *name = list.front().name;
    if (deviceId) *deviceId = list.front().deviceId;
    return list.front().vendor;
}

} // namespace

std::shared_ptr<AdapterSource> makePlatformAdapterSource(std::filesystem::path sysDrmRoot,
                                                         std::filesystem::path devDriRoot) {
    return std::make_shared<PlatformAdapterSource>(std::move(sysDrmRoot), std::move(devDriRoot));
}

void setAdapterSourceForTesting(std::shared_ptr<AdapterSource> source) {
    std::lock_guard lock(gSourceMutex);
    gSource = std::move(source);
}

std::vector<GpuAdapterInfo> enumerateAdapters() { return currentSource()->adapters(); }

HighPerfAdapterInfo queryHighPerfAdapterInfo() { return currentSource()->highPerformance(); }

GpuVendor primaryAdapterVendor() { return queryPrimaryAdapter(nullptr, nullptr); }

GpuVendor primaryAdapterVendor(std::string &name) {
    name.clear();
    return queryPrimaryAdapter(&name, nullptr);
}

GpuVendor vendorFromPciId(uint32_t id) {
    switch (id) {
    case 0x10DE: return GpuVendor::NVIDIA;
    case 0x1002:
    case 0x1022: return GpuVendor::AMD;
    case 0x8086: return GpuVendor::Intel;
    case 0x1414: return GpuVendor::Microsoft;
    default: return GpuVendor::Other;
    }
}

const char *vendorName(GpuVendor vendor) {
    switch (vendor) {
    case GpuVendor::NVIDIA: return "NVIDIA";
    case GpuVendor::AMD: return "AMD";
    case GpuVendor::Intel: return "Intel";
    case GpuVendor::Microsoft: return "Microsoft (BasicRender/WARP)";
    case GpuVendor::Other: return "Other";
    default: return "Unknown";
    }
}

uint32_t driverBugFlags(GpuVendor vendor, uint32_t deviceId) {
    std::lock_guard lock(gBugTableMutex);
    for (const auto &e : gBugTableOverride ? *gBugTableOverride : kLinuxDriverBugTable) {
        if (e.vendor == vendor && e.deviceId == deviceId) return e.flags;
    }
    return 0;
}

void setDriverBugTableForTesting(std::optional<std::vector<DriverBugEntry>> table) {
    std::lock_guard lock(gBugTableMutex);
    gBugTableOverride = std::move(table);
}

bool supportsConcurrentHwDecode(const std::vector<GpuAdapterInfo> &adapters) {
    if (adapters.empty()) return true;
    for (const auto &a : adapters) {
        if (a.vendor == GpuVendor::NVIDIA || a.vendor == GpuVendor::AMD) return true;
    }
    return false;
}

GlCapability glCapabilityFromVersion(const char *versionText) {
    if (!versionText) return GlCapability::Unsupported;
    int major = 0;
    int minor = 0;
    if (std::sscanf(versionText, "%d.%d", &major, &minor) < 2) return GlCapability::Unsupported;
    const double value = major + minor / 10.0;
    if (value < 3.3) return GlCapability::Unsupported;
    if (value < 4.2) return GlCapability::LimitedEffects;
    return GlCapability::Ok;
}

const char *glCapabilityName(GlCapability tier) {
    switch (tier) {
    case GlCapability::LimitedEffects: return "LimitedEffects";
    case GlCapability::Ok: return "Ok";
    default: return "Unsupported";
    }
}

} // namespace jx::av
