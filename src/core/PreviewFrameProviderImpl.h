#pragma once
// Internals of PreviewFrameProvider, shared by its three sources: the public
// operations and per-slot stores (PreviewFrameProvider.cpp), the overlay
// decode budget (PreviewDecodeBudget.cpp) and the workers with their decode
// pass (PreviewDecodeWorkers.cpp).
//
// Locks, in the only order they nest: slotsMutex, then one slot's mutex.
// budgetMutex, pipQueueMutex, touchedPathsMutex and the callback mutexes are
// taken with no slot mutex held. Cache calls and callbacks run with no
// provider lock held.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/PreviewFrameProvider.h"
#include "utils/WorkerThread.h"

namespace jx {

inline constexpr int64_t kSlotUnsetUs = std::numeric_limits<int64_t>::min();

struct RingEntry {
    VideoFrameYuv420 frame;
    std::string path;
    int64_t sourceUs = kSlotUnsetUs; // the picture's own time, or the pusher's time
};

struct FrameCacheKey {
    std::string path;
    int64_t bucket = 0;
    bool operator==(const FrameCacheKey &o) const { return bucket == o.bucket && path == o.path; }
};

struct FrameCacheKeyHash {
    size_t operator()(const FrameCacheKey &k) const
    {
        return std::hash<std::string>()(k.path) ^ (std::hash<int64_t>()(k.bucket) * 0x9e3779b97f4a7c15ULL);
    }
};

// Times within about 8.3 ms of the same multiple of 16666 us share a bucket.
int64_t frameCacheBucket(int64_t timeUs);

// One slot. Everything but busy is guarded by mutex.
struct SlotState {
    std::mutex mutex;
    std::condition_variable wake; // the worker serving the slot waits here
    std::optional<PreviewFrameRequest> request;
    std::deque<RingEntry> ring; // oldest first
    int32_t ringCapacity = 12;
    bool pending = false;
    int64_t notBeforeMs = 0; // slot 0 in interactive scrubbing
    bool isPrimary = false;
    std::atomic<bool> busy{false}; // an overlay worker runs a pass (CAS false->true, release store false)
    int64_t cursorUs = kSlotUnsetUs;
    std::string ringPath;
    int64_t strideUs = 0;
    int64_t lastPlayRequestUs = kSlotUnsetUs;
    std::string lastPlayRequestPath;
    int64_t lastPushMs = 0;
    std::string lastPushPath;
    int64_t consumedUpToUs = kSlotUnsetUs;
    std::string lastScrubPath;
    int64_t lastScrubUs = kSlotUnsetUs;
    int64_t retryAfterMs = 0; // end of the back-off after a failed decode; 0: none
    std::string failedPath;
    int64_t failedRequestUs = kSlotUnsetUs;
    uint32_t lastIntent = 0;
    uint64_t generation = 0;
    std::unordered_map<FrameCacheKey, RingEntry, FrameCacheKeyHash> frameCache;
    std::deque<FrameCacheKey> frameCacheOrder; // least recently used first
};

class PreviewFrameProvider::Impl {
public:
    Impl(IMediaSourceCache *primary, IMediaSourceCache *secondary, int32_t budgetMin, int32_t budgetMax, int32_t fps);

    // --- Slots and stores (PreviewFrameProvider.cpp)
    void growSlots(size_t n);
    SlotState *slotAt(size_t i);
    static void insertFrameCache(SlotState &slot, const RingEntry &entry);
    static bool lookupFrameCache(SlotState &slot, const std::string &path, int64_t timeUs, RingEntry &out);
    static bool isGreenFrameArtifact(const VideoFrameYuv420 &picture);
    void fireFrameCallbacks(size_t slotIdx, const std::string &path, int64_t timeUs);
    static bool logGate(std::atomic<int64_t> &gate);
    void detectSeek(SlotState &slot, const PreviewFrameRequest &req);
    void retireSlot(SlotState &slot, size_t slotIdx);

