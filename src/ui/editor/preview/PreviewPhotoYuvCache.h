#pragma once
// 4:2:0 versions of photos for the places that draw a photo like video
// (photo effects, photo sides of transitions), keyed by photo and colour
// variant. Conversions run on Qt's global pool; each holds only a weak
// reference to the cache's state, so a renderer Qt Quick destroys while a
// conversion runs loses nothing but the result. Entries are shared, so a
// replacement on a pool thread never frees a frame the render thread is
// drawing. A failed asynchronous conversion is remembered (a negative entry)
// until clear.
//
// Threads: the render thread calls everything; pool threads only write
// results. One mutex guards the map and the pending set.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/VideoFrameYuv420.h"
#include "render/PhotoLoader.h"

namespace jx {

class PreviewPhotoYuvCache {
public:
    struct Entry {
        VideoFrameYuv420 frame;
        int target = 0;           // long edge it was made for, 0 native
        VideoFrameYuv420 alpha;   // luma = alpha; empty when opaque
        bool negative() const { return !frame.usable(); }
    };
    using EntryPtr = std::shared_ptr<const Entry>;
    // The premultiplied picture to convert, or null when it is not ready.
    using RgbaSource = std::function<std::shared_ptr<const RgbaPremulImage>()>;
    // Runs a conversion somewhere else; the default is Qt's global pool.
    using Runner = std::function<void(std::function<void()>)>;

    PreviewPhotoYuvCache();
    void setRunner(Runner runner) { runner_ = std::move(runner); }

    // The photo's 4:2:0 frame for target long edge (0 native). Asynchronous:
    // null while a conversion is pending or just started; `converted` runs on
    // the pool thread once the result is stored. Synchronous: converts now.
    EntryPtr ensure(const std::string &key, int target, bool synchronous, const RgbaSource &rgba,
                    std::function<void()> converted = {});
    // The held entry whatever its target, or null; starts nothing.
    EntryPtr cached(const std::string &key) const;
    void clear();
    bool pending(const std::string &key) const;

    // One conversion, here and now (the frames of animated photos change too often to be kept).
    static EntryPtr convert(const RgbaPremulImage &rgba, int target, bool *ok);
    // A cached entry made for `cachedTarget` with long edge `longEdge` serves a request for `target`.
    static bool serves(int cachedTarget, int longEdge, int target);

private:
    struct Shared {
        mutable std::mutex mutex;
        std::unordered_map<std::string, EntryPtr> entries;
        std::unordered_set<std::string> pending;
    };

    std::shared_ptr<Shared> shared_;
    Runner runner_;
};

} // namespace jx
