#include "ui/home/viewmodel/HomeBriefFile.h"

#include "utils/JsonFile.h"
#include "utils/Log.h"

namespace fs = std::filesystem;

namespace jx {

bool loadBriefAt(const fs::path &dir, ProjectBrief &brief, nlohmann::json *raw) {
    const fs::path file = dir / "brief.json";
    std::optional<nlohmann::json> json = readJsonFromFile(file);
    if (!json) return false;
    if (!json->is_object()) {
        SPDLOG_WARN("loadBriefAt: schema conversion failed for '{}': {}", file.string(), "not a JSON object");
        return false;
    }
    ProjectBrief converted;
    try {
        converted = json->get<ProjectBrief>();
    } catch (const std::exception &e) {
        SPDLOG_WARN("loadBriefAt: schema conversion failed for '{}': {}", file.string(), e.what());
        return false;
    }
    brief = std::move(converted);
    if (raw) *raw = std::move(*json);
    return true;
}

bool writeBriefAt(const fs::path &dir, const nlohmann::json &raw) { return writeJsonToFile(dir / "brief.json", raw); }

} // namespace jx
