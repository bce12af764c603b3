#include "core/VideoSlotPool.h"

#include "core/IMediaSourceCache.h"
#include "utils/Log.h"

namespace jx {
namespace {

// The reader answers -11 when it switched its decoder during the call and
// wants the same read repeated.
constexpr int kReadAgain = -11;

} // namespace

void VideoSlotPool::ensure(size_t n)
{
    const size_t oldSize = frames.size();
    if (frames.size() < n)
        frames.resize(n);
    if (paths.size() < n)
        paths.resize(n);
    if (ptsUs.size() < n)
        ptsUs.resize(n, kUnsetUs);
    if (frames.size() != oldSize)
        SPDLOG_INFO("[VIDEO-SLOTS] ensure n={} oldSize={} newSize={}", n, oldSize, frames.size());
}

void VideoSlotPool::clear()
{
    std::vector<VideoFrameYuv420>().swap(frames);
    std::vector<std::string>().swap(paths);
    std::vector<int64_t>().swap(ptsUs);
}

void VideoSlotPool::invalidateAll()
{
    for (auto &p : paths)
        p.clear();
    for (auto &t : ptsUs)
        t = kUnsetUs;
}

void VideoSlotPool::clearSlot(size_t i)
{
    if (i < paths.size())
        paths[i].clear();
    if (i < ptsUs.size())
        ptsUs[i] = kUnsetUs;
}

void VideoSlotPool::recordFrameSource(size_t i, const std::string &path, int64_t timeUs)
{
    if (i >= frames.size() || !isValid(frames[i]) || i >= paths.size() || i >= ptsUs.size())
        return;
    paths[i] = path;
    ptsUs[i] = timeUs;
}

const std::string &VideoSlotPool::pathAt(size_t i) const
{
    static const std::string empty;
    return i < paths.size() ? paths[i] : empty;
}

bool VideoSlotPool::hasFrameFor(size_t i, const std::string &path) const
{
    return i < frames.size() && !path.empty() && i < paths.size() && paths[i] == path && isValid(frames[i]);
}

std::optional<int64_t> VideoSlotPool::framePtsUs(size_t i) const
{
    if (i < ptsUs.size() && ptsUs[i] != kUnsetUs)
        return ptsUs[i];
    return std::nullopt;
}

bool VideoSlotPool::hasFrameNear(size_t i, IMediaSourceCache *cache, const std::string &path, int64_t timeUs,
                                 int64_t toleranceUs)
{
    if (!cache || i >= frames.size() || path.empty())
        return false;
    if (i < paths.size() && paths[i] == path && isValid(frames[i]) && i < ptsUs.size() && ptsUs[i] != kUnsetUs) {
        const int64_t diff = ptsUs[i] > timeUs ? ptsUs[i] - timeUs : timeUs - ptsUs[i];
        if (diff <= toleranceUs)
            return true;
    }
    int rc = cache->readVideoFrameAtNativeSize(path, timeUs, &frames[i]);
    if (rc == kReadAgain) // the read is to be repeated, not a failure: without it export draws a stale picture
        rc = cache->readVideoFrameAtNativeSize(path, timeUs, &frames[i]);
    if (rc != 0)
        return false;
    if (i < paths.size())
        paths[i] = path;
    if (i < ptsUs.size())
        ptsUs[i] = timeUs; // the requested time, so the same request reuses the slot
    return true;
}

} // namespace jx
