#pragma once
// Private state of AudioMixer shared by its device/clock half and its mixing
// half. Each field says which lock guards it or which thread owns it.
//
// Lock order: mixMutex, then mutex, then the voice-effect cache's mutex. The
// device callback takes neither mutex.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/MediaSourceReader.h"
#include "core/audio/AudioMixer.h"
#include "utils/WorkerThread.h"
#include "core/audio/MixAheadRing.h"
#include "core/audio/TimeStretcher.h"
#include "core/audio/voicefx/VoiceFxProcessorCache.h"

namespace jx {

struct AudioMixer::State {
    struct ReaderEntry {
        std::unique_ptr<MediaSourceReader> reader;  // null: the source failed to open for audio
        bool usable = false;
    };

    // --- Mixing: guarded by mixMutex, held by a whole mix pass --------------
    IMediaSourceCache *mediaSourceCache = nullptr;  // not owned
    const core::audio::denoise::AudioDenoiseCache *denoiseCache = nullptr;  // not owned
    CompositionSource compositionSource;
    std::unordered_map<std::string, ReaderEntry> readers;  // only without a media source cache
    TimeStretcherMap stretchers;                           // by layer uuid
    VoiceFxProcessorCache voiceEffects;                    // locks itself
    std::mutex mixMutex;
    // Set by resetSourceCaches (any thread); the next mix pass empties the maps.
    std::atomic<bool> resetCachesRequested{false};

    // --- Device and records: guarded by mutex (GUI thread, never the callback)
    uint32_t deviceId = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    bool paused = true;
    PlaybackPipeline *activePipeline = nullptr;  // recorded only
    std::string activePipelinePath;
    AudioMixer::SwapRamps swapRamps;
    std::mutex mutex;

    // --- Mix-ahead ---------------------------------------------------------------
    // Created by openOutputDevice before the device can call back, destroyed by
    // closeOutputDevice after the device and the thread have stopped.
    std::unique_ptr<core::audio::MixAheadRing> ring;
    int32_t ringRate = 0;                  // set with the ring
    WorkerThread mixAhead;                 // the producer; GUI thread starts and joins it
    // Seek serial: raised first by every flush; a block rendered for an older
    // serial is dropped by the callback, and the callback advances nothing for it.
    std::atomic<uint64_t> serial{0};
    // The serial the producer renders for and where it starts: stored by the
    // flusher once no callback is in flight (base fields before the serial, release).
    std::atomic<uint64_t> flushedSerial{0};
    std::atomic<int64_t> flushBaseUs{0};
    std::atomic<int64_t> flushBaseRemainder{0};
    // Wakes the producer for a request of the GUI thread (seek, pause,
    // resume, stop); released without a lock, so a requester never waits for
    // the producer. The callback never wakes it: a woken producer would
    // preempt the device thread on its core. The producer refills on its own
    // every half block instead.
    std::counting_semaphore<> wakeSignal{0};
    // True while the callback copies and advances the clock; holders of the
    // clock (seek, hold) wait for it to fall, which takes microseconds.
    std::atomic<bool> consumerBusy{false};
    // Frames of a resume fade-in armed by the GUI thread, taken by the consumer.
    std::atomic<int32_t> fadeArm{0};
    std::atomic<bool> failureLogged{false};  // a failed mix pass is logged once

    // Consumer-only (the device callback, or sampleAudio for a mixer without a device).
    int32_t fadeTotal = 0;
    int32_t fadeRemaining = 0;
    int32_t blockOffset = 0;     // frames of the front block already copied
    uint64_t primedSerial = ~uint64_t(0);  // the serial that has delivered a block
    int64_t lastCallUs = 0;

    // Set by the GUI thread while no device is open; read by the callback.
    AudioMixer::CallbackTimer callbackTimer = nullptr;
    void *callbackTimerContext = nullptr;

    // Counters (relaxed; read by deviceStats).
    std::atomic<uint64_t> callbacks{0};
    std::atomic<uint64_t> lateBlocks{0};
    std::atomic<uint64_t> staleBlocks{0};
    std::atomic<uint64_t> blocksMixed{0};
    std::atomic<uint64_t> callbackGaps{0};
    std::atomic<int64_t> lastGapUs{0};
};

// Steady clock in whole microseconds.
inline int64_t steadyNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace jx
