#pragma once
// The pictures a compositor is about to draw, one slot per video layer: the
// picture, the source path it came from and the source time it stands for.
// A plain record owned by one thread (the preview renderer's render thread, or
// the export thread); it does no locking, scheduling or eviction.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/VideoFrameYuv420.h"

namespace jx {

class IMediaSourceCache;

struct VideoSlotPool {
    static constexpr int64_t kUnsetUs = std::numeric_limits<int64_t>::min();

    std::vector<VideoFrameYuv420> frames; // the owner writes element i directly
    std::vector<std::string> paths;       // empty: nothing usable recorded
    std::vector<int64_t> ptsUs;           // kUnsetUs: unset

    // Grows to n slots (never shrinks).
    void ensure(size_t n);
    void clear();
    // Forgets every slot's source; pictures and their buffers stay allocated.
    void invalidateAll();
    void clearSlot(size_t i);
    // Records where picture i came from, when picture i is valid.
    void recordFrameSource(size_t i, const std::string &path, int64_t timeUs);
    const std::string &pathAt(size_t i) const;
    bool hasFrameFor(size_t i, const std::string &path) const;
    std::optional<int64_t> framePtsUs(size_t i) const;
    // Makes sure slot i holds a picture of path within toleranceUs of timeUs,
    // decoding one through cache when needed.
    bool hasFrameNear(size_t i, IMediaSourceCache *cache, const std::string &path, int64_t timeUs,
                      int64_t toleranceUs);

    static bool isValid(const VideoFrameYuv420 &frame)
    {
        return frame.width > 0 && frame.height > 0 && !frame.planes[0].empty();
    }
};

} // namespace jx
