#include "av/AVVideoEncoder.h"

#include <algorithm>
#include <cstring>

#include "av/HwDevicePool.h"
#include "av/SoftwareEncoder.h"
#include "av/EncoderDrain.h"
#include "utils/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

namespace jx {
namespace {

std::string errorText(int code)
{
    char buf[128] = {};
    av_strerror(code, buf, sizeof(buf));
    return buf;
}

// Options of the hardware encoders; the software encoder takes none.
AVDictionary *encoderOptions(const std::string &name, bool constrainPeak)
{
    AVDictionary *opts = nullptr;
    if (name == "h264_nvenc") {
        av_dict_set(&opts, "preset", "p4", 0);
        av_dict_set(&opts, "tune", "hq", 0);
        av_dict_set(&opts, "rc", constrainPeak ? "cbr" : "vbr", 0);
        av_dict_set(&opts, "fps_mode", "passthrough", 0);
        av_dict_set(&opts, "bf", "0", 0);
        av_dict_set(&opts, "forced-idr", "1", 0);
    } else if (name == "h264_vaapi") {
        av_dict_set(&opts, "rc_mode", constrainPeak ? "CBR" : "VBR", 0);
    } else if (name == "h264_qsv") {
        if (constrainPeak)
            av_dict_set(&opts, "look_ahead", "0", 0);
    }
    return opts;
}

void copyPlaneRows(uint8_t *dst, int dstStride, const uint8_t *src, int srcStride, int bytes, int rows)
{
    for (int r = 0; r < rows; ++r)
        std::memcpy(dst + static_cast<ptrdiff_t>(r) * dstStride, src + static_cast<ptrdiff_t>(r) * srcStride,
                    static_cast<size_t>(bytes));
}

} // namespace

AVVideoEncoder::AVVideoEncoder()
{
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

AVVideoEncoder::~AVVideoEncoder()
{
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    av_buffer_unref(&hwFramesCtx_);
}

void AVVideoEncoder::setConfig(const Config &config)
{
    config_ = config;
}

void AVVideoEncoder::setHwFramesContext(AVBufferRef *frames, int hwPixelFormat)
{
    av_buffer_unref(&hwFramesCtx_);
    if (frames)
        hwFramesCtx_ = av_buffer_ref(frames);
    hwPixelFormat_ = hwPixelFormat;
}

std::vector<std::string> AVVideoEncoder::buildChain(const std::vector<std::string> &candidates)
{
    std::vector<std::string> chain;
    for (const auto &name : candidates) {
        if (name.empty() || std::find(chain.begin(), chain.end(), name) != chain.end())
            continue;
        chain.push_back(name);
    }
    const std::string &sw = av::softwareH264Encoder();
    if (std::find(chain.begin(), chain.end(), sw) == chain.end())
        chain.push_back(sw);
    return chain;
}

int AVVideoEncoder::open(const std::vector<std::string> &candidates)
{
    if (opened_)
        return 0;
    // 4:2:0 input has no chroma sample for a last odd row or column, so an odd
    // picture would be encoded with uninitialised chroma; refuse it up front.
    if (config_.width <= 0 || config_.height <= 0 || (config_.width % 2) != 0 || (config_.height % 2) != 0) {
        SPDLOG_ERROR("AVVideoEncoder: frame size {}x{} refused (must be positive and even)", config_.width,
                     config_.height);
        return AVERROR(EINVAL);
    }
    const std::string &sw = av::softwareH264Encoder();
    int last = AVERROR_ENCODER_NOT_FOUND;
    for (const auto &name : buildChain(candidates)) {
        const int rc = openCandidate(name);
        if (rc == 0)
            return 0;
        last = rc;
        const std::string text = errorText(rc);
        if (name == sw) {
            SPDLOG_ERROR("AVVideoEncoder: sw fallback '{}' open failed ({}: {})", name, rc, text);
        } else {
            SPDLOG_WARN("AVVideoEncoder: '{}' open failed ({}: {}), trying next candidate", name, rc, text);
        }
    }
    SPDLOG_ERROR("AVVideoEncoder: every codec in the fallback chain failed; last error: {}", last);
    return last;
}

int AVVideoEncoder::openDefaultChain()
{
    return open({});
}

int AVVideoEncoder::openCandidate(const std::string &name)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec)
        return AVERROR_ENCODER_NOT_FOUND;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return AVERROR(ENOMEM);

    const bool hardware = av::isHardwareH264Encoder(name);
    ctx->width = config_.width;
    ctx->height = config_.height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->bit_rate = config_.bitRate;

