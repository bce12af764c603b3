#include "core/MediaSourceCache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include "core/MediaSourceReader.h"
#include "utils/Log.h"

namespace jx {
namespace {

using Clock = std::chrono::steady_clock;

std::string slashNormalised(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// What a file looked like when its open failed: a change means "try again".
struct FileSignature {
    bool exists = false;
    uintmax_t size = 0;
    std::filesystem::file_time_type mtime{};
    bool operator==(const FileSignature &o) const {
        return exists == o.exists && size == o.size && mtime == o.mtime;
    }
};

FileSignature signatureOf(const std::string &path) {
    FileSignature s;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return s;
    const auto mtime = std::filesystem::last_write_time(path, ec);
    if (ec) return s;
    s.exists = true;
    s.size = size;
    s.mtime = mtime;
    return s;
}

} // namespace

struct MediaSourceCache::Impl {
    struct Key {
        int32_t bucket = 0;
        uint8_t streamKind = 0;  // 0 video, 1 audio
        std::string path;
        bool operator<(const Key &o) const {
            return std::tie(path, streamKind, bucket) < std::tie(o.path, o.streamKind, o.bucket);
        }
    };

    struct Entry {
        std::shared_ptr<MediaSourceReader> reader;
        bool ok = false;
        bool hasVideo = false;
        bool hasAudio = false;
        std::list<Key>::iterator lruPos;
        std::mutex openMutex;
        bool openAttempted = false;  // guarded by openMutex
        // Settings the entry's readers are made with.
        bool forceSoftware = false;
        HwModeList hwModeOverride;
        // Failed open: when, and what the file looked like.
        Clock::time_point failedAt{};
        FileSignature failedSignature;
    };

    std::map<Key, std::shared_ptr<Entry>> entries;
    std::list<Key> lru;  // most recently used first
    mutable std::mutex mutex;
    bool forceSoftware = false;
    HwModeList hwModeOverride;
    std::shared_ptr<proxy::IProxyResolver> resolver;
    std::atomic<int64_t> hits{0};
    std::atomic<int64_t> misses{0};
    std::atomic<int64_t> openAttempts{0};

    static std::shared_ptr<MediaSourceReader> makeReader(const Entry &e) {
        auto reader = std::make_shared<MediaSourceReader>();
        if (e.forceSoftware) reader->setForceSoftwareDecode(true);
        else if (!e.hwModeOverride.empty()) reader->setHwModeOverride(e.hwModeOverride);
        return reader;
    }

    std::string resolvePath(const std::string &path) {
        std::shared_ptr<proxy::IProxyResolver> r;
        {
            std::lock_guard lock(mutex);
            r = resolver;
        }
        if (!r) return path;
        std::string answer = r->resolve(path);
        if (answer.empty()) {
            SPDLOG_WARN("MediaSourceCache: proxy resolver returned empty for '{}', falling back to original", path);
            return path;
        }
        int64_t h = 0;
        int64_t m = 0;
        if (answer != path) {
            h = hits.fetch_add(1) + 1;
            m = misses.load();
        } else {
            m = misses.fetch_add(1) + 1;
            h = hits.load();
        }
        if ((h + m) % 240 == 0) {
            SPDLOG_INFO("[PROXY-RESOLVE] hits={} misses={} hitRate={:.1f}%", h, m, double(h) * 100.0 / double(h + m));
        }
        return answer;
    }

    // Under mutex.
    std::shared_ptr<Entry> lookupOrPlaceholder(const Key &key) {
        auto it = entries.find(key);
        if (it != entries.end()) {
            lru.splice(lru.begin(), lru, it->second->lruPos);
            return it->second;
        }
        if (int32_t(entries.size()) >= kCapacity && !lru.empty()) {
            const Key victim = lru.back();
            SPDLOG_DEBUG("MediaSourceCache: LRU evict {} stream={} bucket={} (cap={})", victim.path,
                         victim.streamKind == 0 ? "video" : "audio", victim.bucket, kCapacity);
            entries.erase(victim);
            lru.pop_back();
        }
        auto entry = std::make_shared<Entry>();
        entry->forceSoftware = forceSoftware;
        entry->hwModeOverride = forceSoftware ? HwModeList{} : hwModeOverride;
        entry->reader = makeReader(*entry);
        lru.push_front(key);
        entry->lruPos = lru.begin();
        entries.emplace(key, entry);
        return entry;
    }

