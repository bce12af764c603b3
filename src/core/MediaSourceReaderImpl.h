#pragma once
// State of one MediaSourceReader, shared by its video and audio halves. Every
// field is touched only under the owning reader's mutex.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "av/AVDecoder.h"
#include "core/MediaSourceReader.h"

namespace jx {

struct MediaSourceReader::Impl {
    struct ScalerEntry {
        SwsContext *sws = nullptr;
        int srcW = 0, srcH = 0, srcFmt = -1, dstW = 0, dstH = 0;
    };

    Impl();
    ~Impl();

    // Frees every FFmpeg object and resets facts and cursors; settings survive.
    void reset();
    void allocScratch();

    int open(const std::string &path);
    int openVideoDecoder();
    int openAudioDecoder();
    int64_t probeUnknownDurationUs();
    void probeKeyframeInterval();
    SeekStrategy automaticStrategy() const;
    void seekToHead(const char *what);
    void rewindToHead();

    // Video.
    int readVideoFrameAt(int64_t wantUs, VideoFrameYuv420 *out, int32_t targetW, int32_t targetH,
                         int64_t scanBudgetUs);
    std::vector<ThumbnailResponse> readVideoFramesAt(const std::vector<ThumbnailRequest> &requests,
                                                     const FrameCallback &onFrame, const std::atomic<bool> *cancel);
    int decodeNextVideoFrameInto(AVFrame *frame);
    int convertToYuv420(const AVFrame *frame, VideoFrameYuv420 *out, int64_t ptsUs, int32_t targetW,
                        int32_t targetH);
    SwsContext *ensureSwsContext(int srcW, int srcH, int srcFmt, int dstW, int dstH);
    void seekVideo(int64_t targetUs, const char *failMessage);
    int64_t frameTimeUs(const AVFrame *frame) const;
    int64_t videoPacketTimeUs(const AVPacket *pkt) const;
    std::vector<int64_t> keyframeTimestamps();

    // Audio.
    int readAudioPcmAt(int64_t timeUs, int32_t frames, AudioPcmS16 *out, int *status);
    void setTargetAudioFormat(int32_t sampleRate, int32_t channels);
    int ensureSwrContext(const AVFrame *frame);
    int receiveAudioFrame(AVFrame *frame, bool *endOfStream);
    void seekAudio(int64_t timeUs);

    const char *modeWord() const;

    // source
    std::string path;
    AVFormatContext *format = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    Info info;
    bool isOpen = false;

    // video decoding
    std::unique_ptr<AVDecoder> decoder;
    AVCodecParameters *videoParams = nullptr;
    AVFrame *transferFrame = nullptr;
    // A packet the decoder refused with EAGAIN, resent before the next read.
    AVPacket *pendingPacket = nullptr;

    ScalerEntry scalerCurrent;
    ScalerEntry scalerSpare;

    int64_t cursorUs = INT64_MIN;
    AVFrame *heldFrame = nullptr;
    int64_t heldPtsUs = INT64_MIN;
    int32_t heldTargetW = 0;
    int32_t heldTargetH = 0;

    // settings (survive reset)
    bool forceSoftware = false;
    HwModeList hwModeOverride;
    SeekStrategy strategy = SeekStrategy::Default;
    bool strategyOverridden = false;
    int64_t keyframeIntervalUs = 0;
    bool scrubKeyframeSnap = false;

    // audio decoding
    AVCodecContext *audioCtx = nullptr;
    SwrContext *swr = nullptr;
    int swrOutRate = 0, swrOutChannels = 0, swrInRate = 0, swrInChannels = 0, swrInFormat = -1;
    uint64_t swrInMask = 0;
    int32_t targetRate = 48000;
    int32_t targetChannels = 2;
    int64_t audioCursorUs = 0;
    std::vector<int16_t> leftover;
    bool audioEofWarned = false;
    bool audioFlushSent = false;

    // scratch
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;

    Stats stats;
};

} // namespace jx
