#include "project/Keyframe.h"

#include <algorithm>

#include "project/JsonFieldAccess.h"
#include "project/RecordReadHelpers.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int kLastBuiltInCurve = 3;
constexpr double kDefaultBlurRadius = 30.0;

} // namespace

// ---- Keyframe -------------------------------------------------------------------

void from_json(const json &j, Keyframe &k) {
    const Keyframe d;
    k.type = valueOr(j, "type", d.type);
    k.positionX = valueOr(j, "positionX", d.positionX);
    k.positionY = valueOr(j, "positionY", d.positionY);
    k.scale = valueOr(j, "scale", d.scale);
    k.radians = valueOr(j, "radians", d.radians);
    k.alpha = valueOr(j, "alpha", d.alpha);
    k.offsetX = valueOr(j, "offsetX", d.offsetX);
    k.offsetY = valueOr(j, "offsetY", d.offsetY);
    k.centerX = valueOr(j, "centerX", d.centerX);
    k.centerY = valueOr(j, "centerY", d.centerY);
    k.anchorPointX = valueOr(j, "anchorPointX", d.anchorPointX);
    k.anchorPointY = valueOr(j, "anchorPointY", d.anchorPointY);
    k.interpolateTypeRaw = valueOr(j, "interpolateType", d.interpolateTypeRaw);
    k.interpolateType =
        (k.interpolateTypeRaw >= 0 && k.interpolateTypeRaw <= kLastBuiltInCurve) ? k.interpolateTypeRaw : 0;
    k.timeOffsetUs = valueOr(j, "timeOffsetUs", d.timeOffsetUs);
    if (const json *border = subRecordMember(j, "borderModel"))
        keyframeBorderFromJson(*border, k.borderModel);
    if (const json *mask = subRecordMember(j, "mask"))
        from_json(*mask, k.mask);
    k.scaleX = valueOr(j, "scaleX", d.scaleX);
    k.scaleY = valueOr(j, "scaleY", d.scaleY);
    k.panningScale = valueOr(j, "panningScale", d.panningScale);
    k.volume = valueOr(j, "volume", d.volume);
    k.frameMaskScaleX = valueOr(j, "frameMaskScaleX", d.frameMaskScaleX);
    k.frameMaskScaleY = valueOr(j, "frameMaskScaleY", d.frameMaskScaleY);
    k.sizePercentX = valueOr(j, "sizePercentX", d.sizePercentX);
    k.sizePercentY = valueOr(j, "sizePercentY", d.sizePercentY);
    k.color = valueOr(j, "color", d.color);
    k.strokeColor = valueOr(j, "strokeColor", d.strokeColor);
    k.strokeWidth = valueOr(j, "strokeWidth", d.strokeWidth);
    k.backgroundColor = valueOr(j, "backgroundColor", d.backgroundColor);
    k.backgroundRadius = valueOr(j, "backgroundRadius", d.backgroundRadius);
    k.shadowColor = valueOr(j, "shadowColor", d.shadowColor);
    k.shadowRadius = valueOr(j, "shadowRadius", d.shadowRadius);
    k.shadowOffsetX = valueOr(j, "shadowOffsetX", d.shadowOffsetX);
    k.shadowOffsetY = valueOr(j, "shadowOffsetY", d.shadowOffsetY);
    k.kern = valueOr(j, "kern", d.kern);
    k.lineSpacingScale = valueOr(j, "lineSpacingScale", d.lineSpacingScale);
    k.fontPointSize = valueOr(j, "fontPointSize", d.fontPointSize);
    k.backgroundPaddingH = valueOr(j, "backgroundPaddingH", d.backgroundPaddingH);
    k.backgroundPaddingV = valueOr(j, "backgroundPaddingV", d.backgroundPaddingV);
    k.backgroundOffsetX = valueOr(j, "backgroundOffsetX", d.backgroundOffsetX);
    k.backgroundOffsetY = valueOr(j, "backgroundOffsetY", d.backgroundOffsetY);
    if (const json *blur = subRecordMember(j, "blur"))
        from_json(*blur, k.blur);
    k.curvePoints = compactObjectText(j, "curvePoints", /*allowArray=*/true);
    k.filterAdjust.reset();
    if (const json *adjust = objectMember(j, "filterAdjust")) {
        FilterAdjustments a;
        from_json(*adjust, a);
        k.filterAdjust = a;
    }
    k.filterIntensity = valueOr(j, "filterIntensity", d.filterIntensity);
}