    if ((name == "h264_nvenc" || name == "h264_vaapi" || name == "h264_qsv") && config_.constrainPeak &&
        config_.bitRate > 0) {
        ctx->rc_max_rate = config_.bitRate;
        ctx->rc_buffer_size = static_cast<int>(config_.bitRate * 2);
    }
    // Zero-copy input is wired to NVENC only; the other encoders read system memory.
    if (hwFramesCtx_ && hwPixelFormat_ != -1 && name == "h264_nvenc") {
        ctx->pix_fmt = static_cast<AVPixelFormat>(hwPixelFormat_);
        ctx->hw_frames_ctx = av_buffer_ref(hwFramesCtx_);
    }
    if (config_.timeBase.num > 0 && config_.timeBase.den > 0) {
        ctx->time_base = config_.timeBase;
        ctx->framerate = AVRational{config_.timeBase.den, config_.timeBase.num};
    } else {
        ctx->time_base = AVRational{1, config_.fps};
        ctx->framerate = AVRational{config_.fps, 1};
    }
    if (config_.gopSize > 0)
        ctx->gop_size = config_.gopSize;
    ctx->max_b_frames = config_.maxBFrames;
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    const int cpus = std::clamp(av_cpu_count(), 1, 16);
    if (name == av::kPreferredSoftwareH264Encoder) {
        ctx->thread_count = cpus;
        ctx->slices = cpus;
    } else if (name == av::kFallbackSoftwareH264Encoder) {
        // libx264 threads by frames; slices would only cost compression.
        ctx->thread_count = cpus;
    } else if (name == "h264_qsv") {
        ctx->pix_fmt = AV_PIX_FMT_NV12;
        AVBufferRef *device = av::sharedDevice(AV_HWDEVICE_TYPE_QSV);
        if (!device) {
            SPDLOG_INFO("AVVideoEncoder: h264_qsv skipped -- no QSV device");
            avcodec_free_context(&ctx);
            return AVERROR_ENCODER_NOT_FOUND;
        }
        ctx->hw_device_ctx = av_buffer_ref(device);
    } else if (name == "h264_vaapi" && !ctx->hw_frames_ctx) {
        // VA-API encodes from its own surfaces; encodeYuv420 uploads into them.
        AVBufferRef *frames = av::createNv12FramesContext(av::sharedDevice(AV_HWDEVICE_TYPE_VAAPI), AV_PIX_FMT_VAAPI,
                                                          config_.width, config_.height, 20);
        if (!frames) {
            SPDLOG_INFO("AVVideoEncoder: h264_vaapi skipped -- no VA-API device");
            avcodec_free_context(&ctx);
            return AVERROR_ENCODER_NOT_FOUND;
        }
        ctx->pix_fmt = AV_PIX_FMT_VAAPI;
        ctx->hw_frames_ctx = frames;
    }
    // An intra-only request becomes one key frame per second on hardware encoders.
    if (config_.gopSize == 1 && hardware) {
        ctx->gop_size = ctx->framerate.den > 0 ? std::max(1, ctx->framerate.num / ctx->framerate.den) : 30;
    }

    AVDictionary *opts = encoderOptions(name, config_.constrainPeak);
    SPDLOG_INFO("AVVideoEncoder: pre-open {} bit_rate={} rc_max_rate={} rc_buffer_size={} constrainPeak={}", name,
                ctx->bit_rate, ctx->rc_max_rate, ctx->rc_buffer_size, config_.constrainPeak);
    const int rc = avcodec_open2(ctx, codec, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        avcodec_free_context(&ctx);
        return rc;
    }
    ctx_ = ctx;
    opened_ = true;
    codecName_ = name;
    const int fpsShown = ctx->framerate.den >= 1 ? ctx->framerate.num / ctx->framerate.den : 0;
    if (hardware) {
        const char *pixName = av_get_pix_fmt_name(ctx->pix_fmt);
        SPDLOG_INFO("AVVideoEncoder: opened {} {}x{}@{}fps bit_rate={} rc_max={} rc_buf={} zero_copy={} hw_pix={}",
                    name, ctx->width, ctx->height, fpsShown, ctx->bit_rate, ctx->rc_max_rate, ctx->rc_buffer_size,
                    ctx->hw_frames_ctx != nullptr, pixName ? pixName : "?");
    } else {
        SPDLOG_INFO("AVVideoEncoder: opened {} {}x{}@{}fps {}bps threads={} slices={}", name, ctx->width, ctx->height,
                    fpsShown, ctx->bit_rate, ctx->thread_count, ctx->slices);
    }
    return 0;
}

