#include "render/fx/FxScriptRegistry.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <QCoreApplication>

#include "render/fx/BundleFolder.h"
#include "utils/Log.h"

namespace jx {

namespace {

std::mutex gOverrideMutex;
std::string gBundleRootOverride; // guarded by gOverrideMutex

// An id names one folder of the bundle: anything that could name another
// place (a separator, a drive, the folder itself or its parent) has no script.
bool isSingleFolderName(const std::string &id) {
    return id != "." && id != ".." && id.find_first_of("/\\:") == std::string::npos &&
           id.find('\0') == std::string::npos;
}

std::string readWholeFile(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? std::string() : text;
}

} // namespace

FxScriptRegistry &FxScriptRegistry::instance() {
    static FxScriptRegistry registry;
    return registry;
}

FxScriptRegistry::FxScriptRegistry(std::string bundleRoot) : bundleRoot_(std::move(bundleRoot)) {}

void FxScriptRegistry::setBundleRootOverride(const std::string &root) {
    std::lock_guard lock(gOverrideMutex);
    gBundleRootOverride = root;
}

std::string FxScriptRegistry::locateFxBundleRootFrom(const std::string &applicationDir) {
    return locateBundleFolderFrom(applicationDir, "BuiltinAssets/Fx");
}

std::string FxScriptRegistry::locateFxBundleRoot() {
    {
        std::lock_guard lock(gOverrideMutex);
        if (!gBundleRootOverride.empty()) return gBundleRootOverride;
    }
    return locateFxBundleRootFrom(QCoreApplication::applicationDirPath().toStdString());
}

bool FxScriptRegistry::checkBundleStaged() {
    if (!(bundleRoot_.empty() ? locateFxBundleRoot() : bundleRoot_).empty()) return true;
    if (!missingBundleReported_.exchange(true))
        SPDLOG_WARN("fx registry: bundle not staged, scripted effects degrade to passthrough");
    return false;
}

const FxScript *FxScriptRegistry::find(const std::string &id) {
    namespace fs = std::filesystem;
    if (id.empty()) return nullptr;
    std::lock_guard lock(mutex_);
    if (const auto it = scripts_.find(id); it != scripts_.end()) return it->second.get();
    std::unique_ptr<FxScript> &entry = scripts_[id]; // null until a script loads

    const std::string root = bundleRoot_.empty() ? locateFxBundleRoot() : bundleRoot_;
    if (root.empty()) {
        // Every effect misses for the same reason: the user's log says it once.
        if (!missingBundleReported_.exchange(true))
            SPDLOG_WARN("fx registry: bundle not staged, '{}' and every other scripted effect degrade to passthrough",
                        id);
        else
            SPDLOG_DEBUG("fx registry: bundle not staged, '{}' degrades to passthrough", id);
        return nullptr;
    }
    std::error_code ec;
    const fs::path folder = isSingleFolderName(id) ? fs::absolute(fs::path(root) / id, ec) : fs::path();
    if (folder.empty() || !fs::is_regular_file(folder / "data.json", ec)) {
        SPDLOG_DEBUG("fx registry: no data.json for '{}', passthrough", id);
        return nullptr;
    }
    std::optional<FxScript> script = parseFxScript(readWholeFile(folder / "data.json"), id);
    if (!script || !script->hasEffectAdjusts) return nullptr; // the parser said why, if anything
    script->folder = folder.string();
    entry = std::make_unique<FxScript>(std::move(*script));
    SPDLOG_INFO("fx registry: loaded '{}' ({} layers)", id, entry->layers.size());
    return entry.get();
}

} // namespace jx
