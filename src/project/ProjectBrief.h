#pragma once
// The small descriptive files of a project folder: the brief ("brief.json"),
// each page's meta record ("meta.json"), the pages index (a file under
// "BriefSteps" that the brief lists) and the project configuration
// ("Config.json").

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "project/CoverModel.h"
#include "project/ExportSettings.h"

namespace jx {

struct ProjectBrief {
    int version = 102;
    int clientType = 5;
    int64_t createTimeMs = 0;       // ms since 1970-01-01 UTC
    int64_t lastModifiedTimeMs = 0; // ms since 1970-01-01 UTC
    int64_t durationMs = 0;
    int clipCount = 0;
    int64_t draftSize = 0;
    double timelineScale = 1.0;
    double timelineCursor = 0.0;
    std::string latestPageLocalID;       // name of the current page's folder
    std::vector<std::string> briefSteps; // pages index files, relative to the project folder
    CoverModel coverModel;
    ExportSettings exportSettings;
    int draftSource = 0;
    int validateVersion = 1;
    bool disableChangeFrame = false;
    std::string name;
    int64_t deletedAtMs = 0; // moved to the trash at; 0 when not in the trash

    bool operator==(const ProjectBrief &) const = default;
};

struct PageMeta {
    int version = 1;
    int clientType = 5;
    int64_t createTimeMs = 0;
    int64_t lastModifiedTimeMs = 0;
    std::string thumbnailFileName = "coverImage.png";
    std::vector<std::string> steps; // relative to the page folder; the last is current
    int64_t durationMs = 0;
    int clipCount = 0;
    int64_t draftSize = 0;
    double timelineScale = 1.0;
    double timelineCursor = 0.0;
    CoverModel coverModel;
    int mDraftSource = 0;
    int materialsPrice = 0;
    std::string templateId;
    std::string templateAuthorId;
    int templateCreationType = 0;
    bool disableChangeFrame = false;
    std::map<std::string, std::string> outIdentifierMap;
    std::string serverID;
    std::string templateAuthorName;
    std::string templateUUID;
    double templatePrice = 0.0;
    ExportSettings exportSettings;

    bool operator==(const PageMeta &) const = default;
};

struct PagesIndexEntry {
    std::string localID;
    std::string step; // "/" + page id + "/" + the page's last step

    bool operator==(const PagesIndexEntry &) const = default;
};

struct PagesIndex {
    std::string latestPageLocalID;
    std::vector<PagesIndexEntry> pages;

    bool operator==(const PagesIndex &) const = default;
};

// "Config.json": the limit of items stacked on the z axis.
struct ProjectConfig {
    static constexpr int kDefaultMaxCountInZAxis = 5;
    int maxCountInZAxis = kDefaultMaxCountInZAxis;

    bool operator==(const ProjectConfig &) const = default;
};

// A cover that cannot be read in a brief is replaced by the Normal cover
// with the warning "ProjectBrief: CoverModel parse failed (...)".
void from_json(const nlohmann::json &j, ProjectBrief &brief);
void to_json(nlohmann::json &j, const ProjectBrief &brief);
// In a page meta the damaged cover is replaced without a further message.
void from_json(const nlohmann::json &j, PageMeta &meta);
void to_json(nlohmann::json &j, const PageMeta &meta);
void from_json(const nlohmann::json &j, PagesIndexEntry &entry);
void to_json(nlohmann::json &j, const PagesIndexEntry &entry);
void from_json(const nlohmann::json &j, PagesIndex &index);
void to_json(nlohmann::json &j, const PagesIndex &index);
void from_json(const nlohmann::json &j, ProjectConfig &config);
void to_json(nlohmann::json &j, const ProjectConfig &config);

} // namespace jx
