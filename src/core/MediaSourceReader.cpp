#include "core/MediaSourceReader.h"
#include "core/IMediaSourceCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "core/GreenFrameCheck.h"
#include "core/MediaSourceReaderImpl.h"
#include "utils/Log.h"

namespace jx {
namespace {

using Clock = std::chrono::steady_clock;

int64_t elapsedUs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since).count();
}

// True at most once per second process-wide for one throttle.
bool throttlePass(std::atomic<int64_t> &lastMs) {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    int64_t last = lastMs.load(std::memory_order_relaxed);
    if (now - last < 1000) return false;
    return lastMs.compare_exchange_strong(last, now, std::memory_order_relaxed);
}

std::atomic<int64_t> gConvertNv12LogMs{-100000};
std::atomic<int64_t> gConvertSwsLogMs{-100000};
std::atomic<int64_t> gSlowReadLogMs{-100000};
std::atomic<bool> gUnsortedWarned{false};

// Scrub diagnostics, process-wide.
std::atomic<int64_t> gDiagStampMs{0};
std::atomic<int64_t> gDiagCalls{0};
std::atomic<int64_t> gDiagSeeks{0};
std::atomic<int64_t> gDiagBackward{0};
std::atomic<int64_t> gDiagFrames{0};

constexpr int64_t kTolUs = kReadToleranceUs;  // a picture within 16 ms of the wanted time answers
constexpr int kStaleDrainBudget = 64;

int64_t toUs(int64_t ts, AVRational tb) { return av_rescale_q(ts, tb, AVRational{1, 1000000}); }

int roundUp32(int v) { return (v + 31) & ~31; }

} // namespace

std::string avErrorText(int rc) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    if (av_strerror(rc, buf, sizeof(buf)) < 0) return fmt::format("error {}", rc);
    return fmt::format("{} ({})", buf, rc);
}

const char *seekStrategyName(SeekStrategy s) { return s == SeekStrategy::Aggressive ? "aggressive" : "default"; }

// ---- Impl lifecycle --------------------------------------------------------

MediaSourceReader::Impl::Impl() { allocScratch(); }

MediaSourceReader::Impl::~Impl() { reset(); }

void MediaSourceReader::Impl::allocScratch() {
    if (!packet) packet = av_packet_alloc();
    if (!frame) frame = av_frame_alloc();
}

void MediaSourceReader::Impl::reset() {
    for (ScalerEntry *e : {&scalerCurrent, &scalerSpare}) {
        if (e->sws) sws_freeContext(e->sws);
        *e = ScalerEntry{};
    }
    decoder.reset();
    if (videoParams) avcodec_parameters_free(&videoParams);
    if (transferFrame) av_frame_free(&transferFrame);
    if (pendingPacket) av_packet_free(&pendingPacket);
    resetVideoWalk();
    heldPtsUs = INT64_MIN;
    heldPrevUs = INT64_MIN;
    heldIsLast = false;
    heldTargetW = heldTargetH = 0;
    if (heldFrame) av_frame_free(&heldFrame);
    stillImage = false;
    keyframesUs.clear();
    keyframesIndexCount = -1;
    keyIndexShift = 0;
    presentationKeysUs.clear();
    presentationKeysValid = false;
    firstKeyPts = AV_NOPTS_VALUE;
    demuxUser = DemuxUser::None;
    if (audioCtx) avcodec_free_context(&audioCtx);
    resetAudioPosition();
    audioCursorUs = 0;
    audioEofWarned = false;
    audioFlushSent = false;
    if (packet) av_packet_free(&packet);
    if (frame) av_frame_free(&frame);
    if (format) avformat_close_input(&format);
    info = Info{};
    videoStream = audioStream = -1;
    path.clear();
    isOpen = false;
}

const char *MediaSourceReader::Impl::modeWord() const {
    if (!decoder) return "sw";
    switch (decoder->mode()) {
    case HwDecodeMode::Software: return "sw";
    case HwDecodeMode::VAAPI: return "vaapi";
    case HwDecodeMode::NVDEC: return "nvdec";
    case HwDecodeMode::QSV: return "qsv";
    }
    return "?";
}

SeekStrategy MediaSourceReader::Impl::automaticStrategy() const {
    if (keyframeIntervalUs > 0)
        return keyframeIntervalUs <= 2000000 ? SeekStrategy::Aggressive : SeekStrategy::Default;
    if (videoStream < 0) return SeekStrategy::Default;
    switch (format->streams[videoStream]->codecpar->codec_id) {
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC: return SeekStrategy::Aggressive;
    default: return SeekStrategy::Default;
    }
}

void MediaSourceReader::Impl::seekToHead(const char *what) {
    // An image demuxer reports success without moving: rewind it by bytes.
    if (!stillImage && avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, 0) >= 0) return;
    SPDLOG_DEBUG("MediaSourceReader: {} re-seek to head failed for '{}'", what, path);
    rewindToHead();
}

// Raw elementary streams cannot seek by time; without a way back to the head
// a probe or a failed seek would leave the demuxer at the end and nothing could
// be decoded, so rewind by bytes.
void MediaSourceReader::Impl::rewindToHead() {
    if (avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) < 0)
        SPDLOG_DEBUG("MediaSourceReader: byte rewind failed for '{}'", path);
}

void MediaSourceReader::Impl::claimDemuxer(DemuxUser who) {
    // None: a probe moved the demuxer; neither half can continue.
    if (who == DemuxUser::None) {
        resetVideoWalk();
        resetAudioPosition();
    }
    if (demuxUser == who) return;
    if (demuxUser == DemuxUser::Video) resetVideoWalk();
    if (demuxUser == DemuxUser::Audio) resetAudioPosition();
    demuxUser = who;
}

// The video decoder was replaced: its walk is gone, and its held picture
// (possibly a hardware surface of the old device) is not served again.
void MediaSourceReader::Impl::dropDecoderState() {
    resetVideoWalk();
    heldPtsUs = INT64_MIN;
}

void MediaSourceReader::Impl::resetVideoWalk() {
    cursorUs = INT64_MIN;
    walkPrevUs = INT64_MIN;
    walkAtEnd = false;
}

int64_t MediaSourceReader::Impl::videoPacketTimeUs(const AVPacket *pkt) const {
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts == AV_NOPTS_VALUE) return INT64_MIN;
    return toUs(ts, format->streams[videoStream]->time_base);
}

// ---- open ------------------------------------------------------------------

