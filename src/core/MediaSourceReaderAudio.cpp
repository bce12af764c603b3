// The PCM half of MediaSourceReader: blocks of interleaved 16-bit PCM at a
// source time in the target rate and channel count.
//
// A block at time T holds the samples of the target-rate grid from
// round(T * rate) on, sample n belonging at n / rate seconds.
//
// A block must not depend on what was read before it. Decoders keep state
// with no end to its memory: AAC draws substituted noise from one generator
// per decoder, Opus predicts each frame's band energies from the frame before.
// Their output after a seek only approaches what decoding from further back
// gives. So the grid is cut into one-second segments and every segment is
// decoded by a decoder of its own, opened afresh and started at the same
// packet whoever asks: the first packet stamped at or after the segment's
// start less a pre-roll (codecs need a frame or more of history, Opus asks
// for 80 ms), or the head for the first segment.
// A continuing read that reaches the end of a segment starts the next one the
// same way, and a read anywhere in a segment decodes from its start. The
// resampler starts with each decoder on a grid point the source and target
// rates share, so its output does not depend on where decoding began either.
//
// Where a container's time stamps are coarser than a sample (WebM counts
// milliseconds), the first frame a decoder puts out is placed on the lattice
// of frame starts its codec follows, not on its rounded stamp: otherwise
// decoders started at different packets would disagree by up to a
// millisecond, and segments would join with a jump.

#include <algorithm>
#include <cstring>
#include <numeric>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include "core/MediaSourceReaderImpl.h"
#include "utils/Log.h"

