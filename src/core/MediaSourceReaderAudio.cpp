// The PCM half of MediaSourceReader: blocks of interleaved 16-bit PCM at a
// source time in the target rate and channel count.

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "core/MediaSourceReaderImpl.h"
#include "utils/Log.h"

namespace jx {
namespace {

// A decoded frame that starts this much later than the block position it
// belongs at has a real gap in front of it (not timestamp rounding).
constexpr int64_t kGapToleranceUs = 10000;

int64_t toUs(int64_t ts, AVRational tb) { return av_rescale_q(ts, tb, AVRational{1, 1000000}); }

} // namespace

void MediaSourceReader::Impl::setTargetAudioFormat(int32_t sampleRate, int32_t channels) {
    if (sampleRate <= 0 || channels <= 0) return;
    if (sampleRate == targetRate && channels == targetChannels) return;
    targetRate = sampleRate;
    targetChannels = channels;
    if (swr) swr_free(&swr);
    leftover.clear();
    swrOutRate = swrOutChannels = swrInRate = swrInChannels = 0;
    swrInFormat = -1;
    swrInMask = 0;
}

int MediaSourceReader::Impl::ensureSwrContext(const AVFrame *f) {
    const int inRate = f->sample_rate;
    const int inChannels = f->ch_layout.nb_channels;
    const int inFormat = f->format;
    const uint64_t inMask = f->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? f->ch_layout.u.mask : 0;
    if (swr && swrOutRate == targetRate && swrOutChannels == targetChannels && swrInRate == inRate &&
        swrInChannels == inChannels && swrInFormat == inFormat && swrInMask == inMask)
        return 0;
    if (swr) {
        SPDLOG_DEBUG("MediaSourceReader: swr reconfig: target {}->{}@{}ch, src ({}@{}ch fmt={} mask={:#x}) -> "
                     "({}@{}ch fmt={} mask={:#x})",
                     swrOutRate, targetRate, targetChannels, swrInRate, swrInChannels, swrInFormat, swrInMask, inRate,
                     inChannels, inFormat, inMask);
        swr_free(&swr);
    }
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, targetChannels);
    AVChannelLayout inLayout;
    if (inMask != 0) av_channel_layout_from_mask(&inLayout, inMask);
    else av_channel_layout_default(&inLayout, inChannels);
    int rc = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, targetRate, &inLayout,
                                 static_cast<AVSampleFormat>(inFormat), inRate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&inLayout);
    if (rc < 0 || !swr) {
        SPDLOG_ERROR("MediaSourceReader: swr_alloc_set_opts2 failed: {}", rc);
        if (swr) swr_free(&swr);
        return rc < 0 ? rc : AVERROR(ENOMEM);
    }
    rc = swr_init(swr);
    if (rc < 0) {
        SPDLOG_ERROR("MediaSourceReader: swr_init failed: {}", rc);
        swr_free(&swr);
        return rc;
    }
    swrOutRate = targetRate;
    swrOutChannels = targetChannels;
    swrInRate = inRate;
    swrInChannels = inChannels;
    swrInFormat = inFormat;
    swrInMask = inMask;
    return 0;
}

void MediaSourceReader::Impl::seekAudio(int64_t timeUs) {
    const AVStream *st = format->streams[audioStream];
    const int64_t ts = av_rescale_q(std::max<int64_t>(timeUs, 0), AVRational{1, 1000000}, st->time_base);
    const int rc = av_seek_frame(format, audioStream, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        SPDLOG_WARN("MediaSourceReader: audio seek failed: {} (continuing)", rc);
        rewindToHead();
    }
    avcodec_flush_buffers(audioCtx);
    audioFlushSent = false;
    ++stats.audioSeeks;
}

// One decoded audio frame into f: 0 with a frame, 0 with *endOfStream set at
// the end of the stream, or a negative decode error.
int MediaSourceReader::Impl::receiveAudioFrame(AVFrame *f, bool *endOfStream) {
    *endOfStream = false;
    for (;;) {
        int rc = avcodec_receive_frame(audioCtx, f);
        if (rc >= 0) return 0;
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return rc;
        if (rc == AVERROR_EOF || audioFlushSent) {
            *endOfStream = true;
            return 0;
        }
        rc = av_read_frame(format, packet);
        if (rc == AVERROR_EOF) {
            avcodec_send_packet(audioCtx, nullptr);
            audioFlushSent = true;
            rc = avcodec_receive_frame(audioCtx, f);
            if (rc >= 0) return 0;
            *endOfStream = true;
            return 0;
        }
        if (rc < 0) return rc;
        if (packet->stream_index == audioStream) {
            rc = avcodec_send_packet(audioCtx, packet);
            if (rc == AVERROR(EAGAIN)) {
                // Take the decoder's pending output first, then the packet fits.
                AVFrame *pending = av_frame_alloc();
                const int rr = pending ? avcodec_receive_frame(audioCtx, pending) : AVERROR(ENOMEM);
                rc = avcodec_send_packet(audioCtx, packet);
                av_packet_unref(packet);
                if (rr >= 0) {
                    av_frame_move_ref(f, pending);
                    av_frame_free(&pending);
                    return rc < 0 && rc != AVERROR(EAGAIN) ? rc : 0;
                }
                av_frame_free(&pending);
                if (rc < 0 && rc != AVERROR(EAGAIN)) return rc;
                continue;
            }
            av_packet_unref(packet);
            if (rc < 0) return rc;
            continue;
        }
        av_packet_unref(packet);
    }
}

