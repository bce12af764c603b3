#include "project/ProjectFileManager.h"

#include "utils/Aes128Cbc.h"
#include "utils/AtomicFileWrite.h"
#include "utils/BuildSecrets.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <random>

#include "project/JsonFieldAccess.h"
#include "project/RecordFile.h"
#include "utils/Log.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

constexpr int kPageStoresOutgoingTransitionsVersion = 138;
// Create attempts before a new project gives up on finding a free folder name.
constexpr int kMaxFolderNameAttempts = 1000;

int64_t systemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string stepNameFor(int64_t t) { return "Steps/" + std::to_string(t) + ".json"; }
std::string briefStepNameFor(int64_t t) { return "BriefSteps/" + std::to_string(t) + ".json"; }

// A step name from the page meta or the brief: a relative '/'-separated path
// that stays inside the folder it is joined to (no absolute path, no "..",
// no drive or backslash form, no empty file name).
bool isContainedStepName(const std::string &name) {
    if (name.empty() || name.front() == '/' || name.back() == '/' ||
        name.find_first_of(std::string_view("\\\0", 2)) != std::string::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view component = std::string_view(name).substr(start, end - start);
        if (component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Every name valid, or a logged error naming the first bad one.
bool stepNamesContained(const std::vector<std::string> &names, const char *what, const fs::path &root) {
    for (const std::string &name : names)
        if (!isContainedStepName(name)) {
            SPDLOG_ERROR("Project '{}' names a {} '{}' outside its folder; the project is not opened", root.string(),
                         what, name);
            return false;
        }
    return true;
}

PagesIndex pagesIndexFor(const std::string &pageId, const std::string &stepName) {
    PagesIndex index;
    index.latestPageLocalID = pageId;
    index.pages.push_back(PagesIndexEntry{pageId, "/" + pageId + "/" + stepName});
    return index;
}

// A record writer that fails (out of memory, a bug) fails the save, never the caller.
template <typename T>
bool writeRecord(const fs::path &path, const T &record) {
    try {
        return writeRecordFile(path, record);
    } catch (const std::exception &e) {
        SPDLOG_ERROR("ProjectFileManager: cannot write '{}': {}", path.string(), e.what());
        return false;
    }
}

// Writes a page state (step file) with paths under the project stored relative to it.
bool writePageFile(const fs::path &path, const PageState &page, const std::string &rootText) {
    ScopedProjectDirectory scope(rootText);
    return writeRecord(path, page);
}

std::mutex &encryptorMutex() {
    static std::mutex m;
    return m;
}

ProjectConfigEncryptor &encryptorSlot() {
    static ProjectConfigEncryptor encryptor;
    return encryptor;
}

// AES-128-CBC under the build's package configuration key; nothing when the
// build carries no secrets.
std::optional<std::vector<uint8_t>> encryptWithBuildKey(const std::string &plain) {
    if (!hasBuildSecrets()) return std::nullopt;
    const std::string_view key = packageConfigKeyString();
    const std::string_view iv = packageConfigIvString();
    if (key.size() < kAesBlockSize || iv.size() < kAesBlockSize) return std::nullopt;
    return aes128CbcPkcs7Encrypt(ByteVector(plain.begin(), plain.end()), reinterpret_cast<const uint8_t *>(key.data()),
                                 reinterpret_cast<const uint8_t *>(iv.data()));
}

} // namespace

ProjectFileManager::ProjectFileManager() : clock_(systemNowMs) {}

int64_t ProjectFileManager::nowMs() const { return clock_ ? clock_() : systemNowMs(); }

std::string ProjectFileManager::rootText() const {
    std::string text = root_.generic_string();
    for (char &c : text)
        if (c == '\\')
            c = '/';
    return text;
}

bool ProjectFileManager::createDirectoryStructure() {
    const fs::path dirs[] = {
        root_,
        root_ / "Asset",
        root_ / "Music" / "Built-in",
        root_ / "Music" / "Custom",
        root_ / "SoundEffect",
        root_ / "Filter",
        root_ / "Font",
        root_ / "Voice",
        root_ / "BriefSteps",
        root_ / "Denoise",
        root_ / pageId_,
        root_ / pageId_ / "Steps",
    };
    for (const fs::path &dir : dirs) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) {
            SPDLOG_ERROR("Failed to create directory: '{}' ({})", dir.string(), ec.message());
            return false;
        }
    }
    return true;
}