int MediaSourceReader::Impl::open(const std::string &p) {
    if (isOpen) {
        reset();
        allocScratch();
    }
    if (!packet || !frame) return AVERROR(ENOMEM);
    path = p;
    int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        SPDLOG_ERROR("MediaSourceReader: avformat_open_input failed for '{}': {}", path, avErrorText(rc));
        format = nullptr;
        reset();
        allocScratch();
        return rc;
    }
    auto fail = [&](int code) {
        reset();
        allocScratch();
        return code;
    };
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) {
        SPDLOG_ERROR("MediaSourceReader: avformat_find_stream_info failed: {}", avErrorText(rc));
        return fail(rc);
    }
    const int v = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    videoStream = v >= 0 ? v : -1;
    audioStream = a >= 0 ? a : -1;
    SPDLOG_DEBUG("MediaSourceReader: open '{}' videoIdx={} audioIdx={} nb_streams={} fmt->duration={}", path,
                 videoStream, audioStream, format->nb_streams, format->duration);
    if (videoStream >= 0 && audioStream >= 0 && (format->streams[videoStream]->codecpar->width <= 0 ||
                                                  format->streams[videoStream]->codecpar->height <= 0)) {
        // A damaged picture beside sound (a broken cover image): the sound stays readable.
        SPDLOG_WARN("MediaSourceReader: video stream of '{}' has no picture size; reading its audio only", path);
        videoStream = -1;
    }
    if (videoStream >= 0 && format->iformat && format->iformat->name) {
        const std::string name = format->iformat->name;
        // The single-file image demuxers ("png_pipe", "jpeg_pipe", ...) carry
        // one picture, and so does "image2" on one file (not a numbered sequence).
        const int64_t frames = format->streams[videoStream]->duration;
        stillImage = (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0) ||
                     (name == "image2" && (frames == AV_NOPTS_VALUE || frames <= 1));
    }

    if (format->duration >= 1) info.durationUs = format->duration;
    if (info.durationUs < 1 && videoStream >= 0) {
        const AVStream *st = format->streams[videoStream];
        if (st->duration > 0 && st->time_base.den > 0) {
            const int64_t d = toUs(st->duration, st->time_base);
            if (d > 0) info.durationUs = d;
        }
    }
    if (info.durationUs < 1 && videoStream >= 0) {
        const int64_t scanned = probeUnknownDurationUs();
        if (scanned < 1) {
            SPDLOG_WARN("MediaSourceReader: no container/stream duration for '{}' -- full-file demux scan also found "
                        "none (scanned={})",
                        path, scanned);
            info.durationUs = 0;
        } else {
            info.durationUs = scanned;
            SPDLOG_INFO("MediaSourceReader: no container/stream duration for '{}' -- full-file demux scan estimated "
                        "durationUs={}",
                        path, scanned);
        }
    }
    probeKeyframeInterval();

    rc = openVideoDecoder();
    if (rc < 0) return fail(rc);
    if (audioStream >= 0) {
        rc = openAudioDecoder();
        if (rc < 0) return fail(rc);
    }
    if (!strategyOverridden) strategy = automaticStrategy();
    isOpen = true;
    const char *codecName = "?";
    if (videoStream >= 0) {
        if (const AVCodecDescriptor *d = avcodec_descriptor_get(format->streams[videoStream]->codecpar->codec_id))
            codecName = d->name;
    }
    SPDLOG_INFO("MediaSourceReader: opened '{}' video={}x{}@{:.2f} audio={}Hz x{} codec={} gopUs={} strategy={}", path,
                info.width, info.height, info.fps, info.sampleRate, info.channels, codecName, keyframeIntervalUs,
                seekStrategyName(strategy));
    return 0;
}

int MediaSourceReader::Impl::openVideoDecoder() {
    if (videoStream < 0) return 0;
    AVStream *st = format->streams[videoStream];
    if (st->codecpar->width <= 0 || st->codecpar->height <= 0) {
        // A truncated or damaged picture: without a size nothing can be drawn.
        SPDLOG_ERROR("MediaSourceReader: video stream of '{}' has no picture size ({}x{})", path,
                     st->codecpar->width, st->codecpar->height);
        return AVERROR_INVALIDDATA;
    }
    videoParams = avcodec_parameters_alloc();
    if (!videoParams) return AVERROR(ENOMEM);
    int rc = avcodec_parameters_copy(videoParams, st->codecpar);
    if (rc < 0) {
        avcodec_parameters_free(&videoParams);
        return rc;
    }
    decoder = std::make_unique<AVDecoder>(videoParams);
    if (forceSoftware) decoder->setForceSoftware(true);
    else if (!hwModeOverride.empty()) decoder->setHwPriorityOverride(hwModeOverride);
    rc = decoder->open();
    if (rc < 0) {
        SPDLOG_ERROR("MediaSourceReader: AVDecoder::open(video) failed rc={} ({})", rc, avErrorText(rc));
        decoder.reset();
        avcodec_parameters_free(&videoParams);
        return rc;
    }
    info.width = st->codecpar->width;
    info.height = st->codecpar->height;
    info.hasVideo = true;
    if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0) info.fps = av_q2d(st->avg_frame_rate);
    else if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0) info.fps = av_q2d(st->r_frame_rate);
    else info.fps = 0.0;
    info.bitRate = st->codecpar->bit_rate >= 1 ? st->codecpar->bit_rate : format->bit_rate;
    if (const AVCodecDescriptor *d = avcodec_descriptor_get(st->codecpar->codec_id)) info.videoCodec = d->name;

    int rotation = 0;
    if (const AVDictionaryEntry *tag = av_dict_get(st->metadata, "rotate", nullptr, 0)) {
        rotation = int(std::strtol(tag->value, nullptr, 10));
    }
    if (rotation == 0) {
        size_t size = 0;
        const uint8_t *matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (matrix && size >= 36) {
            const double angle = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
            if (!std::isnan(angle)) rotation = -int(std::lround(angle));
        }
    }
    rotation = ((rotation % 360) + 360) % 360;
    if (rotation % 90 != 0) {
        SPDLOG_WARN("MediaSourceReader: non-90° rotation {}° — ignored", rotation);
        rotation = 0;
    }
    info.rotationDeg = rotation;
    SPDLOG_INFO("MediaSourceReader: videoRotationDeg={}", rotation);
    return 0;
}

// A newly opened decoder of the audio stream; null with *rc set on failure.
AVCodecContext *MediaSourceReader::Impl::newAudioDecoder(int *rc) {
    AVStream *st = format->streams[audioStream];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        SPDLOG_ERROR("MediaSourceReader: no decoder for audio codec_id={}", int(st->codecpar->codec_id));
        *rc = AVERROR_DECODER_NOT_FOUND;
        return nullptr;
    }
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx) {
        *rc = AVERROR(ENOMEM);
        return nullptr;
    }
    *rc = avcodec_parameters_to_context(ctx, st->codecpar);
    if (*rc >= 0) {
        ctx->pkt_timebase = st->time_base;
        // The reader cuts priming and padding itself, placing the samples by
        // their packet's stamp (MediaSourceReaderAudio.cpp).
        ctx->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
        *rc = avcodec_open2(ctx, codec, nullptr);
        if (*rc < 0) SPDLOG_ERROR("MediaSourceReader: avcodec_open2(audio) failed: {}", avErrorText(*rc));
    }
    if (*rc < 0) avcodec_free_context(&ctx);
    return ctx;
}

int MediaSourceReader::Impl::openAudioDecoder() {
    int rc = 0;
    audioCtx = newAudioDecoder(&rc);
    if (!audioCtx) return rc;
    info.sampleRate = audioCtx->sample_rate;
    info.channels = audioCtx->ch_layout.nb_channels;
    info.hasAudio = true;
    learnAudioTimeGrid();
    return 0;
}

