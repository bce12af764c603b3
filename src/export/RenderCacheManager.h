#pragma once
// Bookkeeping of the render cache: which 2-second chunks of the timeline
// have a pre-rendered stream for the current state of the project. The
// preview asks it for the chunk under the playhead; the editing session asks
// it to build chunks while the user is idle.
//
// The feature is switched off in this build (JX_RENDER_CACHE): the session
// constructs a disabled manager, which never calls its build callback and
// always answers Absent.
//
// Threads: any; one mutex guards the map and the page id, and the build
// callback is called outside it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace jx {

enum class RenderCacheChunkState : uint8_t { Absent = 0, Building = 1, Ready = 2 };

struct RenderCacheLookup {
    uint8_t state = static_cast<uint8_t>(RenderCacheChunkState::Absent);
    int64_t chunk = 0;
    uint64_t pageId = 0; // the current page id
    int64_t offsetUs = 0;
    std::string streamPath; // only when Ready
};

class IRenderCacheManager {
public:
    virtual ~IRenderCacheManager() = default;
    virtual RenderCacheLookup lookupChunk(int64_t timeUs) = 0;
    // Every project change: older entries stop counting. The new page id.
    virtual uint64_t markAllDirty() = 0;
    // Asks for the chunk holding timeUs to be built; the chunk number.
    virtual int64_t requestBuild(int64_t timeUs) = 0;
    virtual bool notifyChunkReady(int64_t chunk, uint64_t pageId, std::string streamPath) = 0;
};

class RenderCacheManager : public IRenderCacheManager {
public:
    static constexpr int64_t kChunkUs = 2000000;

    struct BuildRequest {
        int64_t chunk = 0;
        int64_t startUs = 0;
        int64_t endUs = 0;
        uint64_t pageId = 0;
    };
    using BuildCallback = std::function<void(const BuildRequest &)>;

    explicit RenderCacheManager(bool enabled) : enabled_(enabled) {}

    RenderCacheLookup lookupChunk(int64_t timeUs) override;
    uint64_t markAllDirty() override;
    int64_t requestBuild(int64_t timeUs) override;
    bool notifyChunkReady(int64_t chunk, uint64_t pageId, std::string streamPath) override;
    void clear();
    void setBuildCallback(BuildCallback callback);
    bool enabled() const { return enabled_; }

    static int64_t chunkOf(int64_t timeUs) { return timeUs > 0 ? timeUs / kChunkUs : 0; }

private:
    struct Entry {
        RenderCacheChunkState state = RenderCacheChunkState::Absent;
        uint64_t pageId = 0;
        std::string streamPath;
    };

    const bool enabled_;
    std::mutex mutex_;
    uint64_t pageId_ = 1;                       // mutex_
    std::unordered_map<int64_t, Entry> chunks_; // mutex_
    BuildCallback buildCallback_;               // mutex_ (copied out before the call)
};

// The idle policy the session applies on its timer.
enum class RenderCacheTickAction : int { Idle = 0, Build = 1, Pause = 2, InvalidateAndPause = 3 };

struct RenderCacheTickInput {
    bool heavy = false;
    int64_t idleMs = 0;
    bool playing = false;
    bool editing = false;
};

// previousEditing is the policy's only state, kept by the caller.
RenderCacheTickAction decideRenderCacheTick(bool &previousEditing, const RenderCacheTickInput &input);
inline void resetRenderCacheTickState(bool &previousEditing) { previousEditing = false; }
const char *renderCacheActionName(RenderCacheTickAction action);

} // namespace jx
