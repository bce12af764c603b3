#pragma once
// One FFmpeg decoder for one stream. Video picks the first workable hardware
// mode from an ordered candidate list and falls back to software when no
// candidate opens, when get_format turns the hardware format down, or when the
// user reports a failure while decoding. Software is sticky.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace jx {

// The value 2 stays unused: it named a Windows-only path with no Linux counterpart.
enum class HwDecodeMode : uint8_t {
    Software = 0,
    VAAPI = 1,  // VA-API on the adapter's render node
    NVDEC = 3,  // NVDEC through a CUDA device
    QSV = 4,    // Intel Quick Sync on a VA-API child device
};

using HwModeList = std::vector<HwDecodeMode>;

const char *hwDecodeModeName(HwDecodeMode mode);
// The FFmpeg device type (AVHWDeviceType value) of a mode; 0 for Software.
int hwDeviceTypeForMode(HwDecodeMode mode);
// The hardware pixel format wanted at get_format; AV_PIX_FMT_NONE for Software.
AVPixelFormat hwPixelFormatForMode(HwDecodeMode mode);

// The hardware steps of opening and decoding, behind one seam so tests can
// replay device, configuration, get_format and download outcomes on machines
// without a GPU. The default talks to FFmpeg and the device pool.
class HwDecodeBackend {
public:
    virtual ~HwDecodeBackend() = default;
    // The shared device of an AVHWDeviceType (borrowed), or null.
    virtual AVBufferRef *device(int deviceType);
    // A decoder by name (cuvid, qsv), null when not in this FFmpeg build.
    virtual const AVCodec *decoderByName(const char *name);
    // Whether the decoder advertises a device-context configuration of that type.
    virtual bool advertisesHwConfig(const AVCodec *codec, int deviceType);
    // get_format: the format to decode to when the wanted hardware format is
    // offered, else AV_PIX_FMT_NONE.
    virtual AVPixelFormat negotiate(AVCodecContext *ctx, const AVPixelFormat *offered, AVPixelFormat wanted);
    // Whether a decoded frame lives in device memory.
    virtual bool isHardwareFrame(const AVFrame *frame);
    // Downloads a device frame into system memory (av_hwframe_transfer_data).
    virtual int transferFrame(AVFrame *dst, const AVFrame *src);
};

// Installs the backend used by decoders opened from now on; null restores FFmpeg's.
void setHwDecodeBackendForTesting(std::shared_ptr<HwDecodeBackend> backend);

class AVDecoder {
public:
    // parameters are borrowed and must outlive the decoder.
    explicit AVDecoder(const AVCodecParameters *parameters);
    ~AVDecoder();
    AVDecoder(const AVDecoder &) = delete;
    AVDecoder &operator=(const AVDecoder &) = delete;

    // Made before open; forcing wins over an override.
    void setForceSoftware(bool force) { forceSoftware_ = force; }
    void setHwPriorityOverride(HwModeList modes) { hwPriorityOverride_ = std::move(modes); }

    // 0, or the negative code of the final software attempt. Called once.
    int open();
    // Opens a codec context in one mode (replacing nothing: call on a decoder without one).
    int openWithMode(HwDecodeMode mode);

    // Sends a packet (null drains) and hands every frame to onFrame, which must
    // reference what it keeps. 0 when more input is wanted or drained, else the
    // first negative code. A packet the decoder cannot take yet is resent after
    // the pending frames were delivered, so no packet is lost.
    int decode(const AVPacket *packet, const std::function<int(AVFrame *)> &onFrame);
    void flush();

    // Ways back from a hardware failure; both return 0 when already in Software.
    int fallbackToSoftware();
    int retryNextHwCandidate();

    AVCodecContext *codecContext() const { return codecContext_; }
    HwDecodeMode mode() const { return mode_; }
    bool hwRejected() const { return hwRejected_; }
    int hwRetryCount() const { return hwRetryCount_; }
    const HwModeList &remainingCandidates() const { return remainingCandidates_; }

    // Frame helpers that go through the decoder's backend.
    bool isHardwareFrame(const AVFrame *frame) const;
    int transferFrame(AVFrame *dst, const AVFrame *src) const;

    // get_format callback installed on hardware contexts.
    static AVPixelFormat selectHwFormat(AVCodecContext *ctx, const AVPixelFormat *formats);

    static constexpr int kHwRetryBudget = 2;

private:
    void freeContext();
    std::string codecName() const;

    AVCodecContext *codecContext_ = nullptr;
    const AVCodecParameters *codecParameters_ = nullptr;
    AVBufferRef *hwDeviceRef_ = nullptr;
    HwDecodeMode mode_ = HwDecodeMode::Software;
    bool forceSoftware_ = false;
    HwModeList hwPriorityOverride_;
    HwModeList remainingCandidates_;
    bool hwRejected_ = false;
    int hwRetryCount_ = 0;
    std::shared_ptr<HwDecodeBackend> backend_;
};

// Candidates for a decoder without override: empty when JX_DISABLE_HWACCEL
// starts with 1, the parsed JX_HWACCEL_PRIORITY when set, else the default.
HwModeList hwPriorityList();
// Names separated by commas, exact case: "vaapi" (also the documented
// "d3d11va"), "cuda" or "nvdec", "qsv". "dxva2" has no Linux counterpart and is
// skipped with a note; unknown entries warn.
HwModeList parseHwPriorityList(const std::string &text);
// The default list from the adapters (computed on every call; hwPriorityList caches it).
HwModeList computeDefaultHwPriority();
// Drops the process-wide cached default so the next decoder recomputes it (tests).
void resetDefaultHwPriorityForTesting();
// Source adjustments applied at open.
HwModeList filterModesForSourceFormat(HwModeList list, int pixelFormat);
HwModeList preferVaapiForHevc(HwModeList list, int codecId);
// The driver bug list applied to a vendor default.
HwModeList applyBugListFilter(HwModeList list, int vendor, uint32_t deviceId);

// Candidates for picture-in-picture decoders on a second adapter; empty without one.
HwModeList defaultHwPriorityForSecondary();
// -1 without a secondary adapter, else 0, 1 or 2.
int secondaryAdapterTier();

std::string joinModeNames(const HwModeList &list);

} // namespace jx
