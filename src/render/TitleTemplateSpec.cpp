#include "render/TitleTemplateSpec.h"

#include <cmath>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "utils/Log.h"

namespace jx::tpl {

namespace {

using Json = nlohmann::json;

// Every "titleId" string in the layout tree, depth first, children in order.
void collectLayoutIds(const Json &node, std::vector<std::string> &out) {
    if (node.is_object()) {
        const auto id = node.find("titleId");
        if (id != node.end() && id->is_string()) out.push_back(id->get<std::string>());
        for (const auto &[key, child] : node.items())
            if (key != "titleId") collectLayoutIds(child, out);
    } else if (node.is_array()) {
        for (const auto &child : node) collectLayoutIds(child, out);
    }
}

template <typename T> T valueOr(const Json &o, const char *key, T fallback) {
    const auto it = o.find(key);
    if (it == o.end()) return fallback;
    if constexpr (std::is_same_v<T, std::string>) {
        return it->is_string() ? it->get<std::string>() : fallback;
    } else if constexpr (std::is_same_v<T, bool>) {
        return it->is_boolean() ? it->get<bool>() : fallback;
    } else {
        return it->is_number() ? static_cast<T>(it->get<double>()) : fallback;
    }
}

} // namespace

std::optional<TitleTemplateSpec> parseTitleTemplateSpec(const std::filesystem::path &payloadDir) {
    const std::filesystem::path meta = payloadDir / "meta.json";
    std::ifstream in(meta, std::ios::binary);
    if (!in) {
        SPDLOG_ERROR("TitleTemplateSpec: cannot open meta '{}'", meta.string());
        return std::nullopt;
    }
    Json doc;
    try {
        doc = Json::parse(in, nullptr, false, false);
    } catch (const std::exception &e) {
        SPDLOG_ERROR("TitleTemplateSpec: cannot read meta '{}': {}", meta.string(), e.what());
        return std::nullopt;
    }
    if (!doc.is_object()) {
        SPDLOG_ERROR("TitleTemplateSpec: meta '{}' is not a JSON object", meta.string());
        return std::nullopt;
    }
    TitleTemplateSpec spec;
    spec.scale = valueOr(doc, "scale", 1.0);
    if (const auto titles = doc.find("titles"); titles != doc.end() && titles->is_array()) {
        for (const Json &t : *titles) {
            TitleTemplateTitle title;
            if (t.is_object()) {
                title.id = valueOr(t, "id", std::string());
                title.text = t.contains("customText") ? valueOr(t, "customText", std::string())
                                                      : valueOr(t, "text", std::string());
                title.maxLines = static_cast<int>(std::lround(valueOr(t, "maxLines", 0.0)));
                title.maxWidth = valueOr(t, "maxWidth", -1.0);
                title.maxHeight = valueOr(t, "maxHeight", -1.0);
                title.adjustsFontSizeToFit = valueOr(t, "adjustsFontSizeToFit", false);
                title.fontFilePath = valueOr(t, "fontFilePath", std::string());
                title.textCase = static_cast<int>(std::lround(valueOr(t, "textCase", 0.0)));
                title.fontPointSize = valueOr(t, "fontPointSize", 36.0);
                title.bold = valueOr(t, "bold", false);
                title.italic = valueOr(t, "italic", false);
            }
            spec.titles.push_back(std::move(title));
        }
    }
    if (const auto layout = doc.find("layout"); layout != doc.end()) collectLayoutIds(*layout, spec.layoutTitleIds);
    return spec;
}

std::vector<int> titleFieldOrder(const TitleTemplateSpec &spec) {
    std::vector<int> order;
    std::vector<bool> placed(spec.titles.size(), false);
    for (const std::string &id : spec.layoutTitleIds) {
        for (size_t i = 0; i < spec.titles.size(); ++i) {
            if (!placed[i] && !id.empty() && spec.titles[i].id == id) {
                placed[i] = true;
                order.push_back(static_cast<int>(i));
                break;
            }
        }
    }
    for (size_t i = 0; i < spec.titles.size(); ++i)
        if (!placed[i]) order.push_back(static_cast<int>(i));
    return order;
}

} // namespace jx::tpl
