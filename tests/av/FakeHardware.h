#pragma once
// Fake adapters and a fake hardware decode backend for replaying the vendor,
// retry and fallback tables on a machine without a GPU.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
}

#include "av/AVDecoder.h"
#include "av/GpuVendor.h"
#include "av/HwDevicePool.h"

namespace jx::test {

constexpr uint64_t kGiB = uint64_t(1) << 30;

inline av::GpuAdapterInfo adapter(av::GpuVendor vendor, uint32_t deviceId, uint64_t budget, uint32_t index,
                                  std::string name) {
    av::GpuAdapterInfo a;
    a.vendor = vendor;
    a.deviceId = deviceId;
    a.dedicatedVideoMemory = budget;
    a.budget = budget;
    a.adapterIndex = index;
    a.name = std::move(name);
    return a;
}

class FakeAdapterSource : public av::AdapterSource {
public:
    std::vector<av::GpuAdapterInfo> list;
    av::HighPerfAdapterInfo highPerf;
    std::vector<av::GpuAdapterInfo> adapters() override { return list; }
    av::HighPerfAdapterInfo highPerformance() override { return highPerf; }
};

inline av::HighPerfAdapterInfo highPerf(av::GpuVendor vendor, uint32_t deviceId, int32_t index, std::string name,
                                        std::string devicePath = "/dev/dri/renderD128") {
    av::HighPerfAdapterInfo h;
    h.valid = true;
    h.vendor = vendor;
    h.deviceId = deviceId;
    h.adapterIndex = index;
    h.name = std::move(name);
    h.devicePath = std::move(devicePath);
    return h;
}

// Installs a fake adapter source for the scope and drops the cached default list.
class ScopedAdapters {
public:
    explicit ScopedAdapters(std::shared_ptr<FakeAdapterSource> source) : source_(std::move(source)) {
        av::setAdapterSourceForTesting(source_);
        resetDefaultHwPriorityForTesting();
    }
    ~ScopedAdapters() {
        av::setAdapterSourceForTesting(nullptr);
        resetDefaultHwPriorityForTesting();
    }
    FakeAdapterSource &source() { return *source_; }

private:
    std::shared_ptr<FakeAdapterSource> source_;
};

// Every hardware mode "opens" on a dummy device over FFmpeg's software decoder;
// get_format either rejects the hardware format or accepts it while still
// decoding to system memory; downloads can be made to fail.
class FakeHwBackend : public HwDecodeBackend {
public:
    bool rejectAtGetFormat = false;
    bool framesAreHardware = false;
    int failTransfers = 0;  // how many downloads fail before they succeed
    std::vector<int> deviceTypesWithoutDevice;
    std::atomic<int> transfers{0};

    FakeHwBackend() : dummy_(av_buffer_alloc(16)) {}
    ~FakeHwBackend() override { av_buffer_unref(&dummy_); }

    AVBufferRef *device(int type) override {
        for (int t : deviceTypesWithoutDevice)
            if (t == type) return nullptr;
        return dummy_;
    }
    // QSV decoders exist as FFmpeg's software decoder of the codec; cuvid
    // decoders are missing, so NVDEC uses the codec's default decoder.
    const AVCodec *decoderByName(const char *name) override {
        const std::string n = name;
        const auto cut = n.rfind("_qsv");
        if (cut == std::string::npos || cut + 4 != n.size()) return nullptr;
        return avcodec_find_decoder_by_name(n.substr(0, cut).c_str());
    }
    bool advertisesHwConfig(const AVCodec *, int) override { return true; }
    AVPixelFormat negotiate(AVCodecContext *ctx, const AVPixelFormat *, AVPixelFormat) override {
        return rejectAtGetFormat ? AV_PIX_FMT_NONE : ctx->sw_pix_fmt;
    }
    bool isHardwareFrame(const AVFrame *) override { return framesAreHardware; }
    int transferFrame(AVFrame *dst, const AVFrame *src) override {
        ++transfers;
        if (failTransfers > 0) {
            --failTransfers;
            return AVERROR(EIO);
        }
        return av_frame_ref(dst, src);
    }

private:
    AVBufferRef *dummy_;
};

// A driver-bug table for the scope (the built-in Linux table is empty), so
// the refusal and filtering paths can be replayed.
class ScopedBugTable {
public:
    explicit ScopedBugTable(std::vector<av::DriverBugEntry> table) { av::setDriverBugTableForTesting(std::move(table)); }
    ScopedBugTable()
        : ScopedBugTable({{av::GpuVendor::Intel, 0x5912, av::kDriverBugVAAPI | av::kDriverBugQSV},
                          {av::GpuVendor::Intel, 0x3E92, av::kDriverBugVAAPI},
                          {av::GpuVendor::NVIDIA, 0x1CB6, av::kDriverBugVAAPI}}) {}
    ~ScopedBugTable() { av::setDriverBugTableForTesting(std::nullopt); }
};

class ScopedBackend {
public:
    explicit ScopedBackend(std::shared_ptr<HwDecodeBackend> b) { setHwDecodeBackendForTesting(std::move(b)); }
    ~ScopedBackend() { setHwDecodeBackendForTesting(nullptr); }
};

// Sets or clears an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name) {
        if (const char *old = std::getenv(name)) old_ = old, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

} // namespace jx::test
