#include "export/ExportInternal.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "utils/Log.h"

namespace jx {

namespace {

bool isVideo(const ExportSegment &s) { return s.kind == kLayerKindVideo; }

// Start and last-instant of every Video segment with a non-empty range.
std::set<int64_t> videoEventTimes(const ExportConfig &config)
{
    std::set<int64_t> times;
    for (const auto &s : config.segments) {
        if (!isVideo(s) || s.startUs >= s.endUs) continue;
        times.insert(s.startUs);
        times.insert(s.endUs - 1);
    }
    return times;
}

bool activeAt(const ExportSegment &s, int64_t t) { return s.startUs <= t && t < s.endUs; }

} // namespace

std::pair<int32_t, int64_t> peakConcurrentVideoLayers(const ExportConfig &config)
{
    std::pair<int32_t, int64_t> best{0, 0};
    for (int64_t t : videoEventTimes(config)) {
        int32_t count = 0;
        for (const auto &s : config.segments)
            if (isVideo(s) && activeAt(s, t)) ++count;
        if (count > best.first) best = {count, t};
    }
    return best;
}

namespace detail {

std::pair<int64_t, int64_t> maxConcurrentVideoPixels(const ExportConfig &config, const ExportDimLookup &dimLookup,
                                                     int32_t width, int32_t height)
{
    const int64_t canvasPixels = (width > 0 && height > 0) ? int64_t(width) * height : 0;
    std::unordered_map<std::string, int64_t> pixelsByPath;
    auto pixelsOf = [&](const std::string &path) {
        auto it = pixelsByPath.find(path);
        if (it != pixelsByPath.end()) return it->second;
        int64_t px = canvasPixels;
        if (dimLookup) {
            const auto [w, h] = dimLookup(path);
            if (w > 0 && h > 0) {
                px = int64_t(w) * h;
            } else {
                SPDLOG_TRACE("ExportPipeline: dimLookup({}) returned ({}x{}); falling back to canvas dims for "
                             "pixel-load probe",
                             path, w, h);
            }
        }
        pixelsByPath.emplace(path, px);
        return px;
    };
    std::pair<int64_t, int64_t> best{0, 0};
    for (int64_t t : videoEventTimes(config)) {
        int64_t sum = 0;
        for (const auto &s : config.segments)
            if (isVideo(s) && activeAt(s, t)) sum += pixelsOf(s.sourcePath);
        if (sum > best.first) best = {sum, t};
    }
    return best;
}

bool validateExportConfig(const ExportConfig &c, const ExportDimLookup &dimLookup)
{
    if (c.outputPath.empty()) {
        SPDLOG_ERROR("ExportPipeline: empty outputPath");
        return false;
    }
    if (c.width < 1 || c.height < 1) {
        SPDLOG_ERROR("ExportPipeline: bad canvas size {}x{}", c.width, c.height);
        return false;
    }
    if (c.width % 2 != 0 || c.height % 2 != 0) {
        SPDLOG_ERROR("ExportPipeline: canvas must be even, got {}x{}", c.width, c.height);
        return false;
    }
    if (c.fps <= 0) {
        SPDLOG_ERROR("ExportPipeline: bad fps {}", c.fps);
        return false;
    }
    if (c.shaderDir.empty()) {
        SPDLOG_ERROR("ExportPipeline: empty shaderDir");
        return false;
    }
    if (c.segments.empty()) {
        SPDLOG_ERROR("ExportPipeline: empty segments");
        return false;
    }
    for (size_t i = 0; i < c.segments.size(); ++i) {
        const auto &s = c.segments[i];
        if (s.kind != kLayerKindText && s.sourcePath.empty()) {
            SPDLOG_ERROR("ExportPipeline: segments[{}] empty sourcePath", i);
            return false;
        }
        if (s.startUs >= s.endUs) {
            SPDLOG_ERROR("ExportPipeline: segments[{}] bad timeline range [{}us, {}us)", i, s.startUs,
                         s.endUs);
            return false;
        }
        const bool timed = s.kind == kLayerKindVideo || s.kind == kLayerKindAudio;
        if (timed && s.sourceEndUs > 0 && s.sourceBeginUs >= s.sourceEndUs) {
            SPDLOG_ERROR("ExportPipeline: segments[{}] bad source range [{}us, {}us)", i, s.sourceBeginUs,
                         s.sourceEndUs);
            return false;
        }
    }
    const auto [layers, layersAt] = peakConcurrentVideoLayers(c);
    if (layers > kSoftCapConcurrentVideoLayers) {
        SPDLOG_WARN("ExportPipeline: timeline peaks at {} concurrent video layers at t={}us (soft cap = {}); export "
                    "will proceed but per-frame pull / composite cost may stall the encoder and the unified "
                    "media-cache LRU may thrash",
                    layers, layersAt, kSoftCapConcurrentVideoLayers);
    }
    const auto [pixels, pixelsAt] = maxConcurrentVideoPixels(c, dimLookup, c.width, c.height);
    if (pixels > kSoftCapConcurrentSourcePixels) {
        SPDLOG_WARN("ExportPipeline: timeline peaks at {} total source pixels at t={}us (soft cap = {}); export will "
                    "proceed but per-frame decode + composite cost may stall the encoder",
                    pixels, pixelsAt, kSoftCapConcurrentSourcePixels);
    }
    return true;
}

} // namespace detail

int32_t scaledCount(const CompositionLayer &s, int64_t tUs, int32_t n)
{
    double rate = s.speed > 0.0 ? s.speed : 1.0;
    if (!s.speedPoints.empty()) rate = s.playbackRateAt(tUs);
    return std::max(1, static_cast<int32_t>(n * rate + 0.5));
}

int64_t exportFrameCount(int64_t spanUs, int32_t fps)
{
    if (spanUs <= 0 || fps <= 0) return 0;
    return (spanUs * fps + 999999) / 1000000;
}

int64_t exportSpanUs(const std::vector<ExportSegment> &segments)
{
    int64_t span = 0;
    for (const auto &s : segments) span = std::max(span, s.endUs);
    return span;
}

} // namespace jx
