#pragma once
// File-system work of the home page on project folders: which folders may
// be removed at all, their removal with retries, the purge of folders moved
// aside, and the recursive copy of a duplicate.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "utils/FileDeleteRetry.h"

namespace jx {

// A project folder may be removed only when it lies directly in one of the
// projects roots (after resolving links and ".."), is not itself a link, and
// is neither a root nor the data root or an ancestor of a projects root.
// Anything else (a path handed over from a damaged index, "/", the user's
// home) is refused. A path where nothing exists is accepted: there is
// nothing to remove.
bool isRemovableProjectFolder(const std::filesystem::path &dir, const std::vector<std::filesystem::path> &roots,
                              std::string *whyNot = nullptr);

// Removes the folder: outright, else moved aside as ".deleting_<ms>_<n>" in
// its parent, else retried 8 times with pauses of 75 ms doubling up to 1 s.
// True when no folder is left at the path.
bool removeProjectDirWithRetry(const std::filesystem::path &dir, const FileDeleteOps &ops);

// Removes every ".deleting_*" folder directly inside the save root; errors
// leave the remnant for a later call.
void purgeDeletionResidue(const std::filesystem::path &saveRoot, const FileDeleteOps &ops);

// Copies a folder tree into an existing empty target. Replaceable so tests
// can fail a copy half-way.
using FolderCopyFn = std::function<std::error_code(const std::filesystem::path &from, const std::filesystem::path &to)>;
std::error_code copyFolderTree(const std::filesystem::path &from, const std::filesystem::path &to);

// Weakly canonical path as UTF-8, else the absolute path, else the path as
// given: the key that tells project folders apart.
std::string projectKeyOf(const std::filesystem::path &dir);

} // namespace jx
