#pragma once
// A scripted clip effect: a stack of layers, each active during part of the
// effect's cycle and holding adjusts (transform, colour separation, blur,
// overlay picture, ...) whose channels are keyframed over the layer's own
// progress; user-adjustable parameters that scale chosen channels; and the
// limits of the effect window and its loop period.
//
// One script is the file "data.json" in a folder named after the effect id.
// The parser is lenient like the project's other JSON readers: every member
// has a default, a member of the wrong type counts as absent, unknown members
// are ignored; only a text that is not a JSON object is refused.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/fx/FxEval.h"

namespace jx {

struct FxKeyframe {
    float time = 0.0f;           // on the layer's own progress, 0 to 1
    int32_t interpolateType = 0; // kept; every segment is interpolated linearly
    float value = 0.0f;
};

struct FxEffectAdjust {
    std::string id;   // what parameters' references name
    int32_t kind = 0; // FxV2Kind, 0 for a name not known
    // Never empty; sorted by time, equal times in file order.
    std::map<std::string, std::vector<FxKeyframe>> numericChannels;
    std::map<std::string, std::string> stringChannels; // "path", "scaleType", ...
    FxResizeSpec resizeX;
    FxResizeSpec resizeY;
};

struct FxLayer {
    float localStart = 0.0f; // fraction of the cycle
    float length = 1.0f;     // fraction of the cycle; 0 or less: never active
    int32_t blendMode = 0;   // 0..15
    std::vector<FxEffectAdjust> adjusts;
};

struct FxAdjustReference {
    std::string adjustId; // never empty
    std::string channel;  // never empty
};

// A user-adjustable parameter: its value multiplies every referenced channel.
struct FxAdjustParam {
    std::string key; // never empty; the slice stores the value under it
    double min = 0.0;
    double defaultValue = 1.0;
    double max = 1.0;
    std::vector<FxAdjustReference> references;
};

struct FxScript {
    std::string id;
    std::string folder; // absolute folder of the file; set by the registry
    std::vector<FxLayer> layers;
    std::vector<FxAdjustParam> params;
    // Seconds.
    double defaultLength = 3.0;
    double minLength = 0.5;
    double maxLength = 3600.0;
    double loopDefaultLength = 0.0; // above 0.001: loops by default
    double loopMinLength = 0.0;
    double loopMaxLength = 0.0;
    bool hasEffectAdjusts = false; // some layer has an adjust
};

// Parses the text of one data.json; empty (with a warning naming the id) when
// the text is not a JSON object. A record may have no layers.
std::optional<FxScript> parseFxScript(const std::string &text, std::string_view id);

// The kind of an adjust by its "name"; 0 for any other name.
int32_t fxAdjustKindFromName(std::string_view name);

// The active layers of a script at a progress (clamped to 0..1) through an FX
// window of lengthSeconds, with the slice's loop period (0 or less: none; the
// script's default loop applies then) and parameter values (a missing key
// counts as the parameter's default). Pure; safe on any thread.
FxEvalResult evaluateFxScript(const FxScript &script, float progress, double lengthSeconds, double loopSeconds,
                              const std::map<std::string, double> &params);

} // namespace jx
