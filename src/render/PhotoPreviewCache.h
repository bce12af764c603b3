#pragma once
// The preview's decoded photos, held as premultiplied RGBA so the render
// thread never decodes. Callers ask for a photo at a long edge (and, for a
// recoloured SVG sticker, a colour map: each map is its own variant); the
// cache answers at once with the best image it holds and, when nothing held
// is good enough, decodes one on Qt's global thread pool. Listeners per file
// hear when a decode of that file ends. No eviction: images stay until clear
// or a colour-variant drop.
//
// Threads: GUI thread (clear, prefetch, seeding, scrub mode, drops queued),
// render thread (request, lookup, applying drops, generation), pool threads
// (decodes, listeners). cacheMutex_ guards every table and the scrub state;
// listenerMutex_ guards the listeners; no path holds both, and listeners run
// with no lock held, so a listener may call back into the cache.
//
// Must be owned by a std::shared_ptr: each running decode holds a reference.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/PhotoLoader.h"

namespace jx {

// The path itself, or path + "#" + "key>value;" per entry in key order.
std::string photoVariantPath(const std::string &path, const std::map<std::string, std::string> &colorMap);
// key + "|" + edge (0 when <= 0) [+ "|" + suffix].
std::string photoCacheKey(const std::string &key, int maxLongEdge, const std::string &suffix);

class PhotoPreviewCache : public std::enable_shared_from_this<PhotoPreviewCache> {
public:
    using Image = std::shared_ptr<const RgbaPremulImage>;
    using Decoder = std::function<bool(const std::string &path, RgbaPremulImage *out, int maxLongEdge,
                                       const SvgColorMap &colorMap)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Scrub deferral: decodes of newly seen photos wait this long after a scrub starts.
    static constexpr std::chrono::milliseconds kScrubDeferral{300};
    // Requests for edges 1..127 are not decoded.
    static constexpr int kMinDecodeEdge = 128;

    // decoder and clock default to loadPhotoToRgbaPremul and the steady clock.
    explicit PhotoPreviewCache(Decoder decoder = {}, Clock clock = {});

    // Makes sure a usable image for this photo and edge exists or is on its way.
    void request(const std::string &path, int maxLongEdge, const SvgColorMap &colorMap);
    void prefetch(const std::vector<std::string> &paths, int maxLongEdge);
    // The best usable image held now, or null; starts nothing. The caller
    // shares ownership, so a clear or drop on another thread cannot free it.
    Image lookup(const std::string &path, int maxLongEdge, const SvgColorMap &colorMap) const;
    // A one-shot listener for the next decode of path that ends (ok or not).
    void setReadyCallback(const std::string &path, std::function<void()> callback);
    // Stores an already decoded full-resolution image of a plain photo (a held one wins).
    void seedFullRes(const std::string &path, RgbaPremulImage image);
    void setInteractiveScrub(bool on);
    void queueColorVariantDrop(const std::string &path, const SvgColorMap &colorMap);
    void applyPendingColorVariantDrops();
    // Forgets every photo; decodes still running are discarded when they end.
    void clear();
    uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

private:
    struct Entry {
        Image image;
        bool failed = false;
        bool usable() const { return image && image->isValid(); }
    };

    Image findBestLocked(const std::string &variant, int maxLongEdge) const;
    bool hasSatisfyingLocked(const std::string &variant, int maxLongEdge) const;
    void pumpPendingLocked(const std::string &variant);
    bool canStartDecodeLocked() const;
    void startDecodeLocked(const std::string &variant, int maxLongEdge);
    void onDecodeFinished(const std::string &variant, const std::string &source, int maxLongEdge,
                          RgbaPremulImage image, bool ok, uint64_t epoch);

    Decoder decoder_;
    Clock clock_;

    mutable std::mutex cacheMutex_;
    std::unordered_map<std::string, Entry> images_;                // cache key -> entry
    std::unordered_map<std::string, int> inFlight_;                // variant -> edge being decoded
    std::unordered_map<std::string, std::vector<int>> pending_;    // variant -> edges waiting
    std::unordered_map<std::string, std::string> sources_;         // variant -> file; missing: retired
    std::unordered_map<std::string, SvgColorMap> colorMaps_;       // variant -> colour map
    bool scrubbing_ = false;
    std::chrono::steady_clock::time_point scrubDeadline_{};
    std::vector<std::string> queuedDrops_;
    // Bumped by clear: a decode started before it belongs to the closed project.
    uint64_t epoch_ = 0;

    // Incremented (under cacheMutex_) whenever cached images are thrown away;
    // read without a lock by the render thread (acquire pairs with release).
    std::atomic<uint64_t> generation_{0};

    std::mutex listenerMutex_;
    // path -> one-shot callbacks in registration order; guarded by listenerMutex_.
    std::unordered_map<std::string, std::vector<std::function<void()>>> listeners_;
};

} // namespace jx
