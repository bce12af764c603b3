#pragma once
// Renders one chunk of the timeline into a small all-intra video file with
// the export pipeline, for the render cache (switched off in this build).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/ExportConfig.h"
#include "project/PageState.h"

namespace jx {

class ExportPipeline;

struct RenderCacheChunkSpec {
    PageState page;
    int64_t startUs = 0;
    int64_t endUs = 0;
    int32_t fps = 30;
    int32_t targetWidth = 1920;
    int32_t targetHeight = 1080;
    std::string outputPath;
    std::string shaderDir;
    // A pipeline prepared on the application thread (the chunk is rendered
    // on the worker's thread); null makes a fresh one.
    std::shared_ptr<ExportPipeline> pipeline;
};

struct RenderCacheChunkResult {
    bool ok = false;
    int32_t frameCount = 0;
    std::string streamPath;
};

RenderCacheChunkResult renderRenderCacheChunk(const RenderCacheChunkSpec &spec);

// The chunk's size: the canvas scaled down (never up) into the target, even sides of at least 2.
std::pair<int, int> renderCacheChunkSize(int canvasWidth, int canvasHeight, int targetWidth, int targetHeight);
// The page's segments on the chunk's own time base: the main track's start,
// then the chunk's start at 0, only what starts inside the window, cut at its end.
std::vector<ExportSegment> renderCacheChunkSegments(const PageState &page, int64_t startUs, int64_t endUs);

} // namespace jx
