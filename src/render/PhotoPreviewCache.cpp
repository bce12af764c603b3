#include "render/PhotoPreviewCache.h"
#include "utils/WorkerThread.h"

#include <algorithm>
#include <charconv>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <spdlog/spdlog.h>

namespace jx {

namespace {

// The edge of a cache key: the integer after the first "|", 0 when absent.
int edgeOfKey(const std::string &key) {
    const std::size_t bar = key.find('|');
    if (bar == std::string::npos) return 0;
    const char *first = key.data() + bar + 1;
    const char *last = key.data() + key.size();
    int edge = 0;
    const auto [ptr, ec] = std::from_chars(first, last, edge);
    return ec == std::errc() && ptr != first ? edge : 0;
}

bool startsWithVariant(const std::string &key, const std::string &variant) {
    return key.size() > variant.size() && key.compare(0, variant.size(), variant) == 0 && key[variant.size()] == '|';
}

} // namespace

std::string photoVariantPath(const std::string &path, const std::map<std::string, std::string> &colorMap) {
    if (colorMap.empty()) return path;
    std::string out = path + "#";
    for (const auto &[key, value] : colorMap) out += key + ">" + value + ";";
    return out;
}

std::string photoCacheKey(const std::string &key, int maxLongEdge, const std::string &suffix) {
    std::string out = key + "|" + std::to_string(maxLongEdge > 0 ? maxLongEdge : 0);
    if (!suffix.empty()) out += "|" + suffix;
    return out;
}

PhotoPreviewCache::PhotoPreviewCache(Decoder decoder, Clock clock)
    : decoder_(std::move(decoder)), clock_(std::move(clock)) {
    if (!decoder_) {
        decoder_ = [](const std::string &path, RgbaPremulImage *out, int edge, const SvgColorMap &map) {
            return loadPhotoToRgbaPremul(path, out, edge, &map);
        };
    }
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

PhotoPreviewCache::Image PhotoPreviewCache::findBestLocked(const std::string &variant, int a) const {
    Image best;
    int bestEdge = -1;
    for (const auto &[key, entry] : images_) {
        if (!entry.usable() || !startsWithVariant(key, variant)) continue;
        const int h = edgeOfKey(key);
        bool qualifies;
        if (a <= 0) {
            qualifies = h <= 0;
        } else if (h <= 0) {
            qualifies = true;
        } else if (h > a) {
            // A larger image that is not full resolution is never used.
            qualifies = false;
        } else {
            qualifies = a < kMinDecodeEdge || h >= a / 2;
        }
        if (qualifies && h > bestEdge) {
            bestEdge = h;
            best = entry.image;
        }
    }
    return best;
}

bool PhotoPreviewCache::hasSatisfyingLocked(const std::string &variant, int a) const {
    const auto it = images_.find(photoCacheKey(variant, a, {}));
    if (it != images_.end() && it->second.usable()) return true;
    return findBestLocked(variant, a) != nullptr;
}

bool PhotoPreviewCache::canStartDecodeLocked() const { return !scrubbing_ || clock_() >= scrubDeadline_; }

void PhotoPreviewCache::request(const std::string &path, int a, const SvgColorMap &colorMap) {
    if (path.empty() || (a >= 1 && a < kMinDecodeEdge)) return;
    const std::string variant = photoVariantPath(path, colorMap);
    std::lock_guard lock(cacheMutex_);
    if (hasSatisfyingLocked(variant, a)) return;
    sources_[variant] = path;
    colorMaps_[variant] = colorMap;
    const auto entry = images_.find(photoCacheKey(variant, a, {}));
    if (entry != images_.end() && entry->second.failed) return;
    const auto pending = pending_.find(variant);
    if (pending != pending_.end()) {
        if (std::find(pending->second.begin(), pending->second.end(), a) == pending->second.end()) {
            pending->second.push_back(a);
        }
        // Edges deferred by a scrub start as soon as the gate opens again,
        // not only when the scrub is switched off.
        if (!inFlight_.count(variant)) pumpPendingLocked(variant);
        return;
    }
    const auto flight = inFlight_.find(variant);
    if (flight != inFlight_.end()) {
        const int f = flight->second;
        const bool covered = f <= 0 || (a > 0 && f <= a && f >= a / 2);
        if (!covered) pending_[variant].push_back(a);
        return;
    }
    if (canStartDecodeLocked()) {
        startDecodeLocked(variant, a);
    } else {
        pending_[variant].push_back(a);
    }
}

void PhotoPreviewCache::prefetch(const std::vector<std::string> &paths, int maxLongEdge) {
    for (const auto &path : paths) request(path, maxLongEdge, {});
}

PhotoPreviewCache::Image PhotoPreviewCache::lookup(const std::string &path, int a, const SvgColorMap &colorMap) const {
    if (path.empty()) return nullptr;
    const std::string variant = photoVariantPath(path, colorMap);
    std::lock_guard lock(cacheMutex_);
    const auto it = images_.find(photoCacheKey(variant, a, {}));
    if (it != images_.end() && it->second.usable()) return it->second.image;
    return findBestLocked(variant, a);
}

void PhotoPreviewCache::setReadyCallback(const std::string &path, std::function<void()> callback) {
    if (path.empty() || !callback) return;
    std::lock_guard lock(listenerMutex_);
    listeners_[path].push_back(std::move(callback));
}

void PhotoPreviewCache::seedFullRes(const std::string &path, RgbaPremulImage image) {
    if (path.empty() || !image.isValid()) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoPreviewCache: cannot seed '{}' with an invalid image", path);
        return;
    }
    std::lock_guard lock(cacheMutex_);
    Entry &entry = images_[photoCacheKey(path, 0, {})];
    if (entry.usable()) return;
    SPDLOG_INFO("[RENDER-PHOTO] PhotoPreviewCache: seeded {}x{} for '{}'", image.width, image.height, path);
    entry.image = std::make_shared<const RgbaPremulImage>(std::move(image));
    entry.failed = false;
    sources_[path] = path;
}

void PhotoPreviewCache::setInteractiveScrub(bool on) {
    std::lock_guard lock(cacheMutex_);
    scrubbing_ = on;
    if (on) {
        scrubDeadline_ = clock_() + kScrubDeferral;
        return;
    }
    scrubDeadline_ = {};
    std::vector<std::string> variants;
    variants.reserve(pending_.size());
    for (const auto &[variant, edges] : pending_) variants.push_back(variant);
    for (const auto &variant : variants) pumpPendingLocked(variant);
}

void PhotoPreviewCache::pumpPendingLocked(const std::string &variant) {
    for (;;) {
        const auto it = pending_.find(variant);
        if (it == pending_.end()) return;
        if (it->second.empty()) {
            pending_.erase(it);
            return;
        }
        if (inFlight_.count(variant)) return;
        const int e = it->second.front();
        it->second.erase(it->second.begin());
        if (it->second.empty()) pending_.erase(it);
        if (hasSatisfyingLocked(variant, e)) continue;
        const auto entry = images_.find(photoCacheKey(variant, e, {}));
        if (entry != images_.end() && (entry->second.usable() || entry->second.failed)) continue;
        if (canStartDecodeLocked()) {
            startDecodeLocked(variant, e);
        } else {
            auto &list = pending_[variant];
            list.insert(list.begin(), e);
        }
        return;
    }
}

void PhotoPreviewCache::startDecodeLocked(const std::string &variant, int a) {
    const auto src = sources_.find(variant);
    const std::string source = src != sources_.end() ? src->second : variant;
    const auto map = colorMaps_.find(variant);
    SvgColorMap colorMap = map != colorMaps_.end() ? map->second : SvgColorMap{};
    inFlight_[variant] = a;
    SPDLOG_INFO("[RENDER-PHOTO] PhotoPreviewCache: async decode path='{}' maxLongEdge={}", source, a);
    auto self = shared_from_this();
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool) {
        // Nothing would ever run the decode: forget it so later requests retry.
        inFlight_.erase(variant);
        SPDLOG_WARN("[RENDER-PHOTO] PhotoPreviewCache: no thread pool, decode of '{}' cancelled", source);
        return;
    }
    const uint64_t epoch = epoch_;
    (void)QtConcurrent::run(pool, [self, variant, source, a, colorMap = std::move(colorMap), epoch] {
        RgbaPremulImage image;
        bool ok = false;
        if (runGuarded("PhotoPreviewCache decode",
                       [&] { ok = self->decoder_(source, &image, a, colorMap) && image.isValid(); }))
            ok = false;
        if (ok) {
            SPDLOG_INFO("[RENDER-PHOTO] PhotoPreviewCache: decode ok path='{}' size={}x{} maxLongEdge={}", source,
                        image.width, image.height, a);
        } else {
            SPDLOG_WARN("[RENDER-PHOTO] PhotoPreviewCache: decode failed path='{}'", source);
        }
        self->onDecodeFinished(variant, source, a, std::move(image), ok, epoch);
    });
}

