#include "core/cutout/CutoutDeviceSelection.h"

#include <atomic>

namespace jx::core::cutout {
namespace {

// Set on the GUI thread, read by the matting thread when it picks a device.
std::atomic<int> g_deviceId{-1};

} // namespace

int videoCutoutDeviceId() { return g_deviceId.load(std::memory_order_relaxed); }
void setVideoCutoutDeviceId(int id) { g_deviceId.store(id, std::memory_order_relaxed); }

} // namespace jx::core::cutout
