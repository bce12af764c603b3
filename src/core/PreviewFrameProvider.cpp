#include "core/PreviewFrameProvider.h"

#include <algorithm>
#include <chrono>

#include "core/GreenFrameCheck.h"
#include "core/IMediaSourceCache.h"
#include "core/PreviewFrameProviderImpl.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr int64_t kStaleRingIdleMs = 30000;
constexpr int64_t kSeekBackUs = 100000;
constexpr int64_t kWindowBeforeUs = 50000;
constexpr int64_t kWindowAfterUs = 200000;

int64_t steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool usable(const VideoFrameYuv420 &f)
{
    return f.width > 0 && f.height > 0 && !f.planes[0].empty();
}

void copyOut(const RingEntry &e, VideoFrameYuv420 *out, std::string *outPath, int64_t *outChosenUs)
{
    *out = e.frame;
    if (outPath)
        *outPath = e.path;
    if (outChosenUs)
        *outChosenUs = e.sourceUs;
}

void trimRing(SlotState &slot, size_t capacity)
{
    while (slot.ring.size() > capacity)
        slot.ring.pop_front();
}

} // namespace

int64_t frameCacheBucket(int64_t t)
{
    const int64_t magnitude = t < 0 ? -t : t;
    const int64_t b = (magnitude + 8333) / 16666;
    return t < 0 ? -b : b;
}

// ---------------------------------------------------------------------------
// Impl: slots and stores

PreviewFrameProvider::Impl::Impl(IMediaSourceCache *primary, IMediaSourceCache *secondary, int32_t minimum,
                                 int32_t maximum, int32_t fps)
    : nowMs(&steadyNowMs), primaryCache(primary), secondaryCache(secondary)
{
    if (secondary) {
        budgetMin = minimum;
        budgetMax = std::max(minimum, maximum);
    }
    budget = budgetMin;
    frameIntervalMs = (fps >= 1 && fps <= 480) ? 1000.0 / fps : 33.3;
    SPDLOG_INFO("[HW-ROUTE] pip secondary lane budget min={} max={} (dynamic={}, fps={})", budgetMin, budgetMax,
                budgetMin < budgetMax ? "on" : "off", fps);
}

void PreviewFrameProvider::Impl::growSlots(size_t n)
{
    std::lock_guard lock(slotsMutex);
    const bool wasEmpty = slots.empty();
    while (slots.size() < n) {
        slots.emplace_back();
        slots.back().ringCapacity = still ? 1 : kPlayRing;
    }
    if (wasEmpty && !slots.empty()) {
        slots.front().isPrimary = true;
        slotsAppeared.notify_all();
    }
}

SlotState *PreviewFrameProvider::Impl::slotAt(size_t i)
{
    std::lock_guard lock(slotsMutex);
    return i < slots.size() ? &slots[i] : nullptr;
}

void PreviewFrameProvider::Impl::insertFrameCache(SlotState &slot, const RingEntry &entry)
{
    FrameCacheKey key{entry.path, frameCacheBucket(entry.sourceUs)};
    slot.frameCache[key] = entry;
    auto it = std::find(slot.frameCacheOrder.begin(), slot.frameCacheOrder.end(), key);
    if (it != slot.frameCacheOrder.end())
        slot.frameCacheOrder.erase(it);
    slot.frameCacheOrder.push_back(key);
    while (slot.frameCacheOrder.size() > kFrameCacheEntries) {
        slot.frameCache.erase(slot.frameCacheOrder.front());
        slot.frameCacheOrder.pop_front();
    }
}

bool PreviewFrameProvider::Impl::lookupFrameCache(SlotState &slot, const std::string &path, int64_t timeUs,
                                                  RingEntry &out)
{
    FrameCacheKey key{path, frameCacheBucket(timeUs)};
    auto hit = slot.frameCache.find(key);
    if (hit == slot.frameCache.end())
        return false;
    out = hit->second;
    auto it = std::find(slot.frameCacheOrder.begin(), slot.frameCacheOrder.end(), key);
    if (it != slot.frameCacheOrder.end())
        slot.frameCacheOrder.erase(it);
    slot.frameCacheOrder.push_back(key);
    return true;
}

