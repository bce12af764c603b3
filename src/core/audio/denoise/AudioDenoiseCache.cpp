#include "core/audio/denoise/AudioDenoiseCache.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <spdlog/spdlog.h>

#include "core/audio/denoise/PostFilterBetaOverride.h"

namespace jx::core::audio::denoise {
namespace fs = std::filesystem;
namespace {

// 100 ns ticks between 1601-01-01 and 1970-01-01: the key counts file times
// from 1601 so that keys agree with files written on other systems.
constexpr int64_t kEpochTicks = 116444736000000000LL;

std::string cacheKeyFor(const std::string &sourcePath, int32_t level) {
    const std::string text = AudioDenoiseCache::keyTextFor(sourcePath);
    if (text.empty()) return {};
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(text.data(), qsizetype(text.size())), QCryptographicHash::Sha1).toHex();
    return digest.toStdString() + "_L" + std::to_string(level);
}

// Each (source, level, reason) is reported once per process.
void warnReadPcmOnce(const std::string &source, int32_t level, const char *reason, const fs::path &cachePath,
                     int64_t fileBytes, int64_t byteOffset) {
    static std::mutex mutex;
    static std::set<std::string> seen;  // guarded by mutex
    const std::string entry = source + "|L" + std::to_string(level) + "|" + reason;
    {
        std::lock_guard lock(mutex);
        if (!seen.insert(entry).second) return;
    }
    std::error_code ec;
    const bool exists = !cachePath.empty() && fs::exists(cachePath, ec);
    SPDLOG_WARN("AudioDenoiseCache::readPcmAt FAIL reason={} src='{}' cachePath='{}' cacheExists={} fileBytes={} "
                "byteOffset={}",
                reason, source, cachePath.string(), exists, fileBytes, byteOffset);
}

// A partial name no other writer uses, so that a cancelled job still writing
// and its replacement never share (and truncate or delete) one file.
fs::path uniquePartialPath(const fs::path &finalPath) {
    static std::atomic<uint64_t> counter{0};
    const uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
    return fs::path(finalPath.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".partial");
}

void removeQuietly(const fs::path &path) {
    std::error_code ec;
    fs::remove(path, ec);
}

} // namespace

std::string AudioDenoiseCache::keyTextFor(const std::string &sourcePath) {
    struct stat st {};
    // stat follows symbolic links, so the key describes the file's content.
    if (sourcePath.empty() || ::stat(sourcePath.c_str(), &st) != 0) return {};
    const int64_t ticks = int64_t(st.st_mtim.tv_sec) * 10'000'000 + int64_t(st.st_mtim.tv_nsec) / 100 + kEpochTicks;
    std::string text = sourcePath + "|" + std::to_string(uint64_t(st.st_size)) + "|" + std::to_string(ticks) + "|v" +
                       std::to_string(kVersion);
    const float beta = postFilterBetaOverride();
    if (beta >= 0.0f) text += "|pf" + std::to_string(std::lround(double(beta) * 1000.0));
    return text;
}

AudioDenoiseCache::AudioDenoiseCache(fs::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec)
        SPDLOG_WARN("AudioDenoiseCache: failed to create '{}' ({}); cache writes will fail until the directory is "
                    "reachable.",
                    folder_.string(), ec.message());
}

fs::path AudioDenoiseCache::cachePathFor(const std::string &sourcePath, int32_t level) const {
    const std::string key = cacheKeyFor(sourcePath, level);
    if (key.empty()) return {};
    return folder_ / (key + ".pcm");
}

