// The per-window GPU textures of a thumbnail atlas.

#include <QPointer>
#include <QQuickWindow>
#include <QRunnable>
#include <QSGTexture>

#include <spdlog/spdlog.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "core/thumbs/ThumbnailAtlas.h"

namespace jx {
namespace {

std::atomic<int> gLiveTextures{0};

void deleteTexture(QSGTexture *texture) {
    delete texture;
    gLiveTextures.fetch_sub(1);
}

// Deletes one texture on the render thread of the window it belongs to.
class TextureDeleteRunnable : public QRunnable {
public:
    explicit TextureDeleteRunnable(QSGTexture *texture) : texture_(texture) { setAutoDelete(true); }
    void run() override {
        if (texture_) deleteTexture(std::exchange(texture_, nullptr));
    }
    ~TextureDeleteRunnable() override {
        // A window destroyed before running its jobs still frees the texture.
        if (texture_) deleteTexture(texture_);
    }

private:
    QSGTexture *texture_;
};

struct TextureEntry {
    QSGTexture *texture = nullptr;
    QPointer<QQuickWindow> window;
};

// After the window's current frame: on its render thread, or at once when
// the window is already gone.
void scheduleDelete(const TextureEntry &e) {
    if (!e.texture) return;
    if (!e.window) {
        deleteTexture(e.texture);
        return;
    }
    e.window->scheduleRenderJob(new TextureDeleteRunnable(e.texture), QQuickWindow::AfterRenderingStage);
}

uintptr_t windowId(const QQuickWindow *w) { return reinterpret_cast<uintptr_t>(w); }

} // namespace

struct ThumbnailAtlas::TextureCache {
    std::mutex mutex;
    struct PerWindow {
        TextureEntry current;
        // The texture the current one superseded: a strip that has not had
        // its node update since may still draw it this frame.
        TextureEntry previous;
    };
    std::map<QQuickWindow *, PerWindow> windows;
};

ThumbnailAtlas::ThumbnailAtlas() : textures_(std::make_unique<TextureCache>()) {}

ThumbnailAtlas::~ThumbnailAtlas() { clear(); }

int ThumbnailAtlas::liveTextureCount() { return gLiveTextures.load(); }

QSGTexture *ThumbnailAtlas::textureFor(QQuickWindow *window) {
    if (!window) {
        SPDLOG_WARN("ThumbnailAtlas::textureFor: null window");
        return nullptr;
    }
    if (!valid_ || image_.isNull()) {
        SPDLOG_WARN("ThumbnailAtlas::textureFor: atlas not valid (m_valid={}, image.isNull={})", valid_,
                    image_.isNull());
        return nullptr;
    }
    if (mutable_) {
        // Its cells change under the texture; only the progressive path copies them safely.
        SPDLOG_WARN("ThumbnailAtlas::textureFor: atlas is mutable; callers must use textureForProgressive() instead");
        return nullptr;
    }
    if (image_.width() > kMaxTextureSide || image_.height() > kMaxTextureSide) {
        SPDLOG_ERROR("ThumbnailAtlas::textureFor: atlas image size {}x{} exceeds max texture dimension {}; falling "
                     "back to solid-color render",
                     image_.width(), image_.height(), kMaxTextureSide);
        return nullptr;
    }
    std::lock_guard lock(textures_->mutex);
    auto &slot = textures_->windows[window];
    if (slot.current.texture) return slot.current.texture;
    // Immutable pixels: the texture reads the atlas image in place.
    QSGTexture *texture = window->createTextureFromImage(image_);
    if (!texture) {
        SPDLOG_ERROR("ThumbnailAtlas::textureFor: createTextureFromImage returned null for {}x{} image "
                     "(window=0x{:x})",
                     image_.width(), image_.height(), windowId(window));
        return nullptr;
    }
    gLiveTextures.fetch_add(1);
    slot.current = {texture, window};
    SPDLOG_DEBUG("ThumbnailAtlas::textureFor: uploaded {}x{} BGRA atlas to GPU (window=0x{:x}, cache size now {})",
                 image_.width(), image_.height(), windowId(window), textures_->windows.size());
    return texture;
}

QSGTexture *ThumbnailAtlas::textureForProgressive(QQuickWindow *window) {
    if (!window) {
        SPDLOG_WARN("ThumbnailAtlas::textureForProgressive: null window");
        return nullptr;
    }
    if (!mutable_) {
        SPDLOG_WARN("ThumbnailAtlas::textureForProgressive: atlas is not mutable; callers must use textureFor() "
                    "instead");
        return nullptr;
    }
    if (!valid_ || image_.isNull()) {
        SPDLOG_WARN("ThumbnailAtlas::textureForProgressive: atlas not valid");
        return nullptr;
    }
    std::vector<uint32_t> dirty = takeDirtySlots();
    std::lock_guard lock(textures_->mutex);
    auto &slot = textures_->windows[window];
    if (slot.current.texture && dirty.empty()) return slot.current.texture;
    // A copy taken under the cell lock: cells written meanwhile never tear the
    // upload, and the texture owns what it uploads.
    QSGTexture *texture = window->createTextureFromImage(snapshot());
    if (!texture) {
        SPDLOG_ERROR("ThumbnailAtlas::textureForProgressive: createTextureFromImage returned null for {}x{} image "
                     "(window=0x{:x})",
                     image_.width(), image_.height(), windowId(window));
        // The cells were not uploaded: ask again at the next request.
        std::lock_guard cells(cellMutex_);
        dirty_.insert(dirty.begin(), dirty.end());
        return slot.current.texture;
    }
    gLiveTextures.fetch_add(1);
    // Only the last superseded texture is kept; the one before it goes after
    // this frame, so a long progressive build does not pile up whole-atlas
    // textures.
    scheduleDelete(slot.previous);
    slot.previous = slot.current;
    slot.current = {texture, window};
    SPDLOG_DEBUG("ThumbnailAtlas::textureForProgressive: (re-)uploaded {}x{} BGRA atlas to GPU (window=0x{:x})",
                 image_.width(), image_.height(), windowId(window));
    return texture;
}

void ThumbnailAtlas::releaseTextures() {
    if (!textures_) return;
    std::vector<TextureEntry> entries;
    {
        std::lock_guard lock(textures_->mutex);
        for (auto &[window, slot] : textures_->windows) {
            entries.push_back(slot.current);
            entries.push_back(slot.previous);
        }
        textures_->windows.clear();
    }
    for (const auto &e : entries) scheduleDelete(e);
}

} // namespace jx