void PhotoPreviewCache::onDecodeFinished(const std::string &variant, const std::string &source, int a,
                                         RgbaPremulImage image, bool ok, uint64_t epoch) {
    {
        std::lock_guard lock(cacheMutex_);
        if (epoch != epoch_) {
            // Started before a clear: the project it belongs to is closed, and
            // the tables no longer know this decode.
            SPDLOG_DEBUG("[RENDER-PHOTO] PhotoPreviewCache: discarding decode from before clear path='{}'", source);
        } else if (variant != source && !sources_.count(variant)) {
            SPDLOG_DEBUG("[RENDER-PHOTO] PhotoPreviewCache: discarding decode for retired colour variant path='{}'",
                         source);
            inFlight_.erase(variant);
            pending_.erase(variant);
            return;
        } else {
            Entry &entry = images_[photoCacheKey(variant, a, {})];
            entry.failed = !ok;
            entry.image = ok ? std::make_shared<const RgbaPremulImage>(std::move(image)) : nullptr;
            inFlight_.erase(variant);
            pumpPendingLocked(variant);
        }
    }
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(listenerMutex_);
        const auto it = listeners_.find(source);
        if (it != listeners_.end()) {
            callbacks = std::move(it->second);
            listeners_.erase(it);
        }
    }
    for (auto &callback : callbacks) callback();
}

