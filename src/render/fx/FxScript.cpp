// Effect scripts: the lenient reader of "data.json" and the evaluation of a
// script at one progress through a slice's effect window.

#include "render/fx/FxScript.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "project/ImportJsonReaders.h"
#include "project/JsonFieldAccess.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int32_t kMaxBlendMode = 15;
constexpr double kMinLoopSeconds = 0.001; // shorter periods count as no loop

// The member as a string, or empty when it is absent or not a string.
std::string stringMember(const nlohmann::json &object, std::string_view key) {
    const nlohmann::json *m = findMember(object, key);
    return m && m->is_string() ? m->get<std::string>() : std::string();
}

// The member when it is an array; silently null otherwise (scripts repair quietly).
const nlohmann::json *arrayOrNull(const nlohmann::json &object, std::string_view key) {
    const nlohmann::json *m = findMember(object, key);
    return m && m->is_array() ? m : nullptr;
}

bool isNumber(const nlohmann::json *value) { return value && value->is_number(); }

float narrow(double value) { return static_cast<float>(value); }

// Truncated toward zero; NaN and values beyond 32 bits are out of range (-1).
int32_t truncatedInt(double value) {
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return -1;
    return static_cast<int32_t>(value);
}

void parseResizeSpec(const std::string &channel, const std::string &text, FxResizeSpec &spec) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false, false);
    if (!j.is_object()) {
        SPDLOG_WARN("fx script: malformed resize spec on channel '{}'", channel);
        return;
    }
    spec.valid = 1;
    spec.start = narrow(jsonDoubleOr(j, "start", 0.0));
    spec.end = narrow(jsonDoubleOr(j, "end", 1.0));
}

void parseValueMap(const nlohmann::json &valueMap, FxEffectAdjust &adjust) {
    // nlohmann's objects iterate in ascending key order.
    for (const auto &[channel, frames] : valueMap.items()) {
        if (!frames.is_array() || frames.empty() || !frames.front().is_object()) continue;
        const nlohmann::json *first = findMember(frames.front(), "value");
        if (!first) continue;
        if (first->is_string()) {
            const std::string text = first->get<std::string>();
            if (channel == "resizeX")
                parseResizeSpec(channel, text, adjust.resizeX);
            else if (channel == "resizeY")
                parseResizeSpec(channel, text, adjust.resizeY);
            else
                adjust.stringChannels[channel] = text;
            continue;
        }
        if (!first->is_number()) continue;
        std::vector<FxKeyframe> keyframes;
        for (const nlohmann::json &frame : frames) {
            const nlohmann::json *value = findMember(frame, "value");
            if (!isNumber(value)) continue;
            FxKeyframe k;
            k.time = narrow(jsonDoubleOr(frame, "time", 0.0));
            k.interpolateType = truncatedInt(jsonDoubleOr(frame, "interpolateType", 0.0));
            k.value = narrow(value->get<double>());
            if (k.interpolateType != 0)
                SPDLOG_WARN("fx script: non-linear interpolateType {} on channel '{}' falls back to linear",
                            k.interpolateType, channel);
            keyframes.push_back(k);
        }
        std::stable_sort(keyframes.begin(), keyframes.end(),
                         [](const FxKeyframe &a, const FxKeyframe &b) { return a.time < b.time; });
        if (!keyframes.empty()) adjust.numericChannels[channel] = std::move(keyframes);
    }
}

FxEffectAdjust parseAdjust(const nlohmann::json &object) {
    FxEffectAdjust adjust;
    adjust.id = stringMember(object, "id");
    adjust.kind = fxAdjustKindFromName(stringMember(object, "name"));
    const nlohmann::json *valueMap = findMember(object, "valueMap");
    if (valueMap && valueMap->is_object()) parseValueMap(*valueMap, adjust);
    return adjust;
}

FxLayer parseLayer(const nlohmann::json &object) {
    FxLayer layer;
    layer.localStart = narrow(jsonDoubleOr(object, "localStart", 0.0));
    layer.length = narrow(jsonDoubleOr(object, "length", 1.0));
    const int32_t blend = truncatedInt(jsonDoubleOr(object, "blendMode", 0.0));
    layer.blendMode = blend >= 0 && blend <= kMaxBlendMode ? blend : 0;
    if (const nlohmann::json *adjusts = arrayOrNull(object, "effectAdjusts"))
        for (const nlohmann::json &a : *adjusts) layer.adjusts.push_back(parseAdjust(a));
    return layer;
}

std::optional<FxAdjustParam> parseParam(const nlohmann::json &object) {
    FxAdjustParam param;
    param.key = stringMember(object, "key");
    if (param.key.empty()) return std::nullopt;
    param.min = jsonDoubleOr(object, "min", 0.0);
    param.defaultValue = jsonDoubleOr(object, "default", 1.0);
    param.max = jsonDoubleOr(object, "max", 1.0);
    if (const nlohmann::json *refs = arrayOrNull(object, "reference_adjusts"))
        for (const nlohmann::json &r : *refs) {
            FxAdjustReference ref{stringMember(r, "id"), stringMember(r, "value")};
            if (!ref.adjustId.empty() && !ref.channel.empty()) param.references.push_back(std::move(ref));
        }
    return param;
}