bool PreviewFrameProvider::Impl::isGreenFrameArtifact(const VideoFrameYuv420 &f)
{
    if (f.width <= 0 || f.height <= 0)
        return false;
    const int cw = (f.width + 1) / 2;
    const int ch = (f.height + 1) / 2;
    if (f.isNv12) {
        if (f.planes[1].empty() || f.strides[1] <= 0)
            return false;
        // Rows past the plane's end are not sampled: only the rows it holds.
        const int rows = std::min<int64_t>(ch, int64_t(f.planes[1].size()) / f.strides[1]);
        return rows > 0 && isGreenNv12Frame(f.planes[1].data(), f.strides[1], f.width, rows * 2);
    }
    if (f.planes[1].empty() || f.planes[2].empty() || f.strides[1] <= 0 || f.strides[2] <= 0)
        return false;
    bool sampled = false;
    for (int i = 1; i <= 5; ++i) {
        const int r = i * ch / 6;
        if (r >= ch)
            continue;
        for (int j = 1; j <= 5; ++j) {
            const int c = j * cw / 6;
            if (c >= cw)
                continue;
            const size_t ui = size_t(r) * size_t(f.strides[1]) + size_t(c);
            const size_t vi = size_t(r) * size_t(f.strides[2]) + size_t(c);
            if (ui < f.planes[1].size()) {
                if (f.planes[1][ui] > 23)
                    return false;
                sampled = true;
            }
            if (vi < f.planes[2].size()) {
                if (f.planes[2][vi] > 23)
                    return false;
                sampled = true;
            }
        }
    }
    return sampled;
}

void PreviewFrameProvider::Impl::fireFrameCallbacks(size_t slotIdx, const std::string &path, int64_t timeUs)
{
    std::function<void()> fn;
    if (slotIdx == 0) {
        {
            std::lock_guard lock(frameReadyMutex);
            fn.swap(frameReady);
        }
        if (fn)
            fn();
    }
    fn = nullptr;
    {
        std::lock_guard lock(nextFrameMutex);
        if (nextFrame && nextFramePath == path) {
            fn.swap(nextFrame);
            nextFramePath.clear();
        }
    }
    if (fn)
        fn();
    fn = nullptr;
    {
        std::lock_guard lock(nearFrameMutex);
        const int64_t diff = timeUs > nearTargetUs ? timeUs - nearTargetUs : nearTargetUs - timeUs;
        if (nearFrame && nearFramePath == path && diff <= nearToleranceUs) {
            fn.swap(nearFrame);
            nearFramePath.clear();
        }
    }
    if (fn)
        fn();
}

bool PreviewFrameProvider::Impl::logGate(std::atomic<int64_t> &gate)
{
    int64_t seen = gate.load();
    const int64_t now = steadyNowMs();
    return now - seen > 999 && gate.compare_exchange_strong(seen, now);
}

void PreviewFrameProvider::Impl::detectSeek(SlotState &slot, const PreviewFrameRequest &req)
{
    const bool play = req.intent != 0;
    const bool wasPlay = slot.lastIntent != 0;
    const bool pathChanged = !slot.ringPath.empty() && slot.ringPath != req.path;
    bool reset = false;
    const bool scrubToPlay = !wasPlay && play;
    if (scrubToPlay) {
        reset = true;
    } else if (wasPlay && play) {
        reset = pathChanged || (slot.lastPlayRequestUs != kSlotUnsetUs && slot.lastPlayRequestPath == req.path &&
                                req.sourceUs + kSeekBackUs < slot.lastPlayRequestUs);
    } else {
        reset = pathChanged || (slot.consumedUpToUs != kSlotUnsetUs && req.sourceUs + kSeekBackUs < slot.consumedUpToUs);
    }
    if (!reset)
        return;
    ++slot.generation;
    slot.consumedUpToUs = kSlotUnsetUs;
    slot.cursorUs = kSlotUnsetUs;
    slot.ringPath.clear();
    slot.strideUs = 0;
    if (pathChanged) {
        slot.ring.clear();
        return;
    }
    std::optional<RingEntry> newest;
    if (!slot.ring.empty())
        newest = slot.ring.back();
    std::erase_if(slot.ring, [&](const RingEntry &e) {
        return e.sourceUs < req.sourceUs - kWindowBeforeUs || e.sourceUs > req.sourceUs + kWindowAfterUs;
    });
    // Play starts on the last scrubbed picture rather than an empty slot.
    if (scrubToPlay && slot.ring.empty() && newest && newest->sourceUs <= req.sourceUs + kWindowAfterUs &&
        usable(newest->frame))
        slot.ring.push_back(std::move(*newest));
}

void PreviewFrameProvider::Impl::retireSlot(SlotState &slot, size_t slotIdx)
{
    releaseSeat(slotIdx);
    std::lock_guard lock(slot.mutex);
    ++slot.generation;
    slot.ring.clear();
    slot.ringPath.clear();
    slot.cursorUs = kSlotUnsetUs;
    slot.consumedUpToUs = kSlotUnsetUs;
    slot.pending = false;
    slot.request.reset();
}

