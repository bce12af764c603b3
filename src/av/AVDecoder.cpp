#include "av/AVDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

#include "av/GpuVendor.h"
#include "av/HwDevicePool.h"
#include "utils/Log.h"

namespace jx {
namespace {

std::mutex gBackendMutex;
std::shared_ptr<HwDecodeBackend> gBackend;

std::shared_ptr<HwDecodeBackend> currentBackend() {
    std::lock_guard lock(gBackendMutex);
    if (!gBackend) gBackend = std::make_shared<HwDecodeBackend>();
    return gBackend;
}

std::mutex gDefaultMutex;
std::optional<HwModeList> gDefaultList;

std::string errText(int rc) {
    char buf[64] = {0};
    av_strerror(rc, buf, sizeof(buf));
    return buf;
}

const char *pixFmtName(int fmt) {
    const char *n = av_get_pix_fmt_name(static_cast<AVPixelFormat>(fmt));
    return n ? n : "?";
}


void removeAll(HwModeList &list, HwDecodeMode m) { list.erase(std::remove(list.begin(), list.end(), m), list.end()); }

HwModeList defaultModesForVendor(av::GpuVendor v) {
    switch (v) {
    case av::GpuVendor::NVIDIA: return {HwDecodeMode::NVDEC, HwDecodeMode::VAAPI};
    case av::GpuVendor::Intel: return {HwDecodeMode::QSV, HwDecodeMode::VAAPI};
    default: return {HwDecodeMode::VAAPI};
    }
}

int32_t adapterScore(const av::GpuAdapterInfo &a) {
    constexpr uint64_t GiB = uint64_t(1) << 30;
    switch (a.vendor) {
    case av::GpuVendor::NVIDIA:
    case av::GpuVendor::AMD: {
        int32_t bonus = 5;
        if (a.budget >= 8 * GiB) bonus = 40;
        else if (a.budget >= 4 * GiB) bonus = 30;
        else if (a.budget >= 2 * GiB) bonus = 20;
        else if (a.budget >= 1 * GiB) bonus = 10;
        return 60 + bonus;
    }
    case av::GpuVendor::Intel: return 45;
    case av::GpuVendor::Microsoft: return 5;
    default: return 25;
    }
}

// Scores every adapter; the index of the first with the highest score, or -1.
int pickPrimaryAdapter(std::vector<av::GpuAdapterInfo> &adapters) {
    int best = -1;
    for (size_t i = 0; i < adapters.size(); ++i) {
        adapters[i].score = adapterScore(adapters[i]);
        if (best < 0 || adapters[i].score > adapters[size_t(best)].score) best = int(i);
    }
    return best;
}

int pickSecondaryAdapter(const std::vector<av::GpuAdapterInfo> &adapters, int primary) {
    int best = -1;
    for (size_t i = 0; i < adapters.size(); ++i) {
        if (int(i) == primary) continue;
        if (best < 0 || adapters[i].score > adapters[size_t(best)].score) best = int(i);
    }
    return best;
}


} // namespace

// ---- default backend -------------------------------------------------------

AVBufferRef *HwDecodeBackend::device(int deviceType) { return av::sharedDevice(deviceType); }

const AVCodec *HwDecodeBackend::decoderByName(const char *name) { return avcodec_find_decoder_by_name(name); }

bool HwDecodeBackend::advertisesHwConfig(const AVCodec *codec, int deviceType) {
    for (int i = 0;; ++i) {
        const AVCodecHWConfig *cfg = avcodec_get_hw_config(codec, i);
        if (!cfg) return false;
        if ((cfg->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && cfg->device_type == deviceType) return true;
    }
}

AVPixelFormat HwDecodeBackend::negotiate(AVCodecContext *, const AVPixelFormat *offered, AVPixelFormat wanted) {
    for (const AVPixelFormat *p = offered; p && *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == wanted) return wanted;
    }
    return AV_PIX_FMT_NONE;
}

bool HwDecodeBackend::isHardwareFrame(const AVFrame *frame) { return frame && frame->hw_frames_ctx != nullptr; }

int HwDecodeBackend::transferFrame(AVFrame *dst, const AVFrame *src) { return av_hwframe_transfer_data(dst, src, 0); }

void setHwDecodeBackendForTesting(std::shared_ptr<HwDecodeBackend> backend) {
    std::lock_guard lock(gBackendMutex);
    gBackend = std::move(backend);
}

// ---- names -----------------------------------------------------------------

const char *hwDecodeModeName(HwDecodeMode mode) {
    switch (mode) {
    case HwDecodeMode::Software: return "Software";
    case HwDecodeMode::VAAPI: return "VAAPI";
    case HwDecodeMode::NVDEC: return "NVDEC";
    case HwDecodeMode::QSV: return "QSV";
    }
    return "?";
}

int hwDeviceTypeForMode(HwDecodeMode mode) {
    switch (mode) {
    case HwDecodeMode::VAAPI: return AV_HWDEVICE_TYPE_VAAPI;
    case HwDecodeMode::NVDEC: return AV_HWDEVICE_TYPE_CUDA;
    case HwDecodeMode::QSV: return AV_HWDEVICE_TYPE_QSV;
    default: return AV_HWDEVICE_TYPE_NONE;
    }
}

AVPixelFormat hwPixelFormatForMode(HwDecodeMode mode) {
    switch (mode) {
    case HwDecodeMode::VAAPI: return AV_PIX_FMT_VAAPI;
    case HwDecodeMode::NVDEC: return AV_PIX_FMT_CUDA;
    case HwDecodeMode::QSV: return AV_PIX_FMT_QSV;
    default: return AV_PIX_FMT_NONE;
    }
}

std::string joinModeNames(const HwModeList &list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        out += hwDecodeModeName(list[i]);
    }
    return out;
}

