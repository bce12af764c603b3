#pragma once
// Keeps open MediaSourceReaders keyed by (path, stream kind, output height) so
// repeated reads reuse one decoder and its position. Reads resolve the path
// through the installed proxy resolver and run outside the cache's lock.

#include <cstdint>
#include <memory>
#include <string>

#include "av/AVDecoder.h"
#include "core/IMediaSourceCache.h"
#include "core/IProxyResolver.h"

namespace jx {

class MediaSourceCache : public IMediaSourceCache {
public:
    static constexpr int32_t kCapacity = 24;
    // A source that failed to open is not tried again before this long has
    // passed, unless the file changed (size or modification time).
    static constexpr int64_t kFailedOpenRetryMs = 5000;

    MediaSourceCache();
    ~MediaSourceCache() override;
    MediaSourceCache(const MediaSourceCache &) = delete;
    MediaSourceCache &operator=(const MediaSourceCache &) = delete;

    int readVideoFrameAt(const std::string &path, int64_t wantUs, VideoFrameYuv420 *out, int32_t targetW,
                         int32_t targetH, int64_t scanBudgetUs) override;
    int readVideoFrameAtNativeSize(const std::string &path, int64_t wantUs, VideoFrameYuv420 *out) override;
    int readAudioPcmAt(const std::string &path, int64_t timeUs, int32_t frames, int32_t sampleRate, int32_t channels,
                       AudioPcmS16 *out) override;
    void setSeekStrategyForPath(const std::string &path, bool aggressive) override;
    void setScrubKeyframeSnapForPath(const std::string &path, bool enabled) override;

    void clear();
    // Drops every entry of the resolved path (slashes compared insensitively).
    void evictPath(const std::string &path);
    // Drops every entry keyed by exactly this path; returns how many.
    int evictCachedPathExact(const std::string &path);

    void setForceSoftwareDecode(bool force);
    void setHwModeOverride(HwModeList modes);
    // Shared ownership keeps a resolver alive while a read is inside it, so the
    // owner may drop it at any time.
    void setProxyResolver(std::shared_ptr<proxy::IProxyResolver> resolver);
    std::shared_ptr<proxy::IProxyResolver> proxyResolver() const;

    // Number of entries (open, failed or placeholder).
    int entryCount() const;
    // Whether an entry exists for the key (path as given, video bucket or audio).
    bool hasVideoEntry(const std::string &path, int32_t bucket) const;
    bool hasAudioEntry(const std::string &path) const;
    // How many reader opens were attempted so far.
    int64_t openAttempts() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace jx
