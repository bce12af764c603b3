#pragma once
// Easing curves of keyframes: 25 named presets (chains of cubic Bézier
// segments over progress 0..1) loaded once from an enciphered document, the
// custom curves that travel with a keyframe (id 90000) and the built-in easing
// formulas that answer when no preset does.
//
// The document is AES-128-CBC enciphered under a key derived from the build's
// secret values (utils/BuildSecrets.h), so a build without secrets, or one
// whose built-in copy was not generated, loads no presets and every curve
// falls back to the built-in formulas. KEY_FRAME_PRESET_PATH names a file of
// base64 text that replaces the built-in copy.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QVariantList>
#include <nlohmann/json.hpp>

#include "project/SliceRecords.h"

namespace jx {

inline constexpr int kCustomCurveId = 90000;
inline constexpr int kKeyframeCurvePresetCount = 25;

struct CurvePoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const CurvePoint &) const = default;
};

struct CurveSegment {
    double start = 0.0;
    double length = 1.0;
    CurvePoint fromPoint;
    CurvePoint toPoint;
    CurvePoint controlPoint1;
    CurvePoint controlPoint2;
    bool operator==(const CurveSegment &) const = default;
};

struct KeyframeCurvePreset {
    int id = 0;
    std::string label;
    std::vector<CurveSegment> segments; // at least one
};

// The preset list of the process, built on first use.
const std::vector<KeyframeCurvePreset> &keyframeCurvePresets();
// Builds a preset list now from KEY_FRAME_PRESET_PATH or the built-in copy
// (what the first keyframeCurvePresets() call does), logging as it goes.
std::vector<KeyframeCurvePreset> loadKeyframeCurvePresets();
// The preset list of a plain preset document; labels for the language key.
std::vector<KeyframeCurvePreset> keyframeCurvePresetsFromJson(const nlohmann::json &root,
                                                              const std::string &languageKey);
// Base64 text of a plain document enciphered under this build's preset key
// (for override files and tests); empty when the build has no secrets.
std::string encipherKeyframePresetDocument(const std::string &plainJson);

// "zh-Hant" for zh_TW/zh_HK locale names, "zh-Hans" for other zh names, else "en".
std::string presetLabelLanguageKey(const std::string &localeName);
std::string localizedPresetLabel(const nlohmann::json &localizable, int id, const std::string &builtinName,
                                 const std::string &languageKey);

// Segments of a custom curve: an array of segment objects, or an object whose
// "curve" (else "segments") array holds them. Unusable segments are dropped.
std::vector<CurveSegment> curveSegmentsFromJsonText(const std::string &text);

std::optional<double> evaluateKeyframeCurve(int curveId, const std::string &customCurveText, double progress);
std::optional<double> evaluateCurveSegments(const std::vector<CurveSegment> &segments, double progress, bool useCache);
std::array<double, 1000> bakeCurveSegmentTable(const CurveSegment &segment);
// Table value at local progress t; baked on every call.
double sampleCurveSegment(const CurveSegment &segment, double t);
// Same, with the table baked once per distinct segment and kept.
double sampleCurveSegmentCached(const CurveSegment &segment, double t);
// Built-in easing of a curve id; fallbackType 0..3 for ids without a formula.
double easeKeyframeProgress(int curveId, int fallbackType, double progress);

QVariantList speedPointsToVariantList(const std::vector<SpeedPoint> &points);
std::vector<SpeedPoint> speedPointsFromVariantList(const QVariantList &list);

} // namespace jx
