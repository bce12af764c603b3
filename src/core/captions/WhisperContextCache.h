#pragma once
// Keeps a loaded recognition model between conversions. Workers borrow it
// on their own thread; clear() frees it and must only run once no worker
// uses it (the auto-caption view model clears it after joining its worker).

#include <memory>
#include <mutex>
#include <QString>

namespace jx {

class WhisperContextCache {
public:
    WhisperContextCache() = default;
    ~WhisperContextCache() { clear(); }
    WhisperContextCache(const WhisperContextCache &) = delete;
    WhisperContextCache &operator=(const WhisperContextCache &) = delete;

    // The model file the cached context was loaded from; empty when none.
    QString loadedModelPath() const {
        std::lock_guard lock(mutex_);
        return modelPath_;
    }
    void setLoaded(const QString &modelPath, std::shared_ptr<void> context) {
        std::lock_guard lock(mutex_);
        modelPath_ = modelPath;
        context_ = std::move(context);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        modelPath_.clear();
        context_.reset();
    }

private:
    mutable std::mutex mutex_;
    QString modelPath_;            // under mutex_
    std::shared_ptr<void> context_; // under mutex_
};

} // namespace jx
