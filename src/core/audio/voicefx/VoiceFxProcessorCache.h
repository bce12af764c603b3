#pragma once
// The voice-effect processors of the clips being played, keyed by clip uuid;
// at most 8, least recently used evicted. Install (GUI or export thread)
// builds processors outside the lock; find (audio or export thread) hands
// out a shared reference and resets a processor after a jump of more than
// half a second in the clip's source time. Lock order: cache, then engine.
//
// A processor that is replaced, evicted or cleared may still be in use by the
// audio thread for its current block. The cache keeps it on a retired list so
// that the audio thread never drops the last reference (and frees megabytes of
// DSP state inside the device callback); install, clear and releaseRetired,
// which run on the GUI or export thread, free the retired ones nobody holds.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace jx {

class VoiceFxProcessor;

struct VoiceFxClipSpan {
    std::string key;
    int32_t effectId = 0;
    int64_t startUs = 0;
    int64_t endUs = 0;
};

class VoiceFxProcessorCache {
public:
    static constexpr size_t kCapacity = 8;
    static constexpr int64_t kResetJumpUs = 500'000;

    std::shared_ptr<VoiceFxProcessor> find(const std::string &key, int32_t effectId, int64_t sourceUs);
    void install(const std::string &key, int32_t effectId, std::vector<float> params, int32_t sampleRate,
                 int32_t channels);
    void clear();
    size_t size() const;
    // Frees retired processors no other thread still holds. Not for the audio thread.
    void releaseRetired();
    size_t retiredCount() const;

    // Up to `limit` spans to prepare at a time: the clips under it, then the
    // upcoming ones by start, then the past ones latest first; one per key.
    static std::vector<VoiceFxClipSpan> prewarm(const std::vector<VoiceFxClipSpan> &spans, int64_t timeUs,
                                                int32_t limit);

private:
    struct Entry {
        std::string key;
        int32_t effectId = 0;
        std::shared_ptr<VoiceFxProcessor> processor;
        int64_t lastSourceUs = -1;
    };

    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first; guarded by mutex_
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;  // guarded by mutex_
    std::vector<std::shared_ptr<VoiceFxProcessor>> retired_;              // guarded by mutex_
};

} // namespace jx