bool ProjectFileManager::createProject(const fs::path &parent, const std::string &name, int renderRatioWidth,
                                       int renderRatioHeight) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        SPDLOG_ERROR("Failed to create directory: '{}' ({})", parent.string(), ec.message());
        SPDLOG_ERROR("Failed to create project directory structure at '{}'", parent.string());
        return false;
    }
    // The folder is claimed with a non-recursive create, so two projects made
    // in the same millisecond never share (and overwrite) one folder.
    const int64_t t = nowMs();
    fs::path claimed;
    for (int attempt = 0; attempt < kMaxFolderNameAttempts && claimed.empty(); ++attempt) {
        const fs::path candidate = parent / std::to_string(t + attempt);
        if (fs::create_directory(candidate, ec))
            claimed = candidate;
        else if (ec && ec != std::errc::file_exists) {
            SPDLOG_ERROR("Failed to create directory: '{}' ({})", candidate.string(), ec.message());
            SPDLOG_ERROR("Failed to create project directory structure at '{}'", candidate.string());
            return false;
        }
    }
    if (claimed.empty()) {
        SPDLOG_ERROR("Failed to create project directory structure at '{}': no free folder name from {}",
                     parent.string(), t);
        return false;
    }
    root_ = claimed;
    pageId_ = newPageId();
    if (!createDirectoryStructure()) {
        SPDLOG_ERROR("Failed to create project directory structure at '{}'", root_.string());
        return false;
    }
    if (!writeInitialProjectFiles(renderRatioWidth, renderRatioHeight)) {
        SPDLOG_ERROR("Failed to write initial project files");
        return false;
    }
    SPDLOG_INFO("Project created: '{}' at '{}'", name, root_.string());
    return true;
}

bool ProjectFileManager::writeInitialProjectFiles(int renderRatioWidth, int renderRatioHeight) {
    const int64_t t = nowMs();
    const std::string stepName = stepNameFor(t);
    const std::string briefStepName = briefStepNameFor(t);

    PageState page;
    page.clientType = 5;
    page.renderRatioWidth = renderRatioWidth;
    page.renderRatioHeight = renderRatioHeight;
    page.ensureDefaultTracks();
    if (!writePageFile(root_ / pageId_ / stepName, page, rootText()))
        return false;

    pageMeta_ = PageMeta{};
    pageMeta_.version = 1;
    pageMeta_.clientType = 5;
    pageMeta_.createTimeMs = t;
    pageMeta_.lastModifiedTimeMs = t;
    pageMeta_.steps = {stepName};
    if (!writePageMeta())
        return false;

    if (!writeRecord(root_ / briefStepName, pagesIndexFor(pageId_, stepName)))
        return false;

    brief_ = ProjectBrief{};
    brief_.version = 101;
    brief_.clientType = 5;
    brief_.createTimeMs = t;
    brief_.lastModifiedTimeMs = t;
    brief_.latestPageLocalID = pageId_;
    brief_.briefSteps = {briefStepName};
    if (!writeRecord(root_ / "brief.json", brief_))
        return false;

    maxCountInZAxis_ = ProjectConfig::kDefaultMaxCountInZAxis;
    return writeRecord(root_ / "Config.json", ProjectConfig{maxCountInZAxis_});
}

bool ProjectFileManager::openProject(const fs::path &folder) {
    root_ = folder;
    ProjectBrief brief;
    if (!readRecordFile(root_ / "brief.json", brief)) {
        SPDLOG_ERROR("Failed to read brief.json from '{}'", root_.string());
        return false;
    }
    brief_ = std::move(brief);
    pageId_ = brief_.latestPageLocalID;
    // The page id names a folder inside the project: refuse anything that
    // would lead elsewhere.
    if (pageId_.empty() || pageId_ == "." || pageId_ == ".." ||
        pageId_.find_first_of("/\\") != std::string::npos) {
        if (!pageId_.empty())
            SPDLOG_ERROR("Project '{}' names an invalid page folder '{}'", root_.string(), pageId_);
        SPDLOG_ERROR("No page found in project '{}'", root_.string());
        return false;
    }
    PageMeta meta;
    if (!readRecordFile(root_ / pageId_ / "meta.json", meta)) {
        SPDLOG_ERROR("Failed to read meta.json for page '{}'", pageId_);
        return false;
    }
    if (!stepNamesContained(brief_.briefSteps, "brief step", root_) ||
        !stepNamesContained(meta.steps, "step", root_))
        return false;
    pageMeta_ = std::move(meta);
    // Temporary files of saves that were cut short are of no further use.
    for (const fs::path &dir : {root_, root_ / "BriefSteps", pageDir(), pageDir() / "Steps"})
        removeLeftoverTemporaries(dir);

    // A missing or unreadable configuration keeps the current value.
    ProjectConfig config;
    if (readRecordFile(root_ / "Config.json", config))
        maxCountInZAxis_ = config.maxCountInZAxis;
    SPDLOG_INFO("Project opened: '{}'", root_.string());
    return true;
}