void AVVideoEncoder::close()
{
    avcodec_free_context(&ctx_);
    opened_ = false;
    codecName_.clear();
}

int AVVideoEncoder::encodeYuv420(int64_t pts, const uint8_t *y, const uint8_t *u, const uint8_t *v, int yStride,
                                 int uStride, int vStride, const PacketCallback &callback)
{
    if (!opened_ || !y || !u || !v)
        return AVERROR(EINVAL);
    av_frame_unref(frame_);
    frame_->width = ctx_->width;
    frame_->height = ctx_->height;
    frame_->pts = pts;
    const int w = ctx_->width;
    const int h = ctx_->height;
    const bool vaapi = ctx_->pix_fmt == AV_PIX_FMT_VAAPI;
    if (ctx_->pix_fmt == AV_PIX_FMT_NV12 || vaapi) {
        frame_->format = AV_PIX_FMT_NV12;
        const int rc = av_frame_get_buffer(frame_, 32);
        if (rc < 0) {
            SPDLOG_ERROR("AVVideoEncoder: av_frame_get_buffer(NV12) failed: {}", rc);
            return rc;
        }
        copyPlaneRows(frame_->data[0], frame_->linesize[0], y, yStride, w, h);
        for (int r = 0; r < h / 2; ++r) {
            uint8_t *dst = frame_->data[1] + static_cast<ptrdiff_t>(r) * frame_->linesize[1];
            const uint8_t *us = u + static_cast<ptrdiff_t>(r) * uStride;
            const uint8_t *vs = v + static_cast<ptrdiff_t>(r) * vStride;
            for (int c = 0; c < w / 2; ++c) {
                dst[2 * c] = us[c];
                dst[2 * c + 1] = vs[c];
            }
        }
    } else {
        frame_->format = AV_PIX_FMT_YUV420P;
        const int rc = av_frame_get_buffer(frame_, 32);
        if (rc < 0) {
            SPDLOG_ERROR("AVVideoEncoder: av_frame_get_buffer failed: {}", rc);
            return rc;
        }
        copyPlaneRows(frame_->data[0], frame_->linesize[0], y, yStride, w, h);
        copyPlaneRows(frame_->data[1], frame_->linesize[1], u, uStride, w / 2, h / 2);
        copyPlaneRows(frame_->data[2], frame_->linesize[2], v, vStride, w / 2, h / 2);
    }
    if (vaapi)
        return encodeUploaded(callback);
    const int rc = avcodec_send_frame(ctx_, frame_);
    if (rc >= 0 || rc == AVERROR(EAGAIN))
        return drain(callback);
    SPDLOG_ERROR("AVVideoEncoder: avcodec_send_frame failed: {}", rc);
    return rc;
}

int AVVideoEncoder::encodeUploaded(const PacketCallback &callback)
{
    AVFrame *surface = av_frame_alloc();
    if (!surface)
        return AVERROR(ENOMEM);
    int rc = av_hwframe_get_buffer(ctx_->hw_frames_ctx, surface, 0);
    if (rc >= 0)
        rc = av_hwframe_transfer_data(surface, frame_, 0);
    if (rc < 0) {
        SPDLOG_ERROR("AVVideoEncoder: upload to a VA-API surface failed: {}", rc);
        av_frame_free(&surface);
        return rc;
    }
    surface->pts = frame_->pts;
    rc = encodeHwFrame(frame_->pts, surface, callback);
    av_frame_free(&surface);
    return rc;
}

int AVVideoEncoder::encodeHwFrame(int64_t pts, AVFrame *frame, const PacketCallback &callback)
{
    if (!opened_ || !frame)
        return AVERROR(EINVAL);
    frame->pts = pts;
    const int rc = avcodec_send_frame(ctx_, frame);
    if (rc >= 0 || rc == AVERROR(EAGAIN))
        return drain(callback);
    SPDLOG_ERROR("AVVideoEncoder: hw send_frame failed: {}", rc);
    return rc;
}

int AVVideoEncoder::flush(const PacketCallback &callback)
{
    if (!opened_)
        return 0;
    const int rc = avcodec_send_frame(ctx_, nullptr);
    if (rc >= 0 || rc == AVERROR_EOF)
        return drain(callback);
    SPDLOG_ERROR("AVVideoEncoder: flush send_frame failed: {}", rc);
    return rc;
}

int AVVideoEncoder::drain(const PacketCallback &callback)
{
    return av::drainEncoder(ctx_, packet_, callback, "AVVideoEncoder");
}

} // namespace jx
