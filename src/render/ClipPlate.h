#pragma once
// A fixed pool of eight canvas-sized RGBA plates into which clips are painted
// with their whole look before the compositor draws or blends them. The export
// sizes it once and allocates every plate; the preview sizes it to its
// framebuffer and allocates plates on first use. Also converts canvas
// coordinates into plate coordinates (a preview plate is usually smaller).
//
// Threading: one pool per backend, used only on that backend's GL thread with
// its context current; no lock. Destroy it with that context current.

#include <array>
#include <cstdint>

#include "render/DrawRecords.h"
#include "render/PixelRect.h"

namespace jx {

class PlatePool {
public:
    static constexpr int kSlotCount = 8;
    static constexpr int kMaxEdge = 4096;

    PlatePool() = default;
    ~PlatePool();
    PlatePool(const PlatePool &) = delete;
    PlatePool &operator=(const PlatePool &) = delete;

    // Export sizing: plates of the canvas size, scaled down evenly to fit 4096,
    // all allocated now. 0, -1 bad size, -2 above the cap, or the allocation's code.
    int init(int logicalWidth, int logicalHeight);
    // Preview sizing: no GL work; plates are allocated on first use.
    int initPreview(int logicalWidth, int logicalHeight, int plateWidth, int plateHeight);
    // Lazy pools: allocates plates 0..min(count, 8)-1 not yet allocated.
    void ensureSlots(int count);
    // A free allocated plate (slot index), marked in use with its key cleared;
    // -1 when none. out may be null.
    int acquire(ClipPlate **out);
    // With a non-zero key: a free plate already holding that picture (key
    // kept); otherwise as the plain form.
    int acquire(ClipPlate **out, uint64_t contentKey);
    void release(int slot);
    // Deletes every plate's GL objects; the pool is unsized afterwards.
    void releaseAll();
    bool takeLazyAllocFailure();

    int toPlateLength(int length) const;
    PixelRect toPlateRect(const PixelRect &rect) const;
    void scaleXYToPlate(int *a, int *b) const;

    int logicalWidth() const { return logicalWidth_; }
    int logicalHeight() const { return logicalHeight_; }
    int plateWidth() const { return plateWidth_; }
    int plateHeight() const { return plateHeight_; }
    const ClipPlate &slot(int i) const { return slots_[std::size_t(i)]; }
    bool inUse(int i) const { return inUse_[std::size_t(i)]; }

private:
    int takeSlot(int i, ClipPlate **out, bool keepKey);
    bool sameSize() const { return logicalWidth_ == plateWidth_ && logicalHeight_ == plateHeight_; }

    std::array<ClipPlate, kSlotCount> slots_{};
    std::array<bool, kSlotCount> inUse_{};
    int32_t logicalWidth_ = 0, logicalHeight_ = 0;
    int32_t plateWidth_ = 0, plateHeight_ = 0;
    bool lazy_ = false;
    bool lazyAllocFailed_ = false;
};

// Allocates (or re-specifies) a plate's RGBA8 texture and framebuffer at w x h.
// 0; -1 for a size below 1; -2 above 4096; -3 incomplete framebuffer. Leaves
// the plate's framebuffer and texture bound.
int allocPlateGL(ClipPlate &plate, int w, int h);

} // namespace jx
