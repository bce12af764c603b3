#pragma once
// The limits and scale factors of each cutout outline style.

namespace jx::core::cutout {

struct CutoutStrokeSpec {
    bool sizeAdjustable = false;
    bool distanceAdjustable = false;
    float sizeMin = 0.0f;
    float sizeMax = 0.0f;
    float distanceMin = 0.0f;
    float distanceMax = 0.0f;
    float defaultSize = 0.0f;
    float defaultDistance = 0.0f;
    float sizeScale = 0.0f;      // size units to 375-unit reference pixels
    float distanceScale = 0.0f;  // distance units likewise
};

// The record of a stroke type; all zero for a type without one.
CutoutStrokeSpec strokeSpecForType(int type);

} // namespace jx::core::cutout
