// How many overlay slots may decode through the secondary media source cache
// at once (their "seats"): a budget between a minimum and a maximum that grows
// while the secondary path decodes comfortably inside the frame interval and
// some slot is being refused, and shrinks when its decodes get too slow.

#include <algorithm>

#include "core/PreviewFrameProviderImpl.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr int64_t kChangeSpacingMs = 750;

double intervalFor(int32_t fps)
{
    return (fps >= 1 && fps <= 480) ? 1000.0 / fps : 33.3;
}

} // namespace

void PreviewFrameProvider::Impl::setFrameRate(int32_t fps)
{
    std::lock_guard lock(budgetMutex);
    frameIntervalMs = intervalFor(fps);
}

IMediaSourceCache *PreviewFrameProvider::Impl::pickCacheForSlot(SlotState &slot, size_t slotIdx, bool &refused)
{
    refused = false;
    if (slot.isPrimary || !secondaryCache)
        return primaryCache;
    std::lock_guard lock(budgetMutex);
    if (seats.count(slotIdx))
        return secondaryCache;
    if (int32_t(seats.size()) < budget || tryRecoverBudgetLocked()) {
        seats.insert(slotIdx);
        return secondaryCache;
    }
    refused = true;
    lastRefusalMs = nowMs();
    return primaryCache;
}

bool PreviewFrameProvider::Impl::tryRecoverBudgetLocked()
{
    const int64_t now = nowMs();
    if (budget != 0 || budgetMax < 1 || now - lastChangeMs < kChangeSpacingMs)
        return false;
    budget = 1;
    commitBudgetChangeLocked(0, now);
    return true;
}

void PreviewFrameProvider::Impl::feedSecondaryDecodeSample(double sampleMs, bool wantMore)
{
    if (!secondaryCache)
        return;
    std::lock_guard lock(budgetMutex);
    if (!haveEwma) {
        ewmaMs = sampleMs;
        haveEwma = true;
    } else {
        ewmaMs = 0.8 * ewmaMs + 0.2 * sampleMs;
    }
    if (budgetMin >= budgetMax)
        return;
    const int64_t now = nowMs();
    if (++probeCount == 2 && budget > budgetMin && sampleMs >= frameIntervalMs) {
        const int32_t old = budget--;
        evictHighestSeatLocked();
        commitBudgetChangeLocked(old, now);
        SPDLOG_INFO("[HW-ROUTE] pip fast-shrink in probe window (sampleMs={:.1f} >= frameIntervalMs={:.1f}), budget "
                    "{}->{}",
                    sampleMs, frameIntervalMs, old, budget);
        return;
    }
    underCount = 0.7 * frameIntervalMs > double(std::max<size_t>(seats.size(), 1)) * ewmaMs ? underCount + 1 : 0;
    overCount = ewmaMs > frameIntervalMs ? overCount + 1 : 0;
    if (now - lastChangeMs < kChangeSpacingMs)
        return;
    if (overCount >= 3 && budget > budgetMin) {
        const int32_t old = budget--;
        evictHighestSeatLocked();
        commitBudgetChangeLocked(old, now);
    } else if (underCount >= 3 && wantMore && budget < budgetMax) {
        const int32_t old = budget++;
        commitBudgetChangeLocked(old, now);
    }
}

void PreviewFrameProvider::Impl::commitBudgetChangeLocked(int32_t oldBudget, int64_t now)
{
    lastChangeMs = now;
    underCount = 0;
    overCount = 0;
    probeCount = 0;
    SPDLOG_INFO("[HW-ROUTE] pip dynamic budget {}->{} (ewmaMs={:.1f}, frameIntervalMs={:.1f}, seats={})", oldBudget,
                budget, ewmaMs, frameIntervalMs, seats.size());
}

void PreviewFrameProvider::Impl::evictHighestSeatLocked()
{
    if (seats.empty())
        return;
    seats.erase(*std::max_element(seats.begin(), seats.end()));
}

void PreviewFrameProvider::Impl::releaseSeat(size_t slotIdx)
{
    std::lock_guard lock(budgetMutex);
    seats.erase(slotIdx);
}

int32_t PreviewFrameProvider::Impl::budgetForTesting()
{
    std::lock_guard lock(budgetMutex);
    return budget;
}

size_t PreviewFrameProvider::Impl::seatCountForTesting()
{
    std::lock_guard lock(budgetMutex);
    return seats.size();
}

} // namespace jx
