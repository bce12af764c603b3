#pragma once
// H.264 video encoder over libavcodec with a hardware-first candidate chain
// that always ends in the software encoder (see av/SoftwareEncoder.h).
//
// Pictures come in as planar 4:2:0 planes from system memory (copied into a
// fresh frame, chroma interleaved for NV12 encoders) or as hardware frames
// already on the GPU. Packets leave through a PacketCallback given with every
// call. One object belongs to one thread at a time; it has no lock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVBufferRef;

namespace jx {

// Receives one encoded packet. The packet belongs to the encoder: it is valid
// during the call, its timestamps are in the codec context's time base, and it
// is unreferenced when the callback returns (the callee may move its data out).
// An empty callback discards packets.
using PacketCallback = std::function<void(AVPacket *)>;

class AVVideoEncoder {
public:
    struct Config {
        int32_t width = 1920;
        int32_t height = 1080;
        int32_t fps = 30;                 // time base 1/fps when timeBase is unset
        int64_t bitRate = 8000000;
        AVRational timeBase{0, 0};        // used when both parts are > 0
        int32_t gopSize = 0;              // <= 0 keeps the encoder's default
        int32_t maxBFrames = 0;
        bool constrainPeak = false;       // capped peak rate on hardware encoders
    };

    AVVideoEncoder();
    ~AVVideoEncoder();
    AVVideoEncoder(const AVVideoEncoder &) = delete;
    AVVideoEncoder &operator=(const AVVideoEncoder &) = delete;

    void setConfig(const Config &config);
    const Config &config() const { return config_; }

    // Holds a new reference to frames (none when null) for zero-copy input.
    void setHwFramesContext(AVBufferRef *frames, int hwPixelFormat);

    // Tries the candidates in order (duplicates and empty names skipped), then
    // the software encoder. 0 when one opened (or already open), else the last
    // negative code, AVERROR_ENCODER_NOT_FOUND when nothing could be tried.
    int open(const std::vector<std::string> &candidates);
    int openDefaultChain();
    void close();

    bool isOpen() const { return opened_; }
    AVCodecContext *codecContext() const { return ctx_; }
    const std::string &codecName() const { return codecName_; }

    // One width x height picture from 4:2:0 planes (chroma of half width and
    // half height). pts is in the codec context's time base.
    int encodeYuv420(int64_t pts, const uint8_t *y, const uint8_t *u, const uint8_t *v, int yStride, int uStride,
                     int vStride, const PacketCallback &callback);
    // A caller-owned frame of the attached hardware frames context.
    int encodeHwFrame(int64_t pts, AVFrame *frame, const PacketCallback &callback);
    // Ends the stream and delivers every remaining packet; 0 when not open.
    int flush(const PacketCallback &callback);

    // The chain open() walks for these candidates (exposed for callers that log it).
    static std::vector<std::string> buildChain(const std::vector<std::string> &candidates);

private:
    int openCandidate(const std::string &name);
    // Uploads frame_ (NV12) into a surface of the codec's frames context and encodes it.
    int encodeUploaded(const PacketCallback &callback);
    int drain(const PacketCallback &callback);

    Config config_;
    AVCodecContext *ctx_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    bool opened_ = false;
    std::string codecName_;
    AVBufferRef *hwFramesCtx_ = nullptr;
    int hwPixelFormat_ = -1;
};

} // namespace jx
