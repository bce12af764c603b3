#pragma once
// The editor's audio engine: the one SDL output device (48 kHz stereo s16,
// 1024-frame buffers), the master clock that playback and video pacing
// follow, and the per-block mix of the timeline's audio layers.
//
// While a device is open, a mix-ahead thread renders 1024-frame blocks into a
// lock-free ring (about 190 ms ahead while playing) and the device callback
// only copies from it and advances the clock: it never allocates, decodes,
// opens a file or takes a lock the GUI thread takes. A seek raises a serial;
// blocks rendered for an older serial are dropped. When the ring runs short
// the callback plays silence and the clock waits (a late block).
//
// Threads and locks:
// - GUI thread: open/close, pause, seek, hold, setters, accessors.
// - The mix-ahead thread: the whole mix pass (composition, reads, stretch,
//   effects), under the mix mutex.
// - SDL's audio thread: the device callback (no lock).
// - Any thread: positionUs (lock-free; read by video pacing every frame).
// Lock order: the mix mutex, then the device mutex, then the voice-effect
// cache's mutex, then a processor's engine mutex. A setter of the mixing
// configuration waits at most for the end of one mix pass; pause, resume,
// seek and hold never wait for a mix pass.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/AudioPcmS16.h"
#include "project/CompositionLayer.h"

namespace jx {

class IMediaSourceCache;
class PlaybackPipeline;
class TimeStretcherMap;
class VoiceFxProcessorCache;
namespace core::audio::denoise {
class AudioDenoiseCache;
}

class AudioMixer {
public:
    // The composition at one timeline time; called on the audio thread
    // without the mixer mutex.
    using CompositionSource = std::function<CompositionFrame(int64_t timeUs)>;
    // (path, local source time, frames, rate, channels, kind, out) -> 0 on success.
    using ReadCallback = std::function<int32_t(const std::string &, int64_t, int32_t, int32_t, int32_t, SegmentKind,
                                               AudioPcmS16 *)>;

    static constexpr int32_t kBufferFrames = 1024;
    static constexpr int64_t kStallUs = 250'000;        // no callback this long while playing: wall clock
    static constexpr int64_t kCallbackGapLogUs = 60'000;
    static constexpr int64_t kSlowMixUs = 5'000;
    static constexpr double kResumeFadeSeconds = 0.015;
    static constexpr size_t kMaxReaders = 16;
    static constexpr double kMaxPlaybackRate = 10.0;
    // Blocks kept ready ahead of the device: 9 × 1024 frames is 192 ms at
    // 48 kHz while playing, the slack the mix has when the machine is busy;
    // 2 while paused, so a resume sounds at once without rendering 192 ms
    // after every seek of a scrub.
    static constexpr int32_t kAheadBlocks = 9;
    static constexpr int32_t kPausedAheadBlocks = 2;
    // Room for a full lead of fresh blocks behind a full lead of stale ones.
    static constexpr int32_t kRingSlots = 2 * kAheadBlocks;

    // The process-wide instance; created on first use.
    static AudioMixer &instance();

    // Separate instances serve tests and benchmarks; the program uses instance().
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer &) = delete;
    AudioMixer &operator=(const AudioMixer &) = delete;

    // --- Device ------------------------------------------------------------
    // 0 when open (left paused), -1 when there is no device or it cannot be opened.
    int32_t openOutputDevice(int32_t sampleRate, int32_t channels);
    void closeOutputDevice();
    bool isOutputDeviceOpen() const;
    // An open device that SDL does not report as stopped (paused counts).
    bool isOutputDevicePlaying() const;
    int32_t sampleRate() const;
    int32_t channels() const;
    // Pauses or resumes device and clock; a resume with a device arms a 15 ms fade-in.
    void setPaused(bool paused);

    // --- Clock ---------------------------------------------------------------
    // The master clock (µs); never lower than a value returned before, until a
    // seek, a pause/resume with a device or a hold resets the floor.
    int64_t positionUs();
    // Re-bases the clock (seek).
    void setPositionUs(int64_t timeUs);
    void holdVideoAudioClock(bool holding);
    // The clock runs on the steady wall clock (no device, or a stalled one).
    bool isFallbackClockActive() const { return fallbackActive_.load(); }

    // --- Rendering -------------------------------------------------------------
    // Fills a device buffer of len bytes from the mix-ahead ring and advances
    // the clock by what it copied; the SDL callback forwards here.
    void sampleAudioForDevice(uint8_t *dst, int32_t len);
    // Renders n frames at the clock position into out and advances the clock,
    // synchronously on the calling thread. For a mixer without an open device
    // (tests, benchmarks); with a device the mix-ahead thread renders.
    void sampleAudio(int32_t frames, std::vector<int16_t> *out);