// ---- candidate lists -------------------------------------------------------

HwModeList parseHwPriorityList(const std::string &text) {
    HwModeList out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t comma = text.find(',', start);
        const std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The documented names come from the Windows build: "d3d11va" is the
        // adapter-bound path, VA-API here.
        if (entry == "vaapi" || entry == "d3d11va") out.push_back(HwDecodeMode::VAAPI);
        else if (entry == "cuda" || entry == "nvdec") out.push_back(HwDecodeMode::NVDEC);
        else if (entry == "qsv") out.push_back(HwDecodeMode::QSV);
        else if (entry == "dxva2")
            SPDLOG_INFO("AVDecoder: JX_HWACCEL_PRIORITY names dxva2, which has no Linux counterpart; skipping it");
        else SPDLOG_WARN("AVDecoder: JX_HWACCEL_PRIORITY contains unknown name '{}', ignoring", entry);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

HwModeList applyBugListFilter(HwModeList list, int vendorValue, uint32_t deviceId) {
    const auto vendor = static_cast<av::GpuVendor>(vendorValue);
    const uint32_t flags = av::driverBugFlags(vendor, deviceId);
    if (flags == 0) return list;
    if (flags & av::kDriverBugVAAPI) removeAll(list, HwDecodeMode::VAAPI);
    if (flags & av::kDriverBugQSV) removeAll(list, HwDecodeMode::QSV);
    SPDLOG_WARN("AVDecoder: driver bug list matched vendor={} deviceId={:#x}; priority list now [{}]; set "
                "JX_HWACCEL_PRIORITY to override",
                av::vendorName(vendor), deviceId, joinModeNames(list));
    return list;
}

HwModeList computeDefaultHwPriority() {
    auto adapters = av::enumerateAdapters();
    const int primary = pickPrimaryAdapter(adapters);
    HwModeList list;
    if (primary < 0) {
        list = {HwDecodeMode::VAAPI};
    } else {
        const auto &p = adapters[size_t(primary)];
        list = applyBugListFilter(defaultModesForVendor(p.vendor), int(p.vendor), p.deviceId);
    }
    std::string adapterText;
    for (const auto &a : adapters) {
        if (!adapterText.empty()) adapterText += ' ';
        adapterText += fmt::format("{}({},{}MB,budget={}MB,score={},deviceId={:#06x})", a.name.empty() ? "?" : a.name,
                                   av::vendorName(a.vendor), a.dedicatedVideoMemory >> 20, a.budget >> 20, a.score,
                                   a.deviceId);
    }
    if (adapterText.empty()) adapterText = "none";
    const std::string primaryText =
        primary < 0 ? std::string("<none:legacy-fallback>")
                    : fmt::format("{}(score={})",
                                  adapters[size_t(primary)].name.empty() ? "?" : adapters[size_t(primary)].name,
                                  adapters[size_t(primary)].score);
    SPDLOG_INFO("AVDecoder: adapters=[{}]; primary={}; default HW priority = [{}]", adapterText, primaryText,
                list.empty() ? std::string("<sw only>") : joinModeNames(list));
    return list;
}

void resetDefaultHwPriorityForTesting() {
    std::lock_guard lock(gDefaultMutex);
    gDefaultList.reset();
}

HwModeList hwPriorityList() {
    const char *disable = std::getenv("JX_DISABLE_HWACCEL");
    if (disable && disable[0] == '1') return {};
    const char *priority = std::getenv("JX_HWACCEL_PRIORITY");
    if (priority && priority[0] != '\0') return parseHwPriorityList(priority);
    std::lock_guard lock(gDefaultMutex);
    if (!gDefaultList) gDefaultList = computeDefaultHwPriority();
    return *gDefaultList;
}

HwModeList filterModesForSourceFormat(HwModeList list, int pixelFormat) {
    if (pixelFormat == AV_PIX_FMT_NONE) return list;
    enum class Chroma { C420, C422, C444, Other };
    Chroma chroma = Chroma::Other;
    int depth = 0;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixelFormat));
    if (desc && !(desc->flags & AV_PIX_FMT_FLAG_HWACCEL)) {
        if (desc->log2_chroma_w == 1 && desc->log2_chroma_h == 1) chroma = Chroma::C420;
        else if (desc->log2_chroma_w == 1 && desc->log2_chroma_h == 0) chroma = Chroma::C422;
        else if (desc->log2_chroma_w == 0 && desc->log2_chroma_h == 0) chroma = Chroma::C444;
        depth = desc->comp[0].depth;
    }
    if (chroma != Chroma::C422 && chroma != Chroma::C444 && depth <= 8) return list;
    const auto vendor = av::primaryAdapterVendor();
    if (vendor != av::GpuVendor::NVIDIA && vendor != av::GpuVendor::AMD) return list;
    SPDLOG_INFO("AVDecoder: source pix_fmt={} (chroma={} depth={}) -- removing VAAPI (NVIDIA and AMD adapters turn "
                "this format down at get_format; NVDEC handles it instead)",
                pixFmtName(pixelFormat),
                chroma == Chroma::C422 ? "4:2:2" : (chroma == Chroma::C444 ? "4:4:4" : "4:2:0"), depth);
    removeAll(list, HwDecodeMode::VAAPI);
    return list;
}

