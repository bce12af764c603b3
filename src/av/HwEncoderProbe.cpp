#include "av/HwEncoderProbe.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <set>

#include "av/HwDevicePool.h"
#include "av/SoftwareEncoder.h"
#include "utils/Log.h"
#include "utils/ThreadReaper.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
#include <libavutil/log.h>
}

namespace jx {
namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string errorText(int code)
{
    char buf[128] = {};
    av_strerror(code, buf, sizeof(buf));
    return buf;
}

std::string joinNames(const std::vector<std::string> &names)
{
    std::string out;
    for (const auto &n : names) {
        if (!out.empty())
            out += ',';
        out += n;
    }
    return out;
}

// A 320x240 NV12 frames context of hwPixelFormat on device, or null with the
// failure logged.
AVBufferRef *makeProbeFrames(AVBufferRef *device, int hwPixelFormat, const std::string &name)
{
    int rc = 0;
    AVBufferRef *frames = av::createNv12FramesContext(device, hwPixelFormat, 320, 240, 2, &rc);
    if (!frames && rc != AVERROR(ENOMEM)) {
        const auto type = reinterpret_cast<const AVHWDeviceContext *>(device->data)->type;
        SPDLOG_INFO("HwEncoderProbe: av_hwframe_ctx_init({}) failed for '{}': {} ({})", static_cast<int>(type), name,
                    rc, errorText(rc));
    }
    return frames;
}

} // namespace

HwEncoderProbe &HwEncoderProbe::instance()
{
    static HwEncoderProbe probe;
    return probe;
}

const std::vector<std::string> &HwEncoderProbe::preferredEncoders(const std::atomic<bool> *cancel)
{
    std::call_once(chainOnce_, [this, cancel] { probeOnce(cancel); });
    return preferredChain_;
}

bool HwEncoderProbe::zeroCopySupport()
{
    std::call_once(zeroCopyOnce_, [this] { probeZeroCopyOnce(); });
    return cudaInput_;
}

bool HwEncoderProbe::hasScaleCuda()
{
    std::call_once(zeroCopyOnce_, [this] { probeZeroCopyOnce(); });
    return scaleCuda_;
}

std::vector<std::string> HwEncoderProbe::vendorCandidates(av::GpuVendor vendor)
{
    // AMD encodes through VA-API only; Intel has QSV and VA-API; NVIDIA NVENC.
    switch (vendor) {
    case av::GpuVendor::Intel:
        return {"h264_qsv", "h264_vaapi", "h264_nvenc"};
    case av::GpuVendor::NVIDIA:
        return {"h264_nvenc", "h264_vaapi", "h264_qsv"};
    case av::GpuVendor::AMD:
    default:
        return {"h264_vaapi", "h264_nvenc", "h264_qsv"};
    }
}

