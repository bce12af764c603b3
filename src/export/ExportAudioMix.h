#pragma once
// The export's sound, frame by frame in step with the pictures: for output
// frame i the block of sample frames due by the end of that frame, mixed from
// every sounding segment with volume, fades, transition cross-fades, speed
// (pitch kept or not), denoised audio and voice effects.
//
// Owned by one export pipeline and used on its thread only. Time stretchers
// are kept per segment, so two segments of one file never share a stretcher's
// history; voice-effect processors per (slice, effect).

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/AudioPcmS16.h"
#include "core/audio/TimeStretcher.h"
#include "export/ExportConfig.h"

namespace jx {

class IMediaSourceCache;
class VoiceEffectCatalog;
class VoiceFxProcessorCache;

class ExportAudioMix {
public:
    // catalog may be unloaded (voice effects then pass the audio unchanged).
    ExportAudioMix(const ExportConfig &config, IMediaSourceCache *cache, const VoiceEffectCatalog *catalog,
                   VoiceFxProcessorCache *voiceFx);

    // Starts the audio of the frame range beginning at firstFrame.
    void begin(int64_t firstFrame, int64_t spanUs);
    // Sample frames frame i carries (0: none).
    int32_t blockSize(int64_t frameIndex) const;
    // Mixes n sample frames at frame time t: the video list's segments with
    // sound, then the active Audio segments. layers are the segments with
    // their animated values at t (the frame builder's working copy, in the
    // configuration's order). out gets n x channels samples.
    void mixBlock(int64_t tUs, int32_t n, const std::vector<CompositionLayer> &layers,
                  const std::vector<int32_t> &videoList, const std::vector<int32_t> &activeList,
                  std::vector<int16_t> *out);
    // Counts a delivered block.
    void delivered(int32_t n) { delivered_ += n; }
    int64_t deliveredFrames() const { return delivered_; }
    int64_t totalFrames() const { return total_; }
    int64_t rangeStartPosition() const { return p0_; }

    // Gain of a segment from the transition windows at u (1 outside them).
    static float transitionGainAt(const CompositionLayer &segment, int64_t uUs,
                                  const std::vector<TransitionWindow> &windows,
                                  const std::unordered_set<std::string> &continuations);
    // Incoming clip ids whose cross transition continues the same file
    // without a gap: they get no audio cross-fade.
    static std::unordered_set<std::string> continuationSet(const ExportConfig &config);

private:
    void mixSegment(int32_t index, const CompositionLayer &s, int64_t tUs, int32_t n);

    const ExportConfig &config_;
    IMediaSourceCache *cache_;
    const VoiceEffectCatalog *catalog_;
    VoiceFxProcessorCache *voiceFx_;
    std::unordered_set<std::string> continuations_;
    TimeStretcherMap stretchers_; // keyed by segment index
    int64_t total_ = 0;
    int64_t p0_ = 0;
    int64_t delivered_ = 0;
    int32_t cap_ = 0;
    std::vector<int32_t> acc_;
    AudioPcmS16 pcm_;
};

} // namespace jx
