#include "av/AVMuxer.h"

#include <algorithm>

#include "utils/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace jx {

AVMuxer::~AVMuxer()
{
    if (fmt_) {
        // Left open: close the file without a trailer; the caller wanted no finished file.
        if (opened_ && !(fmt_->oformat->flags & AVFMT_NOFILE))
            avio_closep(&fmt_->pb);
        avformat_free_context(fmt_);
        fmt_ = nullptr;
    }
}

int AVMuxer::init(const std::string &path, const std::string &formatHint)
{
    path_ = path;
    const int rc = avformat_alloc_output_context2(&fmt_, nullptr, formatHint.empty() ? nullptr : formatHint.c_str(),
                                                  path.c_str());
    if (rc < 0) {
        SPDLOG_ERROR("AVMuxer: alloc_output_context2 failed for '{}' (formatHint='{}'): {}", path, formatHint, rc);
        fmt_ = nullptr;
        return rc;
    }
    return 0;
}

int AVMuxer::addStream(AVCodecContext *codecContext)
{
    if (!fmt_ || !codecContext)
        return AVERROR(EINVAL);
    AVStream *stream = avformat_new_stream(fmt_, nullptr);
    if (!stream) {
        SPDLOG_ERROR("AVMuxer: avformat_new_stream returned null");
        return AVERROR(ENOMEM);
    }
    const int rc = avcodec_parameters_from_context(stream->codecpar, codecContext);
    if (rc < 0) {
        SPDLOG_ERROR("AVMuxer: parameters_from_context failed: {}", rc);
        return rc;
    }
    stream->time_base = codecContext->time_base;
    return static_cast<int>(fmt_->nb_streams) - 1;
}

int AVMuxer::addCoverArt(const std::vector<uint8_t> &jpegBytes, int width, int height)
{
    if (!fmt_ || opened_ || jpegBytes.empty() || width < 1 || height < 1) {
        SPDLOG_ERROR("AVMuxer: addCoverArt rejected (opened={}, bytes={}, {}x{})", opened_, jpegBytes.size(), width,
                     height);
        return AVERROR(EINVAL);
    }
    AVStream *stream = avformat_new_stream(fmt_, nullptr);
    if (!stream) {
        SPDLOG_ERROR("AVMuxer: avformat_new_stream (cover art) returned null");
        return AVERROR(ENOMEM);
    }
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    stream->codecpar->width = width;
    stream->codecpar->height = height;
    stream->time_base = AVRational{1, 1000};
    stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
    coverArt_ = jpegBytes;
    coverStreamIndex_ = static_cast<int>(fmt_->nb_streams) - 1;
    return 0;
}

int AVMuxer::open()
{
    if (!fmt_)
        return AVERROR(EINVAL);
    if (opened_)
        return 0;
    const bool ownFile = !(fmt_->oformat->flags & AVFMT_NOFILE);
    if (ownFile) {
        const int rc = avio_open(&fmt_->pb, path_.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) {
            SPDLOG_ERROR("AVMuxer: avio_open failed for '{}': {}", path_, rc);
            return rc;
        }
    }
    const int rc = avformat_write_header(fmt_, nullptr);
    if (rc < 0) {
        SPDLOG_ERROR("AVMuxer: avformat_write_header failed: {}", rc);
        if (ownFile)
            avio_closep(&fmt_->pb);
        return rc;
    }
    opened_ = true;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        const AVStream *s = fmt_->streams[i];
        SPDLOG_INFO("AVMuxer: stream[{}] codec={} time_base={}/{}", i, avcodec_get_name(s->codecpar->codec_id),
                    s->time_base.num, s->time_base.den);
    }
    if (coverStreamIndex_ >= 0) {
        int wrc = AVERROR(ENOMEM);
        AVPacket *pkt = av_packet_alloc();
        if (pkt && av_new_packet(pkt, static_cast<int>(coverArt_.size())) >= 0) {
            std::copy(coverArt_.begin(), coverArt_.end(), pkt->data);
            pkt->stream_index = coverStreamIndex_;
            pkt->pts = 0;
            pkt->dts = 0;
            pkt->flags |= AV_PKT_FLAG_KEY;
            wrc = av_interleaved_write_frame(fmt_, pkt);
        }
        av_packet_free(&pkt);
        std::vector<uint8_t>().swap(coverArt_);
        if (wrc < 0)
            SPDLOG_WARN("AVMuxer: cover art packet write failed: {}", wrc);
        else
            SPDLOG_INFO("AVMuxer: cover art attached as stream[{}] (covr)", coverStreamIndex_);
    }
    return 0;
}

AVRational AVMuxer::streamTimeBase(int index) const
{
    if (!fmt_ || index < 0 || index >= static_cast<int>(fmt_->nb_streams))
        return AVRational{0, 1};
    return fmt_->streams[index]->time_base;
}

int AVMuxer::writePacket(AVPacket *packet)
{
    if (!opened_ || !fmt_ || !packet)
        return AVERROR(EINVAL);
    return av_interleaved_write_frame(fmt_, packet);
}

int AVMuxer::close()
{
    if (!fmt_ || !opened_)
        return 0;
    const int rc = av_write_trailer(fmt_);
    if (rc < 0)
        SPDLOG_ERROR("AVMuxer: av_write_trailer failed: {}", rc);
    if (!(fmt_->oformat->flags & AVFMT_NOFILE))
        avio_closep(&fmt_->pb);
    opened_ = false;
    return rc;
}

} // namespace jx
