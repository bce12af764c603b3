#pragma once
// Real-time player of one media file for the preview.
//
// Three worker threads run behind it: demux (reads packets into a video and an
// audio packet queue), video decode (packets to system-memory frames) and
// audio decode (primes the audio decoder; its frames are never handed out).
// The owner calls every public operation from one thread and drives display
// with renderTick, passing the clock it follows in the source's own time line;
// the pipeline reads no clock of its own for synchronisation.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/VideoFrameYuv420.h"

namespace jx {

class PlaybackPipeline {
public:
    struct RenderTickResult {
        bool hasFrame = false;
        std::optional<VideoFrameYuv420> frame; // present exactly when hasFrame
        int64_t ptsUs = 0;   // pts of the examined head frame (0 when none)
        int64_t audioUs = 0; // the clock time passed in
        int64_t deltaUs = 0; // ptsUs - audioUs of the last head examined
        int32_t drops = 0;   // frames dropped during this tick
    };

    // Queue sizes a pipeline opens with.
    struct Capacities {
        int32_t videoPackets = 32;
        int32_t audioPackets = 64;
        int32_t videoFrames = 32;
        int32_t audioFrames = 16;
    };

    PlaybackPipeline();
    explicit PlaybackPipeline(const Capacities &capacities);
    ~PlaybackPipeline();
    PlaybackPipeline(const PlaybackPipeline &) = delete;
    PlaybackPipeline &operator=(const PlaybackPipeline &) = delete;

    // Opens the source and starts the threads parked. False on failure.
    bool open(const std::string &path);
    void play();
    void pause();
    // Repositions to a time in the source; a negative time only empties the queues.
    void seek(int64_t globalUs);
    // The frame to show for this clock time; never waits.
    RenderTickResult renderTick(int64_t audioUs, bool force);
    void setTargetAudioFormat(int32_t sampleRate, int32_t channels);
    void close();

    bool hasVideo() const;
    bool hasAudio() const;
    // -1 while a seek is pending.
    int64_t lastDisplayedPtsUs() const;
    std::optional<VideoFrameYuv420> lastDisplayedFrame() const;
    bool isSeekPending() const;
    int64_t coldStartMs() const;
    int32_t videoFrameQueueDepth() const;
    // Whether a worker thread is parked by pause (or waiting for the first
    // play). A reader blocked by a full queue when pause comes stays blocked
    // there rather than parked.
    enum class Worker { Demux, VideoDecode, AudioDecode };
    bool isWorkerParked(Worker worker) const;
    // Whether the video decoder has drained the end of the stream since the last seek.
    bool videoDrainedAtEnd() const;
    int32_t videoPacketQueueDepth() const;
    // Waits (2 ms steps, up to timeoutMs) until targetFrames audio frames were decoded.
    int32_t waitForAudioPrebuffer(int32_t targetFrames, int32_t timeoutMs);

    // Statistics for telemetry and tests.
    struct Stats {
        int32_t displayed = 0;
        int32_t dropped = 0;
        int32_t dups = 0;
        int32_t videoPacketPeak = 0;
        int32_t audioPacketPeak = 0;
        int32_t videoFramePeak = 0;
        int32_t audioFramePeak = 0;
        int64_t displayLookaheadUs = 0;
        int64_t syncToleranceUs = 0;
    };
    Stats stats() const;

    // Half a frame duration, clamped to 16000..40000 us; 20833 for fps <= 0.
    static int64_t computeSyncTolerance(double fps);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace jx
