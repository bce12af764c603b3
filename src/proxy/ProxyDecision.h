#pragma once
// When a video gets a lighter proxy copy for the preview, and the queue that
// makes one. Pure decisions: callers pass the facts they probed.

#include <cstdint>
#include <string>

#include <QString>

namespace jx::proxy {

// Sources above these sizes, or with keyframes further apart than this, are
// too slow to decode and seek in live; some codecs are too slow at any size.
constexpr int kMaxLongSide = 3839;
constexpr int kMaxShortSide = 2159;
constexpr int64_t kMaxKeyframeIntervalUs = 3'000'000;

// True when the source is too heavy for the preview: both sides known and
// the longer above kMaxLongSide or the shorter above kMaxShortSide, or
// `value` (the keyframe interval in µs) above kMaxKeyframeIntervalUs, or the
// codec is exactly "av1", "vp9" or "vp8".
bool sourceNeedsProxy(int width, int height, int64_t value, const std::string &codecName);

// Whether the user's settings want a proxy for such a source: always when
// proxies are enabled, else only for sparse keyframes (`value` above
// kMaxKeyframeIntervalUs), which make every seek slow.
bool wantsProxyForBitrate(bool proxiesEnabled, int width, int height, int64_t value);

// The proxy manager as its clients see it.
class ProxyQueue {
public:
    virtual ~ProxyQueue() = default;
    // True between the manager's start and its stop.
    virtual bool started() const = 0;
    // Queues a proxy of the file (at the front, or the back); the source key
    // of the queued job, empty when nothing was queued.
    virtual QString enqueue(const QString &sourcePath, bool front) = 0;
};

} // namespace jx::proxy
