#pragma once
// Reads of pictures and PCM by path through cached readers.

#include <cstdint>
#include <string>

#include "core/AudioPcmS16.h"
#include "core/VideoFrameYuv420.h"

namespace jx {

// A read of a time answers with the first picture at or after that time less
// this tolerance, so a picture up to this much after a wanted time is its answer.
inline constexpr int64_t kReadToleranceUs = 16000;

class IMediaSourceCache {
public:
    virtual ~IMediaSourceCache() = default;
    // 0 with the picture in out; -1 empty path or no out; -2 the source failed to
    // open or has no video; else the reader's code (-11: read again).
    virtual int readVideoFrameAt(const std::string &path, int64_t wantUs, VideoFrameYuv420 *out, int32_t targetW,
                                 int32_t targetH, int64_t scanBudgetUs) = 0;
    virtual int readVideoFrameAtNativeSize(const std::string &path, int64_t wantUs, VideoFrameYuv420 *out) = 0;
    // 0 with frames x channels samples in out; -22 bad arguments; -1 the source
    // failed to open; AVERROR_STREAM_NOT_FOUND without audio.
    virtual int readAudioPcmAt(const std::string &path, int64_t timeUs, int32_t frames, int32_t sampleRate,
                               int32_t channels, AudioPcmS16 *out) = 0;
    // aggressive true: short forward window on every open reader of path; false: back to automatic.
    virtual void setSeekStrategyForPath(const std::string &path, bool aggressive) = 0;
    virtual void setScrubKeyframeSnapForPath(const std::string &path, bool enabled) = 0;
};

} // namespace jx
