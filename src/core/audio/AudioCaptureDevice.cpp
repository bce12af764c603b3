#include "core/audio/AudioCaptureDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <SDL.h>

#include "utils/Log.h"

namespace jx::core::audio {
namespace {

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void captureCallback(void *userdata, Uint8 *stream, int len) {
    static_cast<AudioCaptureDevice *>(userdata)->onAudioCaptured(stream, len);
}

} // namespace

AudioCaptureDevice::~AudioCaptureDevice() { close(); }

namespace {

// Read on the owner's thread only; relaxed is enough for a test switch.
std::atomic<int> injectedFault{0};

AudioCaptureDevice::InjectedFault currentFault() {
    return static_cast<AudioCaptureDevice::InjectedFault>(injectedFault.load(std::memory_order_relaxed));
}

} // namespace

void AudioCaptureDevice::injectFault(InjectedFault fault) {
    injectedFault.store(static_cast<int>(fault), std::memory_order_relaxed);
}

int AudioCaptureDevice::open(const std::string &deviceName, FrameCallback callback) {
    close();
    if (currentFault() == InjectedFault::OpenFails) {
        SPDLOG_ERROR("AudioCaptureDevice: open failed: injected fault");
        return -1;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = kChannels;
    want.samples = kBufferFrames;
    want.callback = &captureCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The callback is in place before the device exists; it stays paused until start().
    callback_ = std::move(callback);
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 1, &want, &have, 0);
    if (id == 0) {
        SPDLOG_ERROR("AudioCaptureDevice: SDL_OpenAudioDevice(iscapture=1) failed: {}", SDL_GetError());
        callback_ = nullptr;
        return -1;
    }
    deviceId_ = id;
    SPDLOG_INFO("AudioCaptureDevice: opened '{}' sr={} ch={} bufFrames={}",
                deviceName.empty() ? std::string("<default>") : deviceName, have.freq, int(have.channels),
                int(have.samples));
    return 0;
}

void AudioCaptureDevice::start() {
    if (deviceId_ == 0) return;
    lastCallbackUs_.store(nowUs(), std::memory_order_relaxed);
    silentRunUs_.store(0, std::memory_order_relaxed);
    running_.store(true);
    SDL_PauseAudioDevice(deviceId_, 0);
}

void AudioCaptureDevice::close() {
    if (deviceId_ == 0) return;
    SDL_PauseAudioDevice(deviceId_, 1);
    SDL_CloseAudioDevice(deviceId_);
    deviceId_ = 0;
    running_.store(false);
    callback_ = nullptr;
}

bool AudioCaptureDevice::isStalled() const {
    return running_.load() && nowUs() - lastCallbackUs_.load(std::memory_order_relaxed) > kStallUs;
}

bool AudioCaptureDevice::hasInputDevice() {
    return currentFault() != InjectedFault::NoDevice && SDL_GetNumAudioDevices(1) > 0;
}

bool AudioCaptureDevice::hasMicrophonePermission() {
    AudioCaptureDevice probe;
    const int rc = probe.open({}, [](const int16_t *, int32_t) {});
    probe.close();
    if (rc != 0) {
        SPDLOG_WARN("AudioCaptureDevice: microphone open probe failed, treating as permission denied");
        return false;
    }
    return true;
}

void AudioCaptureDevice::onAudioCaptured(const uint8_t *data, int32_t len) {
    lastCallbackUs_.store(nowUs(), std::memory_order_relaxed);
    if (len % 4 != 0) {
        SPDLOG_ERROR("AudioCaptureDevice: callback buffer not frame-aligned, len={}", len);
        return;
    }
    const int32_t frames = len / 4;
    const auto *samples = reinterpret_cast<const int16_t *>(data);
    int32_t peak = 0;
    bool silent = true;
    for (int32_t i = 0; i < frames * kChannels; ++i) {
        const int32_t s = samples[i];
        peak = std::max(peak, std::min(std::abs(s), 32767));
        silent = silent && s == 0;
    }
    peakLevel_.store(float(peak) / 32767.0f, std::memory_order_relaxed);
    if (silent) silentRunUs_.fetch_add(int64_t(frames) * 1'000'000 / kSampleRate, std::memory_order_relaxed);
    else silentRunUs_.store(0, std::memory_order_relaxed);
    if (callback_) callback_(samples, frames);
}

} // namespace jx::core::audio