namespace jx {
namespace {

// A decoded frame that starts this much later than the previous one ended has
// a real gap in front of it (not timestamp rounding); the gap stays silent.
constexpr int64_t kGapToleranceUs = 10000;
// Decoded and dropped in front of a segment: codecs need a frame or more of
// history (overlapped transforms, bit reservoirs, Opus's 80 ms pre-roll) and
// the resampler its filter length before their output settles.
constexpr int64_t kAudioPrerollUs = 200000;
// Each segment has a decoder of its own. Longer segments start fewer decoders
// while playing; shorter ones decode less in front of a read after a seek.
constexpr int64_t kAudioSegmentUs = 1000000;
// A block keeps its last millisecond for a slightly earlier next read.
constexpr int64_t kBackWindowUs = 1000;
// Opus frames last a multiple of 2.5 ms: 120 samples at its 48 kHz.
constexpr int64_t kOpusFrameQuantum = 120;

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
    audioSegment = INT64_MIN;
    audioSkipCarry = 0;
    audioDecodeFromTs = INT64_MIN;
    if (audioCtx) avcodec_flush_buffers(audioCtx);
}

int64_t MediaSourceReader::Impl::audioSegmentOf(int64_t gridIndex) const {
    // Times before the start belong to the first segment.
    return std::max<int64_t>(floorDiv(gridIndex, av_rescale(kAudioSegmentUs, targetRate, 1000000)), 0);
}

void MediaSourceReader::Impl::learnAudioTimeGrid() {
    audioLatticeStep = 0;
    audioLatticeOrigin = 0;
    audioStampSlack = 0;
    const AVStream *st = format->streams[audioStream];
    const AVCodecParameters *par = st->codecpar;
    const int rate = par->sample_rate;
    if (rate <= 0 || st->time_base.num <= 0 || st->time_base.den <= 0) return;
    // One tick of the stream's clock, in samples: stamps are exact when it is at most one.
    const int64_t tick = av_rescale_rnd(st->time_base.num, rate, st->time_base.den, AV_ROUND_UP);
    if (tick <= 1) return;
    const int64_t step = par->codec_id == AV_CODEC_ID_OPUS ? kOpusFrameQuantum * rate / 48000 : par->frame_size;
    const int64_t slack = (tick + 1) / 2 + 1;
    // Lattice points closer than twice the rounding cannot be told apart.
    if (step <= 2 * slack) return;
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? av_rescale_q(st->start_time, st->time_base, {1, rate}) : 0;
    // The first packet starts exactly the codec delay before 0 (Opus's
    // pre-skip) when its rounded stamp says so.
    const int64_t delay = par->initial_padding;
    audioLatticeOrigin = delay > 0 && std::abs(start + delay) <= slack ? -delay : start;
    audioLatticeStep = step;
    audioStampSlack = slack;
    SPDLOG_DEBUG("MediaSourceReader: audio stamps are coarse ({} samples a tick); frames snap to {} + n * {}", tick,
                 audioLatticeOrigin, audioLatticeStep);
}

// The first sample of a decoded frame, in samples of its rate: its stamp, or
// on coarse stamps the lattice point the stamp was rounded from.
int64_t MediaSourceReader::Impl::exactFirstSample(const AVFrame *f) const {
    const AVStream *st = format->streams[audioStream];
    const int rate = f->sample_rate;
    const int64_t stamped = av_rescale_q(f->pts, st->time_base, AVRational{1, rate});
    if (audioLatticeStep <= 0 || rate != st->codecpar->sample_rate) return stamped;
    const int64_t j = floorDiv(stamped - audioLatticeOrigin + audioLatticeStep / 2, audioLatticeStep);
    const int64_t point = audioLatticeOrigin + j * audioLatticeStep;
    return std::abs(point - stamped) <= audioStampSlack ? point : stamped;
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

int MediaSourceReader::Impl::seekAudio(int64_t segment) {
    claimDemuxer(DemuxUser::Audio);
    // Decoder and resampler start over: nothing decoded before belongs after
    // the seek. A flushed decoder still carries state of its own (noise
    // generators, energy predictions) into its first frames, so a new one is
    // opened: the samples then depend only on where decoding starts.
    resetAudioPosition();
    int rc = 0;
    if (AVCodecContext *fresh = newAudioDecoder(&rc)) {
        avcodec_free_context(&audioCtx);
        audioCtx = fresh;
    }
    audioSegment = segment;
    // Before 0 for the first segment: from the head, with the priming
    // packets that the edit list or the pre-skip cuts away.
    const AVStream *st = format->streams[audioStream];
    const int64_t fromUs = segment * kAudioSegmentUs - kAudioPrerollUs;
    const int64_t ts = av_rescale_q(fromUs, AVRational{1, 1000000}, st->time_base);
    audioDecodeFromTs = segment > 0 ? ts : INT64_MIN;
    rc = av_seek_frame(format, audioStream, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0 && fromUs < 0) rc = av_seek_frame(format, audioStream, 0, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        SPDLOG_WARN("MediaSourceReader: audio seek failed: {} (continuing)", rc);
        rewindToHead();
    }
    return rc;
}

// Puts resampled samples at grid index at, keeping to the current segment:
// what falls before it belongs to the decoder of the segment before, what
// falls after it to the next one (a gap up to its end stays silent).
void MediaSourceReader::Impl::appendToPcm(int64_t at, const int16_t *data, int64_t frames) {
    const int64_t segFrames = av_rescale(kAudioSegmentUs, targetRate, 1000000);
    const int64_t segStart = audioSegment > 0 ? audioSegment * segFrames : INT64_MIN;
    const int64_t segEnd = (audioSegment + 1) * segFrames;
    if (at < segStart) {
        const int64_t skip = std::min(segStart - at, frames);
        data += skip * targetChannels;
        frames -= skip;
        at += skip;
    }
    frames = std::min(frames, std::max<int64_t>(segEnd - at, 0));
    if (frames > 0) appendAt(pcm, pcmStart, at, data, frames, targetChannels);
    if (at + frames >= segEnd) {
        if (pcmStart == INT64_MIN) pcmStart = segEnd;
        const int64_t end = pcmStart + int64_t(pcm.size()) / targetChannels;
        if (end < segEnd) pcm.resize(size_t(segEnd - pcmStart) * size_t(targetChannels), int16_t(0));
    }
}

int MediaSourceReader::Impl::drainResampler() {
    if (!swr || resampledNext == INT64_MIN) return 0;
    const int64_t cap = av_rescale_rnd(swr_get_delay(swr, swrInRate) + 1, targetRate, swrInRate, AV_ROUND_UP) + 16;
    std::vector<int16_t> tail(size_t(cap) * size_t(targetChannels));
    uint8_t *dst = reinterpret_cast<uint8_t *>(tail.data());
    const int got = swr_convert(swr, &dst, int(cap), nullptr, 0);
    if (got < 0) return got;
    appendToPcm(resampledNext, tail.data(), got);
    resampledNext += got;
    return 0;
}

int MediaSourceReader::Impl::appendResampled(const AVFrame *f) {
    const int inRate = f->sample_rate;
    if (inRate <= 0 || f->nb_samples <= 0) return 0;
    // Samples the stream marks as not for playing: the encoder's priming (an
    // edit list, Opus's pre-skip) at the head, padding at the end. The decoder
    // leaves them to us, so that a frame's stamp stays its packet's; a skip
    // longer than the frame goes on into the next.
    int64_t head = audioSkipCarry;
    int64_t tail = 0;
    if (const AVFrameSideData *sd = av_frame_get_side_data(f, AV_FRAME_DATA_SKIP_SAMPLES); sd && sd->size >= 8) {
        head += AV_RL32(sd->data);
        tail = AV_RL32(sd->data + 4);
    }
    audioSkipCarry = std::max<int64_t>(head - f->nb_samples, 0);
    head = std::min<int64_t>(head, f->nb_samples);
    tail = std::min<int64_t>(tail, f->nb_samples - head);
    const int64_t usable = f->nb_samples - head - tail;
    if (usable <= 0) return 0;
    const int64_t firstSample =
        f->pts != AV_NOPTS_VALUE ? exactFirstSample(f) + head
                                 : av_rescale(lastSourceEndUs != INT64_MIN ? lastSourceEndUs : 0, inRate, 1000000);
    const int64_t startUs = av_rescale(firstSample, 1000000, inRate);
    const int64_t endUs = av_rescale(firstSample + usable, 1000000, inRate);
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
        const int64_t anchor = -floorDiv(-firstSample, inStep) * inStep;  // first multiple of inStep at or after it
        skipIn = anchor - firstSample;
        lastSourceEndUs = endUs;
        if (skipIn >= usable) {
            resampledNext = INT64_MIN;
            return 0;
        }
        resampledNext = anchor / inStep * outStep;
    }
    lastSourceEndUs = endUs;
    int rc = ensureSwrContext(f);
    if (rc < 0) return rc;
    const int count = int(usable - skipIn);
    skipIn += head;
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
    appendToPcm(resampledNext, converted.data(), got);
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
        // Packets before where the segment's decoding starts: a demuxer that
        // builds its index while reading (Matroska) lands further back the
        // less it has read, and decoding must start at the same packet.
        if (packet->stream_index == audioStream && packet->pts != AV_NOPTS_VALUE && packet->pts < audioDecodeFromTs) {
            av_packet_unref(packet);
            continue;
        }
        if (packet->stream_index == audioStream) {
            audioDecodeFromTs = INT64_MIN;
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
    const int64_t segFrames = av_rescale(kAudioSegmentUs, rate, 1000000);
    auto pcmEnd = [&] { return pcmStart == INT64_MIN ? INT64_MIN : pcmStart + int64_t(pcm.size()) / ch; };
    auto segmentEnd = [&] { return (audioSegment + 1) * segFrames; };
    // Starts a segment's decoder, keeping what is decoded.
    auto restartKeeping = [&](int64_t segment) {
        std::vector<int16_t> kept = std::move(pcm);
        const int64_t keptStart = pcmStart;
        const int rc = seekAudio(segment);
        pcm = std::move(kept);
        pcmStart = keptStart;
        return rc;
    };

    // Continue when the block starts inside what is decoded or further on in
    // the current decoder's segment; otherwise start the decoder of the
    // block's segment.
    const bool continues = audioSegment != INT64_MIN && pcmStart != INT64_MIN && first >= pcmStart &&
                           (first <= pcmEnd() || first < segmentEnd());
    if (!continues) {
        SPDLOG_TRACE("[{}] audioSeek localUs={} cursorUs={} deltaUs={}", "readAudioPcmAt", timeUs, audioCursorUs,
                     timeUs - audioCursorUs);
        seekAudio(audioSegmentOf(first));
        ++stats.audioSeeks;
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
        if (pcmStart != INT64_MIN && pcmEnd() >= segmentEnd()) {
            restartKeeping(audioSegment + 1);
            ++stats.audioSegmentStarts;
            continue;
        }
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
                // The last samples reach into the next segment: its own
                // decoder puts them out there.
                if (resampledNext != INT64_MIN && resampledNext > segmentEnd()) {
                    restartKeeping(audioSegment + 1);
                    ++stats.audioSegmentStarts;
                    continue;
                }
                audioAtEnd = true;
                continue;
            }
            retried = true;
            // A damaged index can end the stream early: start the segment over.
            const int seekRc = restartKeeping(audioSegment);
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
