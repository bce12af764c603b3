#pragma once
// Writes a new zip archive from an ordered manifest of (file on disk, name in
// the archive) pairs, deflated, with traditional PKWARE encryption when a
// password is given.
//
// The archive is written under a temporary name beside the target and renamed
// over it only once its central directory is complete, so a failed, cancelled
// or interrupted write never leaves a valid-looking partial archive, and an
// existing archive at the target stays as it was.

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "utils/ZipCommon.h"

namespace jx {

struct ZipEntry {
    std::filesystem::path sourcePath;
    std::string nameInArchive; // UTF-8, written unchanged
};

// Returns a ZipCreateResult: 0 written, 1 cancelled, 2 archive not opened or
// not put in place, 3 an entry not added or the archive not completed.
int createZipFromManifest(const std::vector<ZipEntry> &manifest, const std::filesystem::path &archivePath,
                          std::string_view password, const ZipProgress &progress,
                          const std::atomic<bool> *cancel);

} // namespace jx