bool AudioDenoiseCache::contains(const std::string &sourcePath, int32_t level) const {
    const fs::path path = cachePathFor(sourcePath, level);
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

std::unique_ptr<AudioDenoiseCache::Writer> AudioDenoiseCache::openWriter(const std::string &sourcePath,
                                                                         int32_t level) const {
    const fs::path path = cachePathFor(sourcePath, level);
    if (path.empty()) return nullptr;
    auto writer = std::make_unique<Writer>(path);
    if (!writer->isOpen()) return nullptr;
    return writer;
}

bool AudioDenoiseCache::readPcmAt(const std::string &sourcePath, int32_t level, int64_t startUs, int32_t frames,
                                  int32_t sampleRate, int32_t channels, AudioPcmS16 &out) const {
    if (sampleRate != kSampleRate || channels != kChannels) {
        SPDLOG_WARN("AudioDenoiseCache::readPcmAt: requested sr={} ch={}; cache is fixed at 48000/2", sampleRate,
                    channels);
        return false;
    }
    if (frames <= 0 || startUs < 0) {
        warnReadPcmOnce(sourcePath, level, "bad_args", {}, 0, 0);
        return false;
    }
    const fs::path path = cachePathFor(sourcePath, level);
    if (path.empty()) {
        warnReadPcmOnce(sourcePath, level, "key_empty", {}, 0, 0);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        warnReadPcmOnce(sourcePath, level, "open_fail", path, 0, 0);
        return false;
    }
    in.seekg(0, std::ios::end);
    const int64_t size = int64_t(in.tellg());
    if (size <= 0) {
        warnReadPcmOnce(sourcePath, level, "empty_file", path, size, 0);
        return false;
    }
    // The frame nearest startUs (halves up), 4 bytes per stereo frame.
    const int64_t offset = ((startUs * kSampleRate + 500000) / 1000000) * 4;
    if (offset >= size) {
        warnReadPcmOnce(sourcePath, level, "offset_eof", path, size, offset);
        return false;
    }
    out.sampleRate = kSampleRate;
    out.channels = kChannels;
    out.ptsUs = startUs;
    out.samples.assign(size_t(frames) * kChannels, 0);
    const int64_t bytes = std::min<int64_t>(size - offset, int64_t(frames) * 4);
    in.seekg(offset, std::ios::beg);
    in.read(reinterpret_cast<char *>(out.samples.data()), std::streamsize(bytes));
    if (in.bad() || (in.fail() && !in.eof())) {
        SPDLOG_WARN("AudioDenoiseCache::readPcmAt: stream read failed at offset {} ({})", offset, path.string());
        out.samples.clear();
        return false;
    }
    return true;
}

AudioDenoiseCache::Writer::Writer(fs::path finalPath)
    : finalPath_(std::move(finalPath)), partialPath_(uniquePartialPath(finalPath_)) {
    out_.open(partialPath_, std::ios::binary | std::ios::trunc);
    if (!out_.is_open()) SPDLOG_ERROR("AudioDenoiseCache::Writer: cannot open '{}' for write", partialPath_.string());
}

AudioDenoiseCache::Writer::~Writer() {
    if (out_.is_open()) {
        out_.close();
        removeQuietly(partialPath_);
    }
}

bool AudioDenoiseCache::Writer::append(const AudioPcmS16 &block) {
    if (!out_.is_open() || out_.fail()) return false;
    if (block.samples.empty()) return true;
    if (block.channels != kChannels) {
        SPDLOG_ERROR("AudioDenoiseCache::Writer::append: channels={} (expected {})", block.channels, kChannels);
        return false;
    }
    const size_t bytes = block.samples.size() * sizeof(int16_t);
    out_.write(reinterpret_cast<const char *>(block.samples.data()), std::streamsize(bytes));
    if (out_.fail()) {
        SPDLOG_ERROR("AudioDenoiseCache::Writer::append: write failed ({} bytes) on '{}'", bytes,
                     partialPath_.string());
        return false;
    }
    return true;
}

bool AudioDenoiseCache::Writer::finish() {
    if (!out_.is_open()) return false;
    out_.flush();
    const bool flushed = !out_.fail();
    out_.close();
    if (!flushed || out_.fail()) {
        SPDLOG_ERROR("AudioDenoiseCache::Writer::finish: flush/close failed on '{}'", partialPath_.string());
        removeQuietly(partialPath_);
        return false;
    }
    std::error_code ec;
    fs::rename(partialPath_, finalPath_, ec);
    if (ec) {
        SPDLOG_ERROR("AudioDenoiseCache::Writer::finish: rename '{}' -> '{}' failed ({})", partialPath_.string(),
                     finalPath_.string(), ec.message());
        removeQuietly(partialPath_);
        return false;
    }
    return true;
}

void AudioDenoiseCache::Writer::discard() {
    if (out_.is_open()) out_.close();
    removeQuietly(partialPath_);
}

} // namespace jx::core::audio::denoise
