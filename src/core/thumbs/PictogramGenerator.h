#pragma once
// Turns the audio of one media file into waveform series at 480 values per
// second: value k covers exactly the sample frames [floor(k*rate/480),
// floor((k+1)*rate/480)) of the file, so the picture stays aligned with time
// at every sample rate. Two series of equal length come out:
//  - levels: peaks normalised to the 95th percentile, raised to 0.65 and
//    smoothed by a 3-tap filter, each in [0, 1] (what the timeline draws);
//  - rawPeaks: the linear peaks (peak / 32767), for level meters.
// Decoding goes through a private media reader's PCM blocks at the source's
// own rate and channel count; PCM is never held for more than one block.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace jx {

class PictogramGenerator {
public:
    enum Status : int32_t {
        Ok = 0,
        OpenFailed = 1,
        NoAudioStream = 2,
        DecoderFailed = 3,
        ResamplerFailed = 4,
        DecodeFailed = 5,
        Cancelled = 6,
    };

    struct Result {
        int32_t status = OpenFailed;
        std::vector<float> levels;
        std::vector<float> rawPeaks;
        int64_t durationUs = 0;
    };

    // Blocks until the file is read or cancel is set (checked between blocks
    // of one second of audio). Never throws.
    Result generate(const std::string &path, const std::atomic<bool> *cancel = nullptr) const;
};

// Peaks of a block of interleaved samples that starts on a whole second of
// the file: value k covers the sample frames [floor(k*rate/480),
// floor((k+1)*rate/480)) of the block (the last one what remains), each the
// largest absolute sample over all channels (-32768 counts as 32768).
// Gives ceil(frames*480/rate) values, appended to peaks.
void appendBlockPeaks(const int16_t *samples, int64_t frames, int channels, int sampleRate,
                      std::vector<int64_t> *peaks);
// Level series of block peaks (95th percentile reference, ^0.65, 3-tap smoothing).
std::vector<float> normalizeLevels(const std::vector<int64_t> &peaks);
// The peak at the given fraction of the sorted peaks (k = ceil(n*fraction), 1-based).
double peakPercentile(const std::vector<int64_t> &peaks, double fraction);

} // namespace jx
