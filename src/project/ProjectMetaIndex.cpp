#include "project/ProjectMetaIndex.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/DataRoot.h"
#include "utils/JsonFile.h"
#include "utils/Log.h"

namespace jx {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

void migrateLegacyIndexFileIfPresent() {
    const fs::path legacy = ProjectMetaIndex::legacyIndexFilePath();
    const fs::path index = ProjectMetaIndex::indexFilePath();
    std::error_code ec;
    if (!fs::exists(legacy, ec) || ec) return;
    if (fs::exists(index, ec) || ec) return;
    fs::rename(legacy, index, ec);
    if (ec)
        SPDLOG_WARN("ProjectMetaIndex: legacy index migration '{}' -> '{}' failed: {}", legacy.string(),
                    index.string(), ec.message());
    else SPDLOG_INFO("ProjectMetaIndex: migrated legacy index '{}' -> '{}'", legacy.string(), index.string());
}

// Text of a member that holds a string; empty for anything else.
std::string textMember(const json &element, const char *key) {
    if (!element.is_object()) return {};
    const auto it = element.find(key);
    return (it != element.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

} // namespace

fs::path ProjectMetaIndex::indexFilePath() { return dataRootDir() / "project_meta_info.json"; }

fs::path ProjectMetaIndex::legacyIndexFilePath() { return dataRootDir() / "Projects" / "project_meta_info.json"; }

bool ProjectMetaIndex::load() {
    migrateLegacyIndexFileIfPresent();
    const fs::path path = indexFilePath();
    std::error_code ec;
    if (!fs::exists(path, ec) || ec) return false;

    const auto doc = readJsonFromFile(path);
    if (!doc) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        const fs::path aside = path.string() + ".corrupt." + std::to_string(ms);
        fs::rename(path, aside, ec);
        if (ec) SPDLOG_WARN("ProjectMetaIndex::load: backup of corrupt '{}' failed: {}", path.string(), ec.message());
        return false;
    }

    entries_.clear();
    if (!doc->is_object()) return false;
    const auto projects = doc->find("projects");
    if (projects == doc->end() || !projects->is_array()) return false;
    for (const json &element : *projects) {
        Entry entry{textMember(element, "id"), fs::path(textMember(element, "dir"))};
        if (!entry.id.empty() && !entry.dir.empty()) entries_.push_back(std::move(entry));
    }
    SPDLOG_INFO("ProjectMetaIndex::load: {} entries from '{}'", entries_.size(), path.string());
    return true;
}

bool ProjectMetaIndex::save() const {
    const fs::path path = indexFilePath();
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        SPDLOG_WARN("ProjectMetaIndex::save: create_directories failed: {}", ec.message());
        return false;
    }
    json projects = json::array();
    for (const Entry &e : entries_) projects.push_back({{"id", e.id}, {"dir", e.dir.string()}});
    const json doc = {{"schemaVersion", 1}, {"projects", std::move(projects)}};
    if (!writeJsonToFile(path, doc)) {
        SPDLOG_WARN("ProjectMetaIndex::save: writeJsonToFile failed for '{}'", path.string());
        return false;
    }
    return true;
}

void ProjectMetaIndex::rebuildFromDisk(const std::vector<fs::path> &roots) {
    entries_.clear();
    for (const fs::path &root : roots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        fs::directory_iterator it(root, ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code probe;
            if (!it->is_directory(probe) || !fs::exists(it->path() / "brief.json", probe)) continue;
            upsert({it->path().filename().string(), it->path()});
        }
        // A listing that breaks off midway keeps what it found so far: the
        // home page must still open, and the next rebuild tries again.
        if (ec)
            SPDLOG_WARN("ProjectMetaIndex::rebuildFromDisk: listing '{}' stopped: {}", root.string(), ec.message());
    }
    SPDLOG_INFO("ProjectMetaIndex::rebuildFromDisk: found {} entries across {} root(s)", entries_.size(),
                roots.size());
}

void ProjectMetaIndex::upsert(const Entry &entry) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.id == entry.id; });
    if (it != entries_.end()) it->dir = entry.dir;
    else entries_.push_back(entry);
}

void ProjectMetaIndex::remove(const std::string &id) {
    std::erase_if(entries_, [&](const Entry &e) { return e.id == id; });
}

} // namespace jx
