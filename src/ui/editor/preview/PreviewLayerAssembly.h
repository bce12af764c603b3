#pragma once
// Which decoded picture the preview hands the frame builder for a video
// layer: the base holds its last picture while the next one decodes, an
// overlay never shows another clip's picture or one far from its time.
// Render thread; no GL, so the rules test offscreen.

#include <cstdint>
#include <string>

#include "core/VideoSlotPool.h"

namespace jx {

struct CompositionLayer;

// Which picture the base shows, first match wins.
enum class BaseFrameChoice {
    Fresh,        // a new picture for slot 0 was just taken
    HeldSameClip, // slot 0 still holds this clip's picture within 2 s
    HeldAny,      // slot 0 holds a picture of another clip
    Scratch       // nothing: black
};
inline constexpr int64_t kBaseHoldWindowUs = 2'000'000;
BaseFrameChoice chooseBaseFrame(bool fetchedFresh, const VideoSlotPool &pool, const std::string &path,
                                int64_t sourceUs);

// True when a layer needs no placement: centred, unscaled, unturned, uncropped, no border or cutout.
bool isIdentityPlacement(const CompositionLayer &layer);

// An overlay's slot picture may be shown: a fresh one, or the last one of the
// same clip within 2 s of sourceUs. A picture of the clip too far away is
// cleared from the slot so it is never shown later.
bool holdsOverlayPicture(VideoSlotPool &pool, size_t slot, bool fetchedFresh, const std::string &path,
                         int64_t sourceUs);

} // namespace jx
