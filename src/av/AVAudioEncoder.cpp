#include "av/AVAudioEncoder.h"

#include "av/EncoderDrain.h"
#include "utils/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace jx {

AVAudioEncoder::AVAudioEncoder()
{
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

AVAudioEncoder::~AVAudioEncoder()
{
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

void AVAudioEncoder::setConfig(const Config &config)
{
    config_ = config;
}

int AVAudioEncoder::open()
{
    if (opened_)
        return 0;
    const bool mp3 = config_.codec == Codec::MP3;
    const char *label = mp3 ? "MP3" : "AAC";
    const AVCodec *codec = nullptr;
    if (mp3) {
        codec = avcodec_find_encoder_by_name("libmp3lame");
        if (!codec)
            codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    } else {
        codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    }
    if (!codec) {
        SPDLOG_ERROR("AVAudioEncoder: {} encoder not found", label);
        return AVERROR_ENCODER_NOT_FOUND;
    }
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return AVERROR(ENOMEM);
    ctx->sample_rate = config_.sampleRate;
    ctx->bit_rate = config_.bitRate;
    ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&ctx->ch_layout, config_.channels);
    ctx->time_base = AVRational{1, config_.sampleRate};
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(ctx, codec, nullptr);
    if (rc < 0) {
        SPDLOG_ERROR("AVAudioEncoder: avcodec_open2 ({}) failed: {}", label, rc);
        avcodec_free_context(&ctx);
        return rc;
    }
    SPDLOG_INFO("AVAudioEncoder: opened {} {}Hz {}ch frameSize={} bitrate={}", label, ctx->sample_rate,
                ctx->ch_layout.nb_channels, ctx->frame_size, ctx->bit_rate);
    ctx_ = ctx;
    opened_ = true;
    return 0;
}

void AVAudioEncoder::close()
{
    avcodec_free_context(&ctx_);
    opened_ = false;
    queue_.clear();
    queue_.shrink_to_fit();
    nextPts_ = 0;
}

int AVAudioEncoder::queuedFrames() const
{
    return config_.channels > 0 ? static_cast<int>(queue_.size() / static_cast<size_t>(config_.channels)) : 0;
}

int AVAudioEncoder::pushSamples(int64_t pts, const int16_t *samples, int frames, const PacketCallback &callback)
{
    if (!opened_ || !samples || frames <= 0)
        return AVERROR(EINVAL);
    if (queue_.empty() && nextPts_ == 0)
        nextPts_ = pts;
    queue_.insert(queue_.end(), samples, samples + static_cast<size_t>(frames) * static_cast<size_t>(config_.channels));
    const size_t block = static_cast<size_t>(ctx_->frame_size) * static_cast<size_t>(config_.channels);
    while (block > 0 && queue_.size() >= block) {
        const int rc = encodeOneFrame(callback);
        if (rc < 0)
            return rc;
    }
    return 0;
}

int AVAudioEncoder::encodeOneFrame(const PacketCallback &callback)
{
    const int frameSize = ctx_->frame_size;
    const int channels = config_.channels;
    av_frame_unref(frame_);
    frame_->nb_samples = frameSize;
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = config_.sampleRate;
    av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout);
    frame_->pts = nextPts_;
    int rc = av_frame_get_buffer(frame_, 0);
    if (rc < 0) {
        SPDLOG_ERROR("AVAudioEncoder: av_frame_get_buffer failed: {}", rc);
        return rc;
    }
    for (int c = 0; c < channels; ++c) {
        auto *plane = reinterpret_cast<float *>(frame_->data[c]);
        for (int i = 0; i < frameSize; ++i)
            plane[i] = static_cast<float>(queue_[static_cast<size_t>(i) * channels + c]) / 32768.0f;
    }
    rc = avcodec_send_frame(ctx_, frame_);
    if (rc >= 0 || rc == AVERROR(EAGAIN)) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(frameSize) * channels);
        nextPts_ += frameSize;
        return drain(callback);
    }
    SPDLOG_ERROR("AVAudioEncoder: send_frame failed: {}", rc);
    return rc;
}

int AVAudioEncoder::flush(const PacketCallback &callback)
{
    if (!opened_)
        return 0;
    if (!queue_.empty()) {
        queue_.resize(static_cast<size_t>(ctx_->frame_size) * static_cast<size_t>(config_.channels), 0);
        const int rc = encodeOneFrame(callback);
        if (rc < 0)
            return rc;
    }
    const int rc = avcodec_send_frame(ctx_, nullptr);
    if (rc >= 0 || rc == AVERROR_EOF)
        return drain(callback);
    SPDLOG_ERROR("AVAudioEncoder: flush send_frame failed: {}", rc);
    return rc;
}

int AVAudioEncoder::drain(const PacketCallback &callback)
{
    return av::drainEncoder(ctx_, packet_, callback, "AVAudioEncoder");
}

} // namespace jx