    struct DeviceStats {
        uint64_t callbacks = 0;    // device callbacks
        uint64_t lateBlocks = 0;   // callbacks that found the ring short while playing
        uint64_t staleBlocks = 0;  // blocks dropped because a seek made them stale
        uint64_t blocksMixed = 0;  // blocks the mix-ahead thread rendered
    };
    DeviceStats deviceStats() const;
    // Benchmarks time the device callback: `timer` receives each callback's
    // duration in nanoseconds, on the audio thread. Set while no device is open.
    using CallbackTimer = void (*)(void *context, int64_t durationNs);
    void setCallbackTimer(CallbackTimer timer, void *context);

    // --- Mixing configuration ------------------------------------------------
    // Null also empties the reader and stretcher maps and the voice-effect processors.
    void setSession(IMediaSourceCache *mediaSourceCache);
    void setCompositionSource(CompositionSource source);
    void setDenoiseCache(const core::audio::denoise::AudioDenoiseCache *cache);
    void setPreservePitch(bool preserve) { preservePitch_.store(preserve); }
    bool preservePitch() const { return preservePitch_.load(); }
    void setVoiceEffect(const std::string &clipUuid, int32_t effectId, std::vector<float> params, int32_t sampleRate,
                        int32_t channels);
    void clearVoiceEffects();
    // Without a media source cache, the next mix pass starts with empty reader
    // and stretcher maps. Returns at once.
    void resetSourceCaches();
    // Empties the composition source (silence from then on), readers,
    // stretchers and voice-effect processors, and drops the blocks mixed ahead.
    void clearSessionState();
    VoiceFxProcessorCache &voiceEffects();

    // --- Source swaps recorded for the playback controller -----------------
    void armSwapRamp(int32_t sampleRate, int64_t durationUs);
    void armSwapRampOut(int32_t sampleRate, int64_t durationUs);
    void clearSwapRampOut();
    void setActivePipelineSource(const std::string &path, PlaybackPipeline *pipeline);
    void clearActivePipelineSource();
    struct SwapRamps {
        int32_t inTotal = 0, inRemaining = 0, outTotal = 0, outRemaining = 0;
    };
    SwapRamps swapRamps() const;
    std::string activePipelineSourcePath() const;

    // Renders n frames of the given layers at timeline time t (see the .cpp).
    // The stretcher map is null when pitch is not preserved.
    static void mixLayers(const std::vector<const CompositionLayer *> &layers, int64_t timeUs, int32_t frames,
                          int32_t sampleRate, int32_t channels, const ReadCallback &read, std::vector<int16_t> *out,
                          const core::audio::denoise::AudioDenoiseCache *denoiseCache, TimeStretcherMap *stretchers,
                          VoiceFxProcessorCache *voiceEffects);

    // Raised-cosine fade-in over `total` frames, continued across calls;
    // `remaining` counts down and both become 0 when it is used up.
    static void applyResumeFade(int16_t *samples, int32_t frames, int32_t channels, int32_t &total,
                                int32_t &remaining);

    // Readers the mixer keeps itself (only used without a media source cache).
    size_t openReaderCount() const;

private:
    int32_t readForMix(const std::string &path, int64_t localUs, int32_t frames, int32_t rate, int32_t channels,
                       SegmentKind kind, bool silenceVideoWhileHeld, AudioPcmS16 *out);
    // One mix pass at timeline time t into out (frames × channels); false when
    // there is no composition source (out is silence then).
    bool renderBlock(int64_t timeUs, int32_t frames, int32_t rate, int32_t channels, bool silenceVideoWhileHeld,
                     std::vector<int16_t> *out);
    void advancePosition(int64_t fromUs, int32_t frames, int32_t rate);
    // Applies an armed resume fade to frames just delivered (consumer side).
    void fadeDelivered(int16_t *samples, int32_t frames, int32_t channels);
    // Makes every block in the ring stale and restarts the producer at the
    // clock (at seekUs first, when given). GUI thread.
    void flushAhead(const int64_t *seekUs);
    void wakeMixAhead();
    void startMixAhead(int32_t rate, int32_t channels);
    void stopMixAhead();
    void mixAheadLoop(std::stop_token stop);
    void mixAheadPasses(const std::stop_token &stop);
    void waitForCallbackCopy() const;

    struct State;
    std::unique_ptr<State> d_;

    // Clock fields: read by positionUs without the mutex.
    std::atomic<int64_t> devicePositionUs_{0};
    std::atomic<int64_t> lastPositionUpdateUs_{0};
    std::atomic<int64_t> deviceBufferUs_{0};
    std::atomic<int64_t> reportedPositionUs_{0};
    std::atomic<bool> fallbackActive_{false};
    std::atomic<int64_t> fallbackAnchorPositionUs_{0};
    std::atomic<int64_t> fallbackAnchorTimeUs_{0};
    std::atomic<bool> playing_{false};
    std::atomic<int64_t> lastCallbackUs_{0};
    std::atomic<bool> hold_{false};
    std::atomic<bool> preservePitch_{false};
    // Sub-microsecond rest of the advances (in µs × rate): the clock counts
    // whole frames and never drifts from the audio it has produced.
    std::atomic<int64_t> positionRemainder_{0};
};

} // namespace jx
