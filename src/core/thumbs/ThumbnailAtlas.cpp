#include "core/thumbs/ThumbnailAtlas.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

namespace jx {
namespace {

uint32_t readU32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int64_t readI64(const uint8_t *p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return int64_t(v);
}

void removeBrokenSidecar(const std::filesystem::path &path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!ec) SPDLOG_INFO("ThumbnailAtlas: removed broken sidecar '{}'", path.string());
    else SPDLOG_WARN("ThumbnailAtlas: failed to remove broken sidecar '{}': {}", path.string(), ec.message());
}

// The three header checks, in order; false after logging the first failure.
bool validateMagicAndVersion(const uint8_t *h, const std::string &path) {
    if (std::memcmp(h, "JXAT", 4) != 0 || h[4] != 0 || h[5] != 0 || h[6] != 0) {
        SPDLOG_ERROR("ThumbnailAtlas: bad magic in sidecar '{}'", path);
        return false;
    }
    const uint32_t version = readU32(h + 8);
    const uint32_t versionByte = h[7];
    if (version != versionByte) {
        SPDLOG_ERROR("ThumbnailAtlas: header version {} disagrees with magic version byte {} in sidecar '{}'", version,
                     versionByte, path);
        return false;
    }
    if (version != ThumbnailAtlas::kVersion) {
        SPDLOG_ERROR("ThumbnailAtlas: unsupported version {} in sidecar '{}' (expected {})", version, path,
                     ThumbnailAtlas::kVersion);
        return false;
    }
    return true;
}

bool validateHeaderDims(const uint8_t *h, const std::string &path) {
    const uint32_t tw = readU32(h + 12), th = readU32(h + 16), gc = readU32(h + 20), gr = readU32(h + 24);
    const uint32_t count = readU32(h + 28);
    if (tw == 0 || th == 0 || gc == 0 || gr == 0) {
        SPDLOG_ERROR("ThumbnailAtlas: zero-dim header in '{}' (thumb={}x{} grid={}x{})", path, tw, th, gc, gr);
        return false;
    }
    if (uint64_t(count) > uint64_t(gc) * uint64_t(gr)) {
        SPDLOG_ERROR("ThumbnailAtlas: count {} exceeds grid {}*{} in '{}'", count, gc, gr, path);
        return false;
    }
    return true;
}

} // namespace

uint64_t ThumbnailAtlas::pixelBytesFor(uint32_t tw, uint32_t th, uint32_t gc, uint32_t gr) {
    // Each side of the atlas image must be addressable as an int row of 4-byte pixels.
    constexpr uint64_t kMaxSide = uint64_t(INT32_MAX) / 4;
    const uint64_t width = uint64_t(tw) * gc;
    const uint64_t height = uint64_t(th) * gr;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return 0;
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(width * 4, height, &bytes)) return 0;
    if (bytes > uint64_t(PTRDIFF_MAX)) return 0;
    return bytes;
}

void ThumbnailAtlas::clear() {
    releaseTextures();
    image_ = QImage();
    anchorTimesUs_.clear();
    ownedPixels_.clear();
    ownedPixels_.shrink_to_fit();
    pixels_ = nullptr;
    pixelBytes_ = 0;
    mapped_.close();
    valid_ = false;
    version_ = kVersion;
    flagsV2_ = 0;
    anchorUs_ = 1000000;
    mutable_ = false;
    fillComplete_ = false;
    std::lock_guard lock(cellMutex_);
    dirty_.clear();
}


void ThumbnailAtlas::wrapImage(const uint8_t *bytes) {
    const int w = int(thumbWidth_ * gridCols_);
    const int h = int(thumbHeight_ * gridRows_);
    image_ = QImage(bytes, w, h, qsizetype(w) * 4, QImage::Format_ARGB32_Premultiplied);
}

