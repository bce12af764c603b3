#pragma once
// The machine's graphics adapters as the operating system lists them. On Linux
// they are the DRM cards under /sys/class/drm; the root is injectable so tests
// can lay out a fake sysfs tree.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace jx::platform {

struct GpuAdapterEntry {
    uint32_t index = 0;            // position in enumeration order (card number order)
    std::string description;       // driver name and PCI ids, e.g. "amdgpu [1002:73bf]"
    bool isSoftware = false;       // no PCI device behind the card (virtual or software rasteriser)
    uint32_t pciVendorId = 0;
    uint32_t pciDeviceId = 0;
    uint64_t dedicatedVideoMemory = 0;  // bytes; 0 when the driver does not report it
    uint64_t videoMemoryBudget = 0;     // bytes usable by one process; equals dedicated on Linux
    bool bootVga = false;          // the firmware's primary display adapter
    std::string renderNode;        // "/dev/dri/renderD128", empty when the card has none
};

class GpuAdapterEnumerator {
public:
    // sysDrmRoot is the folder holding the card entries ("/sys/class/drm").
    explicit GpuAdapterEnumerator(std::filesystem::path sysDrmRoot = "/sys/class/drm",
                                  std::filesystem::path devDriRoot = "/dev/dri");

    // Every card in card-number order, software ones included (flagged).
    std::vector<GpuAdapterEntry> enumerate() const;

private:
    std::filesystem::path sysRoot_;
    std::filesystem::path devRoot_;
};

} // namespace jx::platform
