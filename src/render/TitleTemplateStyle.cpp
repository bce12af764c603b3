#include "render/TitleTemplateStyle.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace jx {

namespace {

using Json = nlohmann::json;

Json parseQuietly(const std::string &text) {
    return Json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
}

// Halves away from zero, saturated to the int32 range.
int32_t roundToInt(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::round(v);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// A missing key or a value of another type gives the default; a string is
// read like strtod from its start.
double number(const Json &entry, const char *key, double fallback) {
    const auto it = entry.find(key);
    if (it == entry.end()) return fallback;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        const std::string &s = it->get_ref<const std::string &>();
        char *end = nullptr;
        errno = 0;
        const double v = std::strtod(s.c_str(), &end);
        if (end == s.c_str() || errno == ERANGE || !std::isfinite(v)) return fallback;
        return v;
    }
    return fallback;
}

bool flag(const Json &entry, const char *key, bool fallback) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

bool hasFlag(const Json &entry, const char *key) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_boolean();
}

std::string text(const Json &entry, const char *key, const char *fallback) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

uint32_t colourPair(const Json &entry, const std::string &name, const char *hexDefault) {
    return hexOpacityToArgb(text(entry, (name + "ColorHex").c_str(), hexDefault),
                            number(entry, (name + "ColorOpacity").c_str(), 1.0));
}

} // namespace

uint32_t hexOpacityToArgb(const std::string &hex, double opacity) {
    uint32_t rgb = 0xFFFFFFu;
    const char *start = hex.c_str();
    while (*start != '\0' && std::isspace(static_cast<unsigned char>(*start))) ++start;
    if (std::isxdigit(static_cast<unsigned char>(*start))) {
        errno = 0;
        char *end = nullptr;
        const unsigned long long v = std::strtoull(start, &end, 16);
        if (errno != ERANGE && v <= 0xFFFFFFFFull) rgb = static_cast<uint32_t>(v) & 0xFFFFFFu;
    }
    if (!std::isfinite(opacity)) opacity = 1.0;
    opacity = std::clamp(opacity, 0.0, 1.0);
    const auto alpha = static_cast<uint32_t>(std::round(opacity * 255.0));
    return (alpha << 24) | rgb;
}

std::pair<std::string, double> argbToHexOpacity(uint32_t argb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06X", argb & 0xFFFFFFu);
    return {std::string(buf), static_cast<double>(argb >> 24) / 255.0};
}

bool containsIgnoreCase(const std::string &text, const char *needle) {
    std::string lower(text);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find(needle) != std::string::npos;
}

int32_t alignmentToJsonCode(int32_t inspectorCode) {
    switch (inspectorCode) {
    case 0: return 0;
    case 2: return 1;
    default: return 2;
    }
}

int32_t alignmentFromJsonCode(double jsonCode) {
    switch (roundToInt(jsonCode)) {
    case 0: return 0;
    case 1: return 2;
    default: return 1;
    }
}

bool parseTemplateTitleStyle(const std::string &json, int titleIndex, TemplateTitleStyle &style) {
    const Json doc = parseQuietly(json);
    if (!doc.is_object()) return false;
    const auto titles = doc.find("titles");
    if (titles == doc.end() || !titles->is_array() || titleIndex < 0 ||
        static_cast<size_t>(titleIndex) >= titles->size())
        return false;
    // An entry that is not an object reads as one holding no keys.
    const Json &raw = (*titles)[static_cast<size_t>(titleIndex)];
    const Json t = raw.is_object() ? raw : Json::object();

    const std::string fontFile = text(t, "fontFilePath", "");
    style.bold = hasFlag(t, "bold") ? flag(t, "bold", false) : containsIgnoreCase(fontFile, "bold");
    style.italic = hasFlag(t, "italic") ? flag(t, "italic", false)
                                        : containsIgnoreCase(fontFile, "italic") ||
                                              containsIgnoreCase(fontFile, "oblique");
    style.textColor = colourPair(t, "text", "ffffff");
    style.strokeWidth = number(t, "strokeWidth", 0.0);
    style.borderEnabled = hasFlag(t, "borderEnabled") ? flag(t, "borderEnabled", false) : style.strokeWidth > 0.0;
    style.strokeColor = colourPair(t, "stroke", "000000");
    style.shadowColor = colourPair(t, "shadow", "000000");
    style.shadowEnabled = hasFlag(t, "shadowEnabled") ? flag(t, "shadowEnabled", false)
                                                      : t.contains("shadowColorHex") && (style.shadowColor >> 24) != 0;
    style.shadowBlur = roundToInt(number(t, "shadowBlur", 0.0));
    style.shadowOffsetX = number(t, "shadowOffsetX", 0.0);
    style.shadowOffsetY = number(t, "shadowOffsetY", 0.0);
    style.backgroundColor = colourPair(t, "background", "000000");
    style.backgroundEnabled = flag(t, "backgroundEnabled", false);
    style.backgroundRadius = roundToInt(number(t, "backgroundRadius", 0.0));
    style.backgroundPaddingX = number(t, "backgroundPaddingX", 0.0);
    style.backgroundPaddingY = number(t, "backgroundPaddingY", 0.0);
    style.backgroundOffsetX = number(t, "backgroundOffsetX", 0.0);
    style.backgroundOffsetY = number(t, "backgroundOffsetY", 0.0);
    style.alignment = alignmentFromJsonCode(number(t, "alignment", 2.0));
    style.fontPointSize = number(t, "fontPointSize", 24.0);
    style.kern = roundToInt(number(t, "kern", 0.0));
    style.lineSpacing = roundToInt(number(t, "lineSpacing", 0.0));
    style.textCase = roundToInt(number(t, "textCase", 0.0));
    return true;
}

std::string patchTitleTemplateTitle(const std::string &json, int titleIndex,
                                    const std::function<void(nlohmann::json &)> &patch) {
    Json doc = parseQuietly(json);
    if (!doc.is_object()) return json;
    const auto titles = doc.find("titles");
    if (titles == doc.end() || !titles->is_array() || titleIndex < 0 ||
        static_cast<size_t>(titleIndex) >= titles->size())
        return json;
    Json &entry = (*titles)[static_cast<size_t>(titleIndex)];
    if (!entry.is_object() || !patch) return json;
    patch(entry);
    return doc.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

bool sameJsonDocument(const std::string &a, const std::string &b) {
    if (a == b) return true;
    const Json ja = parseQuietly(a);
    const Json jb = parseQuietly(b);
    if (ja.is_discarded() || jb.is_discarded()) return false;
    return ja == jb;
}

} // namespace jx