void to_json(json &j, const Keyframe &k) {
    j = json::object();
    j["type"] = k.type;
    j["positionX"] = k.positionX;
    j["positionY"] = k.positionY;
    j["scale"] = k.scale;
    j["radians"] = k.radians;
    j["alpha"] = k.alpha;
    j["offsetX"] = k.offsetX;
    j["offsetY"] = k.offsetY;
    j["centerX"] = k.centerX;
    j["centerY"] = k.centerY;
    j["anchorPointX"] = k.anchorPointX;
    j["anchorPointY"] = k.anchorPointY;
    j["interpolateType"] = k.interpolateTypeRaw; // a catalogue curve code survives
    j["timeOffsetUs"] = k.timeOffsetUs;
    j["borderModel"] = keyframeBorderToJson(k.borderModel);
    to_json(j["mask"], k.mask);

    auto putIfNot = [&j](const char *key, auto value, decltype(value) neutral) {
        if (value != neutral)
            j[key] = value;
    };
    putIfNot("scaleX", k.scaleX, 1.0f);
    putIfNot("scaleY", k.scaleY, 1.0f);
    putIfNot("panningScale", k.panningScale, 1.0);
    putIfNot("volume", k.volume, 1.0f);
    putIfNot("frameMaskScaleX", k.frameMaskScaleX, 1.0);
    putIfNot("frameMaskScaleY", k.frameMaskScaleY, 1.0);
    putIfNot("sizePercentX", k.sizePercentX, 0.0);
    putIfNot("sizePercentY", k.sizePercentY, 0.0);
    putIfNot("color", k.color, 0);
    putIfNot("strokeColor", k.strokeColor, 0);
    putIfNot("strokeWidth", k.strokeWidth, 0.0);
    putIfNot("backgroundColor", k.backgroundColor, 0);
    putIfNot("backgroundRadius", k.backgroundRadius, 0.0);
    putIfNot("shadowColor", k.shadowColor, 0);
    putIfNot("shadowRadius", k.shadowRadius, 0.0);
    putIfNot("shadowOffsetX", k.shadowOffsetX, 0.0);
    putIfNot("shadowOffsetY", k.shadowOffsetY, 0.0);
    putIfNot("kern", k.kern, 0.0);
    putIfNot("lineSpacingScale", k.lineSpacingScale, 0.0);
    putIfNot("fontPointSize", k.fontPointSize, 0.0);
    putIfNot("backgroundPaddingH", k.backgroundPaddingH, 0.0);
    putIfNot("backgroundPaddingV", k.backgroundPaddingV, 0.0);
    putIfNot("backgroundOffsetX", k.backgroundOffsetX, 0.0);
    putIfNot("backgroundOffsetY", k.backgroundOffsetY, 0.0);

    if (k.blur.type != 0 || k.blur.radius != kDefaultBlurRadius)
        to_json(j["blur"], k.blur);
    const json curve = parseKeptText(k.curvePoints);
    if (!curve.is_discarded())
        j["curvePoints"] = curve;
    if (k.filterAdjust && !k.filterAdjust->isZero())
        to_json(j["filterAdjust"], *k.filterAdjust);
    j["filterIntensity"] = k.filterIntensity;
}

// ---- Keyframe context -------------------------------------------------------------

