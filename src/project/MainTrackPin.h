#pragma once
// In-memory anchor of an overlay slice, music item or subtitle item to a
// section of the main track; never stored in project files.

#include <cstdint>
#include <limits>

namespace jx {

inline constexpr int kUnpinnedSection = std::numeric_limits<int>::max();

struct MainTrackPin {
    int pinStartSec = kUnpinnedSection; // section holding the item's start
    int64_t pinStartFt = 0;             // offset of the start into that section, µs
    int pinEndSec = kUnpinnedSection;   // section holding the item's end
    int64_t pinEndFt = 0;

    bool operator==(const MainTrackPin &) const = default;
};

} // namespace jx
