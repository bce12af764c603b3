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

#include "core/SourceColour.h"
#include "av/AVDecoder.h"
#include "core/MediaSourceReader.h"

namespace jx {

struct MediaSourceReader::Impl {
    // Which half last moved the demuxer: the other half cannot continue from
    // where it stopped, because the packets it needed were read and dropped.
    enum class DemuxUser { None, Video, Audio };

    struct ScalerEntry {
        SwsContext *sws = nullptr;
        int srcW = 0, srcH = 0, srcFmt = -1, dstW = 0, dstH = 0;
        SourceColour colour;
    };

    Impl();
    ~Impl();

    // Frees every FFmpeg object and resets facts and cursors; settings survive.
    void reset();
    void allocScratch();

    int open(const std::string &path);
    int openVideoDecoder();
    int openAudioDecoder();
    AVCodecContext *newAudioDecoder(int *rc);
    int64_t probeUnknownDurationUs();
    void probeKeyframeInterval();
    SeekStrategy automaticStrategy() const;
    void seekToHead(const char *what);
    void rewindToHead();
    void claimDemuxer(DemuxUser who);

    // Video.
    int readVideoFrameAt(int64_t wantUs, VideoFrameYuv420 *out, int32_t targetW, int32_t targetH,
                         int64_t scanBudgetUs);
    std::vector<ThumbnailResponse> readVideoFramesAt(const std::vector<ThumbnailRequest> &requests,
                                                     const FrameCallback &onFrame, const std::atomic<bool> *cancel);
    int decodeNextVideoFrameInto(AVFrame *frame);
    int convertToYuv420(const AVFrame *frame, VideoFrameYuv420 *out, int64_t ptsUs, int32_t targetW,
                        int32_t targetH);
    SwsContext *ensureSwsContext(int srcW, int srcH, int srcFmt, int dstW, int dstH, const SourceColour &colour);
    void seekVideo(int64_t targetUs, const char *failMessage);
    void resetVideoWalk();
    void dropDecoderState();
    int64_t frameTimeUs(const AVFrame *frame) const;
    int64_t videoPacketTimeUs(const AVPacket *pkt) const;
    std::vector<int64_t> keyframeTimestamps();
    const std::vector<int64_t> &seekKeyframesUs();
    std::vector<int64_t> presentationKeyframesUs();
    int64_t keyframeAtOrBeforeUs(int64_t us);
    int64_t acceptFromUs(int64_t wantUs);
    bool heldAnswers(int64_t wantUs, int64_t acceptUs, int32_t targetW, int32_t targetH);
    void holdFrame(const AVFrame *answer, int64_t ptsUs, int64_t prevUs, bool isLast, int32_t targetW,
                   int32_t targetH);

    // Audio.
    int readAudioPcmAt(int64_t timeUs, int32_t frames, AudioPcmS16 *out, int *status);
    void setTargetAudioFormat(int32_t sampleRate, int32_t channels);
    int ensureSwrContext(const AVFrame *frame);
    int receiveAudioFrame(AVFrame *frame, bool *endOfStream);
    int seekAudio(int64_t segment);
    void resetAudioPosition();
    int64_t audioSegmentOf(int64_t gridIndex) const;
    void learnAudioTimeGrid();
    int64_t exactFirstSample(const AVFrame *frame) const;
    int appendResampled(const AVFrame *frame);
    void appendToPcm(int64_t at, const int16_t *data, int64_t frames);
    int drainResampler();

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

    // The video decoder's walk since its last seek. The cursor is the time of
    // the last picture the decoder put out (its position, whatever was
    // answered); walkPrevUs the picture before it in the walk (unset when the
    // cursor picture was the first after the seek).
    int64_t cursorUs = INT64_MIN;
    int64_t walkPrevUs = INT64_MIN;
    bool walkAtEnd = false;  // the decoder was drained after the cursor picture

    // The last answered picture, kept decoded: a later request whose answer is
    // this same picture is served again without decoding.
    AVFrame *heldFrame = nullptr;
    int64_t heldPtsUs = INT64_MIN;
    int64_t heldPrevUs = INT64_MIN;  // the picture before it in its walk
    bool heldIsLast = false;         // nothing follows it in the stream
    int32_t heldTargetW = 0;
    int32_t heldTargetH = 0;

    // A single still image (PNG, JPEG): one picture, and a demuxer that can
    // only be rewound by bytes.
    bool stillImage = false;

    // Keyframe times a seek can land on: the demuxer's index shifted by the
    // first keyframe's presentation delay, the axis its seeks use. The true
    // presentation times (the delay varies with a variable frame rate) are
    // read once, when the keyframe list is asked for.
    std::vector<int64_t> keyframesUs;
    int keyframesIndexCount = -1;
    int64_t firstKeyPts = AV_NOPTS_VALUE;  // presentation time of the first keyframe packet (stream units)
    int64_t keyIndexShift = 0;             // index time to seek time (stream units)
    std::vector<int64_t> presentationKeysUs;
    bool presentationKeysValid = false;

    DemuxUser demuxUser = DemuxUser::None;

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
    // Resampled PCM on the absolute sample grid of the target rate (sample n
    // at n / rate seconds): pcm holds samples from pcmStart on, the tail of
    // the last block (for slightly earlier re-reads) and what was decoded
    // beyond it. Unset (INT64_MIN) until the decoder is anchored after a seek.
    std::vector<int16_t> pcm;
    int64_t pcmStart = INT64_MIN;
    int64_t resampledNext = INT64_MIN;  // grid index of the next sample the resampler puts out
    int64_t lastSourceEndUs = INT64_MIN;  // where the last decoded frame ended, for gap detection
    bool audioAtEnd = false;
    bool audioEofWarned = false;
    bool audioFlushSent = false;
    // The audio decoder answers for one segment of the target grid (a second
    // long) and is started afresh for each: see MediaSourceReaderAudio.cpp.
    // Unset (INT64_MIN) while no decoder is started.
    int64_t audioSegment = INT64_MIN;
    // Where frames of a stream with coarse time stamps really start: on the
    // lattice origin + j * step (input-rate samples), found at open; step 0
    // when the stamps are exact or the codec's frames follow no lattice.
    int64_t audioLatticeOrigin = 0;
    int64_t audioLatticeStep = 0;
    int64_t audioStampSlack = 0;  // how far (samples) a stamp may lie from the true start
    int64_t audioSkipCarry = 0;   // samples still to skip at the head, left over from the last frame
    int64_t audioDecodeFromTs = INT64_MIN;  // audio packets stamped earlier are passed over (stream units)

    // scratch
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;

    Stats stats;
};

} // namespace jx
