#include "platform/GpuAdapterEnumerator.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <system_error>

#include <fmt/format.h>

namespace jx::platform {
namespace {

std::optional<std::string> readFirstLine(const std::filesystem::path &file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

std::optional<uint64_t> readNumber(const std::filesystem::path &file) {
    const auto text = readFirstLine(file);
    if (!text || text->empty()) return std::nullopt;
    try {
        size_t used = 0;
        const uint64_t v = std::stoull(*text, &used, 0);  // accepts "0x10de" and decimal
        if (used == 0) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// "card3" -> 3; connector entries such as "card0-HDMI-A-1" are not cards.
std::optional<uint32_t> cardNumber(const std::string &name) {
    if (name.rfind("card", 0) != 0 || name.size() == 4) return std::nullopt;
    uint32_t n = 0;
    for (size_t i = 4; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
        n = n * 10 + uint32_t(name[i] - '0');
        if (n > 100000) return std::nullopt;
    }
    return n;
}

} // namespace

GpuAdapterEnumerator::GpuAdapterEnumerator(std::filesystem::path sysDrmRoot, std::filesystem::path devDriRoot)
    : sysRoot_(std::move(sysDrmRoot)), devRoot_(std::move(devDriRoot)) {}

std::vector<GpuAdapterEntry> GpuAdapterEnumerator::enumerate() const {
    std::vector<std::pair<uint32_t, std::filesystem::path>> cards;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(sysRoot_, ec), end; !ec && it != end; it.increment(ec)) {
        if (const auto n = cardNumber(it->path().filename().string())) cards.emplace_back(*n, it->path());
    }
    std::sort(cards.begin(), cards.end());

    std::vector<GpuAdapterEntry> out;
    out.reserve(cards.size());
    for (const auto &[number, cardPath] : cards) {
        GpuAdapterEntry e;
        e.index = number;
        const auto device = cardPath / "device";
        const auto vendor = readNumber(device / "vendor");
        const auto deviceId = readNumber(device / "device");
        std::string driver;
        std::error_code linkEc;
        const auto driverLink = std::filesystem::read_symlink(device / "driver", linkEc);
        if (!linkEc) driver = driverLink.filename().string();
        if (!vendor || !deviceId) {
            e.isSoftware = true;
            e.description = driver.empty() ? cardPath.filename().string() : driver;
        } else {
            e.pciVendorId = uint32_t(*vendor);
            e.pciDeviceId = uint32_t(*deviceId);
            e.description = fmt::format("{} [{:04x}:{:04x}]", driver.empty() ? "gpu" : driver, e.pciVendorId,
                                        e.pciDeviceId);
        }
        e.dedicatedVideoMemory = readNumber(device / "mem_info_vram_total").value_or(0);
        // The kernel reports no per-process budget; the whole local memory is the
        // stable answer (a "free now" figure would make adapter scoring flicker).
        e.videoMemoryBudget = e.dedicatedVideoMemory;
        e.bootVga = readFirstLine(device / "boot_vga").value_or("") == "1";
        std::error_code drmEc;
        for (std::filesystem::directory_iterator it(device / "drm", drmEc), end; !drmEc && it != end;
             it.increment(drmEc)) {
            const auto name = it->path().filename().string();
            if (name.rfind("renderD", 0) == 0) {
                e.renderNode = (devRoot_ / name).string();
                break;
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace jx::platform