std::vector<std::string> HwEncoderProbe::buildPreferredChain(const Inputs &inputs, const CodecOpener &open,
                                                             const std::atomic<bool> *cancel)
{
    const auto &adapters = inputs.adapters;
    const av::GpuVendor primary = inputs.primaryVendor;

    uint32_t primaryDeviceId = 0;
    for (const auto &a : adapters) {
        if (a.vendor == primary && a.name == inputs.primaryName) {
            primaryDeviceId = a.deviceId;
            break;
        }
    }
    SPDLOG_INFO("HwEncoderProbe: primary GPU = {} ({}, deviceId={:#x}), {} adapter(s) found",
                av::vendorName(primary), inputs.primaryName.empty() ? "no device name" : inputs.primaryName,
                primaryDeviceId, adapters.size());

    std::vector<av::GpuVendor> vendors{primary};
    for (const auto &a : adapters) {
        if (a.vendor == primary || a.vendor == av::GpuVendor::Unknown || a.vendor == av::GpuVendor::Microsoft ||
            std::find(vendors.begin(), vendors.end(), a.vendor) != vendors.end())
            continue;
        vendors.push_back(a.vendor);
        SPDLOG_INFO("HwEncoderProbe: secondary GPU vendor = {} ({}, deviceId={:#x})", av::vendorName(a.vendor),
                    a.name, a.deviceId);
    }

    auto present = [&](av::GpuVendor v) {
        return primary == v ||
               std::any_of(adapters.begin(), adapters.end(), [v](const auto &a) { return a.vendor == v; });
    };
    const bool hasIntel = present(av::GpuVendor::Intel);
    const bool hasNvidia = present(av::GpuVendor::NVIDIA);
    // VA-API needs a render node of some hardware adapter.
    const bool hasAdapter = primary != av::GpuVendor::Unknown || !adapters.empty();

    std::vector<std::string> chain;
    chain.reserve(4);
    // Every name is decided once: several vendors list the same encoders.
    std::set<std::string> decided;
    auto candidateStep = [&](const std::string &name) {
        if (!decided.insert(name).second)
            return;
        if (name == "h264_qsv" && !hasIntel) {
            SPDLOG_DEBUG("HwEncoderProbe: h264_qsv probe skipped -- no Intel adapter present");
            return;
        }
        if (name == "h264_nvenc" && !hasNvidia) {
            SPDLOG_DEBUG("HwEncoderProbe: h264_nvenc probe skipped -- no NVIDIA adapter present");
            return;
        }
        if (name == "h264_vaapi" && !hasAdapter) {
            SPDLOG_DEBUG("HwEncoderProbe: h264_vaapi probe skipped -- no hardware adapter present");
            return;
        }
        if (cancel && cancel->load(std::memory_order_acquire))
            throw ProbeCancelled();
        if (open && open(name))
            chain.push_back(name);
    };
    for (const auto vendor : vendors)
        for (const auto &name : vendorCandidates(vendor))
            candidateStep(name);
    chain.push_back(av::softwareH264Encoder());
    return chain;
}

void HwEncoderProbe::probeOnce(const std::atomic<bool> *cancel)
{
    const auto start = Clock::now();
    Inputs inputs;
    inputs.adapters = av::enumerateAdapters();
    inputs.primaryVendor = av::primaryAdapterVendor(inputs.primaryName);
    std::vector<std::string> chain = buildPreferredChain(inputs, &HwEncoderProbe::probeSingleCodec, cancel);
    SPDLOG_INFO("HwEncoderProbe: probed in {} ms; preferred chain = [{}]", msSince(start), joinNames(chain));
    preferredChain_ = std::move(chain);
}

bool HwEncoderProbe::probeSingleCodec(const std::string &name)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) {
        SPDLOG_INFO("HwEncoderProbe: '{}' not in this ffmpeg build", name);
        return false;
    }
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx) {
        SPDLOG_WARN("HwEncoderProbe: alloc_context3 OOM for '{}'", name);
        return false;
    }
    ctx->width = 320;
    ctx->height = 240;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = AVRational{1, 30};
    ctx->framerate = AVRational{30, 1};
    ctx->bit_rate = 400000;
    ctx->gop_size = 12;
    AVDictionary *opts = nullptr;
    if (name == "h264_nvenc") {
        av_dict_set(&opts, "preset", "p4", 0);
    } else if (name == "h264_vaapi") {
        // VA-API encodes from its own surfaces only.
        AVBufferRef *device = av::sharedDevice(AV_HWDEVICE_TYPE_VAAPI);
        AVBufferRef *frames = device ? makeProbeFrames(device, AV_PIX_FMT_VAAPI, name) : nullptr;
        if (!frames) {
            SPDLOG_INFO("HwEncoderProbe: h264_vaapi probe skipped -- no VA-API device");
            avcodec_free_context(&ctx);
            return false;
        }
        ctx->pix_fmt = AV_PIX_FMT_VAAPI;
        ctx->hw_frames_ctx = frames;
    } else if (name == "h264_qsv") {
        ctx->pix_fmt = AV_PIX_FMT_NV12;
        AVBufferRef *device = av::sharedDevice(AV_HWDEVICE_TYPE_QSV);
        if (!device) {
            SPDLOG_INFO("HwEncoderProbe: h264_qsv probe skipped -- no QSV device");
            avcodec_free_context(&ctx);
            return false;
        }
        ctx->hw_device_ctx = av_buffer_ref(device);
    }
    const auto start = Clock::now();
    const int rc = avcodec_open2(ctx, codec, &opts);
    const long long took = msSince(start);
    av_dict_free(&opts);
    avcodec_free_context(&ctx);
    if (rc == 0) {
        SPDLOG_INFO("HwEncoderProbe: '{}' available ({} ms)", name, took);
        return true;
    }
    SPDLOG_INFO("HwEncoderProbe: '{}' unavailable: avcodec_open2 returned {} ({}) ({} ms)", name, rc, errorText(rc),
                took);
    return false;
}