int64_t MediaSourceReader::Impl::probeUnknownDurationUs() {
    const AVStream *st = format->streams[videoStream];
    if (st->time_base.num <= 0 || st->time_base.den <= 0) return 0;
    int64_t first = INT64_MIN;
    int64_t latest = INT64_MIN;
    int64_t packets = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == videoStream) {
            ++packets;
            const int64_t t = videoPacketTimeUs(packet);
            if (t != INT64_MIN) {
                if (first == INT64_MIN) first = t;
                latest = std::max(latest, t);
            }
        }
        av_packet_unref(packet);
    }
    seekToHead("probeUnknownDurationUs");
    AVRational rate = st->avg_frame_rate.num >= 1 ? st->avg_frame_rate : st->r_frame_rate;
    if (first == INT64_MIN) {
        // Elementary streams may carry no time stamps at all: one packet per
        // picture at the stream's frame rate is the best estimate left.
        if (packets > 0 && rate.num > 0 && rate.den > 0) return av_rescale(packets * 1000000, rate.den, rate.num);
        return 0;
    }
    if (latest - first < 1) return first >= 1 ? first : 0;
    if (rate.num <= 0 || rate.den <= 0) return latest + 1;
    const int64_t frameUs = av_rescale(1000000, rate.den, rate.num);
    return frameUs > 0 ? latest + frameUs : latest + 1;
}

void MediaSourceReader::Impl::probeKeyframeInterval() {
    keyframeIntervalUs = 0;
    if (videoStream < 0) return;
    const AVStream *st = format->streams[videoStream];
    if (st->time_base.num <= 0 || st->time_base.den <= 0) return;
    std::vector<int64_t> keys;
    int64_t first = INT64_MIN;
    int64_t latest = INT64_MIN;
    int packets = 0;
    while (packets < 750 && keys.size() < 5 && av_read_frame(format, packet) >= 0) {
        ++packets;
        if (packet->stream_index == videoStream) {
            const int64_t t = videoPacketTimeUs(packet);
            if (t != INT64_MIN) {
                if (first == INT64_MIN) first = t;
                latest = t;
                if (packet->flags & AV_PKT_FLAG_KEY) {
                    if (keys.empty()) firstKeyPts = packet->pts;
                    keys.push_back(t);
                }
            }
        }
        av_packet_unref(packet);
    }
    seekToHead("probeKeyframeInterval");
    if (keys.size() >= 2) {
        std::vector<int64_t> diffs;
        for (size_t i = 1; i < keys.size(); ++i) {
            if (keys[i] - keys[i - 1] > 0) diffs.push_back(keys[i] - keys[i - 1]);
        }
        if (!diffs.empty()) {
            std::sort(diffs.begin(), diffs.end());
            keyframeIntervalUs = diffs[diffs.size() / 2];
            return;
        }
    }
    if (first != INT64_MIN && latest != INT64_MIN && latest - first > 2000000) keyframeIntervalUs = latest - first;
}

// ---- video -----------------------------------------------------------------

int64_t MediaSourceReader::Impl::frameTimeUs(const AVFrame *f) const {
    int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) return 0;
    return toUs(ts, format->streams[videoStream]->time_base);
}

void MediaSourceReader::Impl::seekVideo(int64_t targetUs, const char *failMessage) {
    claimDemuxer(DemuxUser::Video);
    if (stillImage) {
        rewindToHead();
    } else {
        const AVStream *st = format->streams[videoStream];
        const int64_t ts = av_rescale_q(std::max<int64_t>(targetUs, 0), AVRational{1, 1000000}, st->time_base);
        const int rc = av_seek_frame(format, videoStream, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            SPDLOG_WARN(fmt::runtime(failMessage), rc);
            // A failed seek can leave the demuxer anywhere (a generic index scan
            // reads to the end); decoding on from the head still finds the picture.
            rewindToHead();
        }
    }
    if (decoder) decoder->flush();
    if (pendingPacket) av_packet_unref(pendingPacket);
    // The held picture stays: it is a fact of the stream, not of the position.
    resetVideoWalk();
    ++stats.videoSeeks;
}

int MediaSourceReader::Impl::decodeNextVideoFrameInto(AVFrame *out) {
    if (videoStream < 0 || !decoder || !decoder->codecContext()) return AVERROR_STREAM_NOT_FOUND;
    claimDemuxer(DemuxUser::Video);
    for (;;) {
        AVCodecContext *ctx = decoder->codecContext();
        int rc = avcodec_receive_frame(ctx, out);
        if (rc >= 0) break;
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
            if (decoder->mode() != HwDecodeMode::Software && decoder->fallbackToSoftware() == 0 &&
                decoder->mode() == HwDecodeMode::Software) {
                SPDLOG_INFO("MediaSourceReader: HW decode rc={} for '{}', fallback to sw armed; caller will reseek",
                            rc, path);
                dropDecoderState();
                return AVERROR(EAGAIN);
            }
            return rc;
        }
        if (rc == AVERROR_EOF) {
            walkAtEnd = true;
            return AVERROR_EOF;
        }
        // A packet the decoder could not take last time goes first.
        if (pendingPacket && pendingPacket->data) {
            rc = avcodec_send_packet(ctx, pendingPacket);
            if (rc == AVERROR(EAGAIN)) return AVERROR_BUG;  // refuses input while it has no output
            av_packet_unref(pendingPacket);
            if (rc < 0) return rc;
            continue;
        }
        rc = av_read_frame(format, packet);
        if (rc == AVERROR_EOF) {
            avcodec_send_packet(ctx, nullptr);
            rc = avcodec_receive_frame(ctx, out);
            if (rc >= 0) break;
            walkAtEnd = true;
            return AVERROR_EOF;
        }
        if (rc < 0) return rc;
        if (packet->stream_index == videoStream) {
            rc = avcodec_send_packet(ctx, packet);
            if (rc == AVERROR(EAGAIN)) {
                // Keep it: it is resent once the decoder handed out its frames.
                if (!pendingPacket) pendingPacket = av_packet_alloc();
                if (pendingPacket) av_packet_move_ref(pendingPacket, packet);
            } else if (rc < 0) {
                av_packet_unref(packet);
                return rc;
            }
        }
        av_packet_unref(packet);
    }
    ++stats.videoFramesDecoded;
    if (decoder->hwRejected()) {
        const char *oldWord = modeWord();
        const int rc = decoder->retryNextHwCandidate();
        SPDLOG_INFO("MediaSourceReader: HW mode {} rejected '{}' at get_format; reopened rc={} as mode {}; caller "
                    "will reseek",
                    oldWord, path, rc, modeWord());
        dropDecoderState();
        av_frame_unref(out);
        return AVERROR(EAGAIN);
    }
    walkPrevUs = cursorUs;
    cursorUs = frameTimeUs(out);
    return 0;
}

