#pragma once
// What the editor reads of a title template's description ("meta.json" in its
// payload folder): its titles and the order in which their fields are edited.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jx::tpl {

struct TitleTemplateTitle {
    std::string id;
    std::string text; // "customText" when present, else "text"
    int maxLines = 0;
    double maxWidth = -1.0;
    double maxHeight = -1.0;
    bool adjustsFontSizeToFit = false;
    std::string fontFilePath;
    int textCase = 0;
    double fontPointSize = 36.0; // at the reference width
    bool bold = false;
    bool italic = false;
};

struct TitleTemplateSpec {
    std::vector<TitleTemplateTitle> titles;
    // Title ids in the order the layout tree meets them, depth first.
    std::vector<std::string> layoutTitleIds;
    double scale = 1.0;
    static constexpr double kReferenceWidth = 375.0;
};

// Reads "meta.json" of a payload folder; nothing (with a logged error) when it
// cannot be opened or does not parse.
std::optional<TitleTemplateSpec> parseTitleTemplateSpec(const std::filesystem::path &payloadDir);

// Indices into `titles`, each once: first those the layout places, in layout
// order, then the rest in array order.
std::vector<int> titleFieldOrder(const TitleTemplateSpec &spec);

} // namespace jx::tpl
