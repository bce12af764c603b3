#pragma once
// The project folder on disk: naming and creating a new project folder with
// its fixed sub-folders and first files, opening an existing folder, reading
// the page's latest step and writing it back together with the page meta, the
// brief and the brief step that mirror it.
//
// Layout (relative to the project folder):
//   brief.json, Config.json, Asset/, Music/Built-in/, Music/Custom/,
//   SoundEffect/, Filter/, Font/, Voice/, BriefSteps/<t>.json, Denoise/,
//   <pageId>/meta.json, <pageId>/Steps/<t>.json, and on demand Proxy/,
//   Reversed/, Thumb/.
// A page keeps one live step file: saving rewrites the last step named by the
// page meta and shortens the list to that one name.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "project/PageState.h"
#include "project/ProjectBrief.h"

namespace jx {

class ProjectFileManager {
public:
    using Clock = std::function<int64_t()>; // ms since the Unix epoch

    ProjectFileManager();

    // Creates root, the fixed sub-folders, the page folder and its "Steps";
    // folders that exist already are fine.
    bool createDirectoryStructure();

    // Makes a new project folder in `parent`, named by the current time in ms;
    // a folder that exists already is never reused: the next free number is
    // taken. `name` only appears in the log.
    bool createProject(const std::filesystem::path &parent, const std::string &name, int renderRatioWidth,
                       int renderRatioHeight);
    bool writeInitialProjectFiles(int renderRatioWidth, int renderRatioHeight);

    // Reads brief, page meta and configuration of an existing folder.
    bool openProject(const std::filesystem::path &folder);

    // The page's latest step (the last name in the page meta's steps).
    std::optional<PageState> loadLatestState();

    // Writes the page to its live step file, then page meta, brief and brief
    // step. Refused (false) when the project folder itself is gone: a save
    // never builds a partial project out of the leftovers.
    bool saveStep(const PageState &page, bool preserveModifiedTime);
    // True while the project folder exists.
    bool rootExists() const;
    // Moves the project to `newRoot` (with makeFolders, the folder, its
    // sub-folders and the page folder are made there); the next saveStep
    // writes the whole project into it. False, with the project left where
    // it was, when the folders cannot be made.
    bool relocate(const std::filesystem::path &newRoot, bool makeFolders = true);
    bool writePageMeta();
    bool writeBriefStep();

    const std::filesystem::path &root() const { return root_; }
    const std::string &pageId() const { return pageId_; }
    std::filesystem::path pageDir() const { return root_ / pageId_; }
    ProjectBrief &brief() { return brief_; }
    const ProjectBrief &brief() const { return brief_; }
    PageMeta &pageMeta() { return pageMeta_; }
    const PageMeta &pageMeta() const { return pageMeta_; }
    int maxCountInZAxis() const { return maxCountInZAxis_; }

    // On-demand folders of a project folder. proxyDir and reversedDir are
    // created (errors ignored: the caller's own write then fails and reports).
    static std::filesystem::path customMusicDir(const std::filesystem::path &folder);
    static std::filesystem::path proxyDir(const std::filesystem::path &folder);
    static std::filesystem::path reversedDir(const std::filesystem::path &folder);
    // Created; on failure `ec` is set and the path is still returned.
    static std::filesystem::path thumbDir(const std::filesystem::path &folder, std::error_code &ec);
    // Created; empty (with a logged error) when the folder cannot be created.
    static std::filesystem::path thumbDir(const std::filesystem::path &folder);

    // Time source of folder and step names; tests fix it.
    void setClock(Clock clock) { clock_ = std::move(clock); }

private:
    int64_t nowMs() const;
    std::string rootText() const;

    std::filesystem::path root_;
    std::string pageId_;
    ProjectBrief brief_;
    PageMeta pageMeta_;
    int maxCountInZAxis_ = ProjectConfig::kDefaultMaxCountInZAxis;
    Clock clock_;
};

// The JSON object a save writes to the page's step file: paths under `root`
// stored relative to it, and for pages of version 138 and later each
// junction's transition on the slice before it. Throws what to_json throws.
nlohmann::json stepFileJson(const PageState &page, const std::filesystem::path &root);

// The folder joined with "Asset" (not created).
std::filesystem::path projectAssetDir(const std::filesystem::path &folder);

// A random version-4 UUID in upper-case hexadecimal, 36 characters.
std::string newPageId();

// Author of a shared project package, as the package configuration stores it.
struct ProjectConfigAuthor {
    int64_t id = 0;
    std::string username;
    std::string nickname;
    std::string avatar;
    std::string userChannel;
    std::string deviceUUID;
};

struct ProjectConfigSecret {
    std::string key;
    std::string ivKey;
};

// Writes the encrypted package configuration "<folder>/config/.projectConfig".
// Nothing is written (and nothing returned) when the author is anonymous, the
// configuration cannot be encrypted, or the file cannot be written.
std::optional<std::filesystem::path> writeProjectConfig(const std::filesystem::path &folder,
                                                        const ProjectConfigAuthor &author, bool protectMode,
                                                        const std::optional<ProjectConfigSecret> &secret);

// The compact JSON text that writeProjectConfig encrypts.
std::string projectConfigText(const ProjectConfigAuthor &author, bool protectMode,
                              const std::optional<ProjectConfigSecret> &secret);

// The configuration text is encrypted with AES-128-CBC and PKCS#7 padding
// under the build's package configuration key and IV; a build without secrets
// writes no configuration. Tests may replace the encryption; nullptr restores
// the build's.
using ProjectConfigEncryptor = std::function<std::optional<std::vector<uint8_t>>(const std::string &plain)>;
void setProjectConfigEncryptor(ProjectConfigEncryptor encryptor);

} // namespace jx