SwsContext *MediaSourceReader::Impl::ensureSwsContext(int srcW, int srcH, int srcFmt, int dstW, int dstH,
                                                      const SourceColour &colour) {
    auto matches = [&](const ScalerEntry &e) {
        return e.sws && e.srcW == srcW && e.srcH == srcH && e.srcFmt == srcFmt && e.dstW == dstW && e.dstH == dstH &&
               e.colour == colour;
    };
    if (matches(scalerCurrent)) return scalerCurrent.sws;
    if (matches(scalerSpare)) {
        std::swap(scalerCurrent, scalerSpare);
        return scalerCurrent.sws;
    }
    if (scalerSpare.sws) sws_freeContext(scalerSpare.sws);
    scalerSpare = scalerCurrent;
    scalerCurrent = ScalerEntry{};
    // The source's own matrix and range in, the one convention out: the draw
    // programs read every frame as BT.709 limited range.
    SwsContext *sws = makeSourceScaler(srcW, srcH, srcFmt, dstW, dstH, AV_PIX_FMT_YUV420P, SWS_BILINEAR, colour);
    if (!sws) {
        SPDLOG_ERROR("MediaSourceReader: sws_getContext failed src={}x{} fmt={} dst={}x{}", srcW, srcH, srcFmt, dstW,
                     dstH);
        return nullptr;
    }
    scalerCurrent = ScalerEntry{sws, srcW, srcH, srcFmt, dstW, dstH, colour};
    return sws;
}

int MediaSourceReader::Impl::convertToYuv420(const AVFrame *src, VideoFrameYuv420 *out, int64_t ptsUs,
                                             int32_t targetW, int32_t targetH) {
    const auto start = Clock::now();
    const AVFrame *pic = src;
    int64_t downloadUs = 0;
    int postFmt = -1;
    if (decoder && decoder->isHardwareFrame(src)) {
        if (!transferFrame) transferFrame = av_frame_alloc();
        if (!transferFrame) return AVERROR(ENOMEM);
        av_frame_unref(transferFrame);
        const int rc = decoder->transferFrame(transferFrame, src);
        downloadUs = elapsedUs(start);
        if (rc < 0) {
            SPDLOG_WARN("MediaSourceReader: av_hwframe_transfer_data rc={} for '{}'", rc, path);
            if (decoder->mode() != HwDecodeMode::Software && decoder->fallbackToSoftware() == 0 &&
                decoder->mode() == HwDecodeMode::Software) {
                SPDLOG_INFO("MediaSourceReader: hwframe_transfer failure for '{}', fallback to sw armed; caller will "
                            "reseek",
                            path);
                dropDecoderState();
                return AVERROR(EAGAIN);
            }
            return rc;
        }
        transferFrame->pts = src->pts;
        transferFrame->pkt_dts = src->pkt_dts;
        pic = transferFrame;
        postFmt = pic->format;
        if (pic->format == AV_PIX_FMT_NV12 &&
            isGreenNv12Frame(pic->data[1], pic->linesize[1], pic->width, pic->height)) {
            SPDLOG_WARN("MediaSourceReader: NVDEC green-frame artifact (UV all-zero, ptsUs={}) for '{}'; discarding",
                        ptsUs, path);
            return AVERROR(EAGAIN);
        }
    }
    const int w = pic->width;
    const int h = pic->height;
    if (w <= 0 || h <= 0) return AVERROR(EINVAL);
    int outW = w;
    int outH = h;
    if (!(targetW < 1 || targetH < 1 || (w <= targetW && h <= targetH))) {
        if (int64_t(w) * targetH < int64_t(h) * targetW) {
            outH = targetH;
            outW = int(int64_t(w) * targetH / h);
        } else {
            outW = targetW;
            outH = int(int64_t(h) * targetW / w);
        }
        outW = std::max(2, outW & ~1);
        outH = std::max(2, outH & ~1);
    }
    const int srcFmt = decoder && decoder->codecContext() ? decoder->codecContext()->pix_fmt : pic->format;

    if (pic->format == AV_PIX_FMT_NV12 && outW == w && outH == h) {
        if (pic->linesize[0] < 1 || pic->linesize[1] < 1 || !pic->data[0] || !pic->data[1]) {
            SPDLOG_WARN("MediaSourceReader: NV12 frame missing planes (strideY={}, strideUV={}) for '{}'",
                        pic->linesize[0], pic->linesize[1], path);
            return AVERROR(EINVAL);
        }
        const auto copyStart = Clock::now();
        const int ch = (h + 1) / 2;
        out->width = w;
        out->height = h;
        out->ptsUs = ptsUs;
        out->isNv12 = true;
        out->strides = {pic->linesize[0], pic->linesize[1], 0};
        out->planes[0].assign(pic->data[0], pic->data[0] + size_t(pic->linesize[0]) * size_t(h));
        out->planes[1].assign(pic->data[1], pic->data[1] + size_t(pic->linesize[1]) * size_t(ch));
        out->planes[2].clear();
        const int64_t copyUs = elapsedUs(copyStart);
        if (downloadUs + copyUs >= 30000 && throttlePass(gConvertNv12LogMs)) {
            SPDLOG_INFO("convert breakdown[NV12 fast]: download={}ms copy={}ms (srcFmt={} postFmt={}, {}x{})",
                        downloadUs / 1000, copyUs / 1000, srcFmt, postFmt, w, h);
        }
        return 0;
    }

    const auto swsStart = Clock::now();
    SwsContext *sws = ensureSwsContext(w, h, pic->format, outW, outH, sourceColourOf(pic));
    if (!sws) return AVERROR(EINVAL);
    const int s0 = roundUp32(outW);
    const int s1 = roundUp32((outW + 1) / 2);
    const int ch = (outH + 1) / 2;
    out->planes[0].assign(size_t(s0) * size_t(outH), 0);
    out->planes[1].assign(size_t(s1) * size_t(ch), 128);
    out->planes[2].assign(size_t(s1) * size_t(ch), 128);
    uint8_t *dst[4] = {out->planes[0].data(), out->planes[1].data(), out->planes[2].data(), nullptr};
    const int dstStride[4] = {s0, s1, s1, 0};
    const int rows = sws_scale(sws, pic->data, pic->linesize, 0, h, dst, dstStride);
    if (rows <= 0) {
        out->planes[0].clear();
        return AVERROR(EINVAL);
    }
    out->width = outW;
    out->height = outH;
    out->ptsUs = ptsUs;
    out->isNv12 = false;
    out->strides = {s0, s1, s1};
    const int64_t swsUs = elapsedUs(swsStart);
    if (downloadUs + swsUs >= 30000 && throttlePass(gConvertSwsLogMs)) {
        SPDLOG_INFO("convert breakdown[sws]: download={}ms sws={}ms (srcFmt={} postFmt={}, src={}x{} dst={}x{})",
                    downloadUs / 1000, swsUs / 1000, srcFmt, postFmt, w, h, outW, outH);
    }
    return 0;
}

