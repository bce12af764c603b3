#pragma once
// The preview's small cutout-matte bookkeeping: four matte slots (96..99)
// recycled least-recently-used, the look-ahead request time, and the hold
// that keeps a still preview on a slot's previous picture until the matte of
// the new one has arrived (at most 12 renders). Render thread only; the matte
// source is reached through a small interface so the rules test without one.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/VideoFrameYuv420.h"

namespace jx {

struct ReverseFrameMap;

// What the preview asks of a cutout matte provider. Implementations lock internally.
class IPreviewMatteSource {
public:
    virtual ~IPreviewMatteSource() = default;
    virtual bool hasFrame(uint64_t slot, const std::string &path, int64_t localUs) = 0;
    // The matte's frame interval in microseconds, 0 when unknown.
    virtual int64_t frameIntervalUs(uint64_t slot, const std::string &path) = 0;
    virtual void request(uint64_t slot, const std::string &path, int64_t localUs, int width, int height) = 0;
    virtual bool tryGetFrame(uint64_t slot, const std::string &path, int64_t localUs, VideoFrameYuv420 *out) = 0;
};

// Matte-local time of a source time: reversed clips read the matte backwards.
int64_t applyReverseFrameMap(const ReverseFrameMap &map, int64_t sourceUs);

class PreviewMatteState {
public:
    static constexpr size_t kMatteSlots = 4;
    static constexpr int kMaxHeldTicks = 12;

    // Starts a new frame's generation (once per synchronize).
    void nextGeneration() { ++generation_; }
    // The matte slot of path (96 + index), claiming or recycling one; -1 when
    // all four are in use by this generation.
    int64_t acquireSlot(const std::string &path);
    int64_t slotFor(const std::string &path) const;

    struct HoldQuery {
        bool stillFrame = false;      // a session exists and is not playing
        bool cutoutOn = false;
        bool hasUuid = false;
        bool slotShowsPicture = false;  // the slot already shows something of this layer
        std::optional<int64_t> matteLocalUs;  // none: no matte info, bad window or negative
        std::string mattePath;
    };
    // True: keep the slot's previous picture this render.
    bool holdFrameForMatte(uint64_t slot, const HoldQuery &q, IPreviewMatteSource *source);

    // The matte-local time to ask for: ~60 ms ahead in play direction while
    // playing, the held time (or local) while still.
    int64_t requestTimeUs(uint64_t slot, uint64_t key, const std::string &path, int64_t local, int64_t lastLocal,
                          bool reversed, bool stillFrame, IPreviewMatteSource *source) const;
    // The provider's frame for slot, else for the path's own matte slot.
    bool tryGetFrame(uint64_t slot, const std::string &path, int64_t local, IPreviewMatteSource *source,
                     VideoFrameYuv420 *out) const;

    int heldTicks(uint64_t slot) const;

private:
    struct SlotEntry {
        std::string path;
        int64_t lastUse = 0;
    };
    struct Hold {
        int64_t localUs = -1;
        int ticks = 0;
    };
    std::vector<SlotEntry> slots_;
    std::map<uint64_t, Hold> holds_;
    int64_t generation_ = 0;
};

} // namespace jx