std::optional<PageState> ProjectFileManager::loadLatestState() {
    if (pageMeta_.steps.empty()) {
        SPDLOG_ERROR("No steps found in page meta");
        return std::nullopt;
    }
    const fs::path path = root_ / pageId_ / pageMeta_.steps.back();
    PageState page;
    bool ok = false;
    {
        ScopedProjectDirectory scope(rootText());
        ok = readRecordFile(path, page);
    }
    if (!ok) {
        SPDLOG_ERROR("Failed to read latest step: '{}'", path.string());
        return std::nullopt;
    }
    return page;
}

bool ProjectFileManager::rootExists() const {
    std::error_code ec;
    return !root_.empty() && fs::is_directory(root_, ec);
}

bool ProjectFileManager::relocate(const fs::path &newRoot, bool makeFolders) {
    const fs::path oldRoot = root_;
    root_ = newRoot;
    if (makeFolders && !createDirectoryStructure()) {
        SPDLOG_ERROR("ProjectFileManager::relocate: cannot make the project folder '{}'", newRoot.string());
        root_ = oldRoot;
        return false;
    }
    SPDLOG_INFO("ProjectFileManager::relocate: project moves from '{}' to '{}'", oldRoot.string(), newRoot.string());
    return true;
}

bool ProjectFileManager::saveStep(const PageState &page, bool preserveModifiedTime) {
    if (!rootExists()) {
        SPDLOG_ERROR("ProjectFileManager::saveStep: the project folder '{}' no longer exists; nothing written",
                     root_.string());
        return false;
    }
    const std::string stepName = pageMeta_.steps.empty() ? stepNameFor(nowMs()) : pageMeta_.steps.back();
    const fs::path path = root_ / pageId_ / stepName;

    bool written = false;
    try {
        written = writeJsonObjectFile(path, stepFileJson(page, root_));
    } catch (const std::exception &e) {
        SPDLOG_ERROR("ProjectFileManager: cannot write '{}': {}", path.string(), e.what());
    }
    if (!written) {
        SPDLOG_ERROR("Failed to save step: '{}'", path.string());
        return false;
    }

    pageMeta_.steps = {stepName};
    if (!preserveModifiedTime)
        pageMeta_.lastModifiedTimeMs = nowMs();
    if (!writePageMeta())
        return false;

    if (!preserveModifiedTime)
        brief_.lastModifiedTimeMs = pageMeta_.lastModifiedTimeMs;
    brief_.durationMs = page.mDurationMs;
    brief_.clipCount = page.videoTracks.empty() ? 0 : static_cast<int>(page.videoTracks.front().items.size());
    if (!writeRecord(root_ / "brief.json", brief_))
        return false;

    pageMeta_.durationMs = brief_.durationMs;
    pageMeta_.clipCount = brief_.clipCount;
    pageMeta_.draftSize = brief_.draftSize;
    pageMeta_.timelineScale = brief_.timelineScale;
    pageMeta_.timelineCursor = brief_.timelineCursor;
    pageMeta_.coverModel = brief_.coverModel;
    pageMeta_.mDraftSource = brief_.draftSource;
    if (writePageMeta() && writeBriefStep()) {
        SPDLOG_INFO("Step saved: '{}'", path.string());
        return true;
    }
    return false;
}

bool ProjectFileManager::writePageMeta() { return writeRecord(root_ / pageId_ / "meta.json", pageMeta_); }

bool ProjectFileManager::writeBriefStep() {
    if (pageMeta_.steps.empty())
        return false;
    const std::string name = brief_.briefSteps.empty() ? briefStepNameFor(nowMs()) : brief_.briefSteps.back();
    if (!writeRecord(root_ / name, pagesIndexFor(pageId_, pageMeta_.steps.back())))
        return false;
    // "brief.json" on disk picks the name up with the next save, which writes
    // the brief before the brief step.
    brief_.briefSteps = {name};
    return true;
}

