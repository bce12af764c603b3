#pragma once
// The process-wide pool of FFmpeg hardware devices: at most one device per
// device type, created on first request and handed to every decoder, encoder
// and filter graph that asks. Devices are never released while the process runs.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

extern "C" {
struct AVBufferRef;
}

namespace jx::av {

inline constexpr int kMaxSlots = 32;

// The pool's device of an AVHWDeviceType value, created on the first call for
// that type, or null (type 0, out of range, creation failed or refused). The
// caller does not own the result: av_buffer_ref what you keep.
AVBufferRef *sharedDevice(int type);

// How many sharedDevice calls returned this type's device (0 for bad types).
int32_t sharedDeviceAcquireCount(int type);

// Whether the QSV device allows concurrent sessions. Does not create the
// device: false until sharedDevice ran for QSV.
bool sharedQsvConcurrentSafe();

// A new, initialised frames context of hwPixelFormat surfaces with NV12
// content on device, or null; *rc (when given) receives the failing code.
AVBufferRef *createNv12FramesContext(AVBufferRef *device, int hwPixelFormat, int width, int height, int poolSize,
                                     int *rc = nullptr);

// Test seam over device creation: same contract as av_hwdevice_ctx_create
// (device may be null; options are the creation dictionary).
using HwDeviceCreator =
    std::function<int(AVBufferRef **out, int type, const char *device, const std::map<std::string, std::string> &options)>;
// Installs a creator (empty restores av_hwdevice_ctx_create).
void setHwDeviceCreatorForTesting(HwDeviceCreator creator);
// Frees every slot's device and forgets the high-performance adapter, so the
// next request creates anew. Only for tests: callers must hold no device.
void resetHwDevicePoolForTesting();

} // namespace jx::av
