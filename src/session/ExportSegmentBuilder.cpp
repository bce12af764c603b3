#include "session/ExportSegmentBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "project/LayerBuilder.h"
#include "utils/Log.h"

namespace jx {

namespace {
constexpr double kMaxAudibleSpeed = 10.0;
constexpr int64_t kMaxReversedFramesSeconds = 14400; // four hours
} // namespace

ExportSegment convertLayerToSegment(const CompositionLayer &layer)
{
    ExportSegment s;
    static_cast<CompositionLayer &>(s) = layer;
    if (s.isBlank) {
        s.withAudio = false;
    } else if (s.kind == kLayerKindAudio) {
        s.withAudio = true;
    } else if (s.kind == kLayerKindVideo) {
        double speed = layer.speed > 0.0 ? layer.speed : 1.0;
        if (!layer.speedPoints.empty()) {
            const int64_t window = layer.sourceEndUs > layer.sourceBeginUs ? layer.sourceEndUs - layer.sourceBeginUs : 0;
            speed = layer.peakPlaybackRate(window);
        }
        s.withAudio = !layer.muted && speed <= kMaxAudibleSpeed;
    } else {
        s.withAudio = false;
    }
    return s;
}

std::vector<ExportSegment> buildExportSegments(const PageState &page)
{
    const std::vector<CompositionLayer> layers = buildAllLayers(page);
    std::vector<ExportSegment> segments;
    segments.reserve(layers.size());
    for (const auto &layer : layers) segments.push_back(convertLayerToSegment(layer));
    redirectReversedSegmentsToBakedAsset(segments, page);
    return segments;
}

void redirectReversedSegmentsToBakedAsset(std::vector<ExportSegment> &segments, const PageState &page)
{
    for (auto &s : segments) {
        if (s.kind != kLayerKindVideo || !s.isReverse || s.sliceUuid.empty()) continue;
        const VideoSlice *slice = nullptr;
        for (const auto &track : page.videoTracks) {
            for (const auto &item : track.items)
                if (item.uuid == s.sliceUuid) {
                    slice = &item;
                    break;
                }
            if (slice) break;
        }
        if (!slice || !slice->reverseInfo) continue;
        const ReverseInfo &rev = *slice->reverseInfo;
        const int64_t mediaDuration = slice->mediaInfo.durationUs;
        const int64_t D = rev.mediaInfo.durationUs > 0 ? rev.mediaInfo.durationUs : mediaDuration;
        const int64_t begin = slice->beginUs;
        const int64_t length =
            begin < slice->endUs ? slice->endUs - begin : std::max<int64_t>(0, mediaDuration - begin);
        const std::string &baked = rev.mediaInfo.imagePath;
        if (baked.empty() || length == 0) continue;
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::path(baked), ec)) {
            SPDLOG_WARN("ExportSegmentBuilder: baked reversed asset '{}' missing for slice '{}'; exporting via "
                        "backward source seeks (slow)",
                        baked, s.sliceUuid);
            continue;
        }
        const int64_t windowStart = std::max<int64_t>(0, D - begin - length);
        s.sourcePath = baked;
        s.sourceBeginUs = windowStart;
        s.sourceEndUs = windowStart + length;
        s.isReverse = false;
        s.withAudio = false;
        const double f = slice->mediaInfo.fps;
        const int fps = f > 0.5 ? int(std::floor(f + 0.5)) : 30;
        s.reverseFrameMap.fps = fps;
        s.reverseFrameMap.frameDurationUs = 1000000 / std::max(1, fps);
        const int64_t frames = (D + s.reverseFrameMap.frameDurationUs - 1) / s.reverseFrameMap.frameDurationUs;
        s.reverseFrameMap.frameCount = std::min<int64_t>(int64_t(fps) * kMaxReversedFramesSeconds, std::max<int64_t>(1, frames));
        SPDLOG_INFO("ExportSegmentBuilder: slice '{}' exports from baked reversed asset '{}' window=[{}, {})",
                    s.sliceUuid, baked, s.sourceBeginUs, s.sourceEndUs);
    }
}

int64_t mainTrackStartUs(const PageState &page)
{
    if (page.videoTracks.empty() || page.videoTracks.front().items.empty()) return 0;
    int64_t earliest = page.videoTracks.front().items.front().startTimeUs;
    for (const auto &slice : page.videoTracks.front().items) earliest = std::min(earliest, slice.startTimeUs);
    return earliest > 0 ? earliest : 0;
}

void rebaseSegmentsToMainTrackStart(std::vector<ExportSegment> &segments, int64_t shift)
{
    if (shift <= 0) return;
    segments.erase(std::remove_if(segments.begin(), segments.end(),
                                  [shift](const ExportSegment &s) { return s.endUs <= shift; }),
                   segments.end());
    for (auto &s : segments) {
        s.startUs -= shift;
        s.endUs -= shift;
    }
}

void rebaseTransitionWindows(std::vector<TransitionWindow> &windows, int64_t shift)
{
    if (shift <= 0) return;
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [shift](const TransitionWindow &w) { return w.endUs <= shift; }),
                  windows.end());
    for (auto &w : windows) {
        w.startUs -= shift;
        w.endUs -= shift;
    }
}

} // namespace jx
