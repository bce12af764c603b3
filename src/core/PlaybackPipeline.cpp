#include "core/PlaybackPipeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "av/AVDecoder.h"
#include "av/AVDemuxer.h"
#include "core/BoundedQueue.h"
#include "core/GreenFrameCheck.h"
#include "core/SourceColour.h"
#include "utils/Log.h"
#include "utils/WorkerThread.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

namespace jx {
namespace {

constexpr int64_t kStaleLeakUs = 10000000; // frames this far past a seek target are leftovers
constexpr int32_t kDropCapPerTick = 8;
constexpr int32_t kTelemetryEveryTicks = 240;
constexpr size_t kGopHistory = 10;
constexpr int kWorkerWaitMs = 50;

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t toUs(int64_t ts, AVRational tb)
{
    return av_rescale_q(ts, tb, AVRational{1, 1000000});
}

std::string errText(int rc, size_t size = 64)
{
    std::string buf(size, '\0');
    av_strerror(rc, buf.data(), buf.size());
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

void updatePeak(std::atomic<int32_t> &peak, int32_t depth)
{
    int32_t seen = peak.load(std::memory_order_relaxed);
    while (depth > seen && !peak.compare_exchange_weak(seen, depth, std::memory_order_relaxed)) {
    }
}

int32_t roundUp32(int32_t v)
{
    return (v + 31) & ~31;
}

} // namespace

int64_t PlaybackPipeline::computeSyncTolerance(double fps)
{
    if (!(fps > 0))
        return 20833;
    const auto half = static_cast<int64_t>((1000000.0 / fps) * 0.5);
    return std::clamp<int64_t>(half, 16000, 40000);
}

// Who touches what. "owner" is the thread that calls the public operations;
// "demux", "video" and "audio" are the three workers.
class PlaybackPipeline::Impl {
public:
    explicit Impl(const Capacities &caps) : capacities(caps) {}
    ~Impl() { shutdown(); }

    bool open(const std::string &path);
    // Copies the stream's parameters and opens its decoder; on failure neither is kept.
    void openStreamDecoder(const AVStream *st, const char *kind, int32_t &index, AVRational &timeBase,
                           AVCodecParameters *&params, std::unique_ptr<AVDecoder> &decoder);
    void shutdown();
    void seek(int64_t globalUs);
    RenderTickResult renderTick(int64_t audioUs, bool force);

    void runDemux();
    void runVideoDecode();
    void runAudioDecode();
    void waitWhilePaused(Worker worker, const char *who);
    // Demux at the end of the file: sleeps until a seek, a pause or the stop.
    void waitAtEndOfFile();
    void wakeDemux();
    int onVideoFrame(AVFrame *frame, uint64_t serial);
    int onAudioFrame(AVFrame *frame, uint64_t serial);
    void requestReseek(int64_t resumeUs);
    bool convertFrameToYuv420(const AVFrame *frame, int64_t ptsUs, VideoFrameYuv420 &out);
    void logTelemetry();

    // --- Source: written by open/shutdown on the owner while no worker runs; read-only for workers.
    std::unique_ptr<AVDemuxer> demuxer;
    std::unique_ptr<AVDecoder> videoDecoder; // used by the video thread while it runs
    std::unique_ptr<AVDecoder> audioDecoder; // used by the audio thread while it runs
    AVCodecParameters *videoParams = nullptr;
    AVCodecParameters *audioParams = nullptr;
    int32_t videoStreamIndex = -1;
    int32_t audioStreamIndex = -1;
    AVRational videoTimeBase{0, 1};
    AVRational audioTimeBase{0, 1};

    // --- Queues: each has its own lock. Producers: demux (packets), video/audio (frames).
    // Consumers: video/audio (packets), owner (videoFrames); audioFrames is only counted.
    Capacities capacities;
    BoundedQueue<AVPacket> videoPackets;
    BoundedQueue<AVPacket> audioPackets;
    BoundedQueue<AVFrame> videoFrames;
    BoundedQueue<AVFrame> audioFrames;
    std::atomic<int32_t> videoPacketPeak{0}, audioPacketPeak{0}, videoFramePeak{0}, audioFramePeak{0};

    // --- Threads and parking. playing is written under parkMutex by play, pause
    // and shutdown, so a parked worker (or the demux waiting at the end of the
    // file) cannot miss the wake-up.
    WorkerThread demuxThread, videoThread, audioThread;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> playing{false};
    std::mutex parkMutex;
    std::condition_variable parkCondition;
    std::array<std::atomic<bool>, 3> parked{}; // by Worker: inside waitWhilePaused
    bool demuxNudged = false; // under parkMutex: a seek was queued since the demux last looked