// ---------------------------------------------------------------------------
// Public operations

PreviewFrameProvider::PreviewFrameProvider(IMediaSourceCache *primary, IMediaSourceCache *secondary,
                                           int32_t overlayBudgetMin, int32_t overlayBudgetMax, int32_t fps)
    : impl_(std::make_unique<Impl>(primary, secondary, overlayBudgetMin, overlayBudgetMax, fps))
{
    impl_->startWorkers();
}

PreviewFrameProvider::~PreviewFrameProvider()
{
    shutdown();
}

void PreviewFrameProvider::shutdown()
{
    impl_->shutdown();
}

void PreviewFrameProvider::requestFrames(const PreviewFrameRequest *requests, size_t count)
{
    Impl &d = *impl_;
    if (d.shutdownRequested || !requests || count == 0)
        return;
    if (Impl::logGate(d.requestLogAt))
        SPDLOG_DEBUG("PreviewFrameProvider: requestFrames N={} slot0 intent={} sourceUs={} path={}", count,
                     requests[0].intent, requests[0].sourceUs, requests[0].path);
    uint64_t largest = 0;
    size_t overlays = 0;
    for (size_t k = 0; k < count; ++k) {
        largest = std::max(largest, requests[k].slotIdx);
        if (requests[k].slotIdx != 0)
            ++overlays;
    }
    d.growSlots(size_t(largest) + 1);
    d.growOverlayPool(overlays);

    for (size_t k = 0; k < count; ++k) {
        const PreviewFrameRequest &req = requests[k];
        SlotState *slot = d.slotAt(size_t(req.slotIdx));
        if (!slot)
            continue;
        bool wakeSlot0 = false;
        {
            std::lock_guard lock(slot->mutex);
            d.detectSeek(*slot, req);
            const bool play = req.intent != 0;
            if (play) {
                if (slot->lastPlayRequestUs != kSlotUnsetUs && slot->lastPlayRequestPath == req.path) {
                    const int64_t delta = req.sourceUs - slot->lastPlayRequestUs;
                    if (delta > 0)
                        slot->strideUs = std::min<int64_t>(delta, 400000);
                }
                slot->lastPlayRequestUs = req.sourceUs;
                slot->lastPlayRequestPath = req.path;
            } else {
                slot->lastPlayRequestUs = kSlotUnsetUs;
                slot->lastPlayRequestPath.clear();
                slot->strideUs = 0;
            }
            slot->request = req;
            slot->pending = true;
            slot->lastIntent = req.intent;
            if (req.slotIdx == 0 && !play && d.interactive) {
                wakeSlot0 = d.nowMs() >= slot->notBeforeMs;
            } else {
                slot->notBeforeMs = 0;
                wakeSlot0 = true;
            }
        }
        if (req.slotIdx != 0)
            d.enqueueOverlaySlot(size_t(req.slotIdx), req.priority);
        else if (wakeSlot0)
            slot->wake.notify_one();
    }

    // Retire overlay slots the renderer no longer names.
    size_t slotCount = 0;
    {
        std::lock_guard lock(d.slotsMutex);
        slotCount = d.slots.size();
    }
    for (size_t j = 1; j < slotCount; ++j) {
        bool named = false;
        for (size_t k = 0; k < count && !named; ++k)
            named = requests[k].slotIdx == j;
        SlotState *slot = d.slotAt(j);
        if (named || !slot || slot->isPrimary)
            continue;
        d.retireSlot(*slot, j);
    }
}

