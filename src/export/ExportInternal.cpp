#include "export/ExportInternal.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "utils/Log.h"

namespace jx {

namespace {

bool isVideo(const ExportSegment &s) { return s.kind == ExportSegmentKind::Video; }

// Start and last-instant of every Video segment with a non-empty range.
std::set<int64_t> videoEventTimes(const ExportConfig &config)
{
    std::set<int64_t> times;
    for (const auto &s : config.segments) {
        if (!isVideo(s) || s.timelineStartUs >= s.timelineEndUs) continue;
        times.insert(s.timelineStartUs);
        times.insert(s.timelineEndUs - 1);
    }
    return times;
}

bool activeAt(const ExportSegment &s, int64_t t) { return s.timelineStartUs <= t && t < s.timelineEndUs; }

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
        if (s.kind != ExportSegmentKind::Text && s.sourcePath.empty()) {
            SPDLOG_ERROR("ExportPipeline: segments[{}] empty sourcePath", i);
            return false;
        }
        if (s.timelineStartUs >= s.timelineEndUs) {
            SPDLOG_ERROR("ExportPipeline: segments[{}] bad timeline range [{}us, {}us)", i, s.timelineStartUs,
                         s.timelineEndUs);
            return false;
        }
        const bool timed = s.kind == ExportSegmentKind::Video || s.kind == ExportSegmentKind::Audio;
        if (timed && s.sourceEndUs > 0 && s.sourceStartUs >= s.sourceEndUs) {
            SPDLOG_ERROR("ExportPipeline: segments[{}] bad source range [{}us, {}us)", i, s.sourceStartUs,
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

std::vector<int32_t> activeSegmentsAt(const std::vector<ExportSegment> &segments, int64_t tUs)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < segments.size(); ++i)
        if (activeAt(segments[i], tUs)) out.push_back(static_cast<int32_t>(i));
    std::sort(out.begin(), out.end(), [&](int32_t a, int32_t b) {
        const auto &sa = segments[a];
        const auto &sb = segments[b];
        if (sa.z != sb.z) return sa.z < sb.z;
        if (sa.isMainTrack != sb.isMainTrack) return sa.isMainTrack;
        return a < b;
    });
    return out;
}

std::vector<int32_t> activeSegmentsAt(const ExportConfig &config, int64_t tUs)
{
    return activeSegmentsAt(config.segments, tUs);
}

int64_t sourceTimeAt(const ExportSegment &s, int64_t tUs)
{
    CompositionLayer layer;
    layer.startUs = s.timelineStartUs;
    layer.endUs = s.timelineEndUs;
    layer.sourceBeginUs = s.sourceStartUs;
    layer.sourceEndUs = s.sourceEndUs;
    layer.speed = s.speed;
    layer.isReverse = s.reversed;
    layer.speedPoints = s.speedPoints;
    return layer.sourceUsAt(tUs);
}

int64_t sourceTimeLinearAt(const ExportSegment &s, int64_t tUs)
{
    const double rate = s.speed > 0.0 ? s.speed : 1.0;
    const int64_t x = static_cast<int64_t>(static_cast<double>(tUs - s.timelineStartUs) * rate);
    int64_t c = s.reversed ? std::max(s.sourceStartUs, s.sourceEndUs) - x : s.sourceStartUs + x;
    c = std::max(c, s.sourceStartUs);
    if (s.sourceStartUs < s.sourceEndUs) c = std::min(c, s.sourceEndUs - 1);
    return c;
}

int32_t scaledCount(const ExportSegment &s, int64_t tUs, int32_t n)
{
    double rate = s.speed > 0.0 ? s.speed : 1.0;
    if (!s.speedPoints.empty()) {
        CompositionLayer layer;
        layer.startUs = s.timelineStartUs;
        layer.endUs = s.timelineEndUs;
        layer.sourceBeginUs = s.sourceStartUs;
        layer.sourceEndUs = s.sourceEndUs;
        layer.speed = s.speed;
        layer.speedPoints = s.speedPoints;
        rate = layer.playbackRateAt(tUs);
    }
    return std::max(1, static_cast<int32_t>(n * rate + 0.5));
}

CrossfadeSides crossfadeSidesAt(const TransitionWindow &w, int64_t tUs)
{
    CrossfadeSides r;
    if (w.kind != static_cast<int>(TransitionWindowKind::Cross) || tUs < w.startUs || tUs >= w.endUs) return r;
    r.pastMiddle = tUs >= (w.startUs + w.endUs) / 2;
    r.otherSliceId = r.pastMiddle ? w.fromSliceUuid : w.toSliceUuid;
    r.active = !r.otherSliceId.empty();
    if (!r.active) r.pastMiddle = false;
    return r;
}

int64_t exportFrameCount(int64_t spanUs, int32_t fps)
{
    if (spanUs <= 0 || fps <= 0) return 0;
    return (spanUs * fps + 999999) / 1000000;
}

int64_t exportSpanUs(const std::vector<ExportSegment> &segments)
{
    int64_t span = 0;
    for (const auto &s : segments) span = std::max(span, s.timelineEndUs);
    return span;
}

} // namespace jx
