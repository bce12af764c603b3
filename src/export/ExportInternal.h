#pragma once
// Checks every export run makes before it starts, the two load probes of the
// timeline, and the small per-segment time functions the pipeline calls on
// every frame.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "export/ExportConfig.h"
#include "render/FrameTimeline.h"

namespace jx {

// Source path -> (width, height) in pixels; (0, 0) when unknown.
using ExportDimLookup = std::function<std::pair<int32_t, int32_t>(const std::string &path)>;

namespace detail {

// False (logged at error level) when the configuration cannot be exported;
// load warnings are logged but never fail the check.
bool validateExportConfig(const ExportConfig &config, const ExportDimLookup &dimLookup);

// Largest sum of source pixels of the Video segments on screen at once, and
// the first time it occurs. Sources the lookup does not size count as the
// output size.
std::pair<int64_t, int64_t> maxConcurrentVideoPixels(const ExportConfig &config, const ExportDimLookup &dimLookup,
                                                     int32_t width, int32_t height);

} // namespace detail

inline constexpr int32_t kSoftCapConcurrentVideoLayers = 4;
inline constexpr int64_t kSoftCapConcurrentSourcePixels = 16588800; // two 3840x2160 frames

// Largest number of Video segments on screen at once and the first time.
std::pair<int32_t, int64_t> peakConcurrentVideoLayers(const ExportConfig &config);

// n times the playback rate at t, rounded half up, at least 1.
int32_t scaledCount(const CompositionLayer &layer, int64_t tUs, int32_t n);

// Frames of a span at fps, the span rounded up to whole frames.
int64_t exportFrameCount(int64_t spanUs, int32_t fps);
// Time of frame i: i * 1000000 / fps, truncated.
inline int64_t exportFrameTimeUs(int64_t i, int32_t fps) { return i * 1000000 / fps; }
// The largest timelineEndUs of the segments (0 when none).
int64_t exportSpanUs(const std::vector<ExportSegment> &segments);

} // namespace jx
