// The PCM half of MediaSourceReader: blocks of interleaved 16-bit PCM at a
// source time in the target rate and channel count.
//
// A block at time T holds the samples of the target-rate grid from
// round(T * rate) on, sample n belonging at n / rate seconds. After a seek the
// decoder starts a little before T and the resampler starts on a grid point
// the source and target rates share, so its output does not depend on where
// decoding began: a continued read and a read after a seek give the same
// samples.

#include <algorithm>
#include <cstring>
#include <numeric>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "core/MediaSourceReaderImpl.h"
#include "utils/Log.h"

namespace jx {
namespace {

// A decoded frame that starts this much later than the previous one ended has
// a real gap in front of it (not timestamp rounding); the gap stays silent.
constexpr int64_t kGapToleranceUs = 10000;
// Decoded and dropped in front of the wanted time after a seek: codecs need a
// frame or more of history (overlapped transforms, bit reservoirs) and the
// resampler its filter length before their output is exact.
constexpr int64_t kAudioPrerollUs = 200000;
// Reads continue without a seek from 1 ms before the last block's end to 5 s after it.
constexpr int64_t kBackWindowUs = 1000;
constexpr int64_t kForwardWindowUs = 5000000;

int64_t toUs(int64_t ts, AVRational tb) { return av_rescale_q(ts, tb, AVRational{1, 1000000}); }

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Puts frames of interleaved samples at grid index at of the buffer that holds
// samples from pcmStart on: a gap before them stays silent, an overlap is replaced.
void appendAt(std::vector<int16_t> &pcm, int64_t &pcmStart, int64_t at, const int16_t *data, int64_t frames,
              int channels) {
    if (frames <= 0) return;
    if (pcmStart == INT64_MIN) pcmStart = at;
    const int64_t end = pcmStart + int64_t(pcm.size()) / channels;
    if (at > end) pcm.insert(pcm.end(), size_t(at - end) * size_t(channels), int16_t(0));
    else if (at < end) pcm.resize(size_t(std::max<int64_t>(at - pcmStart, 0)) * size_t(channels));
    pcm.insert(pcm.end(), data, data + frames * channels);
}

} // namespace

void MediaSourceReader::Impl::setTargetAudioFormat(int32_t sampleRate, int32_t channels) {
    if (sampleRate <= 0 || channels <= 0) return;
    if (sampleRate == targetRate && channels == targetChannels) return;
    targetRate = sampleRate;
    targetChannels = channels;
    // The samples held are of the old format: the next read seeks.
    resetAudioPosition();
}

void MediaSourceReader::Impl::resetAudioPosition() {
    if (swr) swr_free(&swr);
    swrOutRate = swrOutChannels = swrInRate = swrInChannels = 0;
    swrInFormat = -1;
    swrInMask = 0;
    pcm.clear();
    pcmStart = INT64_MIN;
    resampledNext = INT64_MIN;
    lastSourceEndUs = INT64_MIN;
    audioAtEnd = false;
    audioFlushSent = false;
    if (audioCtx) avcodec_flush_buffers(audioCtx);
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
    claimDemuxer(DemuxUser::Audio);
    // Decoder and resampler start over: nothing decoded before belongs after
    // the seek. A flushed decoder still carries state of its own (window
    // shapes, noise generators) into its first frame, so a new one is opened:
    // the samples then do not depend on what was decoded before.
    resetAudioPosition();
    int rc = 0;
    if (AVCodecContext *fresh = newAudioDecoder(&rc)) {
        avcodec_free_context(&audioCtx);
        audioCtx = fresh;
    }
    const AVStream *st = format->streams[audioStream];
    const int64_t fromUs = std::max<int64_t>(timeUs - kAudioPrerollUs, 0);
    const int64_t ts = av_rescale_q(fromUs, AVRational{1, 1000000}, st->time_base);
    rc = av_seek_frame(format, audioStream, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        SPDLOG_WARN("MediaSourceReader: audio seek failed: {} (continuing)", rc);
        rewindToHead();
    }
    ++stats.audioSeeks;
}

int MediaSourceReader::Impl::drainResampler() {
    if (!swr || resampledNext == INT64_MIN) return 0;
    const int64_t cap = av_rescale_rnd(swr_get_delay(swr, swrInRate) + 1, targetRate, swrInRate, AV_ROUND_UP) + 16;
    std::vector<int16_t> tail(size_t(cap) * size_t(targetChannels));
    uint8_t *dst = reinterpret_cast<uint8_t *>(tail.data());
    const int got = swr_convert(swr, &dst, int(cap), nullptr, 0);
    if (got < 0) return got;
    appendAt(pcm, pcmStart, resampledNext, tail.data(), got, targetChannels);
    resampledNext += got;
    return 0;
}

int MediaSourceReader::Impl::appendResampled(const AVFrame *f) {
    const AVStream *st = format->streams[audioStream];
    const int inRate = f->sample_rate;
    if (inRate <= 0 || f->nb_samples <= 0) return 0;
    const int64_t startUs = f->pts != AV_NOPTS_VALUE ? toUs(f->pts, st->time_base)
                                               : (lastSourceEndUs != INT64_MIN ? lastSourceEndUs : 0);
    const int64_t endUs = startUs + int64_t(f->nb_samples) * 1000000 / inRate;
    const bool gap = lastSourceEndUs != INT64_MIN && startUs > lastSourceEndUs + kGapToleranceUs;
    const bool formatChanged = swr && (swrInRate != inRate || swrOutRate != targetRate);
    int64_t skipIn = 0;
    if (resampledNext == INT64_MIN || gap || formatChanged) {
        // (Re)start the resampler on a grid point shared by both rates.
        if (resampledNext != INT64_MIN) {
            const int rc = drainResampler();
            if (rc < 0) return rc;
        }
        if (swr) swr_free(&swr);
        const int64_t g = std::gcd(int64_t(inRate), int64_t(targetRate));
        const int64_t inStep = inRate / g;
        const int64_t outStep = targetRate / g;
        const int64_t first = f->pts != AV_NOPTS_VALUE ? av_rescale_q(f->pts, st->time_base, AVRational{1, inRate})
                                                       : av_rescale(startUs, inRate, 1000000);
        const int64_t anchor = -floorDiv(-first, inStep) * inStep;  // first multiple of inStep at or after it
        skipIn = anchor - first;
        lastSourceEndUs = endUs;
        if (skipIn >= f->nb_samples) {
            resampledNext = INT64_MIN;
            return 0;
        }
        resampledNext = anchor / inStep * outStep;
    }
    lastSourceEndUs = endUs;
    int rc = ensureSwrContext(f);
    if (rc < 0) return rc;
    const int count = f->nb_samples - int(skipIn);
    const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
    const int inChannels = f->ch_layout.nb_channels;
    std::vector<const uint8_t *> in(size_t(std::max(inChannels, 1)));
    if (av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format))) {
        for (int c = 0; c < inChannels; ++c) in[size_t(c)] = f->extended_data[c] + skipIn * bytes;
    } else {
        in[0] = f->extended_data[0] + skipIn * bytes * inChannels;
    }
    const int64_t cap = av_rescale_rnd(swr_get_delay(swr, inRate) + count, targetRate, inRate, AV_ROUND_UP);
    if (cap < 1) return 0;
    std::vector<int16_t> converted(size_t(cap) * size_t(targetChannels));
    uint8_t *dst = reinterpret_cast<uint8_t *>(converted.data());
    const int got = swr_convert(swr, &dst, int(cap), in.data(), count);
    if (got < 0) return got;
    appendAt(pcm, pcmStart, resampledNext, converted.data(), got, targetChannels);
    resampledNext += got;
    return 0;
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
        claimDemuxer(DemuxUser::Audio);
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

    const int64_t first = av_rescale_rnd(timeUs, rate, 1000000, AV_ROUND_NEAR_INF);  // grid index of the block
    const int64_t end = first + frames;
    const int64_t backFrames = kBackWindowUs * rate / 1000000 + 1;
    auto pcmEnd = [&] { return pcmStart == INT64_MIN ? INT64_MIN : pcmStart + int64_t(pcm.size()) / ch; };

    // Continue from what is decoded when the block starts inside it or up to
    // 5 s after it; otherwise seek.
    const bool continues = pcmStart != INT64_MIN && first >= pcmStart &&
                           first <= pcmEnd() + kForwardWindowUs * rate / 1000000;
    if (!continues) {
        SPDLOG_TRACE("[{}] audioSeek localUs={} cursorUs={} deltaUs={}", "readAudioPcmAt", timeUs, audioCursorUs,
                     timeUs - audioCursorUs);
        seekAudio(timeUs);
    }

    const AVStream *st = format->streams[audioStream];
    int64_t audioDurationUs = info.durationUs;
    if (st->duration > 0 && st->time_base.den > 0) audioDurationUs = toUs(st->duration, st->time_base);

    bool retried = false;
    for (;;) {
        // Samples before the block are not needed (a block reaches back at
        // most 1 ms before the end of the previous one).
        if (pcmStart != INT64_MIN && pcmStart < first) {
            const int64_t drop = std::min<int64_t>(first - pcmStart, int64_t(pcm.size()) / ch);
            pcm.erase(pcm.begin(), pcm.begin() + long(drop * ch));
            pcmStart += drop;
        }
        if (pcmStart != INT64_MIN && pcmEnd() >= end) break;
        if (audioAtEnd) break;
        bool eos = false;
        int rc = receiveAudioFrame(frame, &eos);
        if (rc < 0) {
            SPDLOG_WARN("MediaSourceReader: audio decode error: {}", avErrorText(rc));
            return rc;
        }
        if (eos) {
            if (audioDurationUs < 1 || timeUs >= audioDurationUs - 1000000 || retried) {
                rc = drainResampler();
                if (rc < 0) {
                    SPDLOG_WARN("MediaSourceReader: audio decode error: {}", avErrorText(rc));
                    return rc;
                }
                audioAtEnd = true;
                continue;
            }
            retried = true;
            // A damaged index can end the stream early: start over from the time wanted.
            resetAudioPosition();
            const int64_t ts = av_rescale_q(std::max<int64_t>(timeUs - kAudioPrerollUs, 0), AVRational{1, 1000000},
                                            st->time_base);
            const int seekRc = av_seek_frame(format, audioStream, ts, AVSEEK_FLAG_BACKWARD);
            if (!audioEofWarned) {
                audioEofWarned = true;
                SPDLOG_WARN("MediaSourceReader: audio EOF at localUs={} well before audio durationUs={} -- reseeking "
                            "(damaged-index recovery, seekRc={}); further occurrences on this reader are not logged",
                            timeUs, audioDurationUs, seekRc);
            }
            continue;
        }
        rc = appendResampled(frame);
        av_frame_unref(frame);
        if (rc < 0) {
            SPDLOG_WARN("MediaSourceReader: audio decode error: {}", avErrorText(rc));
            return rc;
        }
    }

    int64_t produced = 0;
    if (pcmStart != INT64_MIN) {
        const int64_t from = std::max(first, pcmStart);
        const int64_t to = std::min(end, pcmEnd());
        if (to > from) {
            std::memcpy(out->samples.data() + (from - first) * ch, pcm.data() + (from - pcmStart) * ch,
                        size_t(to - from) * size_t(ch) * sizeof(int16_t));
            produced = to - from;
        }
        // Keep the block's last millisecond for a slightly earlier next read.
        const int64_t keepFrom = std::max(pcmStart, end - backFrames);
        if (keepFrom > pcmStart) {
            const int64_t drop = std::min<int64_t>(keepFrom - pcmStart, int64_t(pcm.size()) / ch);
            pcm.erase(pcm.begin(), pcm.begin() + long(drop * ch));
            pcmStart += drop;
        }
    }
    const bool endReached = audioAtEnd && (pcmStart == INT64_MIN || pcmEnd() < end);
    audioCursorUs = timeUs + produced * 1000000 / rate;
    SPDLOG_TRACE("MediaSourceReader::readAudioPcmAt localUs={} requested={} produced={}", timeUs, frames, produced);
    if (status) *status = (endReached && produced == 0) ? 1 : 0;
    return 0;
}

} // namespace jx
