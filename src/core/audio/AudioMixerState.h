#pragma once
// Private state of AudioMixer shared by its device/clock half and its mixing
// half. Everything here is guarded by `mutex` unless said otherwise.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/MediaSourceReader.h"
#include "core/audio/AudioMixer.h"
#include "core/audio/TimeStretcher.h"
#include "core/audio/voicefx/VoiceFxProcessorCache.h"

namespace jx {

struct AudioMixer::State {
    struct ReaderEntry {
        std::unique_ptr<MediaSourceReader> reader;  // null: the source failed to open for audio
        bool usable = false;
    };

    IMediaSourceCache *mediaSourceCache = nullptr;  // not owned
    const core::audio::denoise::AudioDenoiseCache *denoiseCache = nullptr;  // not owned
    CompositionSource compositionSource;
    std::unordered_map<std::string, ReaderEntry> readers;  // audio thread, only without a media source cache
    TimeStretcherMap stretchers;                           // by layer uuid
    VoiceFxProcessorCache voiceEffects;                    // locks itself
    uint32_t deviceId = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    bool paused = true;
    int32_t resumeFadeTotal = 0;
    int32_t resumeFadeRemaining = 0;
    PlaybackPipeline *activePipeline = nullptr;  // recorded only
    std::string activePipelinePath;
    AudioMixer::SwapRamps swapRamps;
    std::mutex mutex;
};

// Steady clock in whole microseconds.
inline int64_t steadyNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace jx
