#include "project/SliceRecords.h"

#include <cmath>
#include <limits>

#include "project/JsonFieldAccess.h"
#include "project/RecordReadHelpers.h"

namespace jx {

namespace {

constexpr double kUsPerSecond = 1000000.0;

// Seconds in the file to microseconds, rounded to the nearest microsecond
// (halves away from zero, the same for negative values, so that writing the
// result back and reading it again gives the same number). A value beyond the
// int64 range is a damaged member and reads as 0.
int64_t secondsToUs(std::string_view key, double seconds) {
    const double us = std::round(seconds * kUsPerSecond);
    if (!(us > -9.2e18 && us < 9.2e18)) {
        logTypeRepair(key, "number out of range");
        return 0;
    }
    return static_cast<int64_t>(us);
}

} // namespace

// ---- Transition -----------------------------------------------------------------

void from_json(const json &j, TransitionModel &t) {
    const TransitionModel d;
    t.type = valueOr(j, "type", d.type);
    t.intervalUs = valueOr(j, "intervalUs", d.intervalUs);
    t.startOffsetUs = valueOr(j, "startOffsetUs", d.startOffsetUs);
    t.loopLengthUs = secondsToUs("loopLength", valueOr(j, "loopLength", 0.0));
    t.intensity = valueOr(j, "intensity", d.intensity);
    t.scriptUUID = valueOr(j, "scriptUUID", d.scriptUUID);
}

void to_json(json &j, const TransitionModel &t) {
    j = json::object();
    j["type"] = t.type;
    j["intervalUs"] = t.intervalUs;
    if (t.startOffsetUs != 0)
        j["startOffsetUs"] = t.startOffsetUs;
    if (t.loopLengthUs != 0)
        j["loopLength"] = static_cast<double>(t.loopLengthUs) / kUsPerSecond;
    if (t.intensity != 1.0f)
        j["intensity"] = t.intensity;
    if (!t.scriptUUID.empty())
        j["scriptUUID"] = t.scriptUUID;
}

// ---- Transform, canvas, crop, chroma --------------------------------------------------

void from_json(const json &j, TransformModel &t) {
    const TransformModel d;
    t.posXNorm = valueOr(j, "posXNorm", d.posXNorm);
    t.posYNorm = valueOr(j, "posYNorm", d.posYNorm);
    t.scale = valueOr(j, "scale", d.scale);
    t.scaleX = valueOr(j, "scaleX", d.scaleX);
    t.scaleY = valueOr(j, "scaleY", d.scaleY);
    t.rotationDeg = valueOr(j, "rotationDeg", d.rotationDeg);
    t.anchorPointX01 = valueOr(j, "anchorPointX01", d.anchorPointX01);
    t.anchorPointY01 = valueOr(j, "anchorPointY01", d.anchorPointY01);
    t.offsetXBase375 = valueOr(j, "offsetXBase375", d.offsetXBase375);
    t.offsetYBase375 = valueOr(j, "offsetYBase375", d.offsetYBase375);
    t.gridPosition = valueOr(j, "gridPosition", d.gridPosition);
    t.panningScaleCommitted = valueOr(j, "panningScaleCommitted", d.panningScaleCommitted);
    t.pipBaseRectVersion = valueOr(j, "pipBaseRectVersion", d.pipBaseRectVersion);
}

void to_json(json &j, const TransformModel &t) {
    j = json::object();
    j["posXNorm"] = t.posXNorm;
    j["posYNorm"] = t.posYNorm;
    j["scale"] = t.scale;
    j["rotationDeg"] = t.rotationDeg;
    if (t.scaleX != 1.0)
        j["scaleX"] = t.scaleX;
    if (t.scaleY != 1.0)
        j["scaleY"] = t.scaleY;
    if (t.anchorPointX01 != 0.5)
        j["anchorPointX01"] = t.anchorPointX01;
    if (t.anchorPointY01 != 0.5)
        j["anchorPointY01"] = t.anchorPointY01;
    if (t.offsetXBase375 != 0.0)
        j["offsetXBase375"] = t.offsetXBase375;
    if (t.offsetYBase375 != 0.0)
        j["offsetYBase375"] = t.offsetYBase375;
    if (t.gridPosition != -1)
        j["gridPosition"] = t.gridPosition;
    if (t.panningScaleCommitted != 1.0)
        j["panningScaleCommitted"] = t.panningScaleCommitted;
    if (t.pipBaseRectVersion != 1)
        j["pipBaseRectVersion"] = t.pipBaseRectVersion;
}

void from_json(const json &j, CanvasModel &c) {
    const CanvasModel d;
    c.scale = valueOr(j, "scale", d.scale);
    c.identityScaleMode = valueOr(j, "identityScaleMode", d.identityScaleMode);
    c.offsetX = valueOr(j, "offsetX", d.offsetX);
    c.offsetY = valueOr(j, "offsetY", d.offsetY);
}

void to_json(json &j, const CanvasModel &c) {
    j = json{{"scale", c.scale}, {"identityScaleMode", c.identityScaleMode}, {"offsetX", c.offsetX},
             {"offsetY", c.offsetY}};
}

void from_json(const json &j, CropRectF &c) {
    const CropRectF d;
    c.left = valueOr(j, "left", d.left);
    c.top = valueOr(j, "top", d.top);
    c.right = valueOr(j, "right", d.right);
    c.bottom = valueOr(j, "bottom", d.bottom);
    c.angle = valueOr(j, "angle", d.angle);
}

void to_json(json &j, const CropRectF &c) {
    j = json{{"left", c.left}, {"top", c.top}, {"right", c.right}, {"bottom", c.bottom}, {"angle", c.angle}};
}

void from_json(const json &j, ChromaState &c) {
    const ChromaState d;
    c.positionX = valueOr(j, "positionX", d.positionX);
    c.positionY = valueOr(j, "positionY", d.positionY);
    c.intColor = valueOr(j, "intColor", d.intColor);
    c.intensity = valueOr(j, "intensity", d.intensity);
    c.spill = valueOr(j, "spill", d.spill);
}

void to_json(json &j, const ChromaState &c) {
    j = json{{"positionX", c.positionX}, {"positionY", c.positionY}, {"intColor", c.intColor},
             {"intensity", c.intensity}, {"spill", c.spill}};
}

// ---- Reversed media ------------------------------------------------------------------------

void from_json(const json &j, ReverseInfo &r) {
    const ReverseInfo d;
    if (const json *media = subRecordMember(j, "mediaInfo"))
        from_json(*media, r.mediaInfo);
    r.startUs = valueOr(j, "startUs", d.startUs);
    r.durationUs = valueOr(j, "durationUs", d.durationUs);
}

void to_json(json &j, const ReverseInfo &r) {
    j = json::object();
    to_json(j["mediaInfo"], r.mediaInfo);
    j["startUs"] = r.startUs;
    j["durationUs"] = r.durationUs;
}

// ---- Video cutout and outline ------------------------------------------------------------------

void from_json(const json &j, CutoutState &c) {
    const CutoutState d;
    c.masksDirectory = valueOr(j, "masksDirectory", d.masksDirectory);
    c.fallbackMasksDirectory = valueOr(j, "fallbackMasksDirectory", d.fallbackMasksDirectory);
    c.feather = valueOr(j, "feather", d.feather);
    c.expand = valueOr(j, "expand", d.expand);
    c.rawJson = j.is_object() ? compactText(j) : std::string();
}

void to_json(json &j, const CutoutState &c) {
    j = keptObjectOrEmpty(c.rawJson);
    j["masksDirectory"] = c.masksDirectory;
    // A cleared fallback folder must not come back from the kept text.
    if (c.fallbackMasksDirectory.empty())
        j.erase("fallbackMasksDirectory");
    else
        j["fallbackMasksDirectory"] = c.fallbackMasksDirectory;
    j["feather"] = c.feather;
    j["expand"] = c.expand;
}

int sanitizeCutoutStrokeType(int code) {
    if (code < 0 || code > static_cast<int>(CutoutStrokeType::Shadow) ||
        code == static_cast<int>(CutoutStrokeType::Dashed) || code == static_cast<int>(CutoutStrokeType::Polyline))
        return static_cast<int>(CutoutStrokeType::None);
    return code;
}

void readCutoutStroke(const json &j, CutoutStrokeState &s, bool keepRaw) {
    const CutoutStrokeState d;
    s.type = sanitizeCutoutStrokeType(valueOr(j, "type", d.type));
    s.size = valueOr(j, "size", d.size);
    s.distance = valueOr(j, "distance", d.distance);
    s.hexColor = valueOr(j, "hexColor", d.hexColor);
    s.rawJson = (keepRaw && j.is_object()) ? compactText(j) : std::string();
}

json writeCutoutStroke(const CutoutStrokeState &s) {
    json j = keptObjectOrEmpty(s.rawJson);
    j["type"] = s.type;
    j["size"] = s.size;
    j["distance"] = s.distance;
    j["hexColor"] = s.hexColor;
    return j;
}

// ---- Speed point ------------------------------------------------------------------------------

void from_json(const json &j, SpeedPoint &p) {
    p.x = valueOr(j, "x", 0.0);
    p.y = valueOr(j, "y", 0.0);
}

void to_json(json &j, const SpeedPoint &p) { j = json{{"x", p.x}, {"y", p.y}}; }

} // namespace jx