// ---- which picture answers a time -------------------------------------------
//
// The picture for a time w (clamped to 0) is the first one, in presentation
// order, at or after acceptFromUs(w): w less the 16 ms tolerance, but never
// before the keyframe a seek to w lands on (the frames in front of it are not
// decoded after that seek). When no picture follows, the last one answers.
// Every path (held picture, forward decoding, seek) answers by this rule, so a
// read gives what a fresh reader gives whatever came before.

const std::vector<int64_t> &MediaSourceReader::Impl::seekKeyframesUs() {
    if (videoStream < 0) return keyframesUs;
    AVStream *st = format->streams[videoStream];
    if (st->time_base.num <= 0 || st->time_base.den <= 0) return keyframesUs;
    const int n = avformat_index_get_entries_count(st);
    if (n == keyframesIndexCount) return keyframesUs;
    keyframesIndexCount = n;
    keyframesUs.clear();
    // Some containers index decode times (B-frames put the first keyframe at a
    // negative decode time); the demuxer seeks on that axis shifted by the
    // first keyframe's presentation delay, so shift the index the same way.
    keyIndexShift = 0;
    presentationKeysUs.clear();
    presentationKeysValid = false;
    for (int i = 0; i < n; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(st, i);
        if (e && (e->flags & AVINDEX_KEYFRAME)) {
            if (firstKeyPts != AV_NOPTS_VALUE) keyIndexShift = firstKeyPts - e->timestamp;
            break;
        }
    }
    for (int i = 0; i < n; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(st, i);
        if (!e || !(e->flags & AVINDEX_KEYFRAME)) continue;
        const int64_t us = toUs(e->timestamp + keyIndexShift, st->time_base);
        if (us >= 0) keyframesUs.push_back(us);
    }
    std::sort(keyframesUs.begin(), keyframesUs.end());
    keyframesUs.erase(std::unique(keyframesUs.begin(), keyframesUs.end()), keyframesUs.end());
    return keyframesUs;
}

int64_t MediaSourceReader::Impl::keyframeAtOrBeforeUs(int64_t us) {
    const auto &keys = seekKeyframesUs();
    auto it = std::upper_bound(keys.begin(), keys.end(), us);
    return it == keys.begin() ? INT64_MIN : *(it - 1);
}

int64_t MediaSourceReader::Impl::acceptFromUs(int64_t wantUs) {
    return std::max(wantUs - kTolUs, keyframeAtOrBeforeUs(wantUs));
}

bool MediaSourceReader::Impl::heldAnswers(int64_t wantUs, int64_t acceptUs, int32_t targetW, int32_t targetH) {
    // Served again only at the size it was converted at: another size is a
    // request of another consumer (a thumbnail beside the preview).
    if (!heldFrame || heldPtsUs == INT64_MIN || heldTargetW != targetW || heldTargetH != targetH) return false;
    if (stillImage) return true;
    if (heldPtsUs >= acceptUs) {
        if (heldPrevUs != INT64_MIN) return heldPrevUs < acceptUs;
        // First picture after its seek: a keyframe, the answer when a seek to
        // wantUs lands on it.
        return keyframeAtOrBeforeUs(wantUs) == heldPtsUs;
    }
    return heldIsLast;
}

void MediaSourceReader::Impl::holdFrame(const AVFrame *answer, int64_t ptsUs, int64_t prevUs, bool isLast,
                                        int32_t targetW, int32_t targetH) {
    if (answer == heldFrame) {
        heldIsLast = heldIsLast || isLast;
        heldTargetW = targetW;
        heldTargetH = targetH;
        return;
    }
    heldPtsUs = INT64_MIN;
    if (!heldFrame) heldFrame = av_frame_alloc();
    if (!heldFrame) return;
    av_frame_unref(heldFrame);
    if (av_frame_ref(heldFrame, answer) != 0) return;
    heldPtsUs = ptsUs;
    heldPrevUs = prevUs;
    heldIsLast = isLast;
    heldTargetW = targetW;
    heldTargetH = targetH;
}

