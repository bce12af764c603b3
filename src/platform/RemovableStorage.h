#pragma once
// Whether a local path lies on removable storage, from the block device that
// holds it as sysfs describes it.

#include <filesystem>
#include <string>

namespace jx::platform {

struct RemovableCheck {
    bool removable = false;
    std::string device;  // "major:minor" of the block device, empty when unknown
    std::string sysPath; // resolved sysfs folder of that device, empty when unknown
};

// Looks up the device of path (or of its nearest existing parent) under
// <sysRoot>/dev/block/<major>:<minor>. The device is removable when its
// "removable" attribute (or its parent disk's, for a partition) reads 1, or
// when it hangs off a USB bus (an external disk that reports itself fixed).
// sysRoot is "/sys" except in tests.
RemovableCheck checkRemovableStorage(const std::filesystem::path &path,
                                     const std::filesystem::path &sysRoot = "/sys");

} // namespace jx::platform
