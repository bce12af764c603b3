#pragma once
// Lists the autosave snapshots that editing sessions left behind without a
// clean save, so the UI can offer to recover or discard them.

#include <QString>
#include <QVariantList>
#include <QtGlobal>

namespace jx {

// Snapshot files are "<project uuid>.autosave.jxproj".
inline constexpr const char *kAutosaveSnapshotSuffix = ".autosave.jxproj";
// Snapshots older than this (14 days) are not offered; they are not deleted here.
inline constexpr qint64 kUnfinishedSessionMaxAgeMs = 1209600000;

// Scans folderPath for snapshots, newest first. Each element is a QVariantMap
// with the QString keys "uuid", "snapshotPath", "originalPath", "projectName"
// and "savedAt" (the file's modification time, UTC, ISO 8601 with "Z").
// openProjectUuid (may be empty) is the project open in the editor: its own
// snapshot is left out while the folder it names is gone. nowMs below 1 means
// the current time. Bad snapshots are skipped; no file is changed.
QVariantList scanUnfinishedSessionSnapshots(const QString &folderPath, const QString &openProjectUuid, qint64 nowMs);

} // namespace jx
