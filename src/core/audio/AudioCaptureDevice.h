#pragma once
// Microphone capture through SDL in one fixed format (48 kHz, stereo, s16,
// 1024-frame buffers). Every buffer goes to a frame callback on SDL's capture
// thread; the device keeps the facts a recording watchdog needs: the peak of
// the last buffer, how long the input has been digital silence, and when the
// last buffer arrived.
//
// Threads: the capture callback writes the three facts (atomics, relaxed: a
// meter and a watchdog accept a slightly stale value); every other call runs
// on the owner's thread. close() pauses the device before closing it, so no
// callback runs once it returns.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace jx::core::audio {

class AudioCaptureDevice {
public:
    using FrameCallback = std::function<void(const int16_t *samples, int32_t frames)>;

    static constexpr int32_t kSampleRate = 48000;
    static constexpr int32_t kChannels = 2;
    static constexpr int32_t kBufferFrames = 1024;
    static constexpr int64_t kStallUs = 500'000;
    static constexpr int64_t kLongSilenceUs = 3'000'000;

    AudioCaptureDevice() = default;
    ~AudioCaptureDevice();
    AudioCaptureDevice(const AudioCaptureDevice &) = delete;
    AudioCaptureDevice &operator=(const AudioCaptureDevice &) = delete;

    // Empty name: the default capture device. Left paused. 0 or -1.
    int open(const std::string &deviceName, FrameCallback callback);
    void start();
    void close();
    bool isOpen() const { return deviceId_ != 0; }

    bool isStalled() const;
    bool hasLongSilence() const { return silentRunUs_.load(std::memory_order_relaxed) > kLongSilenceUs; }
    float peakLevel() const { return peakLevel_.load(std::memory_order_relaxed); }
    int64_t silentRunUs() const { return silentRunUs_.load(std::memory_order_relaxed); }

    // Capture failures tests can bring about without a sound card's help:
    // NoDevice makes hasInputDevice() false, OpenFails makes open() fail.
    // Process-wide, like the audio subsystem it stands in for.
    enum class InjectedFault { None, NoDevice, OpenFails };
    static void injectFault(InjectedFault fault);

    static bool hasInputDevice();
    // The default capture device can be opened (it is closed again at once).
    static bool hasMicrophonePermission();

    // One captured buffer of len bytes; SDL's callback forwards here.
    void onAudioCaptured(const uint8_t *data, int32_t len);

private:
    uint32_t deviceId_ = 0;
    FrameCallback callback_;
    std::atomic<bool> running_{false};
    std::atomic<int64_t> lastCallbackUs_{0};
    std::atomic<int64_t> silentRunUs_{0};
    std::atomic<float> peakLevel_{0.0f};
};

} // namespace jx::core::audio
