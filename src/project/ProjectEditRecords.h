#pragma once
// Value records that the timing and property edits of jx::Project take.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/EffectStates.h"
#include "project/Keyframe.h"
#include "project/SliceRecords.h"
#include "project/SubtitleItem.h"

namespace jx {

// What undoing a curve-speed change restores on a slice.
struct SliceFlatSpeedState {
    double speed = 1.0;
    bool isReverse = false;
    bool audioMuted = false;
    double volume = 1.0;
    std::optional<ReverseInfo> reverseInfo; // absent: the slice had none

    bool operator==(const SliceFlatSpeedState &) const = default;
};

// The style fields of a text item that the style setter writes together.
using SubtitleStyleData = SubtitleTextStyle;

// Largest display duration a trim accepts, and largest change in one trim.
inline constexpr int64_t kPhotoMaxIntervalUs = 86400000000LL;

} // namespace jx
