#include "ui/editor/preview/PreviewPhotoYuvCache.h"

#include <algorithm>

#include <QThreadPool>

#include "utils/Log.h"
#include "utils/WorkerThread.h"

namespace jx {

PreviewPhotoYuvCache::PreviewPhotoYuvCache() : shared_(std::make_shared<Shared>()) {
    runner_ = [](std::function<void()> task) {
        QThreadPool::globalInstance()->start(
            [task = std::move(task)] { (void)runGuarded("PreviewPhotoYuvCache conversion", task); });
    };
}

bool PreviewPhotoYuvCache::serves(int cachedTarget, int longEdge, int target) {
    if (target > 0) return cachedTarget == target || (cachedTarget > 0 && longEdge <= target);
    return cachedTarget == 0;
}

PreviewPhotoYuvCache::EntryPtr PreviewPhotoYuvCache::convert(const RgbaPremulImage &rgba, int target, bool *ok) {
    auto entry = std::make_shared<Entry>();
    RgbaPremulImage copy = rgba;
    *ok = false;
    if (target > 0 && !copy.downscaleToMaxLongEdge(target)) return entry;
    if (!convertRgbaPremulToYuv420(copy, &entry->frame) || !entry->frame.usable()) {
        entry->frame = {};
        return entry;
    }
    alphaPlaneToYuv420(copy, &entry->alpha);
    entry->target = target;
    *ok = true;
    return entry;
}

PreviewPhotoYuvCache::EntryPtr PreviewPhotoYuvCache::ensure(const std::string &key, int target, bool synchronous,
                                                            const RgbaSource &rgba,
                                                            std::function<void()> converted) {
    if (key.empty()) return nullptr;
    {
        std::lock_guard lock(shared_->mutex);
        const auto it = shared_->entries.find(key);
        if (it != shared_->entries.end()) {
            const Entry &e = *it->second;
            if (e.negative()) return nullptr;
            if (serves(e.target, std::max(e.frame.width, e.frame.height), target)) return it->second;
        }
        if (!synchronous && shared_->pending.count(key)) return nullptr;
    }
    const auto picture = rgba ? rgba() : nullptr;
    if (!picture || !picture->isValid()) return nullptr;  // the next frame tries again

    if (synchronous) {
        bool ok = false;
        EntryPtr entry = convert(*picture, target, &ok);
        if (!ok) {
            SPDLOG_WARN("[RENDER-PHOTO] ensurePhotoYuv: sync convert failed path='{}'", key);
            return nullptr;  // nothing stored: tried again on the next request
        }
        std::lock_guard lock(shared_->mutex);
        shared_->entries[key] = entry;
        shared_->pending.erase(key);
        return entry;
    }

    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->pending.insert(key).second) return nullptr;
    }
    std::weak_ptr<Shared> weak = shared_;
    runner_([weak, key, target, picture, converted = std::move(converted)] {
        bool ok = false;
        EntryPtr entry = convert(*picture, target, &ok);
        if (!ok) SPDLOG_WARN("[RENDER-PHOTO] ensurePhotoYuv: async convert failed path='{}'", key);
        const auto shared = weak.lock();
        if (!shared) return;  // the renderer is gone; so is its cache
        {
            std::lock_guard lock(shared->mutex);
            shared->entries[key] = entry;  // a failure stays as a negative entry
            shared->pending.erase(key);
        }
        if (converted) converted();
    });
    return nullptr;
}

PreviewPhotoYuvCache::EntryPtr PreviewPhotoYuvCache::cached(const std::string &key) const {
    std::lock_guard lock(shared_->mutex);
    const auto it = shared_->entries.find(key);
    if (it == shared_->entries.end() || it->second->negative()) return nullptr;
    return it->second;
}

void PreviewPhotoYuvCache::clear() {
    std::lock_guard lock(shared_->mutex);
    shared_->entries.clear();
    shared_->pending.clear();
}

bool PreviewPhotoYuvCache::pending(const std::string &key) const {
    std::lock_guard lock(shared_->mutex);
    return shared_->pending.count(key) != 0;
}

} // namespace jx
