#pragma once
// The evaluated form of an effect script at one time: its active layers, each
// with a blend mode and an ordered chain of adjusts whose channels hold their
// values at that time. The effect-script draw consumes it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace jx {

// The sub-range of an overlay picture along one axis; `valid` is 1 when the
// script gave one.
struct FxResizeSpec {
    int32_t valid = 0;
    float start = 0.0f;
    float end = 1.0f;
};

struct FxEvalAdjust {
    int32_t kind = 0;                    // FxV2Kind; 0 for a name the parser did not know
    std::map<std::string, float> values; // numeric channels by name
    std::string path;                    // resolved picture of the overlay kinds, or empty
    std::string scaleType;               // "fitCenter", "centerCrop" or empty
    FxResizeSpec resizeX;
    FxResizeSpec resizeY;
    float progress = 0.0f;               // the layer's local progress
};

struct FxEvalLayer {
    int32_t blendMode = 0;
    std::vector<FxEvalAdjust> adjusts;
};

struct FxEvalResult {
    std::vector<FxEvalLayer> layers;
    float localTimeSeconds = 0.0f;
    int64_t localTimeUs = 0;
};

// The value of a channel, or fallback when the adjust has no such channel
// (names compare byte for byte).
float fxParam(const FxEvalAdjust &adjust, const char *name, float fallback);

} // namespace jx