std::unique_ptr<ThumbnailAtlas> ThumbnailAtlas::loadFromFile(const std::filesystem::path &path) {
    const std::string p = path.string();
    MappedFile file;
    const MappedFile::Status status = file.open(path);
    switch (status) {
    case MappedFile::Status::Ok:
        break;
    case MappedFile::Status::NotFound:
        SPDLOG_DEBUG("ThumbnailAtlas: sidecar not present '{}'", p);
        return nullptr;
    case MappedFile::Status::OpenFailed:
        SPDLOG_ERROR("ThumbnailAtlas: open failed for '{}' err={}", p, file.errorCode());
        return nullptr;
    case MappedFile::Status::SizeFailed:
        SPDLOG_ERROR("ThumbnailAtlas: fstat failed for '{}'", p);
        return nullptr;
    case MappedFile::Status::MapFailed:
        SPDLOG_ERROR("ThumbnailAtlas: mmap failed for '{}' err={}", p, file.errorCode());
        return nullptr;
    }
    const uint64_t size = file.size();
    if (size < kHeaderBytes) {
        SPDLOG_ERROR("ThumbnailAtlas: sidecar truncated '{}' size={} (< {} header)", p, size, kHeaderBytes);
        file.close();
        removeBrokenSidecar(path);
        return nullptr;
    }
    const uint8_t *h = file.data();
    auto reject = [&] {
        file.close();
        removeBrokenSidecar(path);
        return nullptr;
    };
    if (!validateMagicAndVersion(h, p) || !validateHeaderDims(h, p)) return reject();
    if (size < kHeaderBytes + kTailBytes) {
        SPDLOG_ERROR("ThumbnailAtlas: failed to read tail from '{}'", p);
        return reject();
    }
    const uint32_t anchorUs = readU32(h + 48);
    if (anchorUs < kMinAnchorUs || anchorUs > kMaxAnchorUs) {
        SPDLOG_ERROR("ThumbnailAtlas: anchorUs {} out of bounds [{}, {}] in sidecar '{}'", anchorUs, kMinAnchorUs,
                     kMaxAnchorUs, p);
        return reject();
    }
    const uint32_t tw = readU32(h + 12), th = readU32(h + 16), gc = readU32(h + 20), gr = readU32(h + 24);
    const uint32_t count = readU32(h + 28);
    // A header whose pixel size does not fit is as malformed as a short file:
    // the size check below would no longer bound the image.
    const uint64_t pixelBytes = pixelBytesFor(tw, th, gc, gr);
    if (pixelBytes == 0) {
        SPDLOG_ERROR("ThumbnailAtlas: pixel size of thumb={}x{} grid={}x{} overflows in '{}'", tw, th, gc, gr, p);
        return reject();
    }
    const uint64_t anchorsOffset = kHeaderBytes + kTailBytes;
    const uint64_t pixelsOffset = anchorsOffset + 8 * uint64_t(count);
    const uint64_t expected = pixelsOffset + pixelBytes;
    if (expected < pixelBytes || size < expected) {
        SPDLOG_ERROR("ThumbnailAtlas: sidecar truncated '{}' size={} expected>={}", p, size, expected);
        return reject();
    }

    std::unique_ptr<ThumbnailAtlas> atlas(new ThumbnailAtlas);
    atlas->thumbWidth_ = tw;
    atlas->thumbHeight_ = th;
    atlas->gridCols_ = gc;
    atlas->gridRows_ = gr;
    atlas->count_ = count;
    atlas->formatTag_ = readU32(h + 32);
    atlas->version_ = readU32(h + 8);
    atlas->anchorUs_ = anchorUs;
    atlas->flagsV2_ = readU32(h + 52);
    atlas->anchorTimesUs_.resize(count);
    for (uint32_t i = 0; i < count; ++i) atlas->anchorTimesUs_[i] = readI64(h + anchorsOffset + 8 * uint64_t(i));
    atlas->pixels_ = h + pixelsOffset;
    atlas->pixelBytes_ = std::size_t(pixelBytes);
    atlas->mapped_ = std::move(file);
    atlas->wrapImage(atlas->pixels_);
    atlas->valid_ = true;
    SPDLOG_DEBUG("ThumbnailAtlas: loaded '{}' v{} thumb={}x{} grid={}x{} count={} anchorUs={} bytes={}", p,
                 atlas->version_, tw, th, gc, gr, count, anchorUs, size);
    return atlas;
}

std::unique_ptr<ThumbnailAtlas> ThumbnailAtlas::fromInMemory(uint32_t tw, uint32_t th, uint32_t gc, uint32_t gr,
                                                             uint32_t count, std::vector<int64_t> &&anchorTimesUs,
                                                             std::vector<uint8_t> &&pixels, int64_t anchorUs,
                                                             uint32_t flagsV2) {
    std::vector<int64_t> anchors = std::move(anchorTimesUs);
    std::vector<uint8_t> bytes = std::move(pixels);
    const uint64_t expected = pixelBytesFor(tw, th, gc, gr);
    if (expected == 0 || uint64_t(gc) * gr < count || anchors.size() != count || bytes.size() != expected) {
        SPDLOG_ERROR("ThumbnailAtlas::fromInMemory: invalid args (thumb={}x{} grid={}x{} count={} anchors={} "
                     "pixels={} expected={})",
                     tw, th, gc, gr, count, anchors.size(), bytes.size(), expected);
        return nullptr;
    }
    if (anchorUs < kMinAnchorUs || anchorUs > kMaxAnchorUs) {
        SPDLOG_ERROR("ThumbnailAtlas::fromInMemory: atlasAnchorUs {} out of bounds [{}, {}]", anchorUs, kMinAnchorUs,
                     kMaxAnchorUs);
        return nullptr;
    }
    std::unique_ptr<ThumbnailAtlas> atlas(new ThumbnailAtlas);
    atlas->thumbWidth_ = tw;
    atlas->thumbHeight_ = th;
    atlas->gridCols_ = gc;
    atlas->gridRows_ = gr;
    atlas->count_ = count;
    atlas->formatTag_ = 1;
    atlas->version_ = kVersion;
    atlas->anchorUs_ = anchorUs;
    atlas->flagsV2_ = flagsV2;
    atlas->anchorTimesUs_ = std::move(anchors);
    atlas->ownedPixels_ = std::move(bytes);
    atlas->pixels_ = atlas->ownedPixels_.data();
    atlas->pixelBytes_ = atlas->ownedPixels_.size();
    atlas->wrapImage(atlas->pixels_);
    atlas->valid_ = true;
    return atlas;
}