bool PreviewFrameProvider::peekFrameFor(size_t slotIdx, int64_t wantUs, VideoFrameYuv420 *out, std::string *outPath,
                                        int64_t *outChosenUs, const std::string &path)
{
    Impl &d = *impl_;
    if (!out)
        return false;
    SlotState *slot = d.slotAt(slotIdx);
    if (!slot) {
        if (Impl::logGate(d.peekMissLogAt))
            SPDLOG_DEBUG("PreviewFrameProvider: peek MISS slotIdx={} reason=no-slot", slotIdx);
        return false;
    }
    bool raised = false;
    {
        std::lock_guard lock(slot->mutex);
        // The frame cache answers when the ring has nothing at or before wantUs.
        auto answerFromCache = [&] {
            RingEntry cached;
            if (path.empty() || !Impl::lookupFrameCache(*slot, path, wantUs, cached))
                return false;
            copyOut(cached, out, outPath, outChosenUs);
            if (Impl::logGate(d.peekHitLogAt))
                SPDLOG_DEBUG("PreviewFrameProvider: peek HIT(cache) slotIdx={} wantUs={} chosenUs={}", slotIdx,
                             wantUs, cached.sourceUs);
            return true;
        };
        if (slot->ring.empty()) {
            if (answerFromCache())
                return true;
            if (Impl::logGate(d.peekMissLogAt))
                SPDLOG_DEBUG("PreviewFrameProvider: peek MISS slotIdx={} reason=ring-empty wantUs={}", slotIdx, wantUs);
            return false;
        }
        const RingEntry *chosen = nullptr;
        for (const auto &e : slot->ring)
            if (e.sourceUs <= wantUs && (!chosen || e.sourceUs > chosen->sourceUs))
                chosen = &e;
        // A picture just after the wanted time is what a read of that time
        // answers with; it stands in for an older one that no longer answers
        // (a read cut short by its scan budget leaves such an older picture).
        if (!chosen || wantUs - chosen->sourceUs > Impl::kRingAnswersUs)
            for (const auto &e : slot->ring)
                if (e.sourceUs > wantUs && e.sourceUs <= wantUs + kReadToleranceUs)
                    chosen = &e;
        const bool fallback = chosen == nullptr;
        if (fallback) {
            if (answerFromCache())
                return true;
            chosen = &slot->ring.front();
        }
        copyOut(*chosen, out, outPath, outChosenUs);
        if (!fallback && (slot->consumedUpToUs == kSlotUnsetUs || chosen->sourceUs > slot->consumedUpToUs)) {
            slot->consumedUpToUs = chosen->sourceUs;
            raised = true;
        }
        if (Impl::logGate(d.peekHitLogAt))
            SPDLOG_DEBUG("PreviewFrameProvider: peek HIT slotIdx={} wantUs={} chosenUs={} fallback={} ring={}",
                         slotIdx, wantUs, chosen->sourceUs, fallback, slot->ring.size());
    }
    if (raised)
        slot->wake.notify_one();
    return true;
}

bool PreviewFrameProvider::pushPipelineFrame(size_t slotIdx, const std::string &path, int64_t sourceUs,
                                             const VideoFrameYuv420 &picture, bool cacheOnly)
{
    Impl &d = *impl_;
    if (d.shutdownRequested || !usable(picture))
        return false;
    if (Impl::isGreenFrameArtifact(picture)) {
        SPDLOG_WARN("PreviewFrameProvider: green-frame artifact on pushPipelineFrame slotIdx={} sourceUs={} path={}; "
                    "rejecting",
                    slotIdx, sourceUs, path);
        return false;
    }
    d.growSlots(slotIdx + 1);
    SlotState *slot = d.slotAt(slotIdx);
    if (!slot)
        return false;
    RingEntry entry{picture, path, sourceUs};
    {
        std::lock_guard lock(slot->mutex);
        Impl::insertFrameCache(*slot, entry);
        if (!cacheOnly) {
            slot->cursorUs = sourceUs;
            slot->ringPath = path;
            slot->ring.push_back(std::move(entry));
            trimRing(*slot, size_t(slot->ringCapacity < 1 ? Impl::kPlayRing : slot->ringCapacity));
            slot->lastPushMs = d.nowMs();
            slot->lastPushPath = path;
        }
    }
    if (!cacheOnly)
        d.fireFrameCallbacks(slotIdx, path, sourceUs);
    return true;
}

int PreviewFrameProvider::flushRingCacheForPath(const std::string &path)
{
    Impl &d = *impl_;
    if (path.empty())
        return 0;
    int count = 0;
    {
        std::lock_guard slotsLock(d.slotsMutex);
        for (auto &slot : d.slots) {
            std::lock_guard lock(slot.mutex);
            const size_t ringBefore = slot.ring.size();
            std::erase_if(slot.ring, [&](const RingEntry &e) { return e.path == path; });
            size_t cacheRemoved = std::erase_if(slot.frameCache, [&](const auto &kv) { return kv.first.path == path; });
            std::erase_if(slot.frameCacheOrder, [&](const FrameCacheKey &k) { return k.path == path; });
            if (slot.ring.size() == ringBefore && cacheRemoved == 0)
                continue;
            ++slot.generation;
            slot.consumedUpToUs = kSlotUnsetUs;
            if (slot.ringPath == path) {
                slot.cursorUs = kSlotUnsetUs;
                slot.ringPath.clear();
            }
            slot.lastScrubPath.clear();
            slot.lastScrubUs = kSlotUnsetUs;
            slot.retryAfterMs = 0;
            slot.failedPath.clear();
            slot.failedRequestUs = kSlotUnsetUs;
            slot.wake.notify_all();
            ++count;
        }
    }
    if (count > 0)
        SPDLOG_INFO("PreviewFrameProvider: flushRingCacheForPath('{}') cleared {} slot(s)", path, count);
    return count;
}

