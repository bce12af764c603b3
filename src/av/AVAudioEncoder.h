#pragma once
// AAC or MP3 encoder over libavcodec for interleaved signed 16-bit PCM.
// Blocks of any length are queued until one codec frame is full; timestamps
// count samples from the first block on. One thread at a time; no lock.

#include <cstdint>
#include <vector>

#include "av/AVVideoEncoder.h" // PacketCallback

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace jx {

class AVAudioEncoder {
public:
    enum class Codec : int32_t { AAC = 0, MP3 = 1 };

    struct Config {
        int32_t sampleRate = 48000;
        int32_t channels = 2;
        int64_t bitRate = 128000;
        Codec codec = Codec::AAC; // any value other than MP3 means AAC
    };

    AVAudioEncoder();
    ~AVAudioEncoder();
    AVAudioEncoder(const AVAudioEncoder &) = delete;
    AVAudioEncoder &operator=(const AVAudioEncoder &) = delete;

    void setConfig(const Config &config);
    int open();
    void close();
    bool isOpen() const { return opened_; }
    AVCodecContext *codecContext() const { return ctx_; }

    // frames x channels interleaved samples; pts (in samples) only anchors the
    // first block of the stream.
    int pushSamples(int64_t pts, const int16_t *samples, int frames, const PacketCallback &callback);
    // Pads the rest with silence to one codec frame, ends the stream, drains.
    int flush(const PacketCallback &callback);

    // Sample frames waiting for a full codec frame.
    int queuedFrames() const;
    int64_t nextPts() const { return nextPts_; }

private:
    int encodeOneFrame(const PacketCallback &callback);
    int drain(const PacketCallback &callback);

    Config config_;
    AVCodecContext *ctx_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    bool opened_ = false;
    std::vector<int16_t> queue_;
    int64_t nextPts_ = 0;
};

} // namespace jx
