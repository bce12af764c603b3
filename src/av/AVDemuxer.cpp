#include "av/AVDemuxer.h"

#include <limits>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

namespace jx {

AVDemuxer::AVDemuxer(std::string p) : path(std::move(p)) {}

AVDemuxer::AVDemuxer(std::string p, std::stop_token token) : path(std::move(p)), token_(std::move(token)) {}

AVDemuxer::~AVDemuxer()
{
    closeInput();
}

AVDemuxer::AVDemuxer(AVDemuxer &&other) noexcept
    : path(std::move(other.path)), formatContext(std::exchange(other.formatContext, nullptr)),
      videoStreamIndex(other.videoStreamIndex), audioStreamIndex(other.audioStreamIndex),
      token_(std::move(other.token_))
{
    other.token_.reset();
    // The interrupt callback carries the object's address; follow the move.
    if (formatContext && formatContext->interrupt_callback.callback)
        formatContext->interrupt_callback.opaque = this;
}

AVDemuxer &AVDemuxer::operator=(AVDemuxer &&other) noexcept
{
    if (this != &other) {
        closeInput();
        path = std::move(other.path);
        formatContext = std::exchange(other.formatContext, nullptr);
        videoStreamIndex = other.videoStreamIndex;
        audioStreamIndex = other.audioStreamIndex;
        token_ = std::move(other.token_);
        other.token_.reset();
        if (formatContext && formatContext->interrupt_callback.callback)
            formatContext->interrupt_callback.opaque = this;
    }
    return *this;
}

void AVDemuxer::closeInput()
{
    if (formatContext)
        avformat_close_input(&formatContext);
}

bool AVDemuxer::cancelRequested() const
{
    return token_ && token_->stop_requested();
}

int AVDemuxer::interruptCallback(void *opaque)
{
    const auto *self = static_cast<const AVDemuxer *>(opaque);
    return self && self->cancelRequested() ? 1 : 0;
}

int32_t AVDemuxer::open()
{
    AVFormatContext *ctx = avformat_alloc_context();
    if (!ctx)
        return AVERROR(ENOMEM);
    if (token_ && token_->stop_possible()) {
        ctx->interrupt_callback.callback = &AVDemuxer::interruptCallback;
        ctx->interrupt_callback.opaque = this;
    }
    int rc = avformat_open_input(&ctx, path.c_str(), nullptr, nullptr);
    if (rc < 0)
        return rc; // FFmpeg freed the context
    formatContext = ctx;
    rc = avformat_find_stream_info(formatContext, nullptr);
    if (rc < 0)
        return rc;
    videoStreamIndex = av_find_best_stream(formatContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioStreamIndex = av_find_best_stream(formatContext, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return 0;
}

int32_t AVDemuxer::readPacket(AVPacket *packet)
{
    if (cancelRequested())
        return kDemuxCancelled;
    if (!formatContext || !packet)
        return AVERROR(EINVAL);
    const int rc = av_read_frame(formatContext, packet);
    return rc == AVERROR_EXIT ? kDemuxCancelled : rc;
}

int32_t AVDemuxer::seek(int32_t streamIndex, int64_t timestamp)
{
    if (!formatContext)
        return AVERROR(EINVAL);
    const int rc = avformat_seek_file(formatContext, streamIndex, std::numeric_limits<int64_t>::min(), timestamp,
                                      timestamp, AVSEEK_FLAG_BACKWARD);
    if (rc >= 0)
        return rc;
    return av_seek_frame(formatContext, streamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
}

} // namespace jx
