#include "core/audio/voicefx/VoiceFxProcessorCache.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "core/audio/voicefx/VoiceFxProcessor.h"

namespace jx {

std::shared_ptr<VoiceFxProcessor> VoiceFxProcessorCache::find(const std::string &key, int32_t effectId,
                                                              int64_t sourceUs) {
    std::lock_guard lock(mutex_);
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    Entry &entry = *it->second;
    if (entry.effectId != effectId || !entry.processor) return nullptr;
    // A seek, a loop or the clip played again: clear the tails, restart the crossfade.
    if (entry.lastSourceUs >= 0 && std::llabs(sourceUs - entry.lastSourceUs) > kResetJumpUs) entry.processor->reset();
    entry.lastSourceUs = sourceUs;
    entries_.splice(entries_.begin(), entries_, it->second);
    return entry.processor;
}

void VoiceFxProcessorCache::install(const std::string &key, int32_t effectId, std::vector<float> params,
                                    int32_t sampleRate, int32_t channels) {
    if (key.empty() || params.empty()) return;
    releaseRetired();
    {
        std::lock_guard lock(mutex_);
        const auto it = index_.find(key);
        if (it != index_.end() && it->second->effectId == effectId && it->second->processor) return;
    }
    // Built without the lock: construction allocates and primes the whole chain.
    auto processor = std::make_shared<VoiceFxProcessor>(effectId, std::move(params), sampleRate, channels);
    std::lock_guard lock(mutex_);
    const auto it = index_.find(key);
    if (it == index_.end()) {
        entries_.push_front(Entry{key, effectId, std::move(processor), -1});
        index_[key] = entries_.begin();
        while (entries_.size() > kCapacity) {
            retired_.push_back(std::move(entries_.back().processor));
            index_.erase(entries_.back().key);
            entries_.pop_back();
        }
        return;
    }
    Entry &entry = *it->second;
    entry.effectId = effectId;
    retired_.push_back(std::exchange(entry.processor, std::move(processor)));
    entry.lastSourceUs = -1;
    entries_.splice(entries_.begin(), entries_, it->second);
}

void VoiceFxProcessorCache::clear() {
    {
        std::lock_guard lock(mutex_);
        for (Entry &entry : entries_) retired_.push_back(std::move(entry.processor));
        index_.clear();
        entries_.clear();
    }
    releaseRetired();
}

void VoiceFxProcessorCache::releaseRetired() {
    std::vector<std::shared_ptr<VoiceFxProcessor>> unused;  // freed after the lock is dropped
    std::lock_guard lock(mutex_);
    // Out of the index, a processor can gain no new holder: a count of one
    // (ours) stays one, so it is safe to free here.
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (!*it || it->use_count() == 1) {
            unused.push_back(std::move(*it));
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

size_t VoiceFxProcessorCache::retiredCount() const {
    std::lock_guard lock(mutex_);
    return retired_.size();
}

size_t VoiceFxProcessorCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::vector<VoiceFxClipSpan> VoiceFxProcessorCache::prewarm(const std::vector<VoiceFxClipSpan> &spans,
                                                            int64_t timeUs, int32_t limit) {
    std::vector<VoiceFxClipSpan> chosen;
    if (limit <= 0) return chosen;
    std::vector<std::tuple<int, int64_t, size_t>> order;
    for (size_t i = 0; i < spans.size(); ++i) {
        const VoiceFxClipSpan &s = spans[i];
        if (s.key.empty() || s.effectId <= 0) continue;
        if (timeUs < s.startUs) order.emplace_back(1, s.startUs, i);       // ahead: soonest first
        else if (timeUs < s.endUs) order.emplace_back(0, 0, i);            // under the time
        else if (s.startUs < timeUs) order.emplace_back(2, -s.endUs, i);   // behind: latest end first
        else order.emplace_back(1, s.startUs, i);
    }
    std::sort(order.begin(), order.end());
    std::unordered_set<std::string> taken;
    for (const auto &[group, value, i] : order) {
        if (int32_t(chosen.size()) >= limit) break;
        if (!taken.insert(spans[i].key).second) continue;
        chosen.push_back(spans[i]);
    }
    return chosen;
}

} // namespace jx
