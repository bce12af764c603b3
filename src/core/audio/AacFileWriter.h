#pragma once
// One AAC stream (48 kHz stereo, 128 kbit/s) written into an MP4-family file
// as interleaved int16 arrives: the encoder's packets go straight to the
// muxer, their timestamps rescaled from 1/48000 to the stream's time base.
// Used by the voice recorder and by the denoise job's sidecar. One thread at
// a time; no lock.

#include <cstdint>
#include <memory>
#include <string>

namespace jx {
class AVAudioEncoder;
class AVMuxer;
}

namespace jx::core::audio {

class AacFileWriter {
public:
    static constexpr int32_t kSampleRate = 48000;
    static constexpr int32_t kChannels = 2;
    static constexpr int64_t kBitRate = 128000;

    enum class Step { None, EncoderOpen, MuxerInit, AddStream, MuxerOpen };

    AacFileWriter();
    ~AacFileWriter();  // an unclosed file is closed without a trailer
    AacFileWriter(const AacFileWriter &) = delete;
    AacFileWriter &operator=(const AacFileWriter &) = delete;

    // Opens the encoder and the file ("mp4", "ipod") and writes the header.
    // 0, or the failing step's code with `failed` naming the step; nothing
    // stays open after a failure.
    int open(const std::string &path, const std::string &format, Step *failed = nullptr);
    bool isOpen() const;
    // Encodes frames x 2 samples; a packet write that fails logs `writeError`
    // and sets the write-failed flag. Returns the encoder's code.
    int push(const int16_t *samples, int32_t frames, const char *writeError);
    // Flushes the encoder (its writes reported like push) and writes the
    // trailer; returns the pair of codes through the arguments.
    void finish(const char *writeError, int *flushRc, int *closeRc);
    // Frees the encoder and closes the file without a trailer.
    void release();

    bool writeFailed() const { return writeFailed_; }
    int64_t framesPushed() const { return framesPushed_; }

private:
    std::unique_ptr<AVAudioEncoder> encoder_;
    std::unique_ptr<AVMuxer> muxer_;
    int streamIndex_ = -1;
    int64_t framesPushed_ = 0;
    bool writeFailed_ = false;
};

} // namespace jx::core::audio
