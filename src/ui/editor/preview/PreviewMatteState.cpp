#include "ui/editor/preview/PreviewMatteState.h"

#include <algorithm>
#include <cmath>

#include "project/CompositionLayer.h"
#include "ui/editor/preview/PreviewFrameRequests.h"
#include "utils/Log.h"

namespace jx {

int64_t applyReverseFrameMap(const ReverseFrameMap &map, int64_t sourceUs) {
    if (map.frameCount <= 0 || map.fps <= 0) return sourceUs;
    const int64_t index = std::llround(double(sourceUs) * map.fps / 1'000'000.0);
    const int64_t last = map.frameCount - 1;
    const int64_t interval = map.frameDurationUs > 0 ? map.frameDurationUs : 1'000'000 / map.fps;
    return (last - std::min(last, std::max<int64_t>(0, index))) * interval;
}

int64_t PreviewMatteState::acquireSlot(const std::string &path) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].path == path) {
            slots_[i].lastUse = generation_;
            return int64_t(kSlotMatteFirst + i);
        }
    }
    if (slots_.size() < kMatteSlots) {
        slots_.push_back({path, generation_});
        return int64_t(kSlotMatteFirst + slots_.size() - 1);
    }
    size_t oldest = 0;
    for (size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].lastUse < slots_[oldest].lastUse) oldest = i;
    if (slots_[oldest].lastUse == generation_) return -1;  // all four serve this frame
    slots_[oldest] = {path, generation_};
    return int64_t(kSlotMatteFirst + oldest);
}

int64_t PreviewMatteState::slotFor(const std::string &path) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].path == path) return int64_t(kSlotMatteFirst + i);
    return -1;
}

bool PreviewMatteState::holdFrameForMatte(uint64_t slot, const HoldQuery &q, IPreviewMatteSource *source) {
    const auto release = [&] {
        holds_.erase(slot);
        return false;
    };
    if (!q.stillFrame || !q.cutoutOn || !source || !q.hasUuid || !q.slotShowsPicture || !q.matteLocalUs)
        return release();
    const int64_t m = *q.matteLocalUs;
    bool ready = source->hasFrame(slot, q.mattePath, m);
    if (!ready) {
        const int64_t own = slotFor(q.mattePath);
        if (own >= 0 && uint64_t(own) != slot) ready = source->hasFrame(uint64_t(own), q.mattePath, m);
    }
    if (ready) return release();
    Hold &hold = holds_[slot];
    hold.localUs = m;
    hold.ticks += 1;
    if (hold.ticks <= kMaxHeldTicks) return true;
    SPDLOG_DEBUG("[{}] cutout gate released slot={} matteLocalUs={} after {} ticks without a matte",
                 "holdFrameForMatte", slot, m, hold.ticks);
    return release();
}

int64_t PreviewMatteState::requestTimeUs(uint64_t slot, uint64_t key, const std::string &path, int64_t local,
                                         int64_t lastLocal, bool reversed, bool stillFrame,
                                         IPreviewMatteSource *source) const {
    if (!stillFrame && source) {
        const int64_t f = source->frameIntervalUs(slot, path);
        if (f <= 0 || f > 60'000) return local;
        const int64_t n = std::max<int64_t>(1, (f + 59'999) / f);
        if (reversed) return std::min(local, std::max<int64_t>(0, local - n * f));
        return std::max(local, std::min(local + n * f, lastLocal));
    }
    const auto it = holds_.find(key);
    if (it != holds_.end() && it->second.localUs >= 0) return it->second.localUs;
    return local;
}

bool PreviewMatteState::tryGetFrame(uint64_t slot, const std::string &path, int64_t local,
                                    IPreviewMatteSource *source, VideoFrameYuv420 *out) const {
    if (!source) return false;
    if (source->tryGetFrame(slot, path, local, out)) return true;
    const int64_t own = slotFor(path);
    return own >= 0 && uint64_t(own) != slot && source->tryGetFrame(uint64_t(own), path, local, out);
}

int PreviewMatteState::heldTicks(uint64_t slot) const {
    const auto it = holds_.find(slot);
    return it == holds_.end() ? 0 : it->second.ticks;
}

} // namespace jx