    // Outside the cache mutex.
    void openIfNeeded(Entry &entry, const Key &key) {
        std::lock_guard lock(entry.openMutex);
        if (entry.openAttempted) {
            if (entry.ok) return;
            // A failed source is tried again once the file changed (it may have
            // been mid-copy) or after a while, not on every read.
            const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - entry.failedAt);
            if (age.count() < kFailedOpenRetryMs && signatureOf(key.path) == entry.failedSignature) return;
            entry.reader = makeReader(entry);
        }
        openAttempts.fetch_add(1);
        auto reader = entry.reader;
        const int rc = reader ? reader->open(key.path) : AVERROR(ENOMEM);
        const auto info = reader ? reader->info() : MediaSourceReader::Info{};
        entry.hasVideo = info.hasVideo;
        entry.hasAudio = info.hasAudio;
        const char *kind = key.streamKind == 0 ? "video" : "audio";
        if (rc != 0 || (!info.hasVideo && !info.hasAudio)) {
            entry.ok = false;
            SPDLOG_WARN("MediaSourceCache: open({}) failed rc={}, or no streams; caching as bad (stream={})", key.path,
                        avErrorText(rc), kind);
            entry.reader.reset();
            entry.failedAt = Clock::now();
            entry.failedSignature = signatureOf(key.path);
        } else {
            entry.ok = true;
            SPDLOG_INFO("MediaSourceCache: opened {} stream={} v={}x{} dur={}us hasA={}", key.path, kind, info.width,
                        info.height, info.durationUs, info.hasAudio);
        }
        entry.openAttempted = true;
    }

    // The entry of key, opened; the entry's reader or null with ok false.
    std::shared_ptr<Entry> acquire(const Key &key, std::shared_ptr<MediaSourceReader> *reader, bool *ok,
                                   bool *hasVideo, bool *hasAudio) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard lock(mutex);
            entry = lookupOrPlaceholder(key);
        }
        openIfNeeded(*entry, key);
        std::lock_guard lock(entry->openMutex);
        *reader = entry->reader;
        *ok = entry->ok;
        *hasVideo = entry->hasVideo;
        *hasAudio = entry->hasAudio;
        return entry;
    }

    std::vector<std::shared_ptr<MediaSourceReader>> videoReadersOf(const std::string &resolved) {
        std::vector<std::shared_ptr<MediaSourceReader>> out;
        std::vector<std::shared_ptr<Entry>> matching;
        {
            std::lock_guard lock(mutex);
            for (const auto &[key, entry] : entries) {
                if (key.streamKind == 0 && key.path == resolved) matching.push_back(entry);
            }
        }
        for (const auto &e : matching) {
            std::lock_guard lock(e->openMutex);
            if (e->reader && e->ok) out.push_back(e->reader);
        }
        return out;
    }

    int eraseMatching(const std::string &path) {
        const std::string wanted = slashNormalised(path);
        std::vector<std::shared_ptr<Entry>> dropped;  // released after the lock
        std::lock_guard lock(mutex);
        int count = 0;
        for (auto it = entries.begin(); it != entries.end();) {
            if (slashNormalised(it->first.path) == wanted) {
                lru.erase(it->second->lruPos);
                dropped.push_back(it->second);
                it = entries.erase(it);
                ++count;
            } else {
                ++it;
            }
        }
        return count;
    }
};

MediaSourceCache::MediaSourceCache() : impl_(std::make_unique<Impl>()) {}

MediaSourceCache::~MediaSourceCache() = default;

int MediaSourceCache::readVideoFrameAt(const std::string &path, int64_t wantUs, VideoFrameYuv420 *out,
                                       int32_t targetW, int32_t targetH, int64_t scanBudgetUs) {
    if (path.empty() || !out) return -1;
    const std::string resolved = impl_->resolvePath(path);
    std::shared_ptr<MediaSourceReader> reader;
    bool ok = false, hasVideo = false, hasAudio = false;
    auto entry = impl_->acquire(Impl::Key{std::max(targetH, 0), 0, resolved}, &reader, &ok, &hasVideo, &hasAudio);
    if (!ok || !reader || !hasVideo) return -2;
    return reader->readVideoFrameAt(wantUs, out, targetW, targetH, scanBudgetUs);
}

int MediaSourceCache::readVideoFrameAtNativeSize(const std::string &path, int64_t wantUs, VideoFrameYuv420 *out) {
    return readVideoFrameAt(path, wantUs, out, 0, 0, 0);
}