int MediaSourceReader::Impl::readAudioPcmAt(int64_t timeUs, int32_t frames, AudioPcmS16 *out, int *status) {
    if (status) *status = 2;
    if (!isOpen || !out || frames <= 0) return AVERROR(EINVAL);
    if (audioStream < 0 || !audioCtx) return AVERROR_STREAM_NOT_FOUND;

    const int ch = targetChannels;
    const int64_t rate = targetRate;
    out->sampleRate = targetRate;
    out->channels = targetChannels;
    out->ptsUs = timeUs;
    out->samples.assign(size_t(frames) * size_t(ch), 0);
    const size_t capacity = out->samples.size();
    size_t filled = 0;  // samples (not frames) written into the block

    const int64_t delta = timeUs - audioCursorUs;
    const bool needSeek = (audioCursorUs == 0 && leftover.empty()) || delta < -1000 || delta > 5000000;
    if (needSeek) {
        SPDLOG_TRACE("[{}] audioSeek localUs={} cursorUs={} deltaUs={}", "readAudioPcmAt", timeUs, audioCursorUs,
                     delta);
        seekAudio(timeUs);
        leftover.clear();
        audioCursorUs = timeUs;
    } else if (!leftover.empty()) {
        const size_t take = std::min(leftover.size(), capacity);
        std::memcpy(out->samples.data(), leftover.data(), take * sizeof(int16_t));
        leftover.erase(leftover.begin(), leftover.begin() + long(take));
        filled = take;
    }

    const AVStream *st = format->streams[audioStream];
    int64_t audioDurationUs = info.durationUs;
    if (st->duration > 0 && st->time_base.den > 0) audioDurationUs = toUs(st->duration, st->time_base);

    bool retried = false;
    bool endReached = false;
    std::vector<int16_t> converted;
    while (filled < capacity) {
        bool eos = false;
        int rc = receiveAudioFrame(frame, &eos);
        if (rc < 0) {
            SPDLOG_WARN("MediaSourceReader: audio decode error: {}", rc);
            return rc;
        }
        if (eos) {
            if (audioDurationUs < 1 || timeUs >= audioDurationUs - 1000000 || retried) {
                endReached = true;
                break;
            }
            retried = true;
            const int64_t ts = av_rescale_q(std::max<int64_t>(timeUs, 0), AVRational{1, 1000000}, st->time_base);
            const int seekRc = av_seek_frame(format, audioStream, ts, AVSEEK_FLAG_BACKWARD);
            if (!audioEofWarned) {
                audioEofWarned = true;
                SPDLOG_WARN("MediaSourceReader: audio EOF at localUs={} well before audio durationUs={} -- reseeking "
                            "(damaged-index recovery, seekRc={}); further occurrences on this reader are not logged",
                            timeUs, audioDurationUs, seekRc);
            }
            avcodec_flush_buffers(audioCtx);
            audioFlushSent = false;
            continue;
        }
        rc = ensureSwrContext(frame);
        if (rc < 0) {
            av_frame_unref(frame);
            return rc;
        }
        const int64_t frameUs = frame->pts != AV_NOPTS_VALUE ? toUs(frame->pts, st->time_base) : audioCursorUs;
        int64_t skipFrames = 0;
        if (frameUs < timeUs) skipFrames = (timeUs - frameUs) * rate / 1000000;
        // Where this frame belongs in the block; a later start is a real gap in
        // the source's time stamps and is kept as silence rather than pulling
        // the following audio earlier.
        int64_t gapFrames = 0;
        const int64_t expectedUs = timeUs + int64_t(filled / size_t(ch)) * 1000000 / rate;
        if (frameUs > expectedUs + kGapToleranceUs) gapFrames = (frameUs - expectedUs) * rate / 1000000;

        const int64_t delay = swr_get_delay(swr, frame->sample_rate);
        const int64_t cap = av_rescale_rnd(delay + frame->nb_samples, rate, frame->sample_rate, AV_ROUND_UP);
        if (cap < 1) {
            av_frame_unref(frame);
            continue;
        }
        converted.resize(size_t(cap) * size_t(ch));
        uint8_t *dst = reinterpret_cast<uint8_t *>(converted.data());
        const int got = swr_convert(swr, &dst, int(cap), const_cast<const uint8_t **>(frame->extended_data),
                                    frame->nb_samples);
        av_frame_unref(frame);
        if (got < 0) {
            SPDLOG_WARN("MediaSourceReader: audio decode error: {}", got);
            return got;
        }
        if (got <= skipFrames) continue;
        const size_t srcOffset = size_t(skipFrames) * size_t(ch);
        const size_t srcCount = size_t(got) * size_t(ch) - srcOffset;
        size_t gapSamples = size_t(gapFrames) * size_t(ch);
        // Silence first (already zero in the block), then the samples.
        const size_t gapInBlock = std::min(gapSamples, capacity - filled);
        filled += gapInBlock;
        gapSamples -= gapInBlock;
        const size_t fit = gapSamples > 0 ? 0 : std::min(srcCount, capacity - filled);
        if (fit > 0) std::memcpy(out->samples.data() + filled, converted.data() + srcOffset, fit * sizeof(int16_t));
        filled += fit;
        if (gapSamples > 0) leftover.insert(leftover.end(), gapSamples, int16_t(0));
        if (fit < srcCount)
            leftover.insert(leftover.end(), converted.begin() + long(srcOffset + fit),
                            converted.begin() + long(srcOffset + srcCount));
    }

    const int64_t produced = int64_t(filled / size_t(ch));
    audioCursorUs = timeUs + produced * 1000000 / rate;
    SPDLOG_TRACE("MediaSourceReader::readAudioPcmAt localUs={} requested={} produced={}", timeUs, frames, produced);
    if (status) *status = (endReached && produced == 0) ? 1 : 0;
    return 0;
}

} // namespace jx
