#pragma once
// The filmstrip of one media asset: a grid of equally sized cells ("slots"),
// one per anchor time, packed into one image of premultiplied BGRA pixels,
// with its anchor times and header values. Three kinds exist:
//  - mapped: read in place from the asset's ".atlas" sidecar file; immutable;
//  - in memory: built from a pixel buffer the atlas owns; immutable;
//  - progressive: in memory and mutable, filled cell by cell while a build runs.
//
// Sidecar file (all integers little-endian):
//   0  "JXAT", then bytes 0, 0, 0 and the version byte 4
//   8  uint32 version (4), thumbWidth, thumbHeight, gridCols, gridRows, count,
//      formatTag (written as 1), 12 reserved zero bytes      -> 48-byte header
//  48  uint32 anchorUs (1,000..60,000,000), uint32 flagsV2  -> 8-byte tail
//  56  count int64 anchor times, then every cell of the grid row by row.
// flagsV2: bit 0 sparse (keyframe anchors), bits 1-2 rotation in quarter turns.
//
// GPU textures: one texture of the whole atlas image per Qt Quick window,
// asked for on that window's render thread (textureFor for immutable atlases,
// textureForProgressive for progressive ones). Locks: the cell lock guards
// pixel writes and the dirty set; the texture lock guards the per-window
// textures; an upload takes the texture lock, then the cell lock. Textures
// are deleted on their window's render thread (after its current frame), or
// at once when the window is gone.

#include <QImage>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/MappedFile.h"

class QQuickWindow;
class QSGTexture;

namespace jx {

class ThumbnailAtlas {
public:
    static constexpr uint32_t kVersion = 4;
    static constexpr std::size_t kHeaderBytes = 48;
    static constexpr std::size_t kTailBytes = 8;
    static constexpr int64_t kMinAnchorUs = 1000;
    static constexpr int64_t kMaxAnchorUs = 60000000;
    static constexpr uint32_t kMaxAnchors = 65535;
    static constexpr uint32_t kFlagSparse = 1u;

    ~ThumbnailAtlas();
    ThumbnailAtlas(const ThumbnailAtlas &) = delete;
    ThumbnailAtlas &operator=(const ThumbnailAtlas &) = delete;

    // The mapped atlas of a sidecar; null when it is missing or malformed
    // (a malformed file is removed).
    static std::unique_ptr<ThumbnailAtlas> loadFromFile(const std::filesystem::path &path);
    // The vectors are consumed whether or not the call succeeds.
    static std::unique_ptr<ThumbnailAtlas> fromInMemory(uint32_t thumbWidth, uint32_t thumbHeight, uint32_t gridCols,
                                                        uint32_t gridRows, uint32_t count,
                                                        std::vector<int64_t> &&anchorTimesUs,
                                                        std::vector<uint8_t> &&pixels, int64_t anchorUs,
                                                        uint32_t flagsV2);
    // A mutable atlas whose every pixel is fillColour (ARGB word).
    static std::unique_ptr<ThumbnailAtlas> allocateProgressive(uint32_t thumbWidth, uint32_t thumbHeight,
                                                               uint32_t gridCols, uint32_t gridRows, uint32_t count,
                                                               std::vector<int64_t> &&anchorTimesUs, int64_t anchorUs,
                                                               uint32_t flagsV2, uint32_t fillColour);

    // Pixel bytes of a grid, or 0 when the product does not fit the limits an
    // atlas image can have (each side at most INT32_MAX / 4 pixels).
    static uint64_t pixelBytesFor(uint32_t thumbWidth, uint32_t thumbHeight, uint32_t gridCols, uint32_t gridRows);
    static int rotationStepOf(uint32_t flagsV2) { return int((flagsV2 >> 1) & 3u); }
    static int normaliseQuarterTurns(int steps) { return ((steps % 4) + 4) % 4; }

    // Writes one cell of a progressive atlas; bad calls are ignored with a warning.
    void markSlotDirty(uint32_t slot, const QImage &cell);
    // Slots written since the last call (for the strip's texture refresh).
    std::vector<uint32_t> takeDirtySlots();

    // Largest atlas image side an immutable atlas uploads; above it the strip
    // draws its solid-colour fallback.
    static constexpr int kMaxTextureSide = 16384;
    // The window's texture of an immutable atlas, uploaded once; null on failure.
    QSGTexture *textureFor(QQuickWindow *window);
    // The window's texture of a progressive atlas, uploaded again when cells
    // changed since the last call. A superseded texture stays valid for one
    // more upload (strips switch at their next node update), then goes.
    QSGTexture *textureForProgressive(QQuickWindow *window);
    // Textures of all atlases not yet deleted (for tests and diagnostics).
    static int liveTextureCount();

    bool isValid() const { return valid_; }
    bool isMutable() const { return mutable_; }
    bool isSparse() const { return (flagsV2_ & kFlagSparse) != 0; }
    uint32_t thumbWidth() const { return thumbWidth_; }
    uint32_t thumbHeight() const { return thumbHeight_; }
    uint32_t gridCols() const { return gridCols_; }
    uint32_t gridRows() const { return gridRows_; }
    uint32_t count() const { return count_; }
    uint32_t formatTag() const { return formatTag_; }
    uint32_t version() const { return version_; }
    uint32_t flagsV2() const { return flagsV2_; }
    int64_t anchorUs() const { return anchorUs_; }
    const std::vector<int64_t> &anchorTimesUs() const { return anchorTimesUs_; }
    const uint8_t *pixels() const { return pixels_; }
    std::size_t pixelBytes() const { return pixelBytes_; }
    // The whole atlas image over the pixel store, without a copy. For a
    // progressive atlas use snapshot() from other threads.
    const QImage &image() const { return image_; }
    // A deep copy of the atlas image, taken under the cell lock.
    QImage snapshot() const;
    // A deep copy of one cell; null for a slot outside the grid.
    QImage cellImage(uint32_t slot) const;

    bool fillComplete() const { return fillComplete_.load(); }
    void setFillComplete() { fillComplete_.store(true); }

private:
    struct TextureCache;

    ThumbnailAtlas();
    void clear();
    void releaseTextures();
    void wrapImage(const uint8_t *bytes);

    bool valid_ = false;
    bool mutable_ = false;
    std::atomic<bool> fillComplete_{false};
    uint32_t thumbWidth_ = 0;
    uint32_t thumbHeight_ = 0;
    uint32_t gridCols_ = 0;
    uint32_t gridRows_ = 0;
    uint32_t count_ = 0;
    uint32_t formatTag_ = 1;
    uint32_t version_ = kVersion;
    uint32_t flagsV2_ = 0;
    int64_t anchorUs_ = 1000000;
    std::vector<int64_t> anchorTimesUs_;
    std::vector<uint8_t> ownedPixels_;
    const uint8_t *pixels_ = nullptr;
    std::size_t pixelBytes_ = 0;
    QImage image_;
    MappedFile mapped_;
    // Guards the pixel writes of markSlotDirty and the dirty set.
    mutable std::mutex cellMutex_;
    std::unordered_set<uint32_t> dirty_;
    // Made with the atlas, so no render thread races to create it.
    std::unique_ptr<TextureCache> textures_;
};

} // namespace jx