HwModeList preferVaapiForHevc(HwModeList list, int codecId) {
    if (codecId != AV_CODEC_ID_HEVC) return list;
    if (av::primaryAdapterVendor() != av::GpuVendor::NVIDIA) return list;
    const auto nv = std::find(list.begin(), list.end(), HwDecodeMode::NVDEC);
    const auto va = std::find(list.begin(), list.end(), HwDecodeMode::VAAPI);
    if (nv == list.end() || va == list.end() || nv > va) return list;
    HwModeList out{HwDecodeMode::VAAPI};
    for (auto m : list) {
        if (m != HwDecodeMode::VAAPI) out.push_back(m);
    }
    SPDLOG_INFO("AVDecoder: HEVC on NVIDIA -- preferring VAAPI over NVDEC (hevc_cuvid post-flush green-frame "
                "workaround)");
    return out;
}

HwModeList defaultHwPriorityForSecondary() {
    auto adapters = av::enumerateAdapters();
    const int primary = pickPrimaryAdapter(adapters);
    if (primary < 0) {
        SPDLOG_INFO("[HW-ROUTE] pip no secondary, using primary cache (no adapters found)");
        return {};
    }
    const int secondary = pickSecondaryAdapter(adapters, primary);
    if (secondary < 0) {
        SPDLOG_INFO("[HW-ROUTE] pip no secondary, using primary cache");
        return {};
    }
    const auto &s = adapters[size_t(secondary)];
    auto list = applyBugListFilter(defaultModesForVendor(s.vendor), int(s.vendor), s.deviceId);
    SPDLOG_INFO("[HW-ROUTE] pip secondary={} modes=[{}]", s.name.empty() ? "?" : s.name, joinModeNames(list));
    return list;
}

