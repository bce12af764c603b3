#pragma once
// The style of one text field of a title template, as stored in the "titles"
// array of a text item's title-template JSON, and the helpers that read it,
// patch it and encode its colours. Colours travel as pairs of keys: a
// six-digit hex text ("textColorHex") and an opacity from 0 to 1
// ("textColorOpacity").

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace jx {

struct TemplateTitleStyle {
    bool bold = false;
    bool italic = false;
    uint32_t textColor = 0xFFFFFFFFu;
    bool borderEnabled = false;
    uint32_t strokeColor = 0xFF000000u;
    double strokeWidth = 0.0;
    bool shadowEnabled = false;
    uint32_t shadowColor = 0xFF000000u;
    int32_t shadowBlur = 0;
    double shadowOffsetX = 0.0;
    double shadowOffsetY = 0.0;
    bool backgroundEnabled = false;
    uint32_t backgroundColor = 0xFF000000u;
    int32_t backgroundRadius = 0;
    double backgroundPaddingX = 0.0;
    double backgroundPaddingY = 0.0;
    double backgroundOffsetX = 0.0;
    double backgroundOffsetY = 0.0;
    int32_t alignment = 1; // 0 left, 1 centre, 2 right
    double fontPointSize = 24.0;
    int32_t kern = 0;
    int32_t lineSpacing = 0;
    int32_t textCase = 0; // 0 as typed, 1 upper, 2 lower, 3 capitalised words
};

// RRGGBB (parsed from its start, either case) plus an opacity to ARGB; a text
// without a leading hex number, or one beyond 32 bits, gives 0xFFFFFF.
uint32_t hexOpacityToArgb(const std::string &hex, double opacity);
// ARGB to the upper-case "RRGGBB" text and alpha / 255.
std::pair<std::string, double> argbToHexOpacity(uint32_t argb);
// Whether `text`, ASCII lower-cased, contains the lower-case `needle`.
bool containsIgnoreCase(const std::string &text, const char *needle);

// The stored alignment codes count 0 left, 1 right, 2 centre; the inspector
// counts 0 left, 1 centre, 2 right.
int32_t alignmentToJsonCode(int32_t inspectorCode);
int32_t alignmentFromJsonCode(double jsonCode);

// Reads titles[titleIndex] of `json` into `style`; false (style untouched)
// for invalid JSON, no "titles" array or an index outside it.
bool parseTemplateTitleStyle(const std::string &json, int titleIndex, TemplateTitleStyle &style);

// Applies `patch` to titles[titleIndex] and returns the document as compact
// JSON with sorted keys; the input unchanged when there is nothing to patch
// (invalid JSON, no "titles" array, index outside it, entry not an object).
std::string patchTitleTemplateTitle(const std::string &json, int titleIndex,
                                    const std::function<void(nlohmann::json &)> &patch);

// Whether two JSON texts hold the same document, whatever their spacing and
// key order. Texts that do not parse compare as bytes.
bool sameJsonDocument(const std::string &a, const std::string &b);

} // namespace jx
