#include "platform/RemovableStorage.h"

#include <fstream>
#include <system_error>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace jx::platform {
namespace {

bool readsOne(const std::filesystem::path &file) {
    std::ifstream in(file);
    char c = 0;
    return in && (in >> c) && c == '1';
}

} // namespace

RemovableCheck checkRemovableStorage(const std::filesystem::path &pathIn, const std::filesystem::path &sysRoot) {
    namespace fs = std::filesystem;
    RemovableCheck result;
    if (pathIn.empty() || !pathIn.is_absolute()) return result;

    // A folder that is about to be created lives on its nearest existing parent's device.
    fs::path path = pathIn.lexically_normal();
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0) {
        if (!path.has_relative_path()) return result;
        path = path.parent_path();
    }
    result.device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));

    std::error_code ec;
    const fs::path link = sysRoot / "dev" / "block" / result.device;
    const fs::path device = fs::canonical(link, ec);
    if (ec) return result;
    result.sysPath = device.string();

    if (readsOne(device / "removable") || readsOne(device.parent_path() / "removable")) {
        result.removable = true;
    } else {
        // Disks behind a USB bridge often report removable=0.
        for (const auto &part : device)
            if (part.string().rfind("usb", 0) == 0) {
                result.removable = true;
                break;
            }
    }
    return result;
}

} // namespace jx::platform