bool HwEncoderProbe::probeHwInput(const std::string &name, int hwPixelFormat)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec)
        return false;
    const AVHWDeviceType type = hwPixelFormat == AV_PIX_FMT_CUDA ? AV_HWDEVICE_TYPE_CUDA : AV_HWDEVICE_TYPE_VAAPI;
    AVBufferRef *device = av::sharedDevice(type);
    if (!device) {
        SPDLOG_INFO("HwEncoderProbe: hw input probe '{}' skipped -- no shared device for type {}", name,
                    static_cast<int>(type));
        return false;
    }
    AVBufferRef *frames = makeProbeFrames(device, hwPixelFormat, name);
    if (!frames)
        return false;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx) {
        av_buffer_unref(&frames);
        return false;
    }
    ctx->width = 320;
    ctx->height = 240;
    ctx->pix_fmt = static_cast<AVPixelFormat>(hwPixelFormat);
    ctx->time_base = AVRational{1, 30};
    ctx->framerate = AVRational{30, 1};
    ctx->bit_rate = 400000;
    ctx->gop_size = 12;
    ctx->hw_frames_ctx = av_buffer_ref(frames);
    AVDictionary *opts = nullptr;
    if (name == "h264_nvenc")
        av_dict_set(&opts, "preset", "p4", 0);
    const int rc = avcodec_open2(ctx, codec, &opts);
    av_dict_free(&opts);
    avcodec_free_context(&ctx);
    av_buffer_unref(&frames);
    if (rc == 0) {
        SPDLOG_INFO("HwEncoderProbe: '{}' accepts hw pix_fmt {} (zero-copy ok)", name, hwPixelFormat);
        return true;
    }
    SPDLOG_INFO("HwEncoderProbe: '{}' rejects hw pix_fmt {}: {} ({})", name, hwPixelFormat, rc, errorText(rc));
    return false;
}

void HwEncoderProbe::probeZeroCopyOnce()
{
    const auto start = Clock::now();
    scaleCuda_ = avfilter_get_by_name("scale_cuda") != nullptr;
    cudaInput_ = probeHwInput("h264_nvenc", AV_PIX_FMT_CUDA);
    SPDLOG_INFO("HwEncoderProbe: zero-copy probe ({} ms): scale_cuda={} cuda_input={}", msSince(start), scaleCuda_,
                cudaInput_);
}

void runEncoderProbeQuietly(const std::atomic<bool> *cancel)
{
    try {
        (void)HwEncoderProbe::instance().preferredEncoders(cancel);
    } catch (const HwEncoderProbe::ProbeCancelled &) {
        SPDLOG_INFO("HwEncoderProbe: encoder probe cancelled before it finished");
    } catch (const std::exception &e) {
        SPDLOG_WARN("HwEncoderProbe: encoder probe failed: {}", e.what());
    } catch (...) {
        SPDLOG_WARN("HwEncoderProbe: encoder probe failed with an unknown exception");
    }
}

EncoderProbeThread::EncoderProbeThread(Job job) : cancel_(std::make_shared<std::atomic<bool>>(false))
{
    thread_ = WorkerThread("EncoderProbe", [cancel = cancel_, job = std::move(job)](std::stop_token) { job(*cancel); });
}

EncoderProbeThread::~EncoderProbeThread()
{
    stop();
}

bool EncoderProbeThread::stop(std::chrono::milliseconds timeout)
{
    if (!thread_.joinable())
        return true;
    cancel_->store(true, std::memory_order_release);
    if (thread_.waitFinished(timeout)) {
        thread_.join();
        return true;
    }
    // The thread holds only the shared flag and the probe's own statics; the
    // reaper joins it before the entry point tears FFmpeg down.
    SPDLOG_WARN("HwEncoderProbe: probe thread still inside an encoder open after {} ms; handing it to the reaper",
                timeout.count());
    ThreadReaper::instance().adopt(std::move(thread_));
    return false;
}

} // namespace jx
