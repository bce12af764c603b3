#include "export/RenderCacheManager.h"

#include "utils/Log.h"

namespace jx {

namespace {
// A heavy frame is built after this much idleness.
constexpr int64_t kBuildAfterIdleMs = 2000;
} // namespace

RenderCacheLookup RenderCacheManager::lookupChunk(int64_t timeUs) {
    RenderCacheLookup result;
    result.chunk = chunkOf(timeUs);
    result.offsetUs = std::max<int64_t>(timeUs - result.chunk * kChunkUs, 0);
    std::lock_guard lock(mutex_);
    result.pageId = pageId_;
    const auto it = chunks_.find(result.chunk);
    if (it != chunks_.end() && it->second.pageId == pageId_) {
        result.state = static_cast<uint8_t>(it->second.state);
        if (it->second.state == RenderCacheChunkState::Ready) result.streamPath = it->second.streamPath;
    }
    return result;
}

uint64_t RenderCacheManager::markAllDirty() {
    std::lock_guard lock(mutex_);
    if (!enabled_) return pageId_;
    ++pageId_;
    SPDLOG_DEBUG("[RENDER-CACHE] markAllDirty -> page={}", pageId_);
    return pageId_;
}

int64_t RenderCacheManager::requestBuild(int64_t timeUs) {
    const int64_t chunk = chunkOf(timeUs);
    if (!enabled_) return chunk;
    BuildCallback callback;
    BuildRequest request;
    {
        std::lock_guard lock(mutex_);
        const auto it = chunks_.find(chunk);
        if (it != chunks_.end() && it->second.pageId == pageId_ && it->second.state != RenderCacheChunkState::Absent)
            return chunk;
        chunks_[chunk] = Entry{RenderCacheChunkState::Building, pageId_, {}};
        request = {chunk, chunk * kChunkUs, chunk * kChunkUs + kChunkUs, pageId_};
        callback = buildCallback_;
    }
    if (callback) {
        SPDLOG_DEBUG("[RENDER-CACHE] requestBuild chunk={} [{}us,{}us) page={}", request.chunk, request.startUs,
                     request.endUs, request.pageId);
        callback(request);
    }
    return chunk;
}

bool RenderCacheManager::notifyChunkReady(int64_t chunk, uint64_t pageId, std::string streamPath) {
    std::lock_guard lock(mutex_);
    if (pageId != pageId_) {
        SPDLOG_DEBUG("[RENDER-CACHE] notifyChunkReady chunk={} page={} dropped (stale; current page advanced)", chunk,
                     pageId);
        return false;
    }
    chunks_[chunk] = Entry{RenderCacheChunkState::Ready, pageId_, std::move(streamPath)};
    return true;
}

void RenderCacheManager::clear() {
    std::lock_guard lock(mutex_);
    chunks_.clear();
    pageId_ = 1;
}

void RenderCacheManager::setBuildCallback(BuildCallback callback) {
    std::lock_guard lock(mutex_);
    buildCallback_ = std::move(callback);
}

RenderCacheTickAction decideRenderCacheTick(bool &previousEditing, const RenderCacheTickInput &input) {
    if (input.editing && !previousEditing) {
        previousEditing = true;
        return RenderCacheTickAction::InvalidateAndPause;
    }
    previousEditing = input.editing;
    if (input.editing || input.playing) return RenderCacheTickAction::Pause;
    if (input.heavy && input.idleMs >= kBuildAfterIdleMs) return RenderCacheTickAction::Build;
    return RenderCacheTickAction::Idle;
}

const char *renderCacheActionName(RenderCacheTickAction action) {
    switch (action) {
    case RenderCacheTickAction::Idle: return "Idle";
    case RenderCacheTickAction::Build: return "Build";
    case RenderCacheTickAction::Pause: return "Pause";
    case RenderCacheTickAction::InvalidateAndPause: return "InvalidateAndPause";
    }
    return "Unknown";
}

} // namespace jx
