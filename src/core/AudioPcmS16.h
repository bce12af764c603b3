#pragma once
// One block of interleaved signed 16-bit PCM, and the kind of timeline segment
// a block is read for.

#include <cstdint>
#include <vector>

namespace jx {

struct AudioPcmS16 {
    int32_t sampleRate = 0;  // per channel, Hz
    int32_t channels = 0;    // interleaved channels
    int64_t ptsUs = 0;       // time of the first sample frame, on the source's own axis
    std::vector<int16_t> samples;  // frame after frame; silence is 0

    // Sample frames in the block (samples per channel).
    int64_t frameCount() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }

    // Changes the block to `frames` frames by picking the nearest source frame
    // (the pitch follows the length). Rate, channels and ptsUs stay; a block
    // without channels or frames, or a count of 0 or less or equal to the
    // current one, is left as it is.
    void resampleNearest(int32_t frames);
};

// The kind of the layer an audio read belongs to; values match the layer kinds
// (a video clip's own audio is 0, a music item 2).
enum class SegmentKind : int32_t {
    Video = 0,
    Photo = 1,
    Audio = 2,
    Text = 3,
};

} // namespace jx
