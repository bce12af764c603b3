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
struct SubtitleStyleData {
    std::string fontFamily;
    std::string fontStyle;
    double fontPointSize = 36.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    uint32_t fillColor = kOpaqueWhite;
    uint32_t strokeColor = kOpaqueBlack;
    double strokeWidth = 6.0;
    bool borderEnabled = false;
    bool shadowEnabled = false;
    uint32_t shadowColor = kOpaqueBlack;
    int shadowBlur = 50;
    double shadowOffsetX = 0.0;
    double shadowOffsetY = 1.2;
    bool backgroundEnabled = false;
    uint32_t backgroundColor = kOpaqueBlack;
    int backgroundRadius = 0;
    double backgroundPaddingX = 0.6;
    double backgroundPaddingY = 0.6;
    double backgroundOffsetX = 0.0;
    double backgroundOffsetY = 0.0;
    int alignment = 1;
    int listStyle = 0;
    int textCase = 0;
    int anchorBox = 1;
    int widthBehavior = 0;
    double widthNorm = 0.0;
    int letterSpacing = 0;
    int lineHeight = 0;

    bool operator==(const SubtitleStyleData &) const = default;
};

// Largest display duration a trim accepts, and largest change in one trim.
inline constexpr int64_t kPhotoMaxIntervalUs = 86400000000LL;

} // namespace jx
