#pragma once
// Finds, parses and keeps the effect scripts of the built-in effect bundle:
// one folder per effect id under "BuiltinAssets/Fx", each with its
// "data.json". A missing or unusable script is never an error for a caller:
// it gets no script and treats the effect as a passthrough.
//
// Thread safety: find() may run on the GUI thread and the render threads at
// once; one mutex serialises lookups, file reading and parsing included.
// Entries are never removed or replaced, so a returned script stays valid
// and unchanged for the life of the registry and is read without the lock.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "render/fx/FxScript.h"

namespace jx {

class FxScriptRegistry {
public:
    // The process-wide registry, looking in the bundle beside the executable
    // (or in the folder set by setBundleRootOverride).
    static FxScriptRegistry &instance();

    // A registry of its own; a non-empty bundleRoot is used instead of the
    // lookup beside the executable.
    explicit FxScriptRegistry(std::string bundleRoot = {});
    FxScriptRegistry(const FxScriptRegistry &) = delete;
    FxScriptRegistry &operator=(const FxScriptRegistry &) = delete;

    // The script of an effect id, or null for an empty id, an id that is not a
    // single folder name, or one without a usable script (an answer that is
    // remembered: later changes on disk are not seen).
    const FxScript *find(const std::string &id);

    // False, with one warning for the life of the registry, when no bundle
    // folder is found; start-up asks once so that a missing bundle is said
    // there rather than at the first effect looked up.
    bool checkBundleStaged();

    // The bundle folder beside the executable, else the first
    // "resources/BuiltinAssets/Fx" in it or one of its three nearest
    // ancestors; empty when none exists. The override, when set, wins.
    static std::string locateFxBundleRoot();
    static std::string locateFxBundleRootFrom(const std::string &applicationDir);
    // Where registries without a bundle root of their own look (tests and
    // tools point it at a folder of their own); empty restores the lookup.
    static void setBundleRootOverride(const std::string &root);

private:
    const std::string bundleRoot_; // empty: locateFxBundleRoot() on each miss
    std::mutex mutex_;             // guards scripts_
    std::atomic<bool> missingBundleReported_{false}; // the missing-bundle warning was logged
    std::unordered_map<std::string, std::unique_ptr<FxScript>> scripts_; // null: no usable script
};

} // namespace jx