int secondaryAdapterTier() {
    auto adapters = av::enumerateAdapters();
    const int primary = pickPrimaryAdapter(adapters);
    if (primary < 0) return -1;
    const int secondary = pickSecondaryAdapter(adapters, primary);
    if (secondary < 0) return -1;
    const auto &s = adapters[size_t(secondary)];
    switch (s.vendor) {
    case av::GpuVendor::NVIDIA:
    case av::GpuVendor::AMD: return s.budget < (uint64_t(4) << 30) ? 1 : 2;
    case av::GpuVendor::Intel: return 1;
    default: return 0;
    }
}

// ---- decoder ---------------------------------------------------------------

AVDecoder::AVDecoder(const AVCodecParameters *parameters) : codecParameters_(parameters), backend_(currentBackend()) {}

AVDecoder::~AVDecoder() { freeContext(); }

void AVDecoder::freeContext() {
    if (codecContext_) avcodec_free_context(&codecContext_);
    codecContext_ = nullptr;
    if (hwDeviceRef_) av_buffer_unref(&hwDeviceRef_);
    hwDeviceRef_ = nullptr;
}

std::string AVDecoder::codecName() const {
    return codecParameters_ ? avcodec_get_name(codecParameters_->codec_id) : "?";
}

bool AVDecoder::isHardwareFrame(const AVFrame *frame) const { return backend_->isHardwareFrame(frame); }

int AVDecoder::transferFrame(AVFrame *dst, const AVFrame *src) const { return backend_->transferFrame(dst, src); }

int AVDecoder::open() {
    if (!codecParameters_) return AVERROR(EINVAL);
    const std::string codec = codecName();
    if (codecParameters_->codec_type != AVMEDIA_TYPE_VIDEO) {
        const int rc = openWithMode(HwDecodeMode::Software);
        if (rc == 0) SPDLOG_DEBUG("AVDecoder: opened {} stream as Software (non-video)", codec);
        return rc;
    }
    if (forceSoftware_) {
        const int rc = openWithMode(HwDecodeMode::Software);
        if (rc == 0)
            SPDLOG_INFO("AVDecoder: forced Software for codec {} (per-instance setForceSoftware override)", codec);
        return rc;
    }
    HwModeList candidates = hwPriorityOverride_.empty() ? hwPriorityList() : hwPriorityOverride_;
    candidates = filterModesForSourceFormat(std::move(candidates), codecParameters_->format);
    candidates = preferVaapiForHevc(std::move(candidates), codecParameters_->codec_id);

    for (size_t i = 0; i < candidates.size(); ++i) {
        const int rc = openWithMode(candidates[i]);
        if (rc == 0) {
            SPDLOG_INFO("AVDecoder: opened codec {} with HW mode {}", codec, hwDecodeModeName(candidates[i]));
            remainingCandidates_.assign(candidates.begin() + long(i) + 1, candidates.end());
            return 0;
        }
        SPDLOG_INFO("AVDecoder: HW backend {} failed for codec {} (rc={} '{}'); trying next candidate",
                    hwDecodeModeName(candidates[i]), codec, rc, errText(rc));
    }
    remainingCandidates_.clear();
    const int rc = openWithMode(HwDecodeMode::Software);
    if (rc == 0) SPDLOG_INFO("AVDecoder: opened codec {} with mode Software", codec);
    else SPDLOG_ERROR("AVDecoder: all backends including Software failed for codec {} (sw rc={})", codec, rc);
    return rc;
}

