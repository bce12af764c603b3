#pragma once
// The one way a file of the program is replaced: project JSON, stores,
// settings, sidecars and downloaded pictures all go through
// replaceFileAtomically.
//
// The content goes to a uniquely named sibling "<target>.tmp.<thread>.<counter>.<clock>",
// which is written in full and flushed to the storage device; optionally the
// previous target is kept as a backup; then the sibling is renamed over the
// target and the folder is synced. A reader therefore sees the old file or the
// new one, never a mixture, and a full disk fails the write before anything
// visible changes. The backup is refreshed the same way (a sibling renamed
// over the old backup), so a failing backup leaves the previous one intact.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>

namespace jx {

struct AtomicWriteOptions {
    // Keep the previous target as "<target><backupSuffix>" (when there was one).
    bool keepBackup = false;
    const char *backupSuffix = ".jxBackupLocal";
    // Create missing parent folders first.
    bool createFolders = false;
    // Name of the caller, the prefix of every logged failure.
    const char *logName = "writeFileAtomically";
};

// Replaces target with bytes. False, with a logged error (and errorText when
// given), when the temporary file cannot be written in full or the rename
// fails; the target is then unchanged and no temporary file is left. A backup
// that cannot be refreshed is a logged warning: the old backup stays as it was
// and the save goes on.
bool replaceFileAtomically(const std::filesystem::path &target, std::string_view bytes,
                           const AtomicWriteOptions &options = {}, std::string *errorText = nullptr);

// Qt form for callers holding QString paths; creates missing parent folders.
bool writeFileAtomically(const QString &path, const QByteArray &content, QString *errorText = nullptr);

// True for a name that replaceFileAtomically gives its temporary siblings.
bool isAtomicWriteTemporaryName(std::string_view fileName);

// Removes the temporary siblings an interrupted write left in `folder` (not
// its sub-folders). Returns how many were removed; failures are logged.
int removeLeftoverTemporaries(const std::filesystem::path &folder);

namespace detail {

// Points at which a test can stop the process, to show what an interrupted
// write leaves on disk.
enum class AtomicWriteStage { TemporaryWritten, BackupRefreshed };
using AtomicWriteStageHook = void (*)(AtomicWriteStage stage, const std::filesystem::path &target);
void setAtomicWriteStageHook(AtomicWriteStageHook hook);

// Failures a test can inject where a real disk is hard to fill on demand:
// the temporary file's write stops half-way with ENOSPC, or the backup
// refresh fails.
enum class AtomicWriteFault { None, TemporaryWriteNoSpace, BackupFails };
void setAtomicWriteFault(AtomicWriteFault fault);

// The temporary sibling suffix for one call, from its three fields.
std::string atomicTemporarySuffix(std::uint64_t threadHash, std::uint64_t counter, std::uint32_t clockLow);

} // namespace detail

} // namespace jx
