#pragma once
// Last export settings of a project and of a page.

#include <nlohmann/json.hpp>

namespace jx {

struct ExportSettings {
    int fileType = 0;
    double sizeMultiple = 1.0;
    int quality = 80;
    int resolutionType = 1080;
    double fps = 30.0;
    double bitrateMbps = 10.0;
    int colorSpace = 1;
    bool audioOnly = false;

    bool operator==(const ExportSettings &) const = default;
};

void from_json(const nlohmann::json &j, ExportSettings &settings);
void to_json(nlohmann::json &j, const ExportSettings &settings);

} // namespace jx
