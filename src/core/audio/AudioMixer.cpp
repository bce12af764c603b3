// AudioMixer: the SDL output device, the master clock and the synchronous
// block producer. The mix-ahead thread and the device callback live in
// AudioMixerAhead.cpp, the mixing of the layers in AudioMixerMix.cpp.

#include "core/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>

#include "core/audio/AudioMixerState.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr double kPi = 3.14159265358979323846;

void deviceCallback(void *userdata, Uint8 *stream, int len) {
    static_cast<AudioMixer *>(userdata)->sampleAudioForDevice(stream, len);
}

// Raises `floor` to at least `value` (a concurrent caller that raised it further wins).
void raiseTo(std::atomic<int64_t> &floor, int64_t value) {
    int64_t current = floor.load();
    while (current < value && !floor.compare_exchange_weak(current, value)) {
    }
}

} // namespace

AudioMixer &AudioMixer::instance() {
    static AudioMixer mixer;
    return mixer;
}

AudioMixer::AudioMixer() : d_(std::make_unique<State>()) {}

// The device is closed by its owner (the composition root) before SDL quits;
// the state record goes with the instance. A mixer whose device was left open
// (a test, a benchmark) still stops its mix-ahead thread here.
AudioMixer::~AudioMixer() { stopMixAhead(); }

int32_t AudioMixer::openOutputDevice(int32_t sampleRate, int32_t channels) {
    closeOutputDevice();

    int count = SDL_GetNumAudioDevices(0);
    if (count <= 0) {
        SDL_Delay(50);
        count = SDL_GetNumAudioDevices(0);
    }
    if (count <= 0) {
        SPDLOG_WARN("AudioMixer: no audio output device; running silent (fallback clock will drive playback)");
        return -1;
    }

    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = Uint8(std::clamp(channels, 0, 255));
    want.silence = 0;
    want.samples = Uint16(kBufferFrames);
    want.callback = &deviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        SPDLOG_WARN("AudioMixer: SDL_OpenAudioDevice failed on first attempt: {} — retrying after 100 ms",
                    SDL_GetError());
        SDL_Delay(100);
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) {
            SPDLOG_WARN("AudioMixer: SDL_OpenAudioDevice failed: {}", SDL_GetError());
            return -1;
        }
    }

    {
        std::lock_guard lock(d_->mutex);
        const int64_t now = steadyNowUs();
        d_->deviceId = id;
        d_->sampleRate = have.freq;
        d_->channels = have.channels;
        d_->paused = true;
        playing_.store(false);
        fallbackActive_.store(false);
        fallbackAnchorPositionUs_.store(devicePositionUs_.load());
        fallbackAnchorTimeUs_.store(now);
        lastPositionUpdateUs_.store(now);
        deviceBufferUs_.store(have.freq > 0 ? int64_t(have.samples) * 1'000'000 / have.freq : 0);
    }
    SDL_PauseAudioDevice(id, 1);
    // The device was opened paused, so no callback runs before the ring exists.
    startMixAhead(have.freq, have.channels);
    SPDLOG_INFO("AudioMixer: SDL device opened sr={} ch={} bufFrames={}", have.freq, int(have.channels),
                int(have.samples));
    return 0;
}

void AudioMixer::closeOutputDevice() {
    uint32_t id = 0;
    {
        std::lock_guard lock(d_->mutex);
        id = std::exchange(d_->deviceId, 0u);
        d_->sampleRate = 0;
        d_->channels = 0;
        d_->paused = true;
        playing_.store(false);
        fallbackActive_.store(false);
        fallbackAnchorPositionUs_.store(devicePositionUs_.load());
        fallbackAnchorTimeUs_.store(steadyNowUs());
    }
    if (id == 0) return;
    SDL_PauseAudioDevice(id, 1);
    SDL_CloseAudioDevice(id);
    stopMixAhead();
    d_->ring.reset();
    SPDLOG_INFO("AudioMixer: SDL device closed");
}

bool AudioMixer::isOutputDeviceOpen() const {
    std::lock_guard lock(d_->mutex);
    return d_->deviceId != 0;
}

bool AudioMixer::isOutputDevicePlaying() const {
    uint32_t id = 0;
    {
        std::lock_guard lock(d_->mutex);
        id = d_->deviceId;
    }
    return id != 0 && SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED;
}

int32_t AudioMixer::sampleRate() const {
    std::lock_guard lock(d_->mutex);
    return d_->sampleRate;
}

int32_t AudioMixer::channels() const {
    std::lock_guard lock(d_->mutex);
    return d_->channels;
}

void AudioMixer::setPaused(bool paused) {
    uint32_t id = 0;
    {
        std::lock_guard lock(d_->mutex);
        d_->paused = paused;
        const int64_t now = steadyNowUs();
        id = d_->deviceId;
        if (id != 0) {
            fallbackActive_.store(false);
            fallbackAnchorPositionUs_.store(devicePositionUs_.load());
            fallbackAnchorTimeUs_.store(now);
            lastPositionUpdateUs_.store(now);
            reportedPositionUs_.store(devicePositionUs_.load());
        } else if (paused) {
            if (fallbackActive_.load()) {
                const int64_t frozen = fallbackAnchorPositionUs_.load() + (now - fallbackAnchorTimeUs_.load());
                devicePositionUs_.store(frozen);
                fallbackAnchorPositionUs_.store(frozen);
                fallbackActive_.store(false);
            }
        } else if (!fallbackActive_.load()) {
            fallbackAnchorPositionUs_.store(devicePositionUs_.load());
            fallbackAnchorTimeUs_.store(now);
            fallbackActive_.store(true);
        }
        playing_.store(!paused);
        if (!paused) {
            lastCallbackUs_.store(now);
            if (id != 0) {
                const int32_t n = int32_t(std::lround(double(d_->sampleRate) * kResumeFadeSeconds));
                if (n > 0) d_->fadeArm.store(n);
            }
        }
    }
    wakeMixAhead();  // the lead it keeps differs between paused and playing
    if (id != 0) SDL_PauseAudioDevice(id, paused ? 1 : 0);
}

