#pragma once
// Random-access reader of one media file: the picture shown at a time (at a
// requested size), batches of such pictures in one decoding pass, and blocks of
// 16-bit PCM at a time in a requested rate and channel count. Every public call
// holds the reader's mutex for its whole run.

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "av/AVDecoder.h"
#include "core/AudioPcmS16.h"
#include "core/VideoFrameYuv420.h"

namespace jx {

enum class SeekStrategy : int32_t {
    Default = 0,     // forward window 5 s
    Aggressive = 1,  // forward window 0.1 s: seeking is cheap with short keyframe intervals
};

const char *seekStrategyName(SeekStrategy s);

class MediaSourceReader {
public:
    struct Info {
        int64_t durationUs = 0;
        bool hasVideo = false;
        bool hasAudio = false;
        int32_t width = 0;
        int32_t height = 0;
        double fps = 0.0;
        int64_t bitRate = 0;
        int32_t sampleRate = 0;
        int32_t channels = 0;
        std::string videoCodec;
        int32_t rotationDeg = 0;
    };

    struct ThumbnailRequest {
        int64_t wantUs = 0;
        int32_t targetW = 0;  // 0 = native
        int32_t targetH = 0;
        bool keyframeOnly = false;  // answer with the first picture after the seek
    };

    struct ThumbnailResponse {
        int64_t wantUs = 0;
        int64_t ptsUs = INT64_MIN;
        VideoFrameYuv420 frame;
        bool ok = false;
        int32_t rc = -22;
    };

    // Counters of decoding work, for diagnostics and tests.
    struct Stats {
        int64_t videoSeeks = 0;
        int64_t videoFramesDecoded = 0;
        int64_t audioSeeks = 0;
        int64_t audioSegmentStarts = 0;  // audio decoders started for the next segment of a continuing read
    };

    using FrameCallback = std::function<void(const ThumbnailResponse &, uint64_t index)>;

    MediaSourceReader();
    ~MediaSourceReader();
    MediaSourceReader(const MediaSourceReader &) = delete;
    MediaSourceReader &operator=(const MediaSourceReader &) = delete;

    int open(const std::string &path);
    void close();
    bool isOpen() const;
    Info info() const;
    int64_t keyframeIntervalUs() const;
    std::vector<int64_t> getVideoKeyframeTimestampsUs();

    // 0 with the picture in out; -11 means the decoder was switched: read again.
    int readVideoFrameAt(int64_t wantUs, VideoFrameYuv420 *out, int32_t targetW = 0, int32_t targetH = 0,
                         int64_t scanBudgetUs = 0);
    int readVideoFrameAtNativeSize(int64_t wantUs, VideoFrameYuv420 *out);
    // One response per request, in request order; requests are decoded in time order.
    std::vector<ThumbnailResponse> readVideoFramesAt(const std::vector<ThumbnailRequest> &requests,
                                                     const FrameCallback &onFrame = {},
                                                     const std::atomic<bool> *cancel = nullptr);

    // frames x channels samples of the target format into out. status: 2 failed,
    // 1 end of audio reached with nothing produced, 0 a block was produced.
    // The block starts at the target-rate sample nearest timeUs, whatever was
    // read before. Consecutive blocks join without a gap when their times come
    // from a running sample count (round(n * 1e6 / rate)); adding rounded block
    // durations drifts, and then a sample repeats now and then.
    int readAudioPcmAt(int64_t timeUs, int32_t frames, AudioPcmS16 *out, int *status = nullptr);
    void setTargetAudioFormat(int32_t sampleRate, int32_t channels);

    // Made before open; refused while open.
    void setForceSoftwareDecode(bool force);
    void setHwModeOverride(HwModeList modes);
    // Act on the next read.
    void setSeekStrategy(SeekStrategy strategy);
    void resetSeekStrategyToAuto();
    void setScrubKeyframeSnap(bool enabled);

    SeekStrategy seekStrategy() const;
    HwDecodeMode videoDecodeMode() const;
    Stats stats() const;

    struct Impl;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<Impl> impl_;
};

// FFmpeg's text for a result code, with the code: "No such file or directory (-2)".
std::string avErrorText(int rc);

// Milliseconds since 1970 UTC of the file's "creation_time" tag, 0 when none.
int64_t probeMediaCreationTimeMs(const std::string &path);
// Parses a "creation_time" value; 0 when it does not parse.
int64_t parseCreationTimeMs(const std::string &text);

} // namespace jx
