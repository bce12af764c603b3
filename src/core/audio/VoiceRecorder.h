#pragma once
// Records voice-over takes from the microphone into MP4 files with one AAC
// stream (48 kHz stereo, 128 kbit/s). Captured audio crosses from SDL's
// capture thread through a 3 s lock-free ring; a 20 ms timer on the
// recorder's thread moves what has arrived (at most 100 ms per tick) into the
// encoder, whose packets go straight to the file. One recorder serves any
// number of takes in sequence: prepare, startCapture, then stop (keep) or
// abort (discard).
//
// Threads: the owner's thread runs everything here, the encode timer
// included; the capture thread only writes the ring (see CaptureRing). The
// recording flag is an atomic written by the owner and read by the encode
// loop. Encoder, muxer and ring are released only after the capture device
// is closed, so the producer has stopped by then.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "core/audio/AudioCaptureDevice.h"

class QTimer;

namespace jx::core::audio {

class AacFileWriter;
class CaptureRing;

struct VoiceRecordResult {
    bool success = false;
    std::filesystem::path outputPath;  // empty unless success
    int64_t durationUs = 0;            // frames encoded x 1e6 / 48000; 0 unless success
    std::string error;
};

class VoiceRecorder : public QObject {
    Q_OBJECT
public:
    using StopCallback = std::function<void(const VoiceRecordResult &)>;

    static constexpr size_t kRingSamples = 288000;    // 3 s of 48 kHz stereo
    static constexpr size_t kScratchSamples = 9600;   // 100 ms per encode tick
    static constexpr int kEncodeIntervalMs = 20;

    explicit VoiceRecorder(QObject *parent = nullptr);
    ~VoiceRecorder() override;

    // 0 when ready, else a negative code (-1 without a capture device).
    int prepare(const std::filesystem::path &outputPath);
    void startCapture();
    // Ends the take and keeps the file; the first stop of a take calls its
    // callback once, later, on the GUI thread. Later stops drop theirs.
    void stop(StopCallback callback);
    // Ends the take at once and removes its unfinished file.
    void abort();

    bool hasLongSilence() const { return capture_.hasLongSilence(); }
    bool isCaptureStalled() const { return capture_.isStalled(); }
    float peakLevel() const { return capture_.peakLevel(); }

    // One tick of the encode timer.
    void encodeLoop();

private:
    void runStop(StopCallback callback);
    void stopEncodeTimer();
    void releaseTake();

    AudioCaptureDevice capture_;
    std::unique_ptr<AacFileWriter> writer_;
    std::unique_ptr<CaptureRing> ring_;
    std::vector<int16_t> scratch_;
    std::filesystem::path output_;
    QTimer *encodeTimer_ = nullptr;  // child of this recorder, per take
    std::atomic<bool> recording_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> abortStarted_{false};
    bool takeFinished_ = false;  // runStop built a result for this take
};

} // namespace jx::core::audio