int64_t AudioMixer::positionUs() {
    const int64_t now = steadyNowUs();
    int64_t target = 0;
    if (fallbackActive_.load()) {
        target = fallbackAnchorPositionUs_.load() + (now - fallbackAnchorTimeUs_.load());
    } else if (hold_.load() || !playing_.load()) {
        target = devicePositionUs_.load();
    } else if (now - lastCallbackUs_.load() <= kStallUs) {
        int64_t elapsed = std::max<int64_t>(0, now - lastPositionUpdateUs_.load());
        const int64_t buffer = deviceBufferUs_.load();
        if (buffer > 0 && elapsed > buffer) elapsed = buffer;
        target = devicePositionUs_.load() + elapsed;
    } else {
        // Playing, but the device has not called back for too long: go on in silence on the wall clock.
        if (!fallbackActive_.load()) {
            fallbackAnchorPositionUs_.store(devicePositionUs_.load());
            fallbackAnchorTimeUs_.store(now);
            fallbackActive_.store(true);
        }
        target = fallbackAnchorPositionUs_.load() + (now - fallbackAnchorTimeUs_.load());
    }
    raiseTo(reportedPositionUs_, target);
    return std::max(reportedPositionUs_.load(), target);
}

void AudioMixer::setPositionUs(int64_t timeUs) {
    // flushAhead re-bases the device position and its remainder once no
    // callback is copying, so a block rendered for the old position can
    // neither play after the seek nor move the new position on.
    flushAhead(&timeUs);
}

void AudioMixer::holdVideoAudioClock(bool holding) {
    std::lock_guard lock(d_->mutex);
    hold_.store(holding);
    // A callback that began before the hold may still advance the clock once;
    // the floor is taken after it.
    if (holding) {
        waitForCallbackCopy();
        reportedPositionUs_.store(devicePositionUs_.load());
    }
    SPDLOG_DEBUG("AudioMixer::holdVideoAudioClock: holding={}", holding);
}

void AudioMixer::advancePosition(int64_t fromUs, int32_t frames, int32_t rate) {
    // Whole microseconds plus the carried rest, so 1024 frames at 48 kHz
    // advance 21333 or 21334 µs and the clock matches the frames produced.
    const int64_t total = int64_t(frames) * 1'000'000 + positionRemainder_.load(std::memory_order_relaxed);
    const int64_t deltaUs = total / rate;
    // A seek that landed during this pass re-based the position; it must not
    // be moved on by the block rendered for the old position.
    int64_t expected = fromUs;
    if (devicePositionUs_.compare_exchange_strong(expected, fromUs + deltaUs)) {
        positionRemainder_.store(total % rate, std::memory_order_relaxed);
        lastPositionUpdateUs_.store(steadyNowUs());
    }
}

void AudioMixer::sampleAudio(int32_t frames, std::vector<int16_t> *out) {
    if (!out) return;
    int32_t rate = 0;
    int32_t channels = 0;
    {
        std::lock_guard lock(d_->mutex);
        rate = d_->sampleRate;
        channels = d_->channels;
    }
    if (rate <= 0) rate = 48000;
    if (channels <= 0) channels = 2;
    if (frames <= 0) {
        out->clear();
        return;
    }
    const int64_t t = devicePositionUs_.load();
    const bool mixed = renderBlock(t, frames, rate, channels, true, out);
    // Without a composition source the clock moves on even while held.
    if (mixed) fadeDelivered(out->data(), frames, channels);
    if (!mixed || !hold_.load()) advancePosition(t, frames, rate);
}

void AudioMixer::fadeDelivered(int16_t *samples, int32_t frames, int32_t channels) {
    if (const int32_t armed = d_->fadeArm.exchange(0); armed > 0) {
        d_->fadeTotal = armed;
        d_->fadeRemaining = armed;
    }
    if (d_->fadeRemaining > 0 && d_->fadeTotal > 0)
        applyResumeFade(samples, frames, channels, d_->fadeTotal, d_->fadeRemaining);
}

void AudioMixer::applyResumeFade(int16_t *samples, int32_t frames, int32_t channels, int32_t &total,
                                 int32_t &remaining) {
    if (!samples || remaining <= 0 || total <= 0 || frames <= 0 || channels <= 0) return;
    const int32_t k = std::min(frames, remaining);
    for (int32_t i = 0; i < k; ++i) {
        const double p = double(total - remaining + i) / double(total);
        const double g = (1.0 - std::cos(kPi * p)) * 0.5;
        for (int32_t c = 0; c < channels; ++c) {
            int16_t &s = samples[size_t(i) * size_t(channels) + size_t(c)];
            s = int16_t(std::clamp<long>(std::lround(double(s) * g), -32768, 32767));
        }
    }
    remaining -= k;
    if (remaining <= 0) {
        remaining = 0;
        total = 0;
    }
}

} // namespace jx
