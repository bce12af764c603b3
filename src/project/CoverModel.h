#pragma once
// The project cover as the brief and each page meta store it, and the guard
// that keeps cover file names inside the project's "Cover" folder.

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace jx {

// Kind of a project cover; also the int passed to QML.
enum class CoverType : int {
    Normal = 0,   // none chosen: generated from the first main-track clip
    Timeline = 1, // the timeline frame at timestampUs
    Photo = 2,    // a user image pinned in the project's "Cover" folder
};

struct CoverModel {
    int type = static_cast<int>(CoverType::Normal); // a CoverType code
    int64_t timestampUs = 0;
    // Cover type -> bare file name inside the "Cover" folder; never a path.
    std::map<int, std::string> typeFilenameMap;

    bool operator==(const CoverModel &) const = default;
};

// Folder of the project holding the cover images.
inline constexpr const char *kCoverFolderName = "Cover";

// True when the text can only name a file directly inside one folder: not
// empty, valid UTF-8, its own last path component, none of '/', '\\', ':' or
// NUL, and neither "." nor "..".
bool isSafeCoverFileName(const std::string &text);

// Reads a cover, dropping unsafe file names and turning the legacy
// "customImageFile" of older files into a Photo cover. While a project
// directory scope is open, the legacy image is copied from the project
// folder into its "Cover" folder (never overwriting).
void from_json(const nlohmann::json &j, CoverModel &cover);
void to_json(nlohmann::json &j, const CoverModel &cover);

} // namespace jx
