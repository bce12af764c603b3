#pragma once
// Where the editing session keeps its autosave snapshots, and the checks that
// keep a snapshot name coming from the UI inside that folder.

#include <QString>

namespace jx::detail {

// The user's cache location followed by "/jx/sessions"; empty when the system
// reports no cache location.
QString sessionsFolder();

// A project uuid usable as a snapshot file name: 1 to 128 characters of
// letters, digits, '-', '_' and '.', and not made of dots only. Anything else
// (separators, "..", control characters) could name a file elsewhere.
bool isWellFormedSnapshotKey(const QString &uuid);

// "<folder>/<uuid>.autosave.jxproj"; empty when the folder is empty or the
// uuid is not well formed.
QString snapshotPathIn(const QString &folder, const QString &uuid);

// True when `path` names an entry directly inside `folder` once both are made
// absolute and cleaned (symbolic links of existing parents resolved).
bool isDirectlyInsideFolder(const QString &path, const QString &folder);

} // namespace jx::detail
