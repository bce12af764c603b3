#include "session/RenderCacheChunkRenderer.h"

#include <algorithm>

#include "export/ExportPipeline.h"
#include "session/ExportSegmentBuilder.h"
#include "utils/Log.h"
#include "utils/TestFailureHook.h"

namespace jx {

std::pair<int, int> renderCacheChunkSize(int canvasWidth, int canvasHeight, int targetWidth, int targetHeight) {
    if (canvasWidth <= 0 || canvasHeight <= 0) return {targetWidth, targetHeight};
    const double scale = std::min({static_cast<double>(targetWidth) / canvasWidth,
                                   static_cast<double>(targetHeight) / canvasHeight, 1.0});
    const auto side = [scale](int canvas) { return std::max(2, static_cast<int>(scale * canvas + 0.5) & ~1); };
    return {side(canvasWidth), side(canvasHeight)};
}

std::vector<ExportSegment> renderCacheChunkSegments(const PageState &page, int64_t startUs, int64_t endUs) {
    std::vector<ExportSegment> segments = buildExportSegments(page);
    rebaseSegmentsToMainTrackStart(segments, mainTrackStartUs(page));
    rebaseSegmentsToMainTrackStart(segments, startUs);
    const int64_t window = endUs - startUs;
    std::vector<ExportSegment> kept;
    for (ExportSegment &s : segments) {
        if (s.startUs >= window) continue;
        s.endUs = std::min(s.endUs, window);
        kept.push_back(std::move(s));
    }
    return kept;
}

RenderCacheChunkResult renderRenderCacheChunk(const RenderCacheChunkSpec &spec) {
    testFailurePoint("renderCache.chunk");
    RenderCacheChunkResult result;
    if (spec.startUs >= spec.endUs) {
        SPDLOG_WARN("renderRenderCacheChunk: empty window [{}, {})", spec.startUs, spec.endUs);
        return result;
    }
    std::vector<ExportSegment> segments = renderCacheChunkSegments(spec.page, spec.startUs, spec.endUs);
    if (segments.empty()) {
        SPDLOG_DEBUG("renderRenderCacheChunk: chunk [{}, {}) has no segments", spec.startUs, spec.endUs);
        return result;
    }
    const auto [width, height] = renderCacheChunkSize(spec.page.renderRatioWidth, spec.page.renderRatioHeight,
                                                      spec.targetWidth, spec.targetHeight);
    ExportConfig config;
    config.segments = std::move(segments);
    config.outputPath = spec.outputPath;
    config.width = width;
    config.height = height;
    config.canvasWidth = spec.page.renderRatioWidth;
    config.canvasHeight = spec.page.renderRatioHeight;
    config.fps = spec.fps > 0 ? spec.fps : 30;
    config.videoBitRate = 4000000;
    config.gopSize = 1; // every frame a keyframe: the preview seeks anywhere at once
    config.audioBitRate = 128000;
    config.shaderDir = spec.shaderDir;
    config.includeAudio = false;

    std::shared_ptr<ExportPipeline> pipeline = spec.pipeline ? spec.pipeline : std::make_shared<ExportPipeline>();
    if (const int rc = pipeline->run(config); rc != 0) {
        SPDLOG_WARN("renderRenderCacheChunk: ExportPipeline.run rc={} for chunk [{}, {}) -> {}", rc, spec.startUs,
                    spec.endUs, spec.outputPath);
        return result;
    }
    result.ok = true;
    result.frameCount = static_cast<int32_t>(static_cast<int64_t>(config.fps) * (spec.endUs - spec.startUs) / 1000000);
    result.streamPath = spec.outputPath;
    SPDLOG_INFO("renderRenderCacheChunk: chunk [{}, {}) -> {} ({}x{}, {} frames)", spec.startUs, spec.endUs,
                spec.outputPath, width, height, result.frameCount);
    return result;
}

} // namespace jx