int AVDecoder::openWithMode(HwDecodeMode mode) {
    if (!codecParameters_) return AVERROR(EINVAL);
    freeContext();
    const std::string codec = codecName();
    const AVCodecID id = codecParameters_->codec_id;
    const AVCodec *decoder = nullptr;

    if (mode == HwDecodeMode::NVDEC) {
        const char *cuvid = id == AV_CODEC_ID_H264 ? "h264_cuvid" : (id == AV_CODEC_ID_HEVC ? "hevc_cuvid" : nullptr);
        if (cuvid) decoder = backend_->decoderByName(cuvid);
        if (!decoder) decoder = avcodec_find_decoder(id);
    } else if (mode == HwDecodeMode::QSV) {
        const char *name = nullptr;
        switch (id) {
        case AV_CODEC_ID_MPEG2VIDEO: name = "mpeg2_qsv"; break;
        case AV_CODEC_ID_MJPEG: name = "mjpeg_qsv"; break;
        case AV_CODEC_ID_H264: name = "h264_qsv"; break;
        case AV_CODEC_ID_VC1: name = "vc1_qsv"; break;
        case AV_CODEC_ID_VP8: name = "vp8_qsv"; break;
        case AV_CODEC_ID_VP9: name = "vp9_qsv"; break;
        case AV_CODEC_ID_HEVC: name = "hevc_qsv"; break;
        case AV_CODEC_ID_VVC: name = "vvc_qsv"; break;
        case AV_CODEC_ID_AV1: name = "av1_qsv"; break;
        default: break;
        }
        if (!name) {
            SPDLOG_DEBUG("AVDecoder: no QSV decoder mapping for codec {}; skipping", codec);
            return AVERROR_DECODER_NOT_FOUND;
        }
        decoder = backend_->decoderByName(name);
        if (!decoder) {
            SPDLOG_DEBUG("AVDecoder: '{}' not in this ffmpeg build; QSV unavailable for codec {}", name, codec);
            return AVERROR_DECODER_NOT_FOUND;
        }
    } else {
        decoder = avcodec_find_decoder(id);
        if (!decoder) return AVERROR_DECODER_NOT_FOUND;
    }
    if (!decoder) return AVERROR_DECODER_NOT_FOUND;

    const int deviceType = hwDeviceTypeForMode(mode);
    if (mode == HwDecodeMode::VAAPI) {
        if (!backend_->advertisesHwConfig(decoder, deviceType)) {
            SPDLOG_INFO("AVDecoder: decoder '{}' (codec {}) does not advertise a {} hwaccel config; skipping mode {}",
                        decoder->name, codec, hwDecodeModeName(mode), hwDecodeModeName(mode));
            return AVERROR_DECODER_NOT_FOUND;
        }
    }

    AVCodecContext *ctx = avcodec_alloc_context3(decoder);
    if (!ctx) return AVERROR(ENOMEM);
    int rc = avcodec_parameters_to_context(ctx, codecParameters_);
    if (rc < 0) {
        avcodec_free_context(&ctx);
        return rc;
    }
    ctx->thread_count = 0;
    mode_ = mode;
    ctx->opaque = this;

    if (mode != HwDecodeMode::Software) {
        AVBufferRef *dev = backend_->device(deviceType);
        if (!dev) {
            avcodec_free_context(&ctx);
            return AVERROR(ENODEV);
        }
        hwDeviceRef_ = av_buffer_ref(dev);
        ctx->hw_device_ctx = av_buffer_ref(dev);
        if (!hwDeviceRef_ || !ctx->hw_device_ctx) {
            avcodec_free_context(&ctx);
            if (hwDeviceRef_) av_buffer_unref(&hwDeviceRef_);
            return AVERROR(ENOMEM);
        }
        ctx->get_format = &AVDecoder::selectHwFormat;
    }

    rc = avcodec_open2(ctx, decoder, nullptr);
    if (rc < 0) {
        if (hwDeviceRef_) av_buffer_unref(&hwDeviceRef_);
        avcodec_free_context(&ctx);
        return rc;
    }
    codecContext_ = ctx;
    return 0;
}