int MediaSourceReader::Impl::readVideoFrameAt(int64_t requestUs, VideoFrameYuv420 *out, int32_t targetW,
                                              int32_t targetH, int64_t scanBudgetUs) {
    if (!isOpen || !out) return AVERROR(EINVAL);
    if (videoStream < 0 || !decoder) return AVERROR_STREAM_NOT_FOUND;
    const auto callStart = Clock::now();
    // Before the start the first picture answers, exactly as at 0.
    const int64_t wantUs = std::max<int64_t>(requestUs, 0);
    int64_t ceiling = strategy == SeekStrategy::Aggressive ? 100000 : 5000000;
    if (scanBudgetUs > 0 && keyframeIntervalUs > 0) ceiling = std::max(ceiling, keyframeIntervalUs);
    const int64_t frameDurUs = info.fps > 0 ? int64_t(1000000.0 / info.fps) : 0;
    const int64_t entryCursor = cursorUs;
    const bool backward = cursorUs != INT64_MIN && wantUs < cursorUs;
    const bool snap = scrubKeyframeSnap && backward && strategy != SeekStrategy::Aggressive;
    const int64_t acceptUs = acceptFromUs(wantUs);

    if (scanBudgetUs > 0) {
        const int64_t nowMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
        int64_t expected = 0;
        gDiagStampMs.compare_exchange_strong(expected, nowMs);
        gDiagCalls.fetch_add(1);
        if (backward) gDiagBackward.fetch_add(1);
    }

    // The held picture answers again (a repeated or slightly earlier request,
    // the end of the clip, a still image) with no seek and no decode.
    if (heldAnswers(wantUs, acceptUs, targetW, targetH) &&
        convertToYuv420(heldFrame, out, heldPtsUs, targetW, targetH) == 0) {
        heldTargetW = targetW;
        heldTargetH = targetH;
        return 0;
    }

    AVFrame *cand = av_frame_alloc();
    AVFrame *stale = av_frame_alloc();
    if (!cand || !stale) {
        av_frame_free(&cand);
        av_frame_free(&stale);
        return AVERROR(ENOMEM);
    }
    bool forward = cursorUs != INT64_MIN && !walkAtEnd && cursorUs < acceptUs && wantUs - cursorUs <= ceiling;
    bool didSeek = false;
    int64_t seekUs = 0;
    int64_t framesDecoded = 0;
    int staleDropped = 0;
    auto decodeStart = Clock::now();
    AVFrame *answer = nullptr;
    int64_t answerUs = 0;
    int64_t answerPrevUs = INT64_MIN;
    bool answerIsLast = false;
    int rc = 0;
    for (int pass = 0; pass < 2 && !answer; ++pass) {
        if (!forward) {
            const auto seekStart = Clock::now();
            seekVideo(wantUs, "MediaSourceReader: av_seek_frame failed: {} (continuing)");
            seekUs = elapsedUs(seekStart);
            didSeek = true;
            if (backward) ceiling = frameDurUs + kTolUs;
            if (scanBudgetUs > 0) gDiagSeeks.fetch_add(1);
        }
        decodeStart = Clock::now();
        staleDropped = 0;
        int64_t staleUs = INT64_MIN;
        int64_t stalePrevUs = INT64_MIN;
        bool haveCand = false;
        int64_t candUs = 0;
        int64_t candPrevUs = INT64_MIN;
        Clock::time_point scanClock;
        av_frame_unref(cand);
        av_frame_unref(stale);

        rc = decodeNextVideoFrameInto(frame);
        if (rc == AVERROR_EOF && forward) {
            // The decoder was already past its last picture: that picture is
            // the answer when it is the one held; otherwise seek for it.
            if (heldFrame && heldPtsUs != INT64_MIN && heldPtsUs == entryCursor) {
                heldIsLast = true;
                answer = heldFrame;
                answerUs = heldPtsUs;
                answerPrevUs = heldPrevUs;
                answerIsLast = true;
                rc = 0;
                break;
            }
            forward = false;
            continue;
        }
        if (rc == AVERROR_EOF) break;
        for (;;) {
            if (rc < 0 && rc != AVERROR_EOF) break;
            if (rc == AVERROR_EOF) {
                if (haveCand) {
                    answer = cand;
                    answerUs = candUs;
                    answerPrevUs = candPrevUs;
                    answerIsLast = true;
                    rc = 0;
                } else if (staleUs != INT64_MIN) {
                    answer = stale;
                    answerUs = staleUs;
                    answerPrevUs = stalePrevUs;
                    rc = 0;
                }
                break;
            }
            ++framesDecoded;
            const int64_t t = cursorUs;
            const int64_t prevUs = walkPrevUs;
            if (!haveCand && t > wantUs + ceiling) {
                if (staleDropped < kStaleDrainBudget) {
                    ++staleDropped;
                    if (staleUs == INT64_MIN || t < staleUs) {
                        av_frame_unref(stale);
                        av_frame_move_ref(stale, frame);
                        staleUs = t;
                        stalePrevUs = prevUs;
                    }
                    av_frame_unref(frame);
                    rc = decodeNextVideoFrameInto(frame);
                    continue;
                }
                if (staleUs != INT64_MIN && staleUs < t) {
                    SPDLOG_WARN("MediaSourceReader: stale-ahead drain budget exhausted -- wantUs={} answeringPtsUs={} "
                                "(walk reached {}) discarded={} ceilingUs={} didSeek={} backward={} entryCursorUs={} "
                                "path={}",
                                wantUs, staleUs, t, staleDropped, ceiling, didSeek, backward, entryCursor, path);
                    answer = stale;
                    answerUs = staleUs;
                    answerPrevUs = stalePrevUs;
                    av_frame_unref(frame);
                    break;
                }
            }
            av_frame_unref(cand);
            av_frame_move_ref(cand, frame);
            candUs = t;
            candPrevUs = prevUs;
            if (!haveCand) scanClock = Clock::now();
            haveCand = true;
            if (snap && didSeek) {
                SPDLOG_TRACE("MediaSourceReader: backward-scrub keyframe-snap wantUs={} keyframePtsUs={} gopBackMs={} "
                             "decode={}ms framesDecoded={} path={}",
                             wantUs, candUs, (wantUs - candUs) / 1000, elapsedUs(decodeStart) / 1000, framesDecoded,
                             path);
                answer = cand;
                break;
            }
            if (candUs >= acceptUs) {
                answer = cand;
                break;
            }
            if (scanBudgetUs > 0 && (entryCursor == INT64_MIN || entryCursor < candUs) &&
                elapsedUs(scanClock) >= scanBudgetUs) {
                SPDLOG_DEBUG("MediaSourceReader: scan budget exceeded wantUs={} gotPtsUs={} elapsedUs={} budgetUs={} "
                             "framesDecoded={} path={}",
                             wantUs, candUs, elapsedUs(scanClock), scanBudgetUs, framesDecoded, path);
                answer = cand;
                break;
            }
            rc = decodeNextVideoFrameInto(frame);
        }
        if (answer == cand) {
            answerUs = candUs;
            answerPrevUs = candPrevUs;
        }
        break;
    }
    av_frame_unref(frame);
    if (scanBudgetUs > 0) gDiagFrames.fetch_add(framesDecoded);

    if (!answer) {
        av_frame_free(&cand);
        av_frame_free(&stale);
        return rc < 0 ? rc : AVERROR_EOF;
    }
    const int64_t decodeUs = elapsedUs(decodeStart);
    const auto convertStart = Clock::now();
    rc = convertToYuv420(answer, out, answerUs, targetW, targetH);
    const int64_t convertUs = elapsedUs(convertStart);
    if (rc == 0) {
        if (staleDropped > 0)
            SPDLOG_TRACE("MediaSourceReader: drained {} stale-ahead frame(s) didSeek={} wantUs={} gotPtsUs={} "
                         "targetW={} path={}",
                         staleDropped, didSeek, wantUs, answerUs, targetW, path);
        holdFrame(answer, answerUs, answerPrevUs, answerIsLast, targetW, targetH);
    }
    av_frame_free(&cand);
    av_frame_free(&stale);

    const int64_t totalUs = elapsedUs(callStart);
    if (totalUs >= 40000 && throttlePass(gSlowReadLogMs)) {
        SPDLOG_DEBUG("MediaSourceReader[{}]: readVideoFrameAt total={}ms (seek={}ms didSeek={}, decode={}ms "
                     "frames={}, convert={}ms) wantUs={} gotPtsUs={} dst={}x{} codec={} gopUs={} strategy={}",
                     modeWord(), totalUs / 1000, seekUs / 1000, didSeek, decodeUs / 1000, framesDecoded,
                     convertUs / 1000, wantUs, answerUs, out->width, out->height, info.videoCodec, keyframeIntervalUs,
                     seekStrategyName(strategy));
    }
    if (scanBudgetUs > 0) {
        const int64_t nowMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
        int64_t stamp = gDiagStampMs.load();
        if (nowMs - stamp >= 1000 && gDiagStampMs.compare_exchange_strong(stamp, nowMs)) {
            SPDLOG_DEBUG("[19342-DIAG] reader 1s: calls={} seeks={} backward={} srcFramesDecoded={} (window={}ms) "
                        "path={}",
                        gDiagCalls.exchange(0), gDiagSeeks.exchange(0), gDiagBackward.exchange(0),
                        gDiagFrames.exchange(0), nowMs - stamp, path);
        }
    }
    return rc;
}

