#pragma once
// Where the program keeps its per-user files and finds its built-in assets.

#include <filesystem>

#include <QString>

namespace jx {

// The per-user data root (preferences, .env, home index, Projects, Logs,
// Crashes): Qt's application-local data location, else "JX" in the temporary
// folder. Computed on each call, not created.
std::filesystem::path dataRootDir();

// "Logs" in "JX" of the temporary folder; created (errors ignored) and returned.
std::filesystem::path fallbackLogsDir();

// Absolute folder of a built-in asset category ("DefaultText", ...): first
// "builtinassets/<name>" beside the executable, then "resources/builtinassets/<name>"
// in the executable's folder or one of its three nearest parents. Empty when
// none exists.
QString builtinAssetRoot(const QString &name);
// The same lookup from a given executable folder.
QString builtinAssetRootIn(const QString &appDir, const QString &name);

} // namespace jx