    // --- Seeks. pendingSeekUs/pendingSerial: guarded by seekMutex (owner and video
    // write, demux takes). seekSerial: bumped by every seek (owner, video re-seek);
    // packets and frames carry the serial they were made under, and consumers drop
    // entries of an older serial: a producer blocked on a full queue appends its
    // item after the seek emptied the queue, and that item must never be shown.
    std::mutex seekMutex;
    int64_t pendingSeekUs = -1;
    uint64_t pendingSerial = 0;
    std::atomic<uint64_t> seekSerial{0};
    std::atomic<int64_t> seekTargetUs{-1};        // owner and video write; sinks and owner read
    std::atomic<bool> videoFlushPending{false};   // owner/video set; video consumes
    std::atomic<bool> audioFlushPending{false};   // owner sets; audio consumes
    bool eofSent = false;                          // demux only
    // The seek serial whose end marker the video decoder has drained (video writes).
    std::atomic<uint64_t> videoEndSerial{std::numeric_limits<uint64_t>::max()};

    // --- Audio target (owner only).
    int32_t targetSampleRate = 48000;
    int32_t targetChannels = 2;

    // --- Video conversion. hwTransferFrame, hwTransferFailed, hwTransferFailStreak: video only.
    // The scaler and its key: owner only.
    AVFrame *hwTransferFrame = nullptr;
    bool hwTransferFailed = false;
    int32_t hwTransferFailStreak = 0;
    SwsContext *sws = nullptr;
    std::array<int, 5> swsKey{0, 0, -1, 0, 0};
    SourceColour swsColour;

    // --- Synchronisation: the two windows are set by open before the workers start.
    int64_t displayLookaheadUs = 20833;
    int64_t syncToleranceUs = 20833;
    std::atomic<int64_t> lastDisplayedPtsUs{-1}; // owner writes; video reads for its resume point

    // --- Counters (atomics, never reset); tickCounter: owner only.
    std::atomic<int32_t> displayed{0}, dropped{0}, dups{0};
    int32_t tickCounter = 0;
    std::atomic<int64_t> decodeUsTotal{0}, hwTransferUsTotal{0}, hwTransferFrames{0};

    // --- Timing (steady clock ms). The anchors are consumed by exchange with -1.
    std::atomic<int64_t> seekIssuedAtMs{-1};
    std::atomic<int64_t> coldStartAnchorMs{-1};
    int64_t lastGopMs = -1;   // owner only
    std::atomic<int64_t> coldStartMs{-1}; // owner writes; read by the owner's getters
    std::mutex gopMutex;
    std::deque<int64_t> gopHistory; // guarded by gopMutex

    // --- Last frame shown, guarded by lastFrameMutex.
    mutable std::mutex lastFrameMutex;
    std::optional<VideoFrameYuv420> lastFrame;
};

void PlaybackPipeline::Impl::openStreamDecoder(const AVStream *st, const char *kind, int32_t &index,
                                               AVRational &timeBase, AVCodecParameters *&params,
                                               std::unique_ptr<AVDecoder> &decoder)
{
    index = st->index;
    timeBase = st->time_base;
    params = avcodec_parameters_alloc();
    const int copied = params ? avcodec_parameters_copy(params, st->codecpar) : AVERROR(ENOMEM);
    const int rc = copied < 0 ? copied : (decoder = std::make_unique<AVDecoder>(params))->open();
    if (rc < 0) {
        SPDLOG_ERROR("PlaybackPipeline: {} decoder open failed rc={}", kind, rc);
        decoder.reset();
        avcodec_parameters_free(&params);
    }
}

bool PlaybackPipeline::Impl::open(const std::string &path)
{
    if (demuxer) {
        SPDLOG_WARN("PlaybackPipeline::open called twice on '{}'", path);
        return false;
    }
    demuxer = std::make_unique<AVDemuxer>(path);
    const int rc = demuxer->open();
    if (rc < 0) {
        SPDLOG_ERROR("PlaybackPipeline: demuxer open failed for '{}' rc={}", path, rc);
        demuxer.reset();
        return false;
    }
    AVFormatContext *fmt = demuxer->formatContext;
    if (demuxer->videoStreamIndex >= 0) {
        const AVStream *st = fmt->streams[demuxer->videoStreamIndex];
        openStreamDecoder(st, "video", videoStreamIndex, videoTimeBase, videoParams, videoDecoder);
        double fps = 24.0;
        if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
            fps = av_q2d(st->avg_frame_rate);
        else if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0)
            fps = av_q2d(st->r_frame_rate);
        displayLookaheadUs = static_cast<int64_t>((1000000.0 / fps) * 0.5);
        syncToleranceUs = computeSyncTolerance(fps);
        SPDLOG_DEBUG("PlaybackPipeline: fps={:.3f} display_lookahead={}us sync_tolerance={}us", fps,
                     displayLookaheadUs, syncToleranceUs);
    }
    if (demuxer->audioStreamIndex >= 0) {
        openStreamDecoder(fmt->streams[demuxer->audioStreamIndex], "audio", audioStreamIndex, audioTimeBase,
                          audioParams, audioDecoder);
    }
    if (!videoDecoder && !audioDecoder) {
        SPDLOG_ERROR("PlaybackPipeline: source '{}' has neither video nor audio", path);
        demuxer.reset();
        return false;
    }