// Linear through keyframes sorted by time; held flat before the first and
// after the last.
float interpolateKeyframes(const std::vector<FxKeyframe> &keyframes, float v) {
    if (keyframes.empty()) return 0.0f;
    if (v <= keyframes.front().time) return keyframes.front().value;
    if (v >= keyframes.back().time) return keyframes.back().value;
    for (size_t i = 1; i < keyframes.size(); ++i) {
        const FxKeyframe &a = keyframes[i - 1];
        const FxKeyframe &b = keyframes[i];
        if (v > b.time) continue;
        if (b.time - a.time <= 0.0f) return b.value;
        return a.value + (v - a.time) / (b.time - a.time) * (b.value - a.value);
    }
    return keyframes.back().value;
}

// The product of the values of every parameter that references this channel.
float fxParamMultiplier(const FxScript &script, const std::map<std::string, double> &params,
                        const std::string &adjustId, const std::string &channel) {
    float m = 1.0f;
    for (const FxAdjustParam &param : script.params) {
        const bool referenced =
            std::any_of(param.references.begin(), param.references.end(), [&](const FxAdjustReference &r) {
                return r.adjustId == adjustId && r.channel == channel;
            });
        if (!referenced) continue;
        const auto it = params.find(param.key);
        m *= narrow(it != params.end() ? it->second : param.defaultValue);
    }
    return m;
}

// An absolute value stands alone; a relative one lives in the script's folder.
std::string resolvePicturePath(const std::string &folder, const std::string &value) {
    namespace fs = std::filesystem;
    return (fs::path(folder) / fs::path(value)).string();
}

} // namespace

int32_t fxAdjustKindFromName(std::string_view name) {
    static constexpr std::array<std::string_view, 14> kNames = {
        "transform",    "colorSeparation", "scanLineJitter", "noise",  "monoNoise", "split",    "mask",
        "image",        "adjustment",      "gaussianBlur",   "filter", "filterAdjust", "shake", "zoomBlur"};
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int32_t>(i + 1);
    return 0;
}

std::optional<FxScript> parseFxScript(const std::string &text, std::string_view id) {
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false, false);
    if (!root.is_object()) {
        SPDLOG_WARN("fx script '{}': malformed data.json", id);
        return std::nullopt;
    }
    FxScript script;
    script.id = std::string(id);
    script.defaultLength = jsonDoubleOr(root, "defaultLength", script.defaultLength);
    script.minLength = jsonDoubleOr(root, "minLength", script.minLength);
    script.maxLength = jsonDoubleOr(root, "maxLength", script.maxLength);
    script.loopDefaultLength = jsonDoubleOr(root, "loopDefaultLength", script.loopDefaultLength);
    script.loopMinLength = jsonDoubleOr(root, "loopMinLength", script.loopMinLength);
    script.loopMaxLength = jsonDoubleOr(root, "loopMaxLength", script.loopMaxLength);
    if (const nlohmann::json *layers = arrayOrNull(root, "layers"))
        for (const nlohmann::json &l : *layers) script.layers.push_back(parseLayer(l));
    if (const nlohmann::json *params = arrayOrNull(root, "effect_adjust_params"))
        for (const nlohmann::json &p : *params)
            if (std::optional<FxAdjustParam> param = parseParam(p)) script.params.push_back(std::move(*param));
    script.hasEffectAdjusts = std::any_of(script.layers.begin(), script.layers.end(),
                                          [](const FxLayer &l) { return !l.adjusts.empty(); });
    return script;
}

FxEvalResult evaluateFxScript(const FxScript &script, float progress, double lengthSeconds, double loopSeconds,
                              const std::map<std::string, double> &params) {
    const double p = std::isnan(progress) ? 0.0 : std::clamp(static_cast<double>(progress), 0.0, 1.0);
    double t = std::max(lengthSeconds, 0.0) * p;
    double phase = p;
    const double period = loopSeconds > kMinLoopSeconds                 ? loopSeconds
                          : script.loopDefaultLength > kMinLoopSeconds ? script.loopDefaultLength
                                                                       : 0.0;
    if (period > 0.0) {
        t = std::fmod(t, period);
        phase = t / period;
    }
    FxEvalResult result;
    result.localTimeSeconds = narrow(t);
    result.localTimeUs = std::llround(t * 1000000.0);
    for (const FxLayer &layer : script.layers) {
        // In single precision like the fields, so a span of 0.2 + 0.3 ends at 0.5.
        const float end = layer.localStart + layer.length;
        const bool active = layer.length > 0.0f && phase >= layer.localStart && (phase < end || end >= 1.0f);
        if (!active) continue;
        const float v = narrow(std::clamp((phase - layer.localStart) / layer.length, 0.0, 1.0));
        FxEvalLayer out;
        out.blendMode = layer.blendMode;
        for (const FxEffectAdjust &adjust : layer.adjusts) {
            FxEvalAdjust a;
            a.kind = adjust.kind;
            a.resizeX = adjust.resizeX;
            a.resizeY = adjust.resizeY;
            a.progress = v;
            for (const auto &[channel, keyframes] : adjust.numericChannels)
                a.values[channel] =
                    interpolateKeyframes(keyframes, v) * fxParamMultiplier(script, params, adjust.id, channel);
            if (const auto it = adjust.stringChannels.find("scaleType"); it != adjust.stringChannels.end())
                a.scaleType = it->second;
            if (const auto it = adjust.stringChannels.find("path");
                it != adjust.stringChannels.end() && !it->second.empty() && !script.folder.empty())
                a.path = resolvePicturePath(script.folder, it->second);
            out.adjusts.push_back(std::move(a));
        }
        result.layers.push_back(std::move(out));
    }
    return result;
}

} // namespace jx
