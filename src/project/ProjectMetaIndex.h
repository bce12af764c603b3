#pragma once
// The list of known projects the home page starts from: project id (the
// folder name) and folder, kept in "project_meta_info.json" in the data root.
// The roots are scanned only when the index is missing or unusable.

#include <filesystem>
#include <string>
#include <vector>

namespace jx {

class ProjectMetaIndex {
public:
    struct Entry {
        std::string id;
        std::filesystem::path dir;
        bool operator==(const Entry &) const = default;
    };

    // True when the index file was read and holds a "projects" array. A file
    // that cannot be parsed is moved aside (".corrupt.<ms>") and gives false.
    bool load();
    bool save() const;

    // Lists the immediate child folders holding "brief.json" under each root;
    // a later root wins for the same id. A listing that fails midway ends that
    // root with a logged warning.
    void rebuildFromDisk(const std::vector<std::filesystem::path> &roots);

    void upsert(const Entry &entry);
    void remove(const std::string &id);

    const std::vector<Entry> &entries() const { return entries_; }

    static std::filesystem::path indexFilePath();
    // The file's place in earlier versions, moved to indexFilePath() on load.
    static std::filesystem::path legacyIndexFilePath();

private:
    std::vector<Entry> entries_;
};

} // namespace jx