void from_json(const json &j, KeyframeContext &c) {
    if (const json *original = subRecordMember(j, "original"))
        from_json(*original, c.original);
    if (const json *array = arrayMember(j, "keyframeArray")) {
        c.keyframeArray.clear();
        for (const json &element : *array) {
            Keyframe k;
            from_json(element, k);
            c.keyframeArray.push_back(std::move(k));
        }
        // Stable, so keyframes stored at the same time keep their stored order
        // and a read-write cycle does not reshuffle them.
        std::stable_sort(c.keyframeArray.begin(), c.keyframeArray.end(),
                         [](const Keyframe &a, const Keyframe &b) { return a.timeOffsetUs < b.timeOffsetUs; });
    }
    c.maskSVGInfo = compactObjectText(j, "maskSVGInfo");
}

void to_json(json &j, const KeyframeContext &c) {
    j = json::object();
    to_json(j["original"], c.original);
    if (!c.keyframeArray.empty()) {
        json array = json::array();
        for (const Keyframe &k : c.keyframeArray) {
            json element;
            to_json(element, k);
            array.push_back(std::move(element));
        }
        j["keyframeArray"] = std::move(array);
    }
    const json mask = parseKeptText(c.maskSVGInfo);
    if (!mask.is_discarded())
        j["maskSVGInfo"] = mask;
}

bool KeyframeContext::isDefault() const {
    if (!keyframeArray.empty() || !maskSVGInfo.empty())
        return false;
    static const json defaultOriginal = [] {
        json d;
        to_json(d, Keyframe{});
        return d;
    }();
    json mine;
    to_json(mine, original);
    return mine == defaultOriginal;
}

bool AnimatorParameters::isEmpty() const {
    for (const AnimatorItem *item : {&inItem, &outItem, &overallItem})
        if (item->type != 0 && item->interval > 0.0)
            return false;
    return true;
}

// ---- Motion animations ----------------------------------------------------------------

void from_json(const json &j, AnimatorItem &a) {
    const AnimatorItem d;
    a.type = valueOr(j, "type", d.type);
    a.interval = valueOr(j, "interval", d.interval);
}

void to_json(json &j, const AnimatorItem &a) { j = json{{"type", a.type}, {"interval", a.interval}}; }

void from_json(const json &j, AnimatorParameters &a) {
    if (const json *item = subRecordMember(j, "inItem"))
        from_json(*item, a.inItem);
    if (const json *item = subRecordMember(j, "outItem"))
        from_json(*item, a.outItem);
    if (const json *item = subRecordMember(j, "overallItem"))
        from_json(*item, a.overallItem);
    a.rawJson = j.is_object() ? compactText(j) : std::string();
}

void to_json(json &j, const AnimatorParameters &a) {
    j = keptObjectOrEmpty(a.rawJson);
    to_json(j["inItem"], a.inItem);
    to_json(j["outItem"], a.outItem);
    to_json(j["overallItem"], a.overallItem);
}

// ---- Scripted effects -------------------------------------------------------------------

void from_json(const json &j, FxParameters &f) {
    const FxParameters d;
    f.uniqueKey = valueOr(j, "uniqueKey", d.uniqueKey);
    f.localStart = valueOr(j, "localStart", d.localStart);
    f.length = valueOr(j, "length", d.length);
    f.loopLength = valueOr(j, "loopLength", d.loopLength);
    f.price = valueOr(j, "price", d.price);
    if (const json *params = objectMember(j, "params")) {
        f.params.clear();
        for (const auto &[name, value] : params->items()) {
            if (!value.is_number()) {
                // One damaged value drops only that parameter; the effect
                // then uses the script's own default for it.
                logTypeRepair(name, std::string("type must be number, but is ") + value.type_name());
                continue;
            }
            f.params[name] = value.get<double>();
        }
    }
}

void to_json(json &j, const FxParameters &f) {
    j = json::object();
    j["uniqueKey"] = f.uniqueKey;
    j["localStart"] = f.localStart;
    j["length"] = f.length;
    j["loopLength"] = f.loopLength;
    if (!f.params.empty()) {
        json params = json::object();
        for (const auto &[name, value] : f.params)
            params[name] = value;
        j["params"] = std::move(params);
    }
    if (f.price > 0.0) // a negative price read from a file is not written back
        j["price"] = f.price;
}

} // namespace jx