std::unique_ptr<ThumbnailAtlas> ThumbnailAtlas::allocateProgressive(uint32_t tw, uint32_t th, uint32_t gc, uint32_t gr,
                                                                    uint32_t count,
                                                                    std::vector<int64_t> &&anchorTimesUs,
                                                                    int64_t anchorUs, uint32_t flagsV2,
                                                                    uint32_t fillColour) {
    const uint64_t bytes = pixelBytesFor(tw, th, gc, gr);
    std::vector<uint8_t> pixels;
    if (bytes != 0) {
        pixels.resize(std::size_t(bytes));
        // Little-endian ARGB words: B, G, R, A in memory.
        const uint8_t px[4] = {uint8_t(fillColour), uint8_t(fillColour >> 8), uint8_t(fillColour >> 16),
                               uint8_t(fillColour >> 24)};
        for (std::size_t i = 0; i < pixels.size(); i += 4) std::memcpy(pixels.data() + i, px, 4);
    }
    auto atlas = fromInMemory(tw, th, gc, gr, count, std::move(anchorTimesUs), std::move(pixels), anchorUs, flagsV2);
    if (atlas) {
        atlas->mutable_ = true;
        atlas->fillComplete_ = false;
    }
    return atlas;
}

void ThumbnailAtlas::markSlotDirty(uint32_t slot, const QImage &cell) {
    if (!mutable_) {
        SPDLOG_WARN("ThumbnailAtlas::markSlotDirty: atlas is not mutable (immutable mmap/fromInMemory atlas); "
                    "ignoring slot={}",
                    slot);
        return;
    }
    if (slot >= count_) {
        SPDLOG_WARN("ThumbnailAtlas::markSlotDirty: slot {} out of range (count={})", slot, count_);
        return;
    }
    if (cell.width() != int(thumbWidth_) || cell.height() != int(thumbHeight_)) {
        SPDLOG_WARN("ThumbnailAtlas::markSlotDirty: slot {} image size {}x{} != expected {}x{}; ignoring", slot,
                    cell.width(), cell.height(), thumbWidth_, thumbHeight_);
        return;
    }
    const QImage src = cell.format() == QImage::Format_ARGB32_Premultiplied
                           ? cell
                           : cell.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::size_t rowBytes = std::size_t(gridCols_) * thumbWidth_ * 4;
    const std::size_t copy = std::min<std::size_t>(std::size_t(thumbWidth_) * 4, std::size_t(src.bytesPerLine()));
    uint8_t *base = ownedPixels_.data();
    std::lock_guard lock(cellMutex_);
    for (uint32_t r = 0; r < thumbHeight_; ++r) {
        const std::size_t off = (std::size_t(slot / gridCols_) * thumbHeight_ + r) * rowBytes +
                                std::size_t(slot % gridCols_) * thumbWidth_ * 4;
        std::memcpy(base + off, src.constScanLine(int(r)), copy);
    }
    dirty_.insert(slot);
}

std::vector<uint32_t> ThumbnailAtlas::takeDirtySlots() {
    std::lock_guard lock(cellMutex_);
    std::vector<uint32_t> out(dirty_.begin(), dirty_.end());
    dirty_.clear();
    std::sort(out.begin(), out.end());
    return out;
}

QImage ThumbnailAtlas::snapshot() const {
    std::lock_guard lock(cellMutex_);
    return image_.copy();
}

QImage ThumbnailAtlas::cellImage(uint32_t slot) const {
    if (!valid_ || gridCols_ == 0 || uint64_t(slot) >= uint64_t(gridCols_) * gridRows_) return {};
    const int x = int((slot % gridCols_) * thumbWidth_);
    const int y = int((slot / gridCols_) * thumbHeight_);
    std::lock_guard lock(cellMutex_);
    return image_.copy(x, y, int(thumbWidth_), int(thumbHeight_));
}

} // namespace jx
