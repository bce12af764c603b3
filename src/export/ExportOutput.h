#pragma once
// The writing end shared by the single export pipeline and the encode sink:
// the container writer, the video and audio encoders, their packet callbacks
// and the temporary file the export writes before it is moved into place.
//
// The container is written to a hidden sibling of the output path that keeps
// its extension; commit() renames it over the output path after the trailer
// was written, and anything short of that (failure, cancel, destruction)
// removes the sibling, so a failed export never deletes or damages a file it
// did not create.
//
// Threading: one thread (the export's) uses it; the packet callbacks run on
// that thread inside the encoder calls.

#include <cstdint>
#include <string>
#include <vector>

#include "av/AVAudioEncoder.h"
#include "av/AVMuxer.h"
#include "av/AVVideoEncoder.h"
#include "export/ExportConfig.h"

namespace jx {

class ExportOutput {
public:
    // logTag prefixes every line ("ExportPipeline" or "ExportEncodeSink").
    explicit ExportOutput(const char *logTag);
    ~ExportOutput();
    ExportOutput(const ExportOutput &) = delete;
    ExportOutput &operator=(const ExportOutput &) = delete;

    // The hidden sibling a final path is written through.
    static std::string temporarySibling(const std::string &outputPath);

    // Container init (with the moov atom in front for MP4), the video encoder
    // (unless audio only; gop is handed to the encoder as is), the audio
    // encoder (when audio is produced), the cover art and the header.
    // Returns 0 or an ExportResult code.
    int open(const ExportConfig &config, int32_t gopSize);

    // Encodes one planar picture at presentation index pts; the FFmpeg code.
    int encodeVideo(int64_t pts, const uint8_t *y, const uint8_t *u, const uint8_t *v, int strideY, int strideU,
                    int strideV);
    // Appends an audio block at its sample position; the encoder's code.
    int pushAudio(int64_t position, const int16_t *samples, int frames);
    int flushVideo();
    int flushAudio();
    // Writes the trailer and renames the file into place; 0 or kWriteFail.
    int commit();
    // Emergency close: drains the encoders into nothing and removes the file.
    void abandon();

    // First failed packet write's FFmpeg code, 0 when none failed.
    int writeError() const { return writeError_; }
    bool hasVideo() const { return videoStream_ >= 0; }
    bool hasAudio() const { return audioStream_ >= 0; }
    const std::string &videoEncoderName() const { return venc_.codecName(); }

private:
    void writePacket(AVPacket *packet, int streamIndex, AVCodecContext *codec, const char *kind);
    void removeTemporary();

    const char *tag_;
    AVMuxer muxer_;
    AVVideoEncoder venc_;
    AVAudioEncoder aenc_;
    PacketCallback videoCallback_;
    PacketCallback audioCallback_;
    int videoStream_ = -1;
    int audioStream_ = -1;
    int writeError_ = 0;
    std::string finalPath_;
    std::string tempPath_;
    bool committed_ = false;
};

// Whether JX_EXPORT_ZERO_COPY's value switches the zero-copy path off:
// "0", "false", "off" or "no" in any letter case.
bool zeroCopyDisabledByEnv(const char *value);

} // namespace jx