void PreviewFrameProvider::flushRingCacheForSlot(size_t slotIdx)
{
    SlotState *slot = impl_->slotAt(slotIdx);
    if (!slot)
        return;
    std::lock_guard lock(slot->mutex);
    slot->frameCache.clear();
    slot->frameCacheOrder.clear();
    ++slot->generation;
    slot->ring.clear();
    slot->consumedUpToUs = kSlotUnsetUs;
    slot->cursorUs = kSlotUnsetUs;
    slot->ringPath.clear();
    SPDLOG_INFO("PreviewFrameProvider: flushRingCacheForSlot slotIdx={} (FX type changed -- old cached + ring frames "
                "discarded)",
                slotIdx);
}

void PreviewFrameProvider::setFrameReadyCallback(std::function<void()> fn)
{
    std::lock_guard lock(impl_->frameReadyMutex);
    impl_->frameReady = std::move(fn);
}

void PreviewFrameProvider::callOnNextFrameFor(const std::string &path, std::function<void()> fn)
{
    std::lock_guard lock(impl_->nextFrameMutex);
    impl_->nextFramePath = path;
    impl_->nextFrame = std::move(fn);
}

void PreviewFrameProvider::callOnFrameNear(const std::string &path, int64_t targetUs, int64_t toleranceUs,
                                           std::function<void()> fn)
{
    std::lock_guard lock(impl_->nearFrameMutex);
    impl_->nearFramePath = path;
    impl_->nearTargetUs = targetUs;
    impl_->nearToleranceUs = toleranceUs;
    impl_->nearFrame = std::move(fn);
}

void PreviewFrameProvider::setFrameRate(int32_t fps)
{
    impl_->setFrameRate(fps);
}

void PreviewFrameProvider::setInteractive(bool on)
{
    Impl &d = *impl_;
    if (d.interactive.exchange(on) == on)
        return;
    const int64_t now = d.nowMs();
    if (on) {
        const int64_t ended = d.interactiveEndedMs.load();
        if (ended != std::numeric_limits<int64_t>::min() && now - ended > kStaleRingIdleMs) {
            std::lock_guard slotsLock(d.slotsMutex);
            for (auto &slot : d.slots) {
                std::lock_guard lock(slot.mutex);
                slot.ring.clear();
            }
            SPDLOG_INFO("PreviewFrameProvider: setInteractive(true) evicted stale ring (idle={}ms > {}ms threshold)",
                        now - ended, kStaleRingIdleMs);
        }
    } else {
        d.interactiveEndedMs = now;
    }
    SPDLOG_INFO("PreviewFrameProvider: setInteractive({}) strategy={} target={}x{}", on,
                on ? "Aggressive" : "Default(auto)", on ? 960 : 0, on ? 960 : 0);
    std::set<std::string> paths;
    {
        std::lock_guard slotsLock(d.slotsMutex);
        for (auto &slot : d.slots) {
            std::lock_guard lock(slot.mutex);
            if (!slot.ringPath.empty())
                paths.insert(slot.ringPath);
        }
    }
    for (const auto &p : paths) {
        if (d.primaryCache)
            d.primaryCache->setSeekStrategyForPath(p, on);
        if (d.secondaryCache)
            d.secondaryCache->setSeekStrategyForPath(p, on);
        if (d.primaryCache)
            d.primaryCache->setScrubKeyframeSnapForPath(p, on);
        if (d.secondaryCache)
            d.secondaryCache->setScrubKeyframeSnapForPath(p, on);
    }
    std::lock_guard lock(d.touchedPathsMutex);
    if (on)
        d.touchedPaths.insert(paths.begin(), paths.end());
    else
        d.touchedPaths.clear();
}

void PreviewFrameProvider::setStill(bool still)
{
    impl_->still = still;
}

void PreviewFrameProvider::markSlotsStale()
{
    impl_->slotsStale = true;
}

bool PreviewFrameProvider::consumeSlotsStale()
{
    bool expected = true;
    return impl_->slotsStale.compare_exchange_strong(expected, false);
}

} // namespace jx
