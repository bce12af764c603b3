// The provider's decode workers: a primary worker for slot 0 and one to six
// overlay workers, each running decode passes. A pass takes a slot's newest
// request, decides whether decoding is needed at all, decodes outside every
// provider lock, drops bad, stale or far-off pictures and fills the ring: one
// picture for a scrub, a run ahead of the consumer for play.

#include <algorithm>
#include <chrono>

#include "core/IMediaSourceCache.h"
#include "core/PreviewFrameProviderImpl.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr auto kWorkerWait = std::chrono::milliseconds(50);
constexpr int64_t kScrubSpacingMs = 50;
constexpr int64_t kPassthroughMs = 150;
constexpr int64_t kFailureBackoffMs = 300;
constexpr int64_t kOvershootUs = 200000;
constexpr int64_t kContinueMinUs = 200000;
constexpr int64_t kPlayScanBudgetUs = 50000;
constexpr int32_t kInteractiveScrubSize = 960;
// The reader answers -11 when it switched decoders during the call and wants
// the same read repeated.
constexpr int kReadAgain = -11;

// Shared by every provider of the process: a once-a-second summary of slot 0 play passes.
std::atomic<int32_t> diagPasses{0}, diagPassthrough{0}, diagNoCursor{0};
std::atomic<int64_t> diagStampMs{0};

bool validPicture(const VideoFrameYuv420 &f)
{
    return f.width >= 1 && f.height >= 1 && !f.planes[0].empty();
}

} // namespace

void PreviewFrameProvider::Impl::startWorkers()
{
    pipWorkers.reserve(kMaxOverlayWorkers);
    primaryThread = WorkerThread("PreviewDecode", [this](std::stop_token) { runPrimaryWorker(); });
    std::lock_guard lock(pipWorkersMutex);
    pipWorkers.emplace_back("PreviewDecodePip", [this](std::stop_token) { runOverlayWorker(); });
}

void PreviewFrameProvider::Impl::enqueueOverlaySlot(size_t slotIdx, int32_t priority)
{
    {
        std::lock_guard lock(pipQueueMutex);
        auto it = pipQueue.end();
        // After the last entry whose priority is <= this one.
        while (it != pipQueue.begin() && std::prev(it)->priority > priority)
            --it;
        pipQueue.insert(it, QueuedSlot{priority, slotIdx});
    }
    pipQueueWake.notify_one();
}

void PreviewFrameProvider::Impl::growOverlayPool(size_t overlayRequests)
{
    const size_t wanted = std::clamp<size_t>(overlayRequests, 1, kMaxOverlayWorkers);
    std::lock_guard lock(pipWorkersMutex);
    if (shutdownRequested)
        return;
    while (pipWorkers.size() < wanted) {
        pipWorkers.emplace_back("PreviewDecodePip", [this](std::stop_token) { runOverlayWorker(); });
        SPDLOG_INFO("PreviewFrameProvider: grew PiP worker pool to {} (pipWanted={}, max={})", pipWorkers.size(),
                    overlayRequests, kMaxOverlayWorkers);
    }
}

void PreviewFrameProvider::Impl::runPrimaryWorker()
{
    SlotState *slot = nullptr;
    {
        std::unique_lock lock(slotsMutex);
        slotsAppeared.wait(lock, [&] { return shutdownRequested || !slots.empty(); });
        if (shutdownRequested)
            return;
        slot = &slots.front(); // slots only grow at the back: the address stays
    }
    while (!shutdownRequested) {
        std::unique_lock lock(slot->mutex);
        auto ready = [&] { return shutdownRequested || (slot->pending && nowMs() >= slot->notBeforeMs); };
        slot->wake.wait_for(lock, kWorkerWait, ready);
        ++primaryLooks;
        if (shutdownRequested)
            return;
        if (slot->pending && nowMs() >= slot->notBeforeMs) {
            if (slot->request && slot->request->intent == 0 && interactive)
                slot->notBeforeMs = nowMs() + kScrubSpacingMs;
            lock.unlock();
            runGuardedPass(*slot, 0);
        }
    }
}

void PreviewFrameProvider::Impl::runOverlayWorker()
{
    while (!shutdownRequested) {
        QueuedSlot next{};
        {
            std::unique_lock lock(pipQueueMutex);
            pipQueueWake.wait_for(lock, kWorkerWait, [&] { return shutdownRequested || !pipQueue.empty(); });
            if (shutdownRequested)
                return;
            if (pipQueue.empty())
                continue;
            next = pipQueue.front();
            pipQueue.pop_front();
        }
        SlotState *slot = slotAt(size_t(next.slotIdx));
        bool expected = false;
        if (!slot || slot->isPrimary || !slot->busy.compare_exchange_strong(expected, true))
            continue;
        runGuardedPass(*slot, size_t(next.slotIdx));
        slot->busy.store(false, std::memory_order_release);
        int32_t priority = 0;
        bool requeue = false;
        {
            std::lock_guard lock(slot->mutex);
            if (slot->pending && slot->request) {
                priority = slot->request->priority;
                requeue = true;
            }
        }
        if (requeue)
            enqueueOverlaySlot(size_t(next.slotIdx), priority);
    }
}