std::vector<MediaSourceReader::ThumbnailResponse>
MediaSourceReader::Impl::readVideoFramesAt(const std::vector<ThumbnailRequest> &requests,
                                           const FrameCallback &onFrame, const std::atomic<bool> *cancel) {
    std::vector<ThumbnailResponse> responses(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) responses[i].wantUs = requests[i].wantUs;
    if (requests.empty()) return responses;
    if (!isOpen) {
        for (auto &r : responses) r.rc = AVERROR(EINVAL);
        return responses;
    }
    if (videoStream < 0 || !decoder) {
        for (auto &r : responses) r.rc = AVERROR_STREAM_NOT_FOUND;
        return responses;
    }
    const auto start = Clock::now();
    std::vector<size_t> order(requests.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    bool sorted = true;
    for (size_t i = 1; i < requests.size(); ++i) {
        if (requests[i].wantUs < requests[i - 1].wantUs) sorted = false;
    }
    if (!sorted) {
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return requests[a].wantUs < requests[b].wantUs; });
        bool expected = false;
        if (gUnsortedWarned.compare_exchange_strong(expected, true))
            SPDLOG_WARN("MediaSourceReader::readVideoFramesAt: requests were not sorted by wantUs; sorted internally. "
                        "Callers should sort before calling for best performance.");
    }
    int64_t window = 5000000;
    if (keyframeIntervalUs >= 1 && 3 * keyframeIntervalUs >= 10000002) window = 3 * keyframeIntervalUs / 2;

    AVFrame *cand = av_frame_alloc();
    if (!cand) {
        for (auto &r : responses) r.rc = AVERROR(ENOMEM);
        return responses;
    }
    // The batch's last picture (the previous answer), kept so that a repeated
    // or end-of-clip request is answered by it as a single read would be.
    bool haveCand = false;
    int64_t candUs = 0;
    int64_t candPrevUs = INT64_MIN;
    bool candIsLast = false;
    int clusters = 0;
    int seeks = 0;
    int64_t decodes = 0;
    bool aborted = false;
    for (size_t idx : order) {
        if (cancel && cancel->load()) {
            aborted = true;
            break;
        }
        const ThumbnailRequest &req = requests[idx];
        ThumbnailResponse &resp = responses[idx];
        const int64_t t = std::max<int64_t>(req.wantUs, 0);
        const int64_t acceptUs = acceptFromUs(t);
        int rc = 0;
        const bool candAnswers =
            haveCand && (candUs >= acceptUs ? (candPrevUs != INT64_MIN ? candPrevUs < acceptUs
                                                                       : keyframeAtOrBeforeUs(t) == candUs)
                                            : candIsLast);
        if (!candAnswers || req.keyframeOnly) {
            bool forward =
                cursorUs != INT64_MIN && !walkAtEnd && cursorUs < acceptUs && t - cursorUs <= window;
            // The previous answer ends the stream when the decoder has nothing after it.
            const bool candIsCursor = haveCand && cursorUs == candUs;
            bool answered = false;
            for (int pass = 0; pass < 2 && !answered; ++pass) {
                bool afterSeek = false;
                if (!forward) {
                    seekVideo(t, "MediaSourceReader::readVideoFramesAt: av_seek_frame failed rc={} (continuing)");
                    ++clusters;
                    ++seeks;
                    afterSeek = true;
                    haveCand = false;
                }
                bool newCand = false;
                int dropped = 0;
                for (;;) {
                    rc = decodeNextVideoFrameInto(frame);
                    if (rc < 0) break;
                    const int64_t ft = cursorUs;
                    if (afterSeek && !newCand && ft > t + window && dropped < 64) {
                        ++dropped;
                        av_frame_unref(frame);
                        continue;
                    }
                    av_frame_unref(cand);
                    av_frame_move_ref(cand, frame);
                    candUs = ft;
                    candPrevUs = walkPrevUs;
                    candIsLast = false;
                    haveCand = newCand = true;
                    ++decodes;
                    if (req.keyframeOnly || candUs >= acceptUs) break;
                }
                if (rc == AVERROR_EOF) {
                    if (newCand || (forward && candIsCursor)) {
                        candIsLast = true;
                        rc = 0;
                    } else if (forward) {
                        forward = false;
                        continue;
                    }
                }
                answered = true;
            }
        }
        if (rc < 0 && rc != AVERROR_EOF) {
            resp.rc = rc;
            resp.ok = false;
            resp.ptsUs = INT64_MIN;
            SPDLOG_WARN("MediaSourceReader::readVideoFramesAt: decode error rc={} at wantUs={}; stopping batch", rc,
                        req.wantUs);
            if (onFrame) onFrame(resp, idx);
            aborted = true;
            break;
        }
        if (haveCand && rc == 0) {
            const int crc = convertToYuv420(cand, &resp.frame, candUs, req.targetW, req.targetH);
            if (crc == 0) {
                resp.ptsUs = candUs;
                resp.ok = true;
                resp.rc = 0;
            } else {
                resp.ok = false;
                resp.rc = crc;
                resp.ptsUs = INT64_MIN;
                if (crc == AVERROR(EAGAIN)) {
                    SPDLOG_INFO("MediaSourceReader::readVideoFramesAt: sw fallback armed mid-batch at wantUs={}; "
                                "stopping batch",
                                req.wantUs);
                    if (onFrame) onFrame(resp, idx);
                    aborted = true;
                    break;
                }
            }
        } else {
            resp.rc = AVERROR_EOF;
            resp.ok = false;
            resp.ptsUs = INT64_MIN;
        }
        if (onFrame) onFrame(resp, idx);
    }
    av_frame_free(&cand);
    const int64_t totalMs = elapsedUs(start) / 1000;
    SPDLOG_INFO("MediaSourceReader: batched {} requests in {} cluster{} total={}ms (avg={}ms/req) seeks={} "
                "decodes={}frames codec={} gopUs={} strategy={} aborted={}",
                requests.size(), clusters, clusters == 1 ? "" : "s", totalMs,
                totalMs / int64_t(responses.size()), seeks, decodes, info.videoCodec, keyframeIntervalUs,
                seekStrategyName(strategy), aborted);
    return responses;
}

// Presentation times of the keyframes. Where the index holds decode times the
// presentation delay of each keyframe is its own (it varies with a variable
// frame rate), so each keyframe packet is read once to learn it; the list is
// kept until the index changes.
std::vector<int64_t> MediaSourceReader::Impl::presentationKeyframesUs() {
    const std::vector<int64_t> &seekKeys = seekKeyframesUs();
    if (keyIndexShift == 0) return seekKeys;
    if (presentationKeysValid) return presentationKeysUs;
    AVStream *st = format->streams[videoStream];
    claimDemuxer(DemuxUser::None);
    const int n = avformat_index_get_entries_count(st);
    for (int i = 0; i < n; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(st, i);
        if (!e || !(e->flags & AVINDEX_KEYFRAME)) continue;
        int64_t pts = e->timestamp + keyIndexShift;
        if (av_seek_frame(format, videoStream, pts, AVSEEK_FLAG_BACKWARD) >= 0) {
            while (av_read_frame(format, packet) >= 0) {
                const bool mine = packet->stream_index == videoStream;
                if (mine && packet->pts != AV_NOPTS_VALUE) pts = packet->pts;
                av_packet_unref(packet);
                if (mine) break;
            }
        }
        const int64_t us = toUs(pts, st->time_base);
        if (us >= 0) presentationKeysUs.push_back(us);
    }
    std::sort(presentationKeysUs.begin(), presentationKeysUs.end());
    presentationKeysUs.erase(std::unique(presentationKeysUs.begin(), presentationKeysUs.end()),
                             presentationKeysUs.end());
    presentationKeysValid = true;
    return presentationKeysUs;
}

