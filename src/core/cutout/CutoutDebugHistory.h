#pragma once
// History of video cutout jobs for the debug options window: newest first, at
// most 500 entries, mirrored in "cutout_debug_history.json" in the data root.

#include <cstdint>
#include <string>
#include <vector>

namespace jx::core::cutout {

struct CutoutDebugHistoryEntry {
    std::int64_t triggeredAtMs = 0;
    std::string projectName;
    std::string device;
    bool ok = false;
    std::int64_t processingMs = 0;
    std::int64_t queuedMs = 0;
    std::int64_t elapsedMs = 0;
    std::int64_t sourceDurationUs = 0;
    double sourceFps = 0.0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    std::int64_t sourceFileSizeBytes = 0;
    std::string sourcePath;
};

inline constexpr std::size_t kCutoutDebugHistoryLimit = 500;

// A copy of the history (read from its file on first use), newest first.
std::vector<CutoutDebugHistoryEntry> cutoutDebugHistory();
// Adds an entry at the front, drops the oldest beyond the limit, rewrites the file.
void recordCutoutDebugHistory(const CutoutDebugHistoryEntry &entry);
// Empties the history and rewrites the file.
void clearCutoutDebugHistory();

} // namespace jx::core::cutout