    videoPackets.setCapacity(capacities.videoPackets);
    audioPackets.setCapacity(capacities.audioPackets);
    videoFrames.setCapacity(capacities.videoFrames);
    audioFrames.setCapacity(capacities.audioFrames);
    audioFrames.setDropNewestWhenFull(true);
    videoPackets.reopen();
    audioPackets.reopen();
    videoFrames.reopen();
    audioFrames.reopen();
    {
        std::lock_guard lock(seekMutex);
        pendingSeekUs = -1;
        pendingSerial = seekSerial.load();
    }
    seekTargetUs = -1;
    videoFlushPending = false;
    audioFlushPending = false;
    eofSent = false;
    stopRequested = false;
    playing = false;

    demuxThread = WorkerThread("PlaybackDemux", [this](std::stop_token) { runDemux(); });
    if (videoDecoder)
        videoThread = WorkerThread("PlaybackVideo", [this](std::stop_token) { runVideoDecode(); });
    if (audioDecoder)
        audioThread = WorkerThread("PlaybackAudio", [this](std::stop_token) { runAudioDecode(); });
    SPDLOG_INFO("PlaybackPipeline: opened '{}' video={} audio={}", path, videoDecoder ? "yes" : "no",
                audioDecoder ? "yes" : "no");
    return true;
}

void PlaybackPipeline::Impl::waitWhilePaused(Worker worker, const char *who)
{
    SPDLOG_TRACE("[{}] park", who);
    std::unique_lock lock(parkMutex);
    parked[size_t(worker)] = true;
    parkCondition.wait(lock, [&] { return playing.load() || stopRequested.load(); });
    parked[size_t(worker)] = false;
    SPDLOG_TRACE("[{}] wake playing={} stop={}", who, playing.load(), stopRequested.load());
}

void PlaybackPipeline::Impl::waitAtEndOfFile()
{
    std::unique_lock lock(parkMutex);
    parkCondition.wait(lock, [&] { return stopRequested.load() || !playing.load() || std::exchange(demuxNudged, false); });
}

void PlaybackPipeline::Impl::wakeDemux()
{
    {
        std::lock_guard lock(parkMutex);
        demuxNudged = true;
    }
    parkCondition.notify_all();
}

void PlaybackPipeline::Impl::runDemux()
{
    AVPacket *pkt = av_packet_alloc();
    if (!pkt) {
        SPDLOG_ERROR("PlaybackPipeline: demux thread av_packet_alloc failed");
        return;
    }
    const bool video = videoDecoder != nullptr;
    const bool audio = audioDecoder != nullptr;
    uint64_t serial = 0;
    {
        std::lock_guard lock(seekMutex);
        serial = pendingSerial;
    }
    bool firstAfterSeek = false;
    while (!stopRequested) {
        if (!playing) {
            SPDLOG_TRACE("[runDemux] pausing");
            waitWhilePaused(Worker::Demux, "runDemux");
            if (stopRequested)
                break;
            SPDLOG_TRACE("[runDemux] resumed");
        }
        int64_t seekUs = -1;
        uint64_t takenSerial = serial;
        {
            std::lock_guard lock(seekMutex);
            seekUs = pendingSeekUs;
            pendingSeekUs = -1;
            takenSerial = pendingSerial;
        }
        if (takenSerial != serial) {
            // A seek (possibly to a negative time, which only empties) happened:
            // everything read from now on belongs to it.
            serial = takenSerial;
        }
        if (seekUs >= 0) {
            SPDLOG_TRACE("[runDemux] servicing pending seek seekUs={}", seekUs);
            const int anchor = video ? videoStreamIndex : audioStreamIndex;
            const AVRational tb = video ? videoTimeBase : audioTimeBase;
            const int rc = demuxer->seek(anchor, av_rescale_q(seekUs, AVRational{1, 1000000}, tb));
            if (rc < 0) {
                SPDLOG_WARN("PlaybackPipeline: seek failed rc={} '{}' anchor={} us={}", rc, errText(rc), anchor, seekUs);
            } else {
                seekIssuedAtMs = nowMs();
                SPDLOG_TRACE("[{}] demux-seek issued seekUs={} anchor={}", "runDemux", seekUs, anchor);
            }
            if (video)
                videoPackets.clear();
            if (audio)
                audioPackets.clear();
            eofSent = false;
            firstAfterSeek = true;
        }
        const int rc = demuxer->readPacket(pkt);
        if (rc == AVERROR_EOF) {
            if (!eofSent) {
                if (video)
                    videoPackets.pushEndMarker(serial);
                if (audio)
                    audioPackets.pushEndMarker(serial);
                eofSent = true;
            }
            waitAtEndOfFile();
            continue;
        }
        if (rc < 0) {
            SPDLOG_DEBUG("PlaybackPipeline: read_frame rc={} '{}'", rc, errText(rc));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            av_packet_unref(pkt);
            continue;
        }
        if (video && pkt->stream_index == videoStreamIndex) {
            if (firstAfterSeek) {
                SPDLOG_DEBUG("[{}] DIAG first post-seek video pkt ptsUs={} dtsUs={} keyframe={}", "runDemux",
                             pkt->pts != AV_NOPTS_VALUE ? toUs(pkt->pts, videoTimeBase) : -1,
                             pkt->dts != AV_NOPTS_VALUE ? toUs(pkt->dts, videoTimeBase) : -1,
                             (pkt->flags & AV_PKT_FLAG_KEY) != 0);
            }
            videoPackets.push(pkt, serial); // back-pressure stops the reader here
            updatePeak(videoPacketPeak, videoPackets.size());
            firstAfterSeek = false;
        } else if (audio && pkt->stream_index == audioStreamIndex) {
            audioPackets.push(pkt, serial);
            updatePeak(audioPacketPeak, audioPackets.size());
        }
        av_packet_unref(pkt);
    }
    if (video)
        videoPackets.pushEndMarker(serial);
    if (audio)
        audioPackets.pushEndMarker(serial);
    av_packet_free(&pkt);
}

void PlaybackPipeline::Impl::requestReseek(int64_t resumeUs)
{
    const int64_t target = std::max<int64_t>(resumeUs, 0);
    std::unique_lock lock(seekMutex);
    const uint64_t serial = seekSerial.fetch_add(1) + 1;
    seekTargetUs = target;
    pendingSeekUs = target;
    pendingSerial = serial;
    videoFlushPending = true;
    lock.unlock();
    wakeDemux();
}

void PlaybackPipeline::Impl::runVideoDecode()
{
    while (!stopRequested) {
        if (!playing) {
            SPDLOG_TRACE("[runVideoDecode] pausing");
            waitWhilePaused(Worker::VideoDecode, "runVideoDecode");
            if (stopRequested)
                break;
            SPDLOG_TRACE("[runVideoDecode] resumed");
        }
        if (videoFlushPending.exchange(false)) {
            videoDecoder->flush();
            SPDLOG_DEBUG("[{}] DIAG video-decoder flush (seekTarget={})", "runVideoDecode", seekTargetUs.load());
        }
        BoundedQueue<AVPacket>::Entry entry;
        if (!videoPackets.pop(entry, kWorkerWaitMs))
            continue;
        if (entry.serial != seekSerial.load()) {
            // Read before the latest seek: its pictures would be from the old position.
            if (entry.item)
                av_packet_free(&entry.item);
            continue;
        }
        // A seek may have armed the flush while this thread waited in pop; the
        // packet in hand is then the first of the new position (its key frame),
        // so the decoder must be flushed before it, not after it.
        if (videoFlushPending.exchange(false)) {
            videoDecoder->flush();
            SPDLOG_DEBUG("[{}] DIAG video-decoder flush (seekTarget={})", "runVideoDecode", seekTargetUs.load());
        }
        const auto start = nowUs();
        const uint64_t serial = entry.serial;
        const int rc = videoDecoder->decode(entry.item, [this, serial](AVFrame *f) { return onVideoFrame(f, serial); });
        if (!entry.item)
            videoEndSerial = serial; // every picture of the stream has been handed on
        decodeUsTotal += nowUs() - start;
        SPDLOG_TRACE("[{}] decode-call done durUs={} vPktQ={} vFrameQ={}", "runVideoDecode", nowUs() - start,
                     videoPackets.size(), videoFrames.size());
        int64_t resumeUs = lastDisplayedPtsUs.load();
        if (entry.item && entry.item->pts != AV_NOPTS_VALUE) {
            const int64_t us = toUs(entry.item->pts, videoTimeBase);
            if (us >= 0)
                resumeUs = us;
        }
        if (entry.item)
            av_packet_free(&entry.item);

        if (videoDecoder->hwRejected()) {
            videoDecoder->retryNextHwCandidate();
            requestReseek(resumeUs);
            continue;
        }
        if (!hwTransferFailed) {
            hwTransferFailStreak = 0;
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
                SPDLOG_DEBUG("PlaybackPipeline: video decode rc={} '{}'", rc, errText(rc));
            continue;
        }
        hwTransferFailed = false;
        if (++hwTransferFailStreak < 3)
            continue;
        SPDLOG_WARN("PlaybackPipeline: {} consecutive hwframe_transfer failures -- falling back to software decode",
                    hwTransferFailStreak);
        hwTransferFailStreak = 0;
        videoDecoder->fallbackToSoftware();
        requestReseek(resumeUs);
    }
}

int PlaybackPipeline::Impl::onVideoFrame(AVFrame *frame, uint64_t serial)
{
    const int64_t raw = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
    const bool hasTime = raw != AV_NOPTS_VALUE;
    const int64_t timeUs = hasTime ? toUs(raw, videoTimeBase) : 0;
    const int64_t target = seekTargetUs.load();
    if (target >= 0)
        SPDLOG_DEBUG("[{}] DIAG catchup-window framePtsUs={} seekTarget={} gate={} vFrameQ={}", "operator ()",
                     hasTime ? timeUs : -1, target, videoFlushPending.load(), videoFrames.size());
    if (videoFlushPending || serial != seekSerial.load())
        return 0;
    if (target >= 0 && hasTime) {
        if (timeUs < target) {
            SPDLOG_TRACE("[{}] post-seek catchup-drop ptsUs={} seekTarget={}", "operator ()", timeUs, target);
            return 0;
        }
        if (timeUs - target > kStaleLeakUs) {
            SPDLOG_DEBUG("[{}] post-seek stale-leak drop ptsUs={} seekTarget={} aheadUs={}", "operator ()", timeUs,
                         target, timeUs - target);
            return 0;
        }
        SPDLOG_TRACE("[{}] post-seek first-deliver ptsUs={} seekTarget={} gapUs={}", "operator ()", timeUs, target,
                     timeUs - target);
        int64_t expected = target;
        seekTargetUs.compare_exchange_strong(expected, -1);
    }
    AVFrame *out = frame;
    if (videoDecoder->isHardwareFrame(frame)) {
        if (!hwTransferFrame)
            hwTransferFrame = av_frame_alloc();
        av_frame_unref(hwTransferFrame);
        const auto start = nowUs();
        const int rc = videoDecoder->transferFrame(hwTransferFrame, frame);
        hwTransferUsTotal += nowUs() - start;
        ++hwTransferFrames;
        if (rc < 0) {
            SPDLOG_WARN("PlaybackPipeline: hwframe_transfer rc={}", rc);
            hwTransferFailed = true;
            return rc;
        }
        hwTransferFrame->pts = frame->pts;
        hwTransferFrame->pkt_dts = frame->pkt_dts;
        hwTransferFrame->best_effort_timestamp = frame->best_effort_timestamp;
        out = hwTransferFrame;
    }
    if (out->format == AV_PIX_FMT_NV12 && out->data[1] &&
        isGreenNv12Frame(out->data[1], out->linesize[1], out->width, out->height)) {
        SPDLOG_WARN("PlaybackPipeline: NVDEC green-frame artifact (UV all-zero, ptsUs={}); dropping", timeUs);
        return 0;
    }
    out->pts = raw;
    videoFrames.push(out, serial);
    updatePeak(videoFramePeak, videoFrames.size());
    return 0;
}

void PlaybackPipeline::Impl::runAudioDecode()
{
    while (!stopRequested) {
        if (!playing) {
            waitWhilePaused(Worker::AudioDecode, "runAudioDecode");
            if (stopRequested)
                break;
        }
        if (audioFlushPending.exchange(false))
            audioDecoder->flush();
        BoundedQueue<AVPacket>::Entry entry;
        if (!audioPackets.pop(entry, kWorkerWaitMs))
            continue;
        if (entry.serial != seekSerial.load()) {
            if (entry.item)
                av_packet_free(&entry.item);
            continue;
        }
        if (audioFlushPending.exchange(false))
            audioDecoder->flush();
        const auto start = nowUs();
        const uint64_t serial = entry.serial;
        const int rc = audioDecoder->decode(entry.item, [this, serial](AVFrame *f) { return onAudioFrame(f, serial); });
        decodeUsTotal += nowUs() - start;
        SPDLOG_TRACE("[{}] decode-call done durUs={} aPktQ={} aFrameQ={}", "runAudioDecode", nowUs() - start,
                     audioPackets.size(), audioFrames.size());
        if (entry.item)
            av_packet_free(&entry.item);
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
            SPDLOG_DEBUG("PlaybackPipeline: audio decode rc={} '{}'", rc, errText(rc));
    }
}

int PlaybackPipeline::Impl::onAudioFrame(AVFrame *frame, uint64_t serial)
{
    if (audioFlushPending || serial != seekSerial.load())
        return 0;
    const int64_t raw = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
    const int64_t target = seekTargetUs.load();
    if (target >= 0 && raw != AV_NOPTS_VALUE && toUs(raw, audioTimeBase) < target)
        return 0; // the audio side never clears the target
    audioFrames.push(frame, serial);
    updatePeak(audioFramePeak, audioFrames.size());
    return 0;
}

void PlaybackPipeline::Impl::seek(int64_t globalUs)
{
    SPDLOG_DEBUG("PlaybackPipeline::seek globalUs={}", globalUs);
    // The serial first: whatever a blocked producer appends after the clears
    // below carries the old serial and is dropped by its consumer.
    const uint64_t serial = seekSerial.fetch_add(1) + 1;
    seekTargetUs = globalUs;
    if (videoDecoder)
        videoFlushPending = true;
    if (audioDecoder)
        audioFlushPending = true;
    videoPackets.clear();
    audioPackets.clear();
    videoFrames.clear();
    audioFrames.clear();
    lastDisplayedPtsUs = -1;
    {
        std::lock_guard lock(lastFrameMutex);
        lastFrame.reset();
    }
    {
        std::lock_guard lock(seekMutex);
        pendingSeekUs = globalUs;
        pendingSerial = serial;
    }
    wakeDemux();
}

bool PlaybackPipeline::Impl::convertFrameToYuv420(const AVFrame *f, int64_t ptsUs, VideoFrameYuv420 &out)
{
    if (f->width <= 0 || f->height <= 0)
        return false;
    const int w = f->width;
    const int h = f->height;
    const int chromaRows = (h + 1) / 2;
    out = VideoFrameYuv420{};
    out.width = w;
    out.height = h;
    out.ptsUs = ptsUs;
    if (f->format == AV_PIX_FMT_NV12) {
        if (f->linesize[0] <= 0 || f->linesize[1] <= 0 || !f->data[0] || !f->data[1])
            return false;
        out.isNv12 = true;
        out.planes[0].assign(f->data[0], f->data[0] + size_t(h) * size_t(f->linesize[0]));
        out.planes[1].assign(f->data[1], f->data[1] + size_t(chromaRows) * size_t(f->linesize[1]));
        out.strides = {f->linesize[0], f->linesize[1], 0};
        return true;
    }
    const SourceColour colour = sourceColourOf(f);
    const std::array<int, 5> key{w, h, f->format, w, h};
    if (!sws || key != swsKey || !(colour == swsColour)) {
        sws_freeContext(sws);
        // Into the one convention the draw programs read.
        sws = makeSourceScaler(w, h, f->format, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, colour);
        if (!sws) {
            swsKey = {0, 0, -1, 0, 0};
            SPDLOG_ERROR("PlaybackPipeline: sws_getContext failed src={}x{} fmt={} dst={}x{}", w, h, f->format, w, h);
            return false;
        }
        swsKey = key;
        swsColour = colour;
    }
    const int32_t ys = roundUp32(w);
    const int32_t cs = roundUp32((w + 1) / 2);
    out.planes[0].resize(size_t(ys) * h);
    out.planes[1].resize(size_t(cs) * chromaRows);
    out.planes[2].resize(size_t(cs) * chromaRows);
    out.strides = {ys, cs, cs};
    uint8_t *dst[4] = {out.planes[0].data(), out.planes[1].data(), out.planes[2].data(), nullptr};
    int dstStride[4] = {ys, cs, cs, 0};
    return sws_scale(sws, f->data, f->linesize, 0, h, dst, dstStride) > 0;
}

PlaybackPipeline::RenderTickResult PlaybackPipeline::Impl::renderTick(int64_t audioUs, bool force)
{
    RenderTickResult result;
    result.audioUs = audioUs;
    if (!videoDecoder)
        return result;
    if (++tickCounter >= kTelemetryEveryTicks) {
        tickCounter = 0;
        logTelemetry();
    }
    for (;;) {
        BoundedQueue<AVFrame>::Entry head;
        if (!videoFrames.peek(head)) {
            result.ptsUs = 0;
            result.deltaUs = 0;
            ++dups;
            return result;
        }
        if (head.serial != seekSerial.load() || !head.item) {
            // Appended by a producer that was blocked across a seek: never shown.
            BoundedQueue<AVFrame>::Entry stale;
            if (videoFrames.pop(stale, 0) && stale.item)
                av_frame_free(&stale.item);
            continue;
        }
        const int64_t ptsUs = head.item->pts != AV_NOPTS_VALUE ? toUs(head.item->pts, videoTimeBase) : 0;
        const int64_t deltaUs = ptsUs - audioUs;
        result.ptsUs = ptsUs;
        result.deltaUs = deltaUs;
        SPDLOG_TRACE("[{}] sync headPtsUs={} audioUs={} deltaUs={} lookaheadUs={} tolUs={} drops={}", "renderTick",
                     ptsUs, audioUs, deltaUs, displayLookaheadUs, syncToleranceUs, result.drops);
        if (!force && deltaUs > displayLookaheadUs) {
            ++dups;
            return result;
        }
        auto countDrop = [&]() {
            ++result.drops;
            ++dropped;
            if (result.drops > kDropCapPerTick) {
                // A busy machine makes the preview late; dropping is how it
                // catches up, and the dropped count is on the tick's result.
                SPDLOG_DEBUG("PlaybackPipeline::renderTick: drop cap hit ({} per tick) audioUs={} -- audio clock "
                            "stalled or producer flooded",
                            kDropCapPerTick, audioUs);
                ++dups;
                return true;
            }
            return false;
        };
        BoundedQueue<AVFrame>::Entry taken;
        if (!force && deltaUs < -syncToleranceUs) {
            if (videoFrames.pop(taken, 0) && taken.item)
                av_frame_free(&taken.item);
            if (countDrop())
                return result;
            continue;
        }
        if (!videoFrames.pop(taken, 0) || !taken.item)
            return result;
        VideoFrameYuv420 picture;
        const bool ok = convertFrameToYuv420(taken.item, ptsUs, picture);
        av_frame_free(&taken.item);
        if (!ok) {
            SPDLOG_WARN("PlaybackPipeline::renderTick: convertFrameToYuv420 failed pts={}", ptsUs);
            if (countDrop())
                return result;
            continue;
        }
        lastDisplayedPtsUs = ptsUs;
        ++displayed;
        const int64_t anchor = coldStartAnchorMs.exchange(-1);
        if (anchor >= 0) {
            coldStartMs = nowMs() - anchor;
            if (coldStartMs < 150)
                SPDLOG_DEBUG("PlaybackPipeline: cold-start {} ms", coldStartMs.load());
            else
                SPDLOG_INFO("PlaybackPipeline: cold-start {} ms (>=150 ms threshold)", coldStartMs.load());
        }
        const int64_t issued = seekIssuedAtMs.exchange(-1);
        if (issued >= 0) {
            lastGopMs = nowMs() - issued;
            SPDLOG_TRACE("[{}] seek->display gopMs={}", "renderTick", lastGopMs);
            std::lock_guard lock(gopMutex);
            gopHistory.push_back(lastGopMs);
            if (gopHistory.size() > kGopHistory)
                gopHistory.pop_front();
        }
        {
            std::lock_guard lock(lastFrameMutex);
            lastFrame = picture;
        }
        result.hasFrame = true;
        result.frame = std::move(picture);
        return result;
    }
}

void PlaybackPipeline::Impl::logTelemetry()
{
    const int32_t shown = displayed.load();
    const int32_t lost = dropped.load();
    const double dropPct = shown + lost > 0 ? double(lost) * 100.0 / double(shown + lost) : 0.0;
    const int64_t frames = hwTransferFrames.load();
    int64_t avgGop = -1;
    {
        std::lock_guard lock(gopMutex);
        if (!gopHistory.empty()) {
            int64_t sum = 0;
            for (auto g : gopHistory)
                sum += g;
            avgGop = sum / int64_t(gopHistory.size());
        }
    }
    SPDLOG_INFO("PlaybackPipeline telemetry: displayed={} dropped={} dups={} drop%={:.1f} vidPq peak={}/{} audPq "
                "peak={}/{} vidFq peak={}/{} audFq peak={}/{} decodeMs total={} hwTransferMs total={} frames={} "
                "avgUs={} avgGopMs={} lastGopMs={} coldStartMs={} syncTolUs={} lookaheadUs={}",
                shown, lost, dups.load(), dropPct, videoPacketPeak.load(), capacities.videoPackets,
                audioPacketPeak.load(), capacities.audioPackets, videoFramePeak.load(), capacities.videoFrames,
                audioFramePeak.load(), capacities.audioFrames, decodeUsTotal.load() / 1000,
                hwTransferUsTotal.load() / 1000, frames, frames > 0 ? hwTransferUsTotal.load() / frames : 0, avgGop,
                lastGopMs, coldStartMs.load(), syncToleranceUs, displayLookaheadUs);
}

void PlaybackPipeline::Impl::shutdown()
{
    stopRequested = true;
    {
        std::lock_guard lock(parkMutex);
        playing = true;
    }
    parkCondition.notify_all();
    videoPackets.close();
    audioPackets.close();
    videoFrames.close();
    audioFrames.close();
    for (auto *t : {&demuxThread, &videoThread, &audioThread})
        t->stopAndJoin();
    sws_freeContext(sws);
    sws = nullptr;
    swsKey = {0, 0, -1, 0, 0};
    av_frame_free(&hwTransferFrame);
    videoFrames.clear();
    audioFrames.clear();
    videoPackets.clear();
    audioPackets.clear();
    videoDecoder.reset();
    audioDecoder.reset();
    avcodec_parameters_free(&videoParams);
    avcodec_parameters_free(&audioParams);
    demuxer.reset();
    playing = false;
    std::lock_guard lock(lastFrameMutex);
    lastFrame.reset();
}

// ---------------------------------------------------------------------------

PlaybackPipeline::PlaybackPipeline() : PlaybackPipeline(Capacities{}) {}

PlaybackPipeline::PlaybackPipeline(const Capacities &capacities) : impl_(std::make_unique<Impl>(capacities)) {}

PlaybackPipeline::~PlaybackPipeline()
{
    if (impl_)
        impl_->shutdown();
}

bool PlaybackPipeline::open(const std::string &path)
{
    return impl_ && impl_->open(path);
}

void PlaybackPipeline::play()
{
    if (!impl_)
        return;
    {
        std::lock_guard lock(impl_->parkMutex);
        impl_->playing = true;
    }
    impl_->parkCondition.notify_all();
    impl_->coldStartAnchorMs = nowMs();
    impl_->coldStartMs = -1;
}

void PlaybackPipeline::pause()
{
    if (!impl_)
        return;
    {
        // Wakes a demux waiting at the end of the file, so it parks.
        std::lock_guard lock(impl_->parkMutex);
        impl_->playing = false;
    }
    impl_->parkCondition.notify_all();
}

void PlaybackPipeline::seek(int64_t globalUs)
{
    if (impl_)
        impl_->seek(globalUs);
}

PlaybackPipeline::RenderTickResult PlaybackPipeline::renderTick(int64_t audioUs, bool force)
{
    if (!impl_)
        return {};
    return impl_->renderTick(audioUs, force);
}

void PlaybackPipeline::setTargetAudioFormat(int32_t sampleRate, int32_t channels)
{
    if (!impl_)
        return;
    if (sampleRate < 1 || channels < 1) {
        SPDLOG_WARN("PlaybackPipeline::setTargetAudioFormat: invalid sr={} ch={}; ignored", sampleRate, channels);
        return;
    }
    if (sampleRate == impl_->targetSampleRate && channels == impl_->targetChannels)
        return;
    impl_->targetSampleRate = sampleRate;
    impl_->targetChannels = channels;
    SPDLOG_INFO("PlaybackPipeline::setTargetAudioFormat: sr={} ch={}", sampleRate, channels);
}

void PlaybackPipeline::close()
{
    if (impl_)
        impl_->shutdown();
}

bool PlaybackPipeline::hasVideo() const
{
    return impl_ && impl_->videoDecoder != nullptr;
}

bool PlaybackPipeline::hasAudio() const
{
    return impl_ && impl_->audioDecoder != nullptr;
}

int64_t PlaybackPipeline::lastDisplayedPtsUs() const
{
    if (!impl_ || impl_->seekTargetUs.load() >= 0)
        return -1;
    return impl_->lastDisplayedPtsUs.load();
}

std::optional<VideoFrameYuv420> PlaybackPipeline::lastDisplayedFrame() const
{
    if (!impl_)
        return std::nullopt;
    std::lock_guard lock(impl_->lastFrameMutex);
    return impl_->lastFrame;
}

bool PlaybackPipeline::isSeekPending() const
{
    return impl_ && impl_->seekTargetUs.load() >= 0;
}

int64_t PlaybackPipeline::coldStartMs() const
{
    return impl_ ? impl_->coldStartMs.load() : -1;
}

bool PlaybackPipeline::isWorkerParked(Worker worker) const
{
    return impl_->parked[size_t(worker)].load();
}

bool PlaybackPipeline::videoDrainedAtEnd() const
{
    return impl_->videoEndSerial.load() == impl_->seekSerial.load();
}

int32_t PlaybackPipeline::videoFrameQueueDepth() const
{
    return impl_ ? impl_->videoFrames.size() : 0;
}

int32_t PlaybackPipeline::videoPacketQueueDepth() const
{
    return impl_ ? impl_->videoPackets.size() : 0;
}

int32_t PlaybackPipeline::waitForAudioPrebuffer(int32_t targetFrames, int32_t timeoutMs)
{
    if (!impl_ || !impl_->audioDecoder)
        return 0;
    int32_t depth = impl_->audioFrames.size();
    if (targetFrames <= 0)
        return depth;
    if (depth >= targetFrames)
        return depth;
    // The audio decoder's pushes wake this wait, so it ends as the target lands.
    return impl_->audioFrames.waitForSize(targetFrames, timeoutMs);
}

PlaybackPipeline::Stats PlaybackPipeline::stats() const
{
    Stats s;
    if (!impl_)
        return s;
    s.displayed = impl_->displayed.load();
    s.dropped = impl_->dropped.load();
    s.dups = impl_->dups.load();
    s.videoPacketPeak = impl_->videoPacketPeak.load();
    s.audioPacketPeak = impl_->audioPacketPeak.load();
    s.videoFramePeak = impl_->videoFramePeak.load();
    s.audioFramePeak = impl_->audioFramePeak.load();
    s.displayLookaheadUs = impl_->displayLookaheadUs;
    s.syncToleranceUs = impl_->syncToleranceUs;
    return s;
}

} // namespace jx
