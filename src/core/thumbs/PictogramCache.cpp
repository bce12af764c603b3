#include "core/thumbs/PictogramCache.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStandardPaths>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "utils/AtomicFileWrite.h"

namespace jx {

std::pair<const float *, std::size_t> pictogramWindow(const std::vector<float> &series, int64_t startUs,
                                                      int64_t durationUs) {
    if (series.empty() || durationUs <= 0 || startUs < 0) return {nullptr, 0};
    const int64_t n = int64_t(series.size());
    const int64_t first = startUs * kPictogramRate / 1000000;
    if (first >= n) return {nullptr, 0};
    const int64_t end = std::min(n, (startUs + durationUs) * kPictogramRate / 1000000);
    if (end <= first) return {nullptr, 0};
    return {series.data() + first, std::size_t(end - first)};
}

Pictogram readFloatDump(const std::string &filePath) {
    std::error_code ec;
    if (filePath.empty() || !std::filesystem::exists(filePath, ec)) return Pictogram::absent();
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        SPDLOG_WARN("PictogramCache: failed to open '{}' for read: {}", filePath, std::strerror(errno));
        return Pictogram::absent();
    }
    const auto size = int64_t(std::filesystem::file_size(filePath, ec));
    if (ec || size <= 0 || size % 4 != 0) {
        SPDLOG_WARN("PictogramCache: malformed dump '{}' size={}", filePath, ec ? -1 : size);
        return Pictogram::absent();
    }
    std::vector<float> values(std::size_t(size / 4));
    in.read(reinterpret_cast<char *>(values.data()), size);
    if (in.gcount() != size) {
        SPDLOG_WARN("PictogramCache: short read at '{}' (got {} of {})", filePath, int64_t(in.gcount()), size);
        return Pictogram::absent();
    }
    return Pictogram::of(std::move(values));
}

bool writeFloatDump(const std::string &filePath, const std::vector<float> &series) {
    if (filePath.empty()) return false;
    // The machine's float layout (little-endian IEEE) is the file format.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(series.data()),
                                                     qsizetype(series.size() * sizeof(float)));
    QString why;
    if (!writeFileAtomically(QString::fromStdString(filePath), bytes, &why)) {
        SPDLOG_WARN("PictogramCache: failed to write '{}': {}", filePath, why.toStdString());
        return false;
    }
    return true;
}

PictogramCache::PictogramCache(int64_t softLimitBytes, std::string dumpFolder)
    : softLimit_(softLimitBytes), dumpFolder_(std::move(dumpFolder)) {
    if (!dumpFolder_.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dumpFolder_, ec);
    }
}

std::string PictogramCache::defaultDumpFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) return {};
    return (base + QStringLiteral("/jx/pictogram")).toStdString();
}

std::string PictogramCache::dumpFileName(const std::string &path) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(path), QCryptographicHash::Md5).toHex();
    return digest.toStdString() + "_" + std::to_string(kPictogramRate);
}

std::string PictogramCache::dumpPathFor(const std::string &path) const {
    if (dumpFolder_.empty() || path.empty()) return {};
    return dumpFolder_ + "/" + dumpFileName(path);
}

int64_t PictogramCache::totalBytes() const {
    std::lock_guard lock(levelMutex_);
    return total_;
}

void PictogramCache::evictToSoftLimit_locked(const std::string *keep) {
    auto it = recency_.end();
    while (total_ > softLimit_ && it != recency_.begin()) {
        --it;
        if (keep && it->path == *keep) continue;
        total_ -= it->bytes;
        index_.erase(it->path);
        it = recency_.erase(it);
    }
}

void PictogramCache::insertLevels(const std::string &path, std::vector<float> series) {
    std::lock_guard lock(levelMutex_);
    const int64_t bytes = int64_t(series.size()) * 4;
    auto found = index_.find(path);
    if (found != index_.end()) {
        total_ += bytes - found->second->bytes;
        found->second->values = std::move(series);
        found->second->bytes = bytes;
        recency_.splice(recency_.begin(), recency_, found->second);
    } else {
        recency_.push_front(Entry{path, std::move(series), bytes});
        index_[path] = recency_.begin();
        total_ += bytes;
    }
    evictToSoftLimit_locked(&path);
}

Pictogram PictogramCache::lookup(const std::string &path) {
    if (path.empty()) return Pictogram::absent();
    std::lock_guard lock(levelMutex_);
    auto found = index_.find(path);
    if (found == index_.end()) return Pictogram::absent();
    recency_.splice(recency_.begin(), recency_, found->second);
    return Pictogram::of(found->second->values);
}

Pictogram PictogramCache::loadLevels(const std::string &path) {
    if (path.empty()) return Pictogram::absent();
    Pictogram p = readFloatDump(dumpPathFor(path));
    if (p.present) insertLevels(path, p.values);
    return p;
}

void PictogramCache::storeLevels(const std::string &path, std::vector<float> series) {
    if (path.empty()) return;
    if (!series.empty()) writeFloatDump(dumpPathFor(path), series);
    insertLevels(path, std::move(series));
}

void PictogramCache::store(const std::string &path, std::vector<float> series) {
    if (path.empty()) return;
    if (!series.empty() && !dumpFolder_.empty()) writeFloatDump(dumpPathFor(path) + "_raw", series);
    std::lock_guard lock(rawMutex_);
    raw_[path] = std::move(series);
}

Pictogram PictogramCache::get(const std::string &path) {
    if (path.empty()) return Pictogram::absent();
    {
        std::lock_guard lock(rawMutex_);
        auto found = raw_.find(path);
        if (found != raw_.end()) return Pictogram::of(found->second);
    }
    if (dumpFolder_.empty()) return Pictogram::absent();
    Pictogram p = readFloatDump(dumpPathFor(path) + "_raw");
    if (p.present) {
        std::lock_guard lock(rawMutex_);
        raw_[path] = p.values;
    }
    return p;
}

bool PictogramCache::invalidate(const std::string &path) {
    if (path.empty()) return false;
    std::lock_guard lock(levelMutex_);
    bool had = false;
    auto found = index_.find(path);
    if (found != index_.end()) {
        total_ -= found->second->bytes;
        recency_.erase(found->second);
        index_.erase(found);
        had = true;
    }
    if (!dumpFolder_.empty()) {
        std::error_code ec;
        std::filesystem::remove(dumpPathFor(path), ec);
    }
    return had;
}

void PictogramCache::rekey(const std::string &oldPath, const std::string &newPath) {
    if (oldPath.empty() || newPath.empty() || oldPath == newPath) return;
    std::vector<float> copy;
    {
        std::lock_guard lock(levelMutex_);
        auto found = index_.find(oldPath);
        if (found == index_.end()) return;
        copy = found->second->values;
    }
    storeLevels(newPath, std::move(copy));
}

void PictogramCache::setSoftLimitBytes(int64_t bytes) {
    if (bytes < 0) return;
    std::lock_guard lock(levelMutex_);
    softLimit_ = bytes;
    evictToSoftLimit_locked(nullptr);
}

} // namespace jx