void PreviewFrameProvider::Impl::runGuardedPass(SlotState &slot, size_t slotIdx)
{
    // A pass that throws (a failing decoder, no memory for a picture) costs
    // this picture, not the worker; the next request gets a fresh pass.
    (void)runGuarded("PreviewFrameProvider decode pass", [&] { runDecodePassForSlot(slot, slotIdx); });
}

void PreviewFrameProvider::Impl::runDecodePassForSlot(SlotState &slot, size_t slotIdx)
{
    ++passesBegun;
    struct PassEnd {
        std::atomic<int64_t> &ended;
        ~PassEnd() { ++ended; }
    } passEnd{passesEnded};
    bool refused = false;
    IMediaSourceCache *cache = pickCacheForSlot(slot, slotIdx, refused);
    if (refused)
        SPDLOG_TRACE("[HW-ROUTE] pip slot {} routed to the primary cache -- secondary budget full", slotIdx);
    if (!cache) {
        std::lock_guard lock(slot.mutex);
        slot.pending = false;
        slot.request.reset();
        return;
    }

    PreviewFrameRequest req;
    uint64_t gen = 0;
    int64_t stride = 1;
    int64_t cursor = kSlotUnsetUs;
    bool pathMatches = false;
    {
        std::lock_guard lock(slot.mutex);
        if (!slot.request) {
            slot.pending = false;
            return;
        }
        req = *slot.request;
        gen = slot.generation;
        if (req.intent != 0)
            slot.request.reset(); // a scrub request stays until the loop takes it
        slot.pending = false;
        if (slot.failedRequestUs == req.sourceUs && slot.failedPath == req.path) {
            if (nowMs() < slot.retryAfterMs)
                return;
        } else {
            slot.retryAfterMs = 0;
            slot.failedPath.clear();
            slot.failedRequestUs = kSlotUnsetUs;
        }
    }
    const bool play = req.intent != 0;
    if (logGate(passLogAt))
        SPDLOG_DEBUG("PreviewFrameProvider: pass slotIdx={} intent={} sourceUs={} path={}", slotIdx,
                     play ? "PLAY" : "SCRUB", req.sourceUs, req.path);
    const int32_t cap = play ? kPlayRing : 1;

    // A picture served from the frame cache wakes the renderer like a decoded
    // one, after the slot's lock is released.
    int64_t servedFromCacheUs = kSlotUnsetUs;
    {
        std::lock_guard lock(slot.mutex);
        if (play) {
            slot.ringCapacity = cap;
            if (!slot.ring.empty() && slot.lastPushPath == req.path && nowMs() - slot.lastPushMs < kPassthroughMs) {
                ++passthroughSkips; // a playback pipeline is feeding this slot
                return;
            }
        } else {
            const bool sameScrub = slot.lastScrubUs == req.sourceUs && slot.lastScrubPath == req.path;
            slot.lastScrubUs = req.sourceUs;
            slot.lastScrubPath = req.path;
            for (const auto &e : slot.ring) {
                if (e.path != req.path)
                    continue;
                const int64_t d = e.sourceUs - req.sourceUs;
                if ((d > -Impl::kRingAnswersUs && d <= 0) || (sameScrub && d > -Impl::kRingAnswersUs && d < Impl::kRingAnswersUs))
                    return; // the ring already answers
            }
            RingEntry hit;
            if (lookupFrameCache(slot, req.path, req.sourceUs, hit)) {
                const int64_t hits = ++cacheHits;
                slot.ringCapacity = 1;
                slot.cursorUs = hit.sourceUs;
                slot.ringPath = hit.path;
                const int64_t cachedUs = hit.sourceUs;
                slot.ring.push_back(std::move(hit));
                while (slot.ring.size() > 1)
                    slot.ring.pop_front();
                ++framesDelivered;
                if (hits % 30 == 1)
                    SPDLOG_INFO("PreviewFrameProvider: ring CACHE HIT slotIdx={} wantUs={} cachedPtsUs={} hits={} "
                                "misses={}",
                                slotIdx, req.sourceUs, cachedUs, hits, cacheMisses.load());
                servedFromCacheUs = cachedUs;
            } else {
                const int64_t misses = ++cacheMisses;
                if (misses % 30 == 1)
                    SPDLOG_INFO("PreviewFrameProvider: ring CACHE MISS slotIdx={} wantUs={} hits={} misses={}",
                                slotIdx, req.sourceUs, cacheHits.load(), misses);
            }
        }
        pathMatches = slot.ringPath == req.path;
        if (!pathMatches)
            slot.consumedUpToUs = kSlotUnsetUs;
        stride = std::max<int64_t>(slot.strideUs, 1);
        cursor = slot.cursorUs;
    }
    if (servedFromCacheUs != kSlotUnsetUs) {
        fireFrameCallbacks(slotIdx, req.path, servedFromCacheUs);
        return;
    }
    int64_t decodeAtUs = req.sourceUs;
    // The newest time asked of this pass: a read cut short by the scan budget
    // answers with an earlier picture, and the pass goes on toward this time.
    int64_t targetUs = req.sourceUs;

    if (interactive && !req.path.empty()) {
        bool first = false;
        {
            std::lock_guard lock(touchedPathsMutex);
            first = touchedPaths.insert(req.path).second;
        }
        if (first) {
            cache->setSeekStrategyForPath(req.path, true);
            cache->setScrubKeyframeSnapForPath(req.path, true);
            SPDLOG_INFO("PreviewFrameProvider: per-path Aggressive override applied on first touch path={} "
                        "(interactive scrub onto new source)",
                        req.path);
        }
    }
    if (play && pathMatches && cursor != kSlotUnsetUs) {
        const int64_t ahead = req.sourceUs - cursor;
        if (ahead > -2 * stride && ahead < std::max<int64_t>(2 * stride, kContinueMinUs))
            decodeAtUs = std::max(cursor + stride, req.sourceUs);
    }
    if (play && req.slotIdx == 0) {
        ++diagPasses;
        if (decodeAtUs == req.sourceUs)
            ++diagPassthrough;
        if (cursor == kSlotUnsetUs)
            ++diagNoCursor;
        int64_t stamp = diagStampMs.load();
        const int64_t now = nowMs();
        if (stamp == 0) {
            diagStampMs.compare_exchange_strong(stamp, now);
        } else if (now - stamp > 999 && diagStampMs.compare_exchange_strong(stamp, now)) {
            SPDLOG_DEBUG("[19342-DIAG] worker 1s: passes={} passthrough={} noCursor={} | now decodeAtUs={} reqUs={} "
                        "cursorUs={} strideUs={}",
                        diagPasses.exchange(0), diagPassthrough.exchange(0), diagNoCursor.exchange(0), decodeAtUs,
                        req.sourceUs, cursor, stride);
        }
    }

    while (!shutdownRequested) {
        {
            std::unique_lock lock(slot.mutex);
            slot.ringCapacity = cap;
            if (play) {
                while (int32_t(slot.ring.size()) >= cap) {
                    if (slot.consumedUpToUs != kSlotUnsetUs && slot.consumedUpToUs >= slot.ring.front().sourceUs) {
                        slot.ring.pop_front(); // the consumer has passed it
                        continue;
                    }
                    if (shutdownRequested || slot.pending)
                        return;
                    ++ringFullWaits;
                    slot.wake.wait_for(lock, kWorkerWait);
                }
            } else if (slot.request) {
                if (slot.request->intent != 0 || slot.request->path != req.path)
                    return; // the next pass serves it
                req = *slot.request;
                decodeAtUs = req.sourceUs;
                slot.request.reset();
                slot.pending = false;
            }
        }

        int32_t width = 0;
        int32_t height = 0;
        if (!play && interactive) {
            width = height = kInteractiveScrubSize;
        } else if (play && !slot.isPrimary) {
            width = req.targetWidth > 0 ? req.targetWidth : 1920;
            height = req.targetHeight > 0 ? req.targetHeight : 1080;
        }
        const int64_t scanBudgetUs = play ? kPlayScanBudgetUs : 0;
        VideoFrameYuv420 picture;
        const auto started = std::chrono::steady_clock::now();
        int rc = cache->readVideoFrameAt(req.path, decodeAtUs, &picture, width, height, scanBudgetUs);
        if (rc == kReadAgain) // not a failure: the reader asks for the same read again
            rc = cache->readVideoFrameAt(req.path, decodeAtUs, &picture, width, height, scanBudgetUs);
        const int64_t tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - started)
                                   .count();

        if (rc != 0 || !validPicture(picture)) {
            if (logGate(decodeLogAt))
                SPDLOG_WARN("PreviewFrameProvider: decode FAIL slotIdx={} rc={} valid={} reqUs={}", slotIdx, rc,
                            validPicture(picture), decodeAtUs);
            std::lock_guard lock(slot.mutex);
            slot.retryAfterMs = nowMs() + kFailureBackoffMs;
            slot.failedPath = req.path;
            slot.failedRequestUs = req.sourceUs;
            return;
        }
        size_t ringSize = 0;
        {
            std::lock_guard lock(slot.mutex);
            slot.retryAfterMs = 0;
            slot.failedPath.clear();
            slot.failedRequestUs = kSlotUnsetUs;
            ringSize = slot.ring.size();
        }
        if (cache == secondaryCache) {
            int64_t refusal = 0;
            {
                std::lock_guard lock(budgetMutex);
                refusal = lastRefusalMs;
            }
            feedSecondaryDecodeSample(double(tookMs), refusal != 0 && nowMs() - refusal < 750);
        }
        if (logGate(decodeLogAt))
            SPDLOG_INFO("PreviewFrameProvider: decode OK slotIdx={} reqUs={} ptsUs={} took={}ms ringSize~{} strideUs={}",
                        slotIdx, decodeAtUs, picture.ptsUs, tookMs, ringSize + 1, stride);
        if (isGreenFrameArtifact(picture)) {
            SPDLOG_WARN("PreviewFrameProvider: green-frame artifact slotIdx={} ptsUs={} path={}; dropping", slotIdx,
                        picture.ptsUs, req.path);
            return;
        }
        const int64_t pictureUs = picture.ptsUs;
        {
            std::lock_guard lock(slot.mutex);
            if (slot.generation != gen) {
                if (logGate(decodeLogAt))
                    SPDLOG_TRACE("PreviewFrameProvider: discard stale decode slotIdx={} reqUs={} ptsUs={} gen={} "
                                 "currentGen={}",
                                 slotIdx, decodeAtUs, pictureUs, gen, slot.generation);
                return;
            }
        }
        if (!play && pictureUs - decodeAtUs > kOvershootUs) {
            if (logGate(decodeLogAt))
                SPDLOG_WARN("PreviewFrameProvider: decode overshoot slotIdx={} decodeAtUs={} ptsUs={} overshootMs={} "
                            "→ discarded (QSV residual)",
                            slotIdx, decodeAtUs, pictureUs, (pictureUs - decodeAtUs) / 1000);
            return;
        }
        {
            std::lock_guard lock(slot.mutex);
            // Checked again under the lock that stores: a flush between the
            // check above and here must not let the picture in.
            if (slot.generation != gen)
                return;
            // The reader gave the picture the ring already ends with (a still,
            // the end of the clip, a held frame): nothing newer is to be had in
            // this pass, and a second copy would wake the renderer for nothing.
            if (play && !slot.ring.empty() && slot.ring.back().path == req.path &&
                slot.ring.back().sourceUs == pictureUs)
                return;
            slot.ringCapacity = cap;
            slot.cursorUs = pictureUs;
            slot.ringPath = req.path;
            RingEntry entry{std::move(picture), req.path, pictureUs};
            insertFrameCache(slot, entry);
            slot.ring.push_back(std::move(entry));
            while (int32_t(slot.ring.size()) > cap)
                slot.ring.pop_front();
        }
        ++framesDelivered;
        fireFrameCallbacks(size_t(req.slotIdx), req.path, pictureUs);
        if (!play)
            return;
        {
            std::lock_guard lock(slot.mutex);
            if (slot.pending && slot.request) {
                const PreviewFrameRequest &next = *slot.request;
                const int64_t d = next.sourceUs - decodeAtUs;
                if (next.path == req.path && next.intent != 0 && d >= 0 &&
                    d <= std::max<int64_t>(kContinueMinUs, 2 * stride)) {
                    targetUs = std::max(targetUs, next.sourceUs);
                    slot.request.reset();
                    slot.pending = false;
                } else {
                    return; // a fresh pass takes the request
                }
            }
        }
        decodeAtUs = std::max(pictureUs + stride, targetUs);
    }
}

void PreviewFrameProvider::Impl::shutdown()
{
    // Held throughout, so a second caller waits for the first and then returns.
    std::lock_guard guard(shutdownMutex);
    if (shutdownDone)
        return;
    shutdownRequested = true;
    {
        std::lock_guard lock(slotsMutex);
        slotsAppeared.notify_all();
        for (auto &slot : slots)
            slot.wake.notify_all();
    }
    {
        // Under the queue's mutex, so no overlay worker misses the flag
        // between its test and its wait.
        std::lock_guard lock(pipQueueMutex);
        pipQueueWake.notify_all();
    }
    primaryThread.stopAndJoin();
    std::vector<WorkerThread> workers;
    {
        std::lock_guard lock(pipWorkersMutex);
        workers.swap(pipWorkers);
    }
    for (auto &t : workers)
        t.stopAndJoin();
    shutdownDone = true;
}

} // namespace jx
