#pragma once
// A media source cache that answers from a script: synthetic pictures whose
// time equals the wanted time (optionally shifted), scripted result codes, an
// optional gate that holds reads until released, and a log of every read.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/IMediaSourceCache.h"

namespace jx::test {

class FakeMediaSourceCache : public IMediaSourceCache {
public:
    struct Read {
        std::string path;
        int64_t wantUs;
        int32_t width, height;
        int64_t scanBudgetUs;
    };

    int readVideoFrameAt(const std::string &path, int64_t wantUs, VideoFrameYuv420 *out, int32_t targetW,
                         int32_t targetH, int64_t scanBudgetUs) override
    {
        int rc = 0;
        int64_t shift = 0;
        uint8_t chroma = 128;
        {
            std::unique_lock lock(mutex);
            reads.push_back({path, wantUs, targetW, targetH, scanBudgetUs});
            readWake.notify_all();
            gateWake.wait(lock, [&] { return !gated; });
            if (!results.empty()) {
                rc = results.front();
                results.pop_front();
            }
            shift = ptsShiftUs;
            chroma = chromaValue;
            if (ptsFor)
                shift = ptsFor(wantUs) - wantUs;
        }
        if (rc != 0)
            return rc;
        if (!out)
            return -1;
        const int w = targetW > 0 ? 16 : 32;
        const int h = targetH > 0 ? 16 : 24;
        *out = VideoFrameYuv420{};
        out->width = w;
        out->height = h;
        out->ptsUs = wantUs + shift;
        out->planes[0].assign(size_t(w) * h, 100);
        out->planes[1].assign(size_t(w / 2) * (h / 2), chroma);
        out->planes[2].assign(size_t(w / 2) * (h / 2), chroma);
        out->strides = {w, w / 2, w / 2};
        return 0;
    }
    int readVideoFrameAtNativeSize(const std::string &path, int64_t wantUs, VideoFrameYuv420 *out) override
    {
        return readVideoFrameAt(path, wantUs, out, 0, 0, 0);
    }
    int readAudioPcmAt(const std::string &, int64_t, int32_t, int32_t, int32_t, AudioPcmS16 *) override { return -1; }
    void setSeekStrategyForPath(const std::string &path, bool aggressive) override
    {
        std::lock_guard lock(mutex);
        strategyCalls.push_back(path + (aggressive ? ":aggressive" : ":auto"));
    }
    void setScrubKeyframeSnapForPath(const std::string &path, bool enabled) override
    {
        std::lock_guard lock(mutex);
        snapCalls.push_back(path + (enabled ? ":on" : ":off"));
    }

    // Script helpers.
    void pushResult(int rc)
    {
        std::lock_guard lock(mutex);
        results.push_back(rc);
    }
    void setGate(bool closed)
    {
        std::lock_guard lock(mutex);
        gated = closed;
        gateWake.notify_all();
    }
    void setShift(int64_t us)
    {
        std::lock_guard lock(mutex);
        ptsShiftUs = us;
    }
    void setChroma(uint8_t v)
    {
        std::lock_guard lock(mutex);
        chromaValue = v;
    }
    size_t readCount()
    {
        std::lock_guard lock(mutex);
        return reads.size();
    }
    std::vector<Read> readLog()
    {
        std::lock_guard lock(mutex);
        return reads;
    }
    // Waits until at least n reads started.
    bool waitForReads(size_t n, int timeoutMs = 3000)
    {
        std::unique_lock lock(mutex);
        return readWake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return reads.size() >= n; });
    }

    std::mutex mutex;
    std::condition_variable gateWake, readWake;
    std::deque<int> results;
    std::vector<Read> reads;
    std::vector<std::string> strategyCalls, snapCalls;
    bool gated = false;
    int64_t ptsShiftUs = 0;
    uint8_t chromaValue = 128;
    // When set, the time of the picture a read answers with (called under the lock).
    std::function<int64_t(int64_t wantUs)> ptsFor;
};

} // namespace jx::test
