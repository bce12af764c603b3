#include "project/ProjectBrief.h"

#include "project/JsonFieldAccess.h"
#include "utils/Log.h"

namespace jx {

namespace {

// Reads the cover; true when every member had its expected type. A member of
// the wrong type has already been logged and read as its default.
bool readCover(const json &j, CoverModel &cover) {
    const std::uint64_t repairsBefore = typeRepairCount();
    from_json(j, cover);
    return typeRepairCount() == repairsBefore;
}

} // namespace

void from_json(const json &j, ProjectBrief &brief) {
    ProjectBrief b;
    b.version = valueOr(j, "version", b.version);
    b.clientType = valueOr(j, "clientType", b.clientType);
    b.createTimeMs = valueOr(j, "createTimeMs", b.createTimeMs);
    b.lastModifiedTimeMs = valueOr(j, "lastModifiedTimeMs", b.lastModifiedTimeMs);
    b.durationMs = valueOr(j, "durationMs", b.durationMs);
    b.clipCount = valueOr(j, "clipCount", b.clipCount);
    b.draftSize = valueOr(j, "draftSize", b.draftSize);
    b.timelineScale = valueOr(j, "timelineScale", b.timelineScale);
    b.timelineCursor = valueOr(j, "timelineCursor", b.timelineCursor);
    b.latestPageLocalID = valueOr(j, "latestPageLocalID", b.latestPageLocalID);
    b.draftSource = valueOr(j, "draftSource", b.draftSource);
    b.validateVersion = valueOr(j, "validateVersion", b.validateVersion);
    b.disableChangeFrame = valueOr(j, "disableChangeFrame", b.disableChangeFrame);
    b.name = valueOr(j, "name", b.name);
    b.deletedAtMs = valueOr(j, "deletedAtMs", b.deletedAtMs);
    readStringArray(j, "briefSteps", b.briefSteps);
    if (const json *settings = findMember(j, "exportSettings"))
        from_json(*settings, b.exportSettings);
    if (const json *cover = findMember(j, "coverModel")) {
        // A cover with a damaged member is dropped as a whole: half of a
        // cover (a type without its timestamp or file) would show the wrong
        // picture.
        try {
            if (!readCover(*cover, b.coverModel)) {
                SPDLOG_WARN("ProjectBrief: CoverModel parse failed ({}); defaulting to Normal",
                            "a member has the wrong type");
                b.coverModel = CoverModel{};
            }
        } catch (const std::exception &e) {
            SPDLOG_WARN("ProjectBrief: CoverModel parse failed ({}); defaulting to Normal", e.what());
            b.coverModel = CoverModel{};
        } catch (...) {
            SPDLOG_WARN("ProjectBrief: CoverModel parse failed (unknown); defaulting to Normal");
            b.coverModel = CoverModel{};
        }
    }
    brief = std::move(b);
}

void to_json(json &j, const ProjectBrief &b) {
    j = json::object();
    j["version"] = b.version;
    j["clientType"] = b.clientType;
    j["createTimeMs"] = b.createTimeMs;
    j["lastModifiedTimeMs"] = b.lastModifiedTimeMs;
    j["durationMs"] = b.durationMs;
    j["clipCount"] = b.clipCount;
    j["draftSize"] = b.draftSize;
    j["timelineScale"] = b.timelineScale;
    j["timelineCursor"] = b.timelineCursor;
    j["latestPageLocalID"] = b.latestPageLocalID;
    j["briefSteps"] = b.briefSteps;
    j["coverModel"] = b.coverModel;
    j["exportSettings"] = b.exportSettings;
    j["draftSource"] = b.draftSource;
    j["validateVersion"] = b.validateVersion;
    j["disableChangeFrame"] = b.disableChangeFrame;
    j["name"] = b.name;
    j["deletedAtMs"] = b.deletedAtMs;
    j["outIdentifierMap"] = json::object();
}

void from_json(const json &j, PageMeta &meta) {
    PageMeta m;
    m.version = valueOr(j, "version", m.version);
    m.clientType = valueOr(j, "clientType", m.clientType);
    m.createTimeMs = valueOr(j, "createTimeMs", m.createTimeMs);
    m.lastModifiedTimeMs = valueOr(j, "lastModifiedTimeMs", m.lastModifiedTimeMs);
    m.thumbnailFileName = valueOr(j, "thumbnailFileName", m.thumbnailFileName);
    m.durationMs = valueOr(j, "durationMs", m.durationMs);
    m.clipCount = valueOr(j, "clipCount", m.clipCount);
    m.draftSize = valueOr(j, "draftSize", m.draftSize);
    m.timelineScale = valueOr(j, "timelineScale", m.timelineScale);
    m.timelineCursor = valueOr(j, "timelineCursor", m.timelineCursor);
    m.mDraftSource = valueOr(j, "mDraftSource", m.mDraftSource);
    m.materialsPrice = valueOr(j, "materialsPrice", m.materialsPrice);
    m.templateId = valueOr(j, "templateId", m.templateId);
    m.templateAuthorId = valueOr(j, "templateAuthorId", m.templateAuthorId);
    m.templateCreationType = valueOr(j, "templateCreationType", m.templateCreationType);
    m.disableChangeFrame = valueOr(j, "disableChangeFrame", m.disableChangeFrame);
    m.serverID = valueOr(j, "serverID", m.serverID);
    m.templateAuthorName = valueOr(j, "templateAuthorName", m.templateAuthorName);
    m.templateUUID = valueOr(j, "templateUUID", m.templateUUID);
    m.templatePrice = valueOr(j, "templatePrice", m.templatePrice);
    readStringArray(j, "steps", m.steps);
    if (const json *cover = findMember(j, "coverModel")) {
        try {
            if (!readCover(*cover, m.coverModel))
                m.coverModel = CoverModel{};
        } catch (...) {
            m.coverModel = CoverModel{};
        }
    }
    if (const json *map = findMember(j, "outIdentifierMap"); map && map->is_object()) {
        for (const auto &[key, value] : map->items()) {
            if (value.is_string())
                m.outIdentifierMap[key] = value.get<std::string>();
            else
                logTypeRepair("outIdentifierMap", fmt::format("has a value for '{}' that is not a string "
                                                              "(type must be string, but is {})",
                                                              key, value.type_name()));
        }
    }
    if (const json *settings = findMember(j, "exportSettings"))
        from_json(*settings, m.exportSettings);
    meta = std::move(m);
}

void to_json(json &j, const PageMeta &m) {
    j = json::object();
    j["version"] = m.version;
    j["clientType"] = m.clientType;
    j["createTimeMs"] = m.createTimeMs;
    j["lastModifiedTimeMs"] = m.lastModifiedTimeMs;
    j["thumbnailFileName"] = m.thumbnailFileName;
    j["steps"] = m.steps;
    j["durationMs"] = m.durationMs;
    j["clipCount"] = m.clipCount;
    j["draftSize"] = m.draftSize;
    j["timelineScale"] = m.timelineScale;
    j["timelineCursor"] = m.timelineCursor;
    j["coverModel"] = m.coverModel;
    j["mDraftSource"] = m.mDraftSource;
    j["materialsPrice"] = m.materialsPrice;
    j["templateId"] = m.templateId;
    j["templateAuthorId"] = m.templateAuthorId;
    j["templateCreationType"] = m.templateCreationType;
    j["disableChangeFrame"] = m.disableChangeFrame;
    j["outIdentifierMap"] = m.outIdentifierMap;
    if (!m.serverID.empty())
        j["serverID"] = m.serverID;
    if (!m.templateAuthorName.empty())
        j["templateAuthorName"] = m.templateAuthorName;
    if (!m.templateUUID.empty())
        j["templateUUID"] = m.templateUUID;
    if (m.templatePrice != 0.0)
        j["templatePrice"] = m.templatePrice;
    j["exportSettings"] = m.exportSettings;
}

void from_json(const json &j, PagesIndexEntry &entry) {
    entry.localID = valueOr(j, "localID", "");
    entry.step = valueOr(j, "step", "");
}

void to_json(json &j, const PagesIndexEntry &entry) {
    j = json::object();
    j["localID"] = entry.localID;
    j["step"] = entry.step;
}

void from_json(const json &j, PagesIndex &index) {
    PagesIndex x;
    x.latestPageLocalID = valueOr(j, "latestPageLocalID", "");
    readRecordArray(j, "pages", x.pages);
    index = std::move(x);
}

void to_json(json &j, const PagesIndex &index) {
    j = json::object();
    j["latestPageLocalID"] = index.latestPageLocalID;
    j["pages"] = writeRecordArray(index.pages);
}

void from_json(const json &j, ProjectConfig &config) {
    config.maxCountInZAxis = valueOr(j, "maxCountInZAxis", ProjectConfig::kDefaultMaxCountInZAxis);
}

void to_json(json &j, const ProjectConfig &config) {
    j = json::object();
    j["maxCountInZAxis"] = config.maxCountInZAxis;
}

} // namespace jx
