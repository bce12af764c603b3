#pragma once
// Lays out fake DRM cards the way /sys/class/drm shows them, for adapter tests.

#include <filesystem>
#include <string>

#include "support/TestEnvironment.h"

namespace jx::test {

inline void makeDrmCard(const std::filesystem::path &sys, const std::string &card, const std::string &vendor,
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

} // namespace jx::test
