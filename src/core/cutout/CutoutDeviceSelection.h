#pragma once
// Process-wide choice of the device that video cutout runs on.

namespace jx::core::cutout {

// -1: choose the adapter automatically; -2: CPU only; any other value: that
// adapter index. Initially -1.
int videoCutoutDeviceId();
void setVideoCutoutDeviceId(int id);

} // namespace jx::core::cutout