    // --- Overlay budget (PreviewDecodeBudget.cpp); the *Locked ones need budgetMutex.
    IMediaSourceCache *pickCacheForSlot(SlotState &slot, size_t slotIdx, bool &refused);
    void feedSecondaryDecodeSample(double sampleMs, bool wantMore);
    void releaseSeat(size_t slotIdx);
    void setFrameRate(int32_t fps);
    void commitBudgetChangeLocked(int32_t oldBudget, int64_t now);
    bool tryRecoverBudgetLocked();
    void evictHighestSeatLocked();
    int32_t budgetForTesting();
    size_t seatCountForTesting();

    // --- Workers (PreviewDecodeWorkers.cpp)
    void startWorkers();
    void enqueueOverlaySlot(size_t slotIdx, int32_t priority);
    // Grows the overlay pool to the overlay request count, clamped to 1..6.
    void growOverlayPool(size_t overlayRequests);
    void runPrimaryWorker();
    void runOverlayWorker();
    void runDecodePassForSlot(SlotState &slot, size_t slotIdx);
    void runGuardedPass(SlotState &slot, size_t slotIdx);
    void shutdown();

    // The clock behind every timing decision (steady ms); tests replace it.
    std::function<int64_t()> nowMs;

    IMediaSourceCache *primaryCache;
    IMediaSourceCache *secondaryCache;

    std::mutex slotsMutex;
    std::deque<SlotState> slots; // guarded by slotsMutex (length and addresses); grows at the back only
    std::condition_variable slotsAppeared; // with slotsMutex: the first slot exists, or shutdown began

    std::atomic<bool> still{false};
    std::atomic<bool> interactive{false};
    std::atomic<int64_t> interactiveEndedMs{std::numeric_limits<int64_t>::min()};
    std::mutex touchedPathsMutex;
    std::set<std::string> touchedPaths; // guarded by touchedPathsMutex

    std::mutex frameReadyMutex;
    std::function<void()> frameReady;
    std::mutex nextFrameMutex;
    std::string nextFramePath;
    std::function<void()> nextFrame;
    std::mutex nearFrameMutex;
    std::string nearFramePath;
    int64_t nearTargetUs = 0;
    int64_t nearToleranceUs = 0;
    std::function<void()> nearFrame;

    std::atomic<bool> slotsStale{false};
    std::atomic<int64_t> cacheHits{0}, cacheMisses{0}, passthroughSkips{0}, framesDelivered{0};
    // Progress marks that tests wait on instead of sleeping: passes begun and
    // ended (every way out), looks of the primary worker at slot 0, and waits
    // of a play pass for room in a full ring.
    std::atomic<int64_t> passesBegun{0}, passesEnded{0}, primaryLooks{0}, ringFullWaits{0};
    std::atomic<int64_t> requestLogAt{0}, passLogAt{0}, decodeLogAt{0}, peekHitLogAt{0}, peekMissLogAt{0};

    // Overlay budget, all guarded by budgetMutex.
    std::mutex budgetMutex;
    int32_t budgetMin = 0;
    int32_t budgetMax = 0;
    std::unordered_set<uint64_t> seats;
    int32_t budget = 0;
    double ewmaMs = 0;
    bool haveEwma = false;
    int32_t underCount = 0;
    int32_t overCount = 0;
    int64_t lastChangeMs = 0;
    int32_t probeCount = 0;
    double frameIntervalMs = 33.3;
    int64_t lastRefusalMs = 0;

    // Workers.
    WorkerThread primaryThread;
    std::mutex pipWorkersMutex; // guards pipWorkers (grown from requestFrames, joined by shutdown)
    std::vector<WorkerThread> pipWorkers;
    std::mutex pipQueueMutex;
    std::condition_variable pipQueueWake;
    struct QueuedSlot {
        int32_t priority;
        uint64_t slotIdx;
    };
    std::deque<QueuedSlot> pipQueue; // guarded by pipQueueMutex
    std::atomic<bool> shutdownRequested{false};
    std::mutex shutdownMutex;
    bool shutdownDone = false; // guarded by shutdownMutex

    static constexpr size_t kMaxOverlayWorkers = 6;
    static constexpr int32_t kPlayRing = 12;
    // A ring picture this close before a wanted time answers it.
    static constexpr int64_t kRingAnswersUs = 50000;
    static constexpr size_t kFrameCacheEntries = 32;
};

} // namespace jx
