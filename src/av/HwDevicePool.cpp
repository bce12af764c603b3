#include "av/HwDevicePool.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
}

#include "av/GpuVendor.h"
#include "utils/Log.h"

namespace jx::av {
namespace {

struct DeviceSlot {
    std::mutex once;                 // serialises the one creation of this slot
    std::atomic<bool> initialised{false};
    AVBufferRef *device = nullptr;   // the pool's own reference
    int type = 0;
    bool failed = false;
    std::atomic<int32_t> acquireCount{0};
    bool qsvConcurrentSafe = false;
};

std::array<DeviceSlot, kMaxSlots> gSlots;

std::mutex gCreatorMutex;
HwDeviceCreator gCreator;

std::mutex gHighPerfMutex;
std::optional<HighPerfAdapterInfo> gHighPerf;

std::string errText(int rc) {
    char buf[64] = {0};
    av_strerror(rc, buf, sizeof(buf));
    return buf;
}

const char *typeName(int type) {
    const char *n = av_hwdevice_get_type_name(static_cast<AVHWDeviceType>(type));
    return n ? n : "?";
}

int createDevice(AVBufferRef **out, int type, const char *device, const std::map<std::string, std::string> &options) {
    HwDeviceCreator creator;
    {
        std::lock_guard lock(gCreatorMutex);
        creator = gCreator;
    }
    if (creator) return creator(out, type, device, options);
    AVDictionary *dict = nullptr;
    for (const auto &[k, v] : options) av_dict_set(&dict, k.c_str(), v.c_str(), 0);
    const int rc = av_hwdevice_ctx_create(out, static_cast<AVHWDeviceType>(type), device, dict, 0);
    av_dict_free(&dict);
    return rc;
}

// Computed once on the first VA-API or QSV slot initialisation.
HighPerfAdapterInfo highPerfAdapter() {
    std::lock_guard lock(gHighPerfMutex);
    if (gHighPerf) return *gHighPerf;
    HighPerfAdapterInfo info;
    const char *env = std::getenv("JX_HWACCEL_DEFAULT_ADAPTER");
    if (env && env[0] == '1') {
        SPDLOG_INFO("HwDevicePool: JX_HWACCEL_DEFAULT_ADAPTER=1 -- HW devices will use the OS default adapter "
                    "(device=null)");
    } else {
        info = queryHighPerfAdapterInfo();
        if (info.valid) {
            SPDLOG_INFO("HwDevicePool: high-perf adapter = '{}' (vendor={}, card{}, render node {}); HW devices "
                        "will bind to it where the backend mapping is safe",
                        info.name.empty() ? "?" : info.name, vendorName(info.vendor), info.adapterIndex,
                        info.devicePath.empty() ? "none" : info.devicePath);
        } else {
            SPDLOG_INFO("HwDevicePool: no bindable high-perf adapter among the DRM render nodes; HW devices will use "
                        "the OS default adapter (device=null)");
        }
    }
    gHighPerf = info;
    return info;
}

void dropRef(AVBufferRef *&ref) {
    if (ref) av_buffer_unref(&ref);
    ref = nullptr;
}

void initSlot(DeviceSlot &slot, int type) {
    slot.type = type;
    std::string label = "OS default adapter";
    AVBufferRef *ref = nullptr;
    int rc = 0;

    if (type == AV_HWDEVICE_TYPE_QSV) {
        const auto hp = highPerfAdapter();
        if (hp.valid && (driverBugFlags(hp.vendor, hp.deviceId) & kDriverBugQSV)) {
            SPDLOG_WARN("HwDevicePool: QSV disabled for '{}' (vendor={}, deviceId={:#x}) -- known driver bug; set "
                        "JX_HWACCEL_PRIORITY to override",
                        hp.name.empty() ? "?" : hp.name, vendorName(hp.vendor), hp.deviceId);
            slot.failed = true;
            return;
        }
        // QSV sits on a VA-API child device; when that fails FFmpeg's own
        // default child is tried once.
        rc = createDevice(&ref, type, nullptr, {{"child_device_type", "vaapi"}});
        if (rc < 0 || !ref) {
            SPDLOG_WARN("HwDevicePool: QSV with child_device_type=vaapi failed (rc={} '{}'); retrying with the "
                        "default child device",
                        rc, errText(rc));
            dropRef(ref);
            rc = createDevice(&ref, type, nullptr, {});
        }
    } else if (type == AV_HWDEVICE_TYPE_VAAPI) {
        // VA-API opens a render node: the high-performance adapter's when known.
        const auto hp = highPerfAdapter();
        if (hp.valid && (driverBugFlags(hp.vendor, hp.deviceId) & kDriverBugVAAPI)) {
            SPDLOG_WARN("HwDevicePool: {} disabled for '{}' (vendor={}, deviceId={:#x}) -- known driver bug; set "
                        "JX_HWACCEL_PRIORITY to override",
                        typeName(type), hp.name.empty() ? "?" : hp.name, vendorName(hp.vendor), hp.deviceId);
            slot.failed = true;
            return;
        }
        if (hp.valid && hp.adapterIndex >= 0 && !hp.devicePath.empty()) {
            rc = createDevice(&ref, type, hp.devicePath.c_str(), {});
            if (rc >= 0 && ref) {
                label = fmt::format("high-perf adapter '{}' ({})", hp.name.empty() ? "?" : hp.name, hp.devicePath);
            } else {
                SPDLOG_WARN("HwDevicePool: {} bind to high-perf adapter {} failed (rc={} '{}'); falling back to OS "
                            "default adapter",
                            typeName(type), hp.devicePath, rc, errText(rc));
                dropRef(ref);
                rc = createDevice(&ref, type, nullptr, {});
            }
        } else {
            rc = createDevice(&ref, type, nullptr, {});
        }
    } else {
        rc = createDevice(&ref, type, nullptr, {});
    }

    if (rc >= 0 && ref) {
        SPDLOG_INFO("HwDevicePool: created shared device for {} on {} (deviceRef={})", typeName(type), label,
                    static_cast<const void *>(ref));
        if (type == AV_HWDEVICE_TYPE_QSV) {
            // This FFmpeg's QSV device context exposes no dispatcher handle, so a
            // oneVPL runtime cannot be told apart: assume one session at a time.
            slot.qsvConcurrentSafe = false;
            SPDLOG_INFO("HwDevicePool: QSV impl={} ({})", "legacy-libmfx", "single-session");
        }
        slot.device = ref;
        return;
    }
    SPDLOG_INFO("HwDevicePool: av_hwdevice_ctx_create({}) failed rc={} '{}' -- this hwaccel will not be available; "
                "sw decode will be used",
                typeName(type), rc, errText(rc));
    dropRef(ref);
    slot.failed = true;
}

} // namespace

AVBufferRef *createNv12FramesContext(AVBufferRef *device, int hwPixelFormat, int width, int height, int poolSize,
                                     int *rc) {
    AVBufferRef *frames = device ? av_hwframe_ctx_alloc(device) : nullptr;
    if (!frames) {
        if (rc) *rc = AVERROR(ENOMEM);
        return nullptr;
    }
    auto *fc = reinterpret_cast<AVHWFramesContext *>(frames->data);
    fc->format = static_cast<AVPixelFormat>(hwPixelFormat);
    fc->sw_format = AV_PIX_FMT_NV12;
    fc->width = width;
    fc->height = height;
    fc->initial_pool_size = poolSize;
    const int code = av_hwframe_ctx_init(frames);
    if (rc) *rc = code;
    if (code < 0) av_buffer_unref(&frames);
    return frames;
}

AVBufferRef *sharedDevice(int type) {
    if (type == 0) return nullptr;
    if (static_cast<unsigned>(type) >= static_cast<unsigned>(kMaxSlots)) {
        SPDLOG_WARN("HwDevicePool: requested type {} out of slot range (kMaxSlots={}); rebuild with larger kMaxSlots",
                    type, kMaxSlots);
        return nullptr;
    }
    DeviceSlot &slot = gSlots[size_t(type)];
    if (!slot.initialised.load(std::memory_order_acquire)) {
        std::lock_guard lock(slot.once);
        if (!slot.initialised.load(std::memory_order_relaxed)) {
            initSlot(slot, type);
            // release: the slot's fields are published to lock-free readers.
            slot.initialised.store(true, std::memory_order_release);
        }
    }
    if (slot.failed) return nullptr;
    slot.acquireCount.fetch_add(1, std::memory_order_relaxed);
    return slot.device;
}

int32_t sharedDeviceAcquireCount(int type) {
    if (type <= 0 || type >= kMaxSlots) return 0;
    return gSlots[size_t(type)].acquireCount.load(std::memory_order_relaxed);
}

bool sharedQsvConcurrentSafe() {
    const DeviceSlot &slot = gSlots[AV_HWDEVICE_TYPE_QSV];
    return slot.initialised.load(std::memory_order_acquire) && slot.qsvConcurrentSafe;
}

void setHwDeviceCreatorForTesting(HwDeviceCreator creator) {
    std::lock_guard lock(gCreatorMutex);
    gCreator = std::move(creator);
}

void resetHwDevicePoolForTesting() {
    for (auto &slot : gSlots) {
        std::lock_guard lock(slot.once);
        dropRef(slot.device);
        slot.type = 0;
        slot.failed = false;
        slot.qsvConcurrentSafe = false;
        slot.acquireCount.store(0);
        slot.initialised.store(false);
    }
    std::lock_guard lock(gHighPerfMutex);
    gHighPerf.reset();
}

} // namespace jx::av
