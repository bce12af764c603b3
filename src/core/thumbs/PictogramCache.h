#pragma once
// Waveform series per source path: level series in a memory cache ordered by
// last use under a soft byte limit, raw peak series in an unbounded map, and
// both as float dumps on disk so they survive a restart. A dump is the series'
// 32-bit floats (little-endian) with nothing else; its name is the lower-case
// hex MD5 of the path's UTF-8 bytes, then "_480" (levels) or "_480_raw".
// Dumps are replaced atomically (unique temporary name, rename over).
//
// Locks: levelMutex_ guards the recency list, index, totals and limit;
// rawMutex_ guards the raw map; they are never held together. Reads hand out
// copies, never references into the cache.

#include <QString>

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/thumbs/Pictogram.h"

namespace jx {

class PictogramCache {
public:
    static constexpr int64_t kDefaultSoftLimitBytes = 64ll * 1024 * 1024;

    // dumpFolder empty: nothing is written to or read from disk.
    PictogramCache(int64_t softLimitBytes, std::string dumpFolder);
    // The per-user cache location followed by "/jx/pictogram" (empty when the
    // platform gives none).
    static std::string defaultDumpFolder();

    Pictogram lookup(const std::string &path);
    // From the level dump; on success also kept in memory.
    Pictogram loadLevels(const std::string &path);
    void storeLevels(const std::string &path, std::vector<float> series);
    void store(const std::string &path, std::vector<float> series);
    Pictogram get(const std::string &path);
    bool invalidate(const std::string &path);
    void rekey(const std::string &oldPath, const std::string &newPath);
    void setSoftLimitBytes(int64_t bytes);

    static std::string dumpFileName(const std::string &path);
    std::string dumpPathFor(const std::string &path) const;
    int64_t totalBytes() const;
    const std::string &dumpFolder() const { return dumpFolder_; }

private:
    struct Entry {
        std::string path;
        std::vector<float> values;
        int64_t bytes = 0;
    };
    void insertLevels(const std::string &path, std::vector<float> series);
    // Drops least recently used entries until within the limit; `keep` (the
    // entry just inserted) is never dropped here, so a series larger than the
    // limit stays until the next insertion instead of being lost at once.
    void evictToSoftLimit_locked(const std::string *keep);

    mutable std::mutex levelMutex_;
    std::list<Entry> recency_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    int64_t softLimit_;
    int64_t total_ = 0;
    const std::string dumpFolder_;

    std::mutex rawMutex_;
    std::unordered_map<std::string, std::vector<float>> raw_;
};

Pictogram readFloatDump(const std::string &filePath);
bool writeFloatDump(const std::string &filePath, const std::vector<float> &series);

} // namespace jx