std::vector<int64_t> MediaSourceReader::Impl::keyframeTimestamps() {
    if (!isOpen || videoStream < 0) return {};
    AVStream *st = format->streams[videoStream];
    if (st->time_base.num <= 0 || st->time_base.den <= 0) return {};
    const std::vector<int64_t> out = presentationKeyframesUs();
    if (keyframesIndexCount == 0) {
        SPDLOG_DEBUG("MediaSourceReader::getVideoKeyframeTimestampsUs: empty index for '{}' (caller should fall back "
                     "to dense)",
                     path);
    } else if (out.empty() || info.durationUs <= 0) {
        SPDLOG_DEBUG("MediaSourceReader::getVideoKeyframeTimestampsUs: path='{}' keyframes={} (duration unknown)",
                     path, out.size());
    } else {
        const double secs = double(info.durationUs) / 1e6;
        SPDLOG_DEBUG("MediaSourceReader::getVideoKeyframeTimestampsUs: path='{}' keyframes={} duration={:.2f}s "
                     "density={:.4f} kf/s",
                     path, out.size(), secs, double(out.size()) / secs);
    }
    return out;
}
// ---- public wrappers -------------------------------------------------------

MediaSourceReader::MediaSourceReader() : impl_(std::make_unique<Impl>()) {}

MediaSourceReader::~MediaSourceReader() {
    std::lock_guard lock(mutex_);
    impl_.reset();
}

int MediaSourceReader::open(const std::string &path) {
    std::lock_guard lock(mutex_);
    return impl_->open(path);
}

void MediaSourceReader::close() {
    std::lock_guard lock(mutex_);
    impl_->reset();
    impl_->allocScratch();
}

bool MediaSourceReader::isOpen() const {
    std::lock_guard lock(mutex_);
    return impl_->isOpen;
}

MediaSourceReader::Info MediaSourceReader::info() const {
    std::lock_guard lock(mutex_);
    return impl_->isOpen ? impl_->info : Info{};
}

int64_t MediaSourceReader::keyframeIntervalUs() const {
    std::lock_guard lock(mutex_);
    return impl_->keyframeIntervalUs;
}

std::vector<int64_t> MediaSourceReader::getVideoKeyframeTimestampsUs() {
    std::lock_guard lock(mutex_);
    return impl_->keyframeTimestamps();
}

int MediaSourceReader::readVideoFrameAt(int64_t wantUs, VideoFrameYuv420 *out, int32_t targetW, int32_t targetH,
                                        int64_t scanBudgetUs) {
    std::lock_guard lock(mutex_);
    return impl_->readVideoFrameAt(wantUs, out, targetW, targetH, scanBudgetUs);
}

int MediaSourceReader::readVideoFrameAtNativeSize(int64_t wantUs, VideoFrameYuv420 *out) {
    return readVideoFrameAt(wantUs, out, 0, 0, 0);
}

std::vector<MediaSourceReader::ThumbnailResponse>
MediaSourceReader::readVideoFramesAt(const std::vector<ThumbnailRequest> &requests, const FrameCallback &onFrame,
                                     const std::atomic<bool> *cancel) {
    if (requests.empty()) return {};
    std::lock_guard lock(mutex_);
    return impl_->readVideoFramesAt(requests, onFrame, cancel);
}

int MediaSourceReader::readAudioPcmAt(int64_t timeUs, int32_t frames, AudioPcmS16 *out, int *status) {
    std::lock_guard lock(mutex_);
    return impl_->readAudioPcmAt(timeUs, frames, out, status);
}

void MediaSourceReader::setTargetAudioFormat(int32_t sampleRate, int32_t channels) {
    std::lock_guard lock(mutex_);
    impl_->setTargetAudioFormat(sampleRate, channels);
}

void MediaSourceReader::setForceSoftwareDecode(bool force) {
    std::lock_guard lock(mutex_);
    if (impl_->isOpen) {
        SPDLOG_WARN("MediaSourceReader::setForceSoftwareDecode({}): reader already open for '{}'; ignored. Set the "
                    "flag BEFORE open() to take effect.",
                    force, impl_->path);
        return;
    }
    impl_->forceSoftware = force;
}

void MediaSourceReader::setHwModeOverride(HwModeList modes) {
    std::lock_guard lock(mutex_);
    if (impl_->isOpen) {
        SPDLOG_WARN("MediaSourceReader::setHwModeOverride: reader already open for '{}'; ignored", impl_->path);
        return;
    }
    impl_->hwModeOverride = std::move(modes);
}

void MediaSourceReader::setSeekStrategy(SeekStrategy strategy) {
    std::lock_guard lock(mutex_);
    impl_->strategy = strategy;
    impl_->strategyOverridden = true;
}

void MediaSourceReader::resetSeekStrategyToAuto() {
    std::lock_guard lock(mutex_);
    impl_->strategyOverridden = false;
    if (impl_->isOpen) impl_->strategy = impl_->automaticStrategy();
}

void MediaSourceReader::setScrubKeyframeSnap(bool enabled) {
    std::lock_guard lock(mutex_);
    impl_->scrubKeyframeSnap = enabled;
}

SeekStrategy MediaSourceReader::seekStrategy() const {
    std::lock_guard lock(mutex_);
    return impl_->strategy;
}

HwDecodeMode MediaSourceReader::videoDecodeMode() const {
    std::lock_guard lock(mutex_);
    return impl_->decoder ? impl_->decoder->mode() : HwDecodeMode::Software;
}

MediaSourceReader::Stats MediaSourceReader::stats() const {
    std::lock_guard lock(mutex_);
    return impl_->stats;
}

// ---- creation time ---------------------------------------------------------

int64_t parseCreationTimeMs(const std::string &text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return 0;
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return 0;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    int64_t secs = int64_t(timegm(&tm));
    size_t pos = size_t(used);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    }
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const char sign = text[pos];
        int oh = 0, om = 0;
        const char *rest = text.c_str() + pos + 1;
        if (std::sscanf(rest, "%2d:%2d", &oh, &om) == 2 || std::sscanf(rest, "%2d%2d", &oh, &om) == 2) {
            const int64_t offset = int64_t(oh) * 3600 + int64_t(om) * 60;
            secs += sign == '+' ? -offset : offset;
        }
    }
    if (secs <= 0) return 0;
    return secs * 1000;
}

int64_t probeMediaCreationTimeMs(const std::string &path) {
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
        SPDLOG_DEBUG("probeMediaCreationTimeMs: cannot open '{}'", path);
        return 0;
    }
    int64_t result = 0;
    if (const AVDictionaryEntry *e = av_dict_get(fmt->metadata, "creation_time", nullptr, 0))
        result = parseCreationTimeMs(e->value);
    for (unsigned i = 0; result == 0 && i < fmt->nb_streams; ++i) {
        if (const AVDictionaryEntry *e = av_dict_get(fmt->streams[i]->metadata, "creation_time", nullptr, 0))
            result = parseCreationTimeMs(e->value);
    }
    avformat_close_input(&fmt);
    return result;
}

} // namespace jx