void PhotoPreviewCache::queueColorVariantDrop(const std::string &path, const SvgColorMap &colorMap) {
    if (path.empty()) return;
    const std::string variant = photoVariantPath(path, colorMap);
    if (variant == path) return;
    std::lock_guard lock(cacheMutex_);
    if (std::find(queuedDrops_.begin(), queuedDrops_.end(), variant) == queuedDrops_.end()) {
        queuedDrops_.push_back(variant);
    }
}

void PhotoPreviewCache::applyPendingColorVariantDrops() {
    std::lock_guard lock(cacheMutex_);
    const std::vector<std::string> queued = std::move(queuedDrops_);
    queuedDrops_.clear();
    int dropped = 0;
    for (const auto &variant : queued) {
        const auto src = sources_.find(variant);
        if (src == sources_.end() || src->second == variant) continue;
        std::erase_if(images_, [&](const auto &kv) { return startsWithVariant(kv.first, variant); });
        colorMaps_.erase(variant);
        pending_.erase(variant);
        sources_.erase(variant);
        ++dropped;
    }
    if (dropped > 0) {
        generation_.fetch_add(1, std::memory_order_release);
        SPDLOG_DEBUG("[RENDER-PHOTO] PhotoPreviewCache: dropped {} of {} queued colour variant(s)", dropped,
                     queued.size());
    }
}

void PhotoPreviewCache::clear() {
    std::lock_guard lock(cacheMutex_);
    if (!images_.empty()) generation_.fetch_add(1, std::memory_order_release);
    images_.clear();
    inFlight_.clear();
    pending_.clear();
    sources_.clear();
    colorMaps_.clear();
    queuedDrops_.clear();
    scrubbing_ = false;
    ++epoch_;
}

} // namespace jx