fs::path ProjectFileManager::customMusicDir(const fs::path &folder) { return folder / "Music" / "Custom"; }

fs::path ProjectFileManager::proxyDir(const fs::path &folder) {
    fs::path dir = folder / "Proxy";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

fs::path ProjectFileManager::reversedDir(const fs::path &folder) {
    fs::path dir = folder / "Reversed";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

fs::path ProjectFileManager::thumbDir(const fs::path &folder, std::error_code &ec) {
    fs::path dir = folder / "Thumb";
    ec.clear();
    fs::create_directories(dir, ec);
    return dir;
}

fs::path ProjectFileManager::thumbDir(const fs::path &folder) {
    std::error_code ec;
    fs::path dir = thumbDir(folder, ec);
    if (ec) {
        SPDLOG_ERROR("ProjectFileManager::thumbDir: create_directories('{}') failed: {}", dir.string(), ec.message());
        return {};
    }
    return dir;
}

nlohmann::json stepFileJson(const PageState &page, const fs::path &root) {
    std::string rootText = root.generic_string();
    std::replace(rootText.begin(), rootText.end(), '\\', '/');
    ScopedProjectDirectory scope(rootText);
    nlohmann::json object;
    if (page.version < kPageStoresOutgoingTransitionsVersion) {
        to_json(object, page);
    } else {
        // Files of these versions keep a junction's transition on the slice
        // before it; the page being edited keeps the incoming placement.
        PageState stored = page;
        stored.moveTransitionsToOutgoingSlices();
        to_json(object, stored);
    }
    return object;
}

fs::path projectAssetDir(const fs::path &folder) { return folder / "Asset"; }

std::string newPageId() {
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::lock_guard<std::mutex> lock(mutex);
    std::string id(36, '-');
    for (int i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        id[static_cast<size_t>(i)] = kHex[generator() >> 28];
    }
    id[14] = '4';
    id[19] = kHex[(generator() >> 30) + 8];
    return id;
}

std::string projectConfigText(const ProjectConfigAuthor &author, bool protectMode,
                              const std::optional<ProjectConfigSecret> &secret) {
    nlohmann::json config;
    config["hideAuthor"] = false;
    config["protectMode"] = protectMode;
    config["deviceUUID"] = author.deviceUUID;
    config["uniqueId"] = "";
    if (secret)
        config["secret"] = {{"key", secret->key}, {"ivKey", secret->ivKey}};
    else
        config["secret"] = nullptr;
    config["author"] = {
        {"id", author.id},
        {"username", author.username},
        {"nickname", author.nickname.empty() ? author.username : author.nickname},
        {"avatar", author.avatar},
        {"userChannel", author.userChannel},
    };
    return config.dump();
}

void setProjectConfigEncryptor(ProjectConfigEncryptor encryptor) {
    std::lock_guard<std::mutex> lock(encryptorMutex());
    encryptorSlot() = std::move(encryptor);
}

std::optional<fs::path> writeProjectConfig(const fs::path &folder, const ProjectConfigAuthor &author,
                                           bool protectMode, const std::optional<ProjectConfigSecret> &secret) {
    if (author.id == 0 && author.username.empty() && author.nickname.empty())
        return std::nullopt;

    std::string text;
    try {
        text = projectConfigText(author, protectMode, secret);
    } catch (const std::exception &e) { // a text that is not UTF-8
        SPDLOG_ERROR("writeProjectConfig: cannot serialise the configuration: {}", e.what());
        return std::nullopt;
    }
    ProjectConfigEncryptor encryptor;
    {
        std::lock_guard<std::mutex> lock(encryptorMutex());
        encryptor = encryptorSlot();
    }
    // Never written in the clear: without the build's key there is no file.
    const std::optional<std::vector<uint8_t>> bytes = encryptor ? encryptor(text) : encryptWithBuildKey(text);
    if (!bytes) {
        SPDLOG_ERROR("writeProjectConfig: the package configuration cannot be encrypted in this build");
        return std::nullopt;
    }

    const fs::path file = folder / "config" / ".projectConfig";
    AtomicWriteOptions options;
    options.createFolders = true;
    options.logName = "writeProjectConfig";
    if (!replaceFileAtomically(
            file, std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()), options))
        return std::nullopt;
    return file;
}

} // namespace jx
