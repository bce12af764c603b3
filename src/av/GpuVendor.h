#pragma once
// What the media layer knows about the machine's graphics adapters: vendors,
// the adapter preferred for high performance, models with known driver bugs,
// and the OpenGL tier of a context. No query caches anything.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jx::av {

enum class GpuVendor : int32_t {
    Unknown = 0,
    NVIDIA = 1,
    AMD = 2,
    Intel = 3,
    Microsoft = 4,
    Other = 5,
};

struct GpuAdapterInfo {
    GpuVendor vendor = GpuVendor::Unknown;
    uint64_t dedicatedVideoMemory = 0;  // bytes
    uint64_t budget = 0;                // bytes; dedicatedVideoMemory when unknown
    int32_t score = 0;                  // written by the decoder's primary-adapter choice
    uint32_t deviceId = 0;              // PCI device id
    uint32_t adapterIndex = 0;          // DRM card number; skipped adapters leave gaps
    std::string name;
};

// The adapter the system prefers for high performance, or the unusable record.
struct HighPerfAdapterInfo {
    bool valid = false;
    GpuVendor vendor = GpuVendor::Unknown;
    int32_t adapterIndex = -1;  // DRM card number of the same adapter
    uint32_t deviceId = 0;
    std::string name;
    std::string devicePath;     // the adapter's render node; what hardware devices bind to
};

// Driver-bug flags: the adapter-bound VA-API path, or QSV, is broken on a model.
inline constexpr uint32_t kDriverBugVAAPI = 1;
inline constexpr uint32_t kDriverBugQSV = 2;

struct DriverBugEntry {
    GpuVendor vendor = GpuVendor::Unknown;
    uint32_t deviceId = 0;  // PCI device id
    uint32_t flags = 0;
};

// Where adapter answers come from. The default reads the platform's adapter
// list; tests install fakes to replay vendor tables.
class AdapterSource {
public:
    virtual ~AdapterSource() = default;
    // Hardware adapters in enumeration order (software adapters skipped).
    virtual std::vector<GpuAdapterInfo> adapters() = 0;
    // The high-performance adapter, or the unusable record.
    virtual HighPerfAdapterInfo highPerformance() = 0;
};

// The platform's source over the DRM cards under sysDrmRoot (render nodes named
// under devDriRoot): hardware cards in card order; the high-performance one is
// the first NVIDIA or AMD card, else the firmware's boot card, else the first.
std::shared_ptr<AdapterSource> makePlatformAdapterSource(std::filesystem::path sysDrmRoot = "/sys/class/drm",
                                                         std::filesystem::path devDriRoot = "/dev/dri");

// Installs a source for every query below; null restores the platform's.
void setAdapterSourceForTesting(std::shared_ptr<AdapterSource> source);

std::vector<GpuAdapterInfo> enumerateAdapters();
HighPerfAdapterInfo queryHighPerfAdapterInfo();
GpuVendor primaryAdapterVendor();
// Also fills name (emptied first) with the adapter's name.
GpuVendor primaryAdapterVendor(std::string &name);

GpuVendor vendorFromPciId(uint32_t pciVendorId);
const char *vendorName(GpuVendor vendor);
// Flags of the first entry of the driver-bug table with this vendor and device
// id, else 0. The table holds Linux driver cases only and is empty until one is
// measured; the models other platforms' drivers had trouble with do not apply.
uint32_t driverBugFlags(GpuVendor vendor, uint32_t deviceId);
// Replaces the driver-bug table (tests replay bug cases with it); an empty
// optional restores the built-in table.
void setDriverBugTableForTesting(std::optional<std::vector<DriverBugEntry>> table);
// True for an empty list or when some adapter is NVIDIA or AMD.
bool supportsConcurrentHwDecode(const std::vector<GpuAdapterInfo> &adapters);

enum class GlCapability : int32_t {
    Unsupported = 0,
    LimitedEffects = 1,
    Ok = 2,
};

// From a GL_VERSION text (may be null): below 3.3 Unsupported, below 4.2 LimitedEffects, else Ok.
GlCapability glCapabilityFromVersion(const char *versionText);
const char *glCapabilityName(GlCapability tier);

} // namespace jx::av
