#pragma once
// Keyframe records shared by video slices, music items and subtitle items, the
// motion animations (in, out, loop) and the scripted effects of a slice.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "project/EffectStates.h"

namespace jx {

struct CompositionLayer;

struct Keyframe {
    int type = 0;
    double positionX = 0.5;
    double positionY = 0.5;
    double scale = 1.0;
    double radians = 0.0;
    double alpha = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    double centerX = 0.5;
    double centerY = 0.5;
    double anchorPointX = 0.5;
    double anchorPointY = 0.5;
    // Effective curve code 0..3; a stored code outside that range means linear.
    int interpolateType = 0;
    // Curve code as stored; codes above 3 name curves of the preset catalogue
    // and are written back unchanged.
    int interpolateTypeRaw = 0;
    int64_t timeOffsetUs = 0;
    BorderModel borderModel{"FFFFFFFF", 0.0, 1};
    MaskModel mask;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    double panningScale = 1.0;
    float volume = 1.0f;
    double frameMaskScaleX = 1.0;
    double frameMaskScaleY = 1.0;
    double sizePercentX = 0.0;
    double sizePercentY = 0.0;
    // Text style values that keyframes of text items animate.
    int color = 0;
    int strokeColor = 0;
    double strokeWidth = 0.0;
    int backgroundColor = 0;
    double backgroundRadius = 0.0;
    int shadowColor = 0;
    double shadowRadius = 0.0;
    double shadowOffsetX = 0.0;
    double shadowOffsetY = 0.0;
    double kern = 0.0;
    double lineSpacingScale = 0.0;
    double fontPointSize = 0.0;
    double backgroundPaddingH = 0.0;
    double backgroundPaddingV = 0.0;
    double backgroundOffsetX = 0.0;
    double backgroundOffsetY = 0.0;
    BlurState blur;
    std::string curvePoints; // compact JSON text of an object or array
    std::optional<FilterAdjustments> filterAdjust;
    double filterIntensity = 1.0;

    // Writes this keyframe's values into the layer. A text-style value of 0
    // means not keyframed: the layer keeps its own value.
    void applyTo(CompositionLayer &layer) const;
    // Writes the blend of this keyframe and the later one at eased progress
    // `eased` (0 gives this keyframe, 1 the later one) into the layer.
    void interpolateInto(const Keyframe &later, double eased, CompositionLayer &layer) const;
    bool operator==(const Keyframe &) const = default;
};

struct KeyframeContext {
    Keyframe original;
    std::vector<Keyframe> keyframeArray; // ascending by timeOffsetUs
    std::string maskSVGInfo;             // compact JSON text of an object

    // True when nothing in the context differs from a new one as stored:
    // no keyframes, no mask SVG and an "original" that writes as a default keyframe.
    bool isDefault() const;
    // Writes the layer's values at `timeUs` (relative to the item's start) from
    // keyframeArray; nothing when it has no keyframe at or after offset 0.
    void evaluateAt(int64_t timeUs, CompositionLayer &layer) const;
    bool operator==(const KeyframeContext &) const = default;
};

struct AnimatorItem {
    int type = 0;          // animation preset code, 0 none
    double interval = 0.0; // seconds

    bool operator==(const AnimatorItem &) const = default;
};

struct AnimatorParameters {
    AnimatorItem inItem;
    AnimatorItem outItem;
    AnimatorItem overallItem;
    // The whole object as read, so that keys this program does not know are
    // written back.
    std::string rawJson;

    // True when no item has a type other than 0 and an interval above 0.
    bool isEmpty() const;
    bool operator==(const AnimatorParameters &) const = default;
};

// One scripted visual effect on a slice.
struct FxParameters {
    std::string uniqueKey;
    double localStart = 0.0; // seconds from the slice's start
    double length = 0.0;     // seconds
    double loopLength = 0.0; // seconds
    std::map<std::string, double> params;
    double price = 0.0;

    bool operator==(const FxParameters &) const = default;
};

void from_json(const nlohmann::json &j, Keyframe &k);
void to_json(nlohmann::json &j, const Keyframe &k);
void from_json(const nlohmann::json &j, KeyframeContext &c);
void to_json(nlohmann::json &j, const KeyframeContext &c);
void from_json(const nlohmann::json &j, AnimatorItem &a);
void to_json(nlohmann::json &j, const AnimatorItem &a);
void from_json(const nlohmann::json &j, AnimatorParameters &a);
void to_json(nlohmann::json &j, const AnimatorParameters &a);
void from_json(const nlohmann::json &j, FxParameters &f);
void to_json(nlohmann::json &j, const FxParameters &f);

} // namespace jx