AVPixelFormat AVDecoder::selectHwFormat(AVCodecContext *ctx, const AVPixelFormat *formats) {
    auto *self = ctx ? static_cast<AVDecoder *>(ctx->opaque) : nullptr;
    if (!self) return AV_PIX_FMT_NONE;
    if (self->mode_ == HwDecodeMode::Software) return ctx->sw_pix_fmt;
    const AVPixelFormat wanted = hwPixelFormatForMode(self->mode_);
    const AVPixelFormat chosen = self->backend_->negotiate(ctx, formats, wanted);
    if (chosen != AV_PIX_FMT_NONE) return chosen;
    SPDLOG_INFO("AVDecoder: HW pix fmt {} not offered by decoder for codec {}; emitting sw frames for this call, "
                "consumer will retry the next HW candidate",
                pixFmtName(wanted), self->codecName());
    self->hwRejected_ = true;
    return ctx->sw_pix_fmt;
}

int AVDecoder::retryNextHwCandidate() {
    hwRejected_ = false;
    if (mode_ == HwDecodeMode::Software) return 0;
    const HwDecodeMode rejected = mode_;
    const std::string codec = codecName();
    freeContext();
    while (!remainingCandidates_.empty()) {
        if (hwRetryCount_ >= kHwRetryBudget) {
            SPDLOG_INFO("AVDecoder: HW retry budget ({}) exhausted for codec {}; settling on Software", kHwRetryBudget,
                        codec);
            break;
        }
        const HwDecodeMode next = remainingCandidates_.front();
        remainingCandidates_.erase(remainingCandidates_.begin());
        ++hwRetryCount_;
        const int rc = openWithMode(next);
        if (rc == 0) {
            SPDLOG_INFO("AVDecoder: HW mode {} rejected the source for codec {}; reopened on next candidate {}",
                        hwDecodeModeName(rejected), codec, hwDecodeModeName(next));
            return 0;
        }
        SPDLOG_INFO("AVDecoder: HW backend {} failed for codec {} (rc={} '{}'); trying next candidate",
                    hwDecodeModeName(next), codec, rc, errText(rc));
    }
    SPDLOG_INFO("AVDecoder: HW mode {} rejected the source for codec {} and no HW candidate remains; switching to "
                "Software",
                hwDecodeModeName(rejected), codec);
    return openWithMode(HwDecodeMode::Software);
}

int AVDecoder::fallbackToSoftware() {
    if (mode_ == HwDecodeMode::Software) return 0;
    SPDLOG_INFO("AVDecoder: per-frame HW failure on codec {}; switching to sticky Software mode", codecName());
    freeContext();
    return openWithMode(HwDecodeMode::Software);
}

void AVDecoder::flush() {
    if (codecContext_) avcodec_flush_buffers(codecContext_);
}

int AVDecoder::decode(const AVPacket *packet, const std::function<int(AVFrame *)> &onFrame) {
    if (!codecContext_) return AVERROR(EINVAL);
    AVFrame *frame = av_frame_alloc();
    if (!frame) return AVERROR(ENOMEM);
    // Receives every pending frame; 0 when the decoder wants input or is drained.
    auto drain = [&]() -> int {
        for (;;) {
            const int rc = avcodec_receive_frame(codecContext_, frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
            if (rc < 0) return rc;
            const int cb = onFrame ? onFrame(frame) : 0;
            av_frame_unref(frame);
            if (cb < 0) return cb;
        }
    };
    int rc = avcodec_send_packet(codecContext_, packet);
    if (rc == AVERROR(EAGAIN)) {
        // The decoder holds frames it has not handed out yet: take them, then
        // the packet fits.
        rc = drain();
        if (rc == 0) rc = avcodec_send_packet(codecContext_, packet);
    }
    if (rc >= 0) rc = drain();
    av_frame_free(&frame);
    return rc;
}

} // namespace jx