int MediaSourceCache::readAudioPcmAt(const std::string &path, int64_t timeUs, int32_t frames, int32_t sampleRate,
                                     int32_t channels, AudioPcmS16 *out) {
    if (path.empty() || !out || frames <= 0 || sampleRate <= 0 || channels <= 0) return AVERROR(EINVAL);
    const std::string resolved = impl_->resolvePath(path);
    std::shared_ptr<MediaSourceReader> reader;
    bool ok = false, hasVideo = false, hasAudio = false;
    auto entry = impl_->acquire(Impl::Key{0, 1, resolved}, &reader, &ok, &hasVideo, &hasAudio);
    if (!ok || !reader) return -1;
    if (!hasAudio) return AVERROR_STREAM_NOT_FOUND;
    reader->setTargetAudioFormat(sampleRate, channels);
    return reader->readAudioPcmAt(timeUs, frames, out);
}

void MediaSourceCache::setSeekStrategyForPath(const std::string &path, bool aggressive) {
    if (path.empty()) return;
    const std::string resolved = impl_->resolvePath(path);
    const auto readers = impl_->videoReadersOf(resolved);
    for (const auto &r : readers) {
        if (aggressive) r->setSeekStrategy(SeekStrategy::Aggressive);
        else r->resetSeekStrategyToAuto();
    }
    if (!readers.empty())
        SPDLOG_INFO("MediaSourceCache: setSeekStrategyForPath('{}', {}) readers={}", resolved,
                    aggressive ? "Aggressive" : "revert-to-auto", readers.size());
}

void MediaSourceCache::setScrubKeyframeSnapForPath(const std::string &path, bool enabled) {
    if (path.empty()) return;
    const std::string resolved = impl_->resolvePath(path);
    const auto readers = impl_->videoReadersOf(resolved);
    for (const auto &r : readers) r->setScrubKeyframeSnap(enabled);
    if (!readers.empty())
        SPDLOG_TRACE("MediaSourceCache: setScrubKeyframeSnapForPath('{}', {}) readers={}", resolved, enabled,
                     readers.size());
}

void MediaSourceCache::clear() {
    std::map<Impl::Key, std::shared_ptr<Impl::Entry>> dropped;
    std::lock_guard lock(impl_->mutex);
    dropped.swap(impl_->entries);
    impl_->lru.clear();
}

void MediaSourceCache::evictPath(const std::string &path) {
    if (path.empty()) return;
    const std::string resolved = impl_->resolvePath(path);
    const int n = impl_->eraseMatching(resolved);
    if (n > 0) SPDLOG_INFO("MediaSourceCache: evictPath('{}') closed {} reader(s)", resolved, n);
}

int MediaSourceCache::evictCachedPathExact(const std::string &path) {
    if (path.empty()) return 0;
    const int n = impl_->eraseMatching(path);
    if (n > 0) SPDLOG_INFO("MediaSourceCache: evictCachedPathExact('{}') closed {} reader(s)", path, n);
    return n;
}

void MediaSourceCache::setForceSoftwareDecode(bool force) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->forceSoftware == force) return;
    impl_->forceSoftware = force;
    SPDLOG_INFO("MediaSourceCache: setForceSoftwareDecode({}); future openings will use sw video decode (existing "
                "readers keep their already-negotiated mode)",
                force);
}

void MediaSourceCache::setHwModeOverride(HwModeList modes) {
    std::lock_guard lock(impl_->mutex);
    const size_t n = modes.size();
    impl_->hwModeOverride = std::move(modes);
    SPDLOG_INFO("MediaSourceCache: setHwModeOverride({} mode(s)); future readers will use this HW list instead of "
                "global priority",
                n);
}

void MediaSourceCache::setProxyResolver(std::shared_ptr<proxy::IProxyResolver> resolver) {
    std::shared_ptr<proxy::IProxyResolver> old;  // released outside the lock
    std::lock_guard lock(impl_->mutex);
    if (impl_->resolver == resolver) return;
    old = std::move(impl_->resolver);
    impl_->resolver = std::move(resolver);
    SPDLOG_INFO("MediaSourceCache: setProxyResolver({}); existing cached entries are NOT reopened -- new reads use the "
                "resolver, old entries continue against original paths until LRU-evicted",
                impl_->resolver ? "non-null" : "null");
}

std::shared_ptr<proxy::IProxyResolver> MediaSourceCache::proxyResolver() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->resolver;
}

int MediaSourceCache::entryCount() const {
    std::lock_guard lock(impl_->mutex);
    return int(impl_->entries.size());
}

bool MediaSourceCache::hasVideoEntry(const std::string &path, int32_t bucket) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->entries.count(Impl::Key{bucket, 0, path}) > 0;
}

bool MediaSourceCache::hasAudioEntry(const std::string &path) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->entries.count(Impl::Key{0, 1, path}) > 0;
}

int64_t MediaSourceCache::openAttempts() const { return impl_->openAttempts.load(); }

} // namespace jx
