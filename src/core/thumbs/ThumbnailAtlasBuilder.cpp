#include "core/thumbs/ThumbnailAtlasBuilder.h"

#include <QByteArray>
#include <QTransform>

#include <spdlog/spdlog.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/MediaSourceReader.h"
#include "core/thumbs/ThumbnailAtlas.h"
#include "utils/AtomicFileWrite.h"
#include "utils/TestFailureHook.h"

namespace jx {
namespace {

const char *modeName(int mode) { return mode == ThumbnailAtlasBuilder::Sparse ? "sparse" : "dense"; }

void applyBt709LimitedToFullRgb(SwsContext *ctx) {
    const int *coeffs = sws_getCoefficients(SWS_CS_ITU709);
    const int rc = sws_setColorspaceDetails(ctx, coeffs, 0, coeffs, 1, 0, 1 << 16, 1 << 16);
    if (rc < 0)
        SPDLOG_WARN("ThumbnailAtlasBuilder: sws_setColorspaceDetails rc={} (non-fatal; thumbnails may differ from "
                    "preview)",
                    rc);
}

// The cell of one decoded frame: cover, rotation, and a refit to the cell size
// when an odd turn of a non-square cell swapped its sides.
QImage frameToCell(const VideoFrameYuv420 &frame, uint32_t tw, uint32_t th, int rotation) {
    QImage cell = yuvFrameToBgraImage(frame, int(tw), int(th));
    if (cell.isNull()) return {};
    cell = rotateByQuarterTurns(cell, rotation);
    if (cell.isNull()) return {};
    if (cell.format() != QImage::Format_ARGB32_Premultiplied)
        cell = cell.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (cell.isNull()) return {};
    if (cell.width() != int(tw) || cell.height() != int(th)) {
        const QImage scaled =
            cell.scaled(int(tw), int(th), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const int x0 = std::max(0, (scaled.width() - int(tw)) / 2);
        const int y0 = std::max(0, (scaled.height() - int(th)) / 2);
        cell = scaled.copy(x0, y0, int(tw), int(th));
    }
    return cell;
}

void packCell(std::vector<uint8_t> &pixels, uint32_t gridCols, uint32_t tw, uint32_t th, uint32_t slot,
              const QImage &cell) {
    const std::size_t rowBytes = std::size_t(gridCols) * tw * 4;
    for (uint32_t r = 0; r < th; ++r) {
        const std::size_t off =
            (std::size_t(slot / gridCols) * th + r) * rowBytes + std::size_t(slot % gridCols) * tw * 4;
        std::memcpy(pixels.data() + off, cell.constScanLine(int(r)), std::size_t(tw) * 4);
    }
}

void fillOpaqueBlack(uint8_t *p, std::size_t bytes) {
    static const uint8_t px[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) std::memcpy(p + i, px, 4);
}

void fillCellBlack(std::vector<uint8_t> &pixels, uint32_t gridCols, uint32_t tw, uint32_t th, uint32_t slot) {
    const std::size_t rowBytes = std::size_t(gridCols) * tw * 4;
    for (uint32_t r = 0; r < th; ++r) {
        const std::size_t off =
            (std::size_t(slot / gridCols) * th + r) * rowBytes + std::size_t(slot % gridCols) * tw * 4;
        fillOpaqueBlack(pixels.data() + off, std::size_t(tw) * 4);
    }
}

void appendU32(QByteArray &out, uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}

} // namespace

QImage yuvFrameToBgraImage(const VideoFrameYuv420 &frame, int w, int h) {
    if (!frame.usable() || w < 1 || h < 1) return {};
    const double s = std::max(double(h) / frame.height, double(w) / frame.width);
    const int sw = std::max(w, int(std::lround(s * frame.width)));
    const int sh = std::max(h, int(std::lround(s * frame.height)));
    const AVPixelFormat src = frame.isNv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    SwsContext *ctx = sws_getContext(frame.width, frame.height, src, sw, sh, AV_PIX_FMT_BGRA, SWS_AREA, nullptr,
                                     nullptr, nullptr);
    if (!ctx) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder: sws_getContext failed for {}x{} -> {}x{}", frame.width, frame.height, sw,
                     sh);
        return {};
    }
    applyBt709LimitedToFullRgb(ctx);
    // Planes must hold the rows the strides promise; a short plane is no picture.
    const int chromaRows = (frame.height + 1) / 2;
    if (frame.strides[0] < frame.width || frame.planes[0].size() < std::size_t(frame.strides[0]) * frame.height ||
        frame.planes[1].size() < std::size_t(std::max(frame.strides[1], 0)) * chromaRows ||
        (!frame.isNv12 && frame.planes[2].size() < std::size_t(std::max(frame.strides[2], 0)) * chromaRows)) {
        sws_freeContext(ctx);
        return {};
    }
    std::vector<uint8_t> scaled(std::size_t(sw) * sh * 4);
    const uint8_t *srcPlanes[4] = {frame.planes[0].data(), frame.planes[1].data(),
                                   frame.isNv12 ? nullptr : frame.planes[2].data(), nullptr};
    const int srcStrides[4] = {frame.strides[0], frame.strides[1], frame.isNv12 ? 0 : frame.strides[2], 0};
    uint8_t *dst[4] = {scaled.data(), nullptr, nullptr, nullptr};
    const int dstStrides[4] = {sw * 4, 0, 0, 0};
    sws_scale(ctx, srcPlanes, srcStrides, 0, frame.height, dst, dstStrides);
    sws_freeContext(ctx);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int x0 = (sw - w) / 2, y0 = (sh - h) / 2;
    for (int r = 0; r < h; ++r)
        std::memcpy(out.scanLine(r), scaled.data() + (std::size_t(y0 + r) * sw + x0) * 4, std::size_t(w) * 4);
    return out;
}

QImage rotateByQuarterTurns(const QImage &image, int n) {
    const int q = ThumbnailAtlas::normaliseQuarterTurns(n);
    if (q == 0 || image.isNull()) return image;
    return image.transformed(QTransform().rotate(90.0 * q), Qt::SmoothTransformation);
}

uint32_t ThumbnailAtlasBuilder::gridSideFor(uint32_t count) {
    uint32_t side = uint32_t(std::ceil(std::sqrt(double(count))));
    while (uint64_t(side) * side < count) ++side;
    while (side > 1 && uint64_t(side - 1) * (side - 1) >= count) --side;
    return std::max<uint32_t>(side, 1);
}

int64_t ThumbnailAtlasBuilder::medianPositiveDeltaUs(const std::vector<int64_t> &t) {
    if (t.size() < 2) return 0;
    std::vector<int64_t> d;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i] - t[i - 1] > 0) d.push_back(t[i] - t[i - 1]);
    if (d.empty()) return 0;
    std::sort(d.begin(), d.end());
    return d[d.size() / 2];
}

std::vector<int64_t> ThumbnailAtlasBuilder::selectDenseAnchors(int64_t durationUs, int64_t anchorUs,
                                                               const std::string &path) {
    if (durationUs <= 0 || anchorUs <= 0) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder::build: zero anchors for '{}' (durationUs={} anchorUs={})", path,
                     durationUs, anchorUs);
        return {};
    }
    const int64_t n = std::max<int64_t>(1, durationUs / anchorUs + (durationUs % anchorUs != 0 ? 1 : 0));
    if (n > int64_t(ThumbnailAtlas::kMaxAnchors)) {
        SPDLOG_WARN("ThumbnailAtlasBuilder: source duration {} us at anchor {} us implies {} anchors, capped to {} "
                    "(kAtlasMaxAnchors). Atlas covers only the first {} seconds of '{}'.",
                    durationUs, anchorUs, n, ThumbnailAtlas::kMaxAnchors,
                    anchorUs * int64_t(ThumbnailAtlas::kMaxAnchors) / 1000000, path);
    }
    const int64_t count = std::min<int64_t>(n, ThumbnailAtlas::kMaxAnchors);
    std::vector<int64_t> out(static_cast<std::size_t>(count));
    for (int64_t i = 0; i < count; ++i) out[std::size_t(i)] = i * anchorUs;
    return out;
}

ThumbnailAtlasBuilder::SparseAnchors ThumbnailAtlasBuilder::selectSparseAnchors(std::vector<int64_t> kf,
                                                                                int64_t durationUs,
                                                                                const std::string &path) {
    SparseAnchors out;
    auto fallBack = [&] {
        out.anchors.clear();
        out.fellBack = true;
        return out;
    };
    if (kf.size() < 2) {
        SPDLOG_WARN("ThumbnailAtlasBuilder: sparse mode requested for '{}' but keyframe index has {} entries -- "
                    "falling back to dense",
                    path, kf.size());
        return fallBack();
    }
    while (!kf.empty() && kf.back() >= durationUs) kf.pop_back();
    if (kf.size() < 2) {
        SPDLOG_WARN("ThumbnailAtlasBuilder: sparse mode for '{}' had {} keyframes inside [0, durationUs={}) -- "
                    "falling back to dense",
                    path, kf.size(), durationUs);
        return fallBack();
    }
    const int64_t median = medianPositiveDeltaUs(kf);
    if (median < ThumbnailAtlas::kMinAnchorUs || median > ThumbnailAtlas::kMaxAnchorUs) {
        SPDLOG_WARN("ThumbnailAtlasBuilder: sparse median delta {} us out of [{}, {}] for '{}' -- falling back to "
                    "dense",
                    median, ThumbnailAtlas::kMinAnchorUs, ThumbnailAtlas::kMaxAnchorUs, path);
        return fallBack();
    }
    int64_t maxGap = 0;
    for (std::size_t i = 1; i < kf.size(); ++i) maxGap = std::max(maxGap, kf[i] - kf[i - 1]);
    if (durationUs > 0 && durationUs < 2 * maxGap) {
        SPDLOG_WARN("ThumbnailAtlasBuilder: sparse keyframe index for '{}' has a {} us gap ({} percent of "
                    "durationUs={}) -- the index likely stopped recording mid-file; falling back to dense",
                    path, maxGap, maxGap * 100 / durationUs, durationUs);
        return fallBack();
    }
    if (kf.size() > ThumbnailAtlas::kMaxAnchors) {
        SPDLOG_WARN("ThumbnailAtlasBuilder: sparse mode for '{}' produced {} keyframes, truncating to {} "
                    "(kAtlasMaxAnchors)",
                    path, kf.size(), ThumbnailAtlas::kMaxAnchors);
        kf.resize(ThumbnailAtlas::kMaxAnchors);
    }
    out.anchors = std::move(kf);
    out.medianUs = median;
    return out;
}

ThumbnailAtlasBuilder::BuildResult
ThumbnailAtlasBuilder::build(const QString &assetPath, const QString &hash, const std::atomic<bool> *cancel,
                             const HeroCallback &onHero, int64_t knownDurUs,
                             const ProgressiveCallback &onProgressiveStarted, const SlotCallback &onSlotReady) const {
    const auto started = std::chrono::steady_clock::now();
    const std::string path = assetPath.toStdString();
    const std::string hashText = hash.toStdString();
    auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (assetPath.isEmpty()) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder::build: empty assetPath (hash={})", hashText);
        return {};
    }
    const uint32_t tw = options_.thumbWidth, th = options_.thumbHeight;
    if (tw == 0 || th == 0 || options_.anchorUs <= 0) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder::build: invalid options (thumb={}x{} anchorUs={})", tw, th,
                     options_.anchorUs);
        return {};
    }
    MediaSourceReader reader;
    reader.setForceSoftwareDecode(true);
    const int rc = reader.open(path);
    if (rc != 0 || !reader.isOpen()) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder::build: open failed rc={} for '{}' (hash={})", rc, path, hashText);
        return {};
    }
    const MediaSourceReader::Info info = reader.info();
    const int64_t durationUs = std::max(info.durationUs, knownDurUs);
    if (!info.hasVideo || durationUs <= 0) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder::build: no video / unknown duration for '{}' (hasVideo={} durationUs={} "
                     "hash={})",
                     path, info.hasVideo, durationUs, hashText);
        return {};
    }

    int mode = options_.mode == Sparse ? Sparse : Dense;
    bool fellBack = false;
    std::vector<int64_t> anchors;
    int64_t effectiveAnchorUs = options_.anchorUs;
    if (mode == Sparse) {
        SparseAnchors sparse = selectSparseAnchors(reader.getVideoKeyframeTimestampsUs(), durationUs, path);
        if (sparse.fellBack) {
            mode = Dense;
            fellBack = true;
        } else {
            anchors = std::move(sparse.anchors);
            effectiveAnchorUs = sparse.medianUs;
        }
    }
    if (mode == Dense) {
        anchors = selectDenseAnchors(durationUs, options_.anchorUs, path);
        if (anchors.empty()) return {};
        effectiveAnchorUs = options_.anchorUs;
    }
    const uint32_t count = uint32_t(anchors.size());
    const uint32_t side = gridSideFor(count);
    const uint64_t atlasBytes = ThumbnailAtlas::pixelBytesFor(tw, th, side, side);
    if (atlasBytes == 0) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder::build: invalid options (thumb={}x{} anchorUs={})", tw, th,
                     options_.anchorUs);
        return {};
    }
    const int64_t first = anchors.front(), last = anchors.back();
    if (2 * last < durationUs) {
        SPDLOG_WARN("ThumbnailAtlasBuilder: anchor span [{}..{}]us covers only {} percent of durationUs={} for '{}' "
                    "(count={} effectiveAnchorUs={} mode={}) -- strip tail will clamp to the last slot",
                    first, last, durationUs < 1 ? 0 : last * 100 / durationUs, durationUs, path, count,
                    effectiveAnchorUs, modeName(mode));
    } else {
        SPDLOG_DEBUG("ThumbnailAtlasBuilder: anchor span [{}..{}]us of durationUs={} count={} effectiveAnchorUs={}",
                     first, last, durationUs, count, effectiveAnchorUs);
    }
    SPDLOG_INFO("ThumbnailAtlasBuilder: build start path='{}' hash='{}' mode={}{} count={} effectiveAnchorUs={} "
                "thumb={}x{} grid={}x{}",
                path, hashText, modeName(mode), fellBack ? "(fallback)" : "", count, effectiveAnchorUs, tw, th, side,
                side);
    const int rotation = ThumbnailAtlas::normaliseQuarterTurns(options_.rotation90Step);
    const uint32_t flagsV2 = (uint32_t(rotation) << 1) | (mode == Sparse ? ThumbnailAtlas::kFlagSparse : 0u);

    std::shared_ptr<ThumbnailAtlas> progressive;
    if (onProgressiveStarted) {
        progressive = ThumbnailAtlas::allocateProgressive(tw, th, side, side, count, std::vector<int64_t>(anchors),
                                                          effectiveAnchorUs, flagsV2, 0xFF000000u);
        if (progressive) onProgressiveStarted(progressive);
        else
            SPDLOG_WARN("ThumbnailAtlasBuilder::build: allocateProgressive failed for '{}' -- progressive fill "
                        "disabled for this build, final atlas unaffected",
                        path);
    }

    // The final pixels; each cell is converted once, in the frame callback, and
    // packed at once, so decoded frames never outlive their chunk.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(atlasBytes));
    fillOpaqueBlack(pixels.data(), pixels.size());
    std::vector<bool> packed(count, false);
    bool heroDelivered = false;
    bool conversionFailed = false;
    uint32_t chunkBase = 0;
    const MediaSourceReader::FrameCallback onFrame = [&](const MediaSourceReader::ThumbnailResponse &resp,
                                                         uint64_t idx) {
        if (cancelled() || conversionFailed) return;
        const uint32_t slot = chunkBase + uint32_t(idx);
        if (!resp.ok || !resp.frame.usable()) {
            SPDLOG_WARN("ThumbnailAtlasBuilder: slot decode failed for '{}' inputIdx={} wantUs={} ok={} frameValid={} "
                        "rc={} gotPtsUs={} -- slot stays at placeholder colour",
                        path, slot, resp.wantUs, resp.ok, resp.frame.usable(), resp.rc, resp.ptsUs);
            return;
        }
        const QImage cell = frameToCell(resp.frame, tw, th, rotation);
        if (cell.isNull()) {
            SPDLOG_ERROR("ThumbnailAtlasBuilder::build: pixel conversion failed at slot {} for '{}' -- aborting build "
                         "(likely unsupported pixel format)",
                         slot, path);
            conversionFailed = true;
            return;
        }
        if (!heroDelivered && onHero) {
            heroDelivered = true;
            SPDLOG_INFO("ThumbnailAtlasBuilder: hero frame ready for '{}' (first decode landed; full atlas still "
                        "building)",
                        path);
            onHero(cell);
        }
        if (progressive) progressive->markSlotDirty(slot, cell);
        if (onSlotReady) onSlotReady(slot, cell);
        packCell(pixels, side, tw, th, slot, cell);
        packed[slot] = true;
    };

    // Sparse anchors are keyframes, so taking the first frame after a seek
    // would be enough; but the reader also takes the first frame when it
    // decodes on without a seek, which is the frame after the previous
    // anchor, not the keyframe. Decoding on to the anchor keeps cells right.
    const bool acceptFirstFrame = false;
    for (chunkBase = 0; chunkBase < count && !cancelled() && !conversionFailed;
         chunkBase += uint32_t(kChunkAnchors)) {
        const uint32_t end = std::min<uint32_t>(count, chunkBase + uint32_t(kChunkAnchors));
        std::vector<MediaSourceReader::ThumbnailRequest> requests;
        requests.reserve(end - chunkBase);
        for (uint32_t i = chunkBase; i < end; ++i) requests.push_back({anchors[i], 0, 0, acceptFirstFrame});
        // The responses (and their full-size frames) die at the end of this chunk.
        testFailurePoint("atlas.decode");
        reader.readVideoFramesAt(requests, onFrame, cancel);
    }
    if (cancelled()) {
        SPDLOG_INFO("ThumbnailAtlasBuilder::build: cancel observed for '{}' (hash={}) -- aborting before pack", path,
                    hashText);
        return {};
    }
    if (conversionFailed) return {};
    int padded = 0;
    for (uint32_t s = 0; s < count; ++s) {
        if (packed[s]) continue;
        fillCellBlack(pixels, side, tw, th, s);
        ++padded;
    }
    if (padded > 0)
        SPDLOG_WARN("ThumbnailAtlasBuilder: padded {} of {} slots with black for '{}' (decode misses) -- atlas is "
                    "degraded but usable",
                    padded, count, path);
    auto atlas =
        ThumbnailAtlas::fromInMemory(tw, th, side, side, count, std::move(anchors), std::move(pixels),
                                     effectiveAnchorUs, flagsV2);
    if (!atlas) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder::build: fromInMemory rejected output (thumb={}x{} grid={}x{} count={}) "
                     "for '{}'",
                     tw, th, side, side, count, path);
        return {};
    }
    const auto wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    SPDLOG_INFO("ThumbnailAtlasBuilder: build done path='{}' hash='{}' mode={} count={} ok={} padded={} anchor_us={} "
                "bytes={} wallMs={}",
                path, hashText, modeName(mode), count, int(count) - padded, padded, effectiveAnchorUs,
                atlas->pixelBytes(), wallMs);
    if (progressive) progressive->setFillComplete();
    BuildResult result;
    result.atlas = std::move(atlas);
    result.padded = padded;
    result.mode = mode;
    return result;
}

ThumbnailAtlasBuilder::BuildResult
ThumbnailAtlasBuilder::buildAndWrite(const QString &assetPath, const QString &hash,
                                     const std::filesystem::path &sidecarPath, const std::atomic<bool> *cancel,
                                     const HeroCallback &onHero, int64_t knownDurUs,
                                     const ProgressiveCallback &onProgressiveStarted,
                                     const SlotCallback &onSlotReady) const {
    BuildResult result = build(assetPath, hash, cancel, onHero, knownDurUs, onProgressiveStarted, onSlotReady);
    if (!result.atlas) return result;
    if (cancel && cancel->load()) {
        SPDLOG_INFO("ThumbnailAtlasBuilder::buildAndWrite: cancel observed for '{}' (hash={}) -- skipping sidecar "
                    "write",
                    sidecarPath.string(), hash.toStdString());
        result.atlas.reset();
        result.padded = 0;
        return result;
    }
    if (!writeSidecar(*result.atlas, sidecarPath)) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder::buildAndWrite: sidecar write failed for '{}'", sidecarPath.string());
        result.atlas.reset();
        result.padded = 0;
    }
    return result;
}

bool ThumbnailAtlasBuilder::writeSidecar(const ThumbnailAtlas &atlas, const std::filesystem::path &path) {
    const std::string p = path.string();
    if (!atlas.isValid()) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder::writeSidecar: invalid atlas for '{}'", p);
        return false;
    }
    if (atlas.anchorUs() < ThumbnailAtlas::kMinAnchorUs || atlas.anchorUs() > ThumbnailAtlas::kMaxAnchorUs) {
        SPDLOG_ERROR("ThumbnailAtlasBuilder::writeSidecar: anchorUs {} out of bounds [{}, {}] for '{}'",
                     atlas.anchorUs(), ThumbnailAtlas::kMinAnchorUs, ThumbnailAtlas::kMaxAnchorUs, p);
        return false;
    }
    const auto &anchors = atlas.anchorTimesUs();
    const std::size_t total = ThumbnailAtlas::kHeaderBytes + ThumbnailAtlas::kTailBytes + 8 * anchors.size() +
                              atlas.pixelBytes();
    QByteArray bytes;
    bytes.reserve(qsizetype(total));
    bytes.append("JXAT", 4);
    const char versionBytes[4] = {0, 0, 0, char(ThumbnailAtlas::kVersion)};
    bytes.append(versionBytes, 4);
    appendU32(bytes, ThumbnailAtlas::kVersion);
    appendU32(bytes, atlas.thumbWidth());
    appendU32(bytes, atlas.thumbHeight());
    appendU32(bytes, atlas.gridCols());
    appendU32(bytes, atlas.gridRows());
    appendU32(bytes, atlas.count());
    appendU32(bytes, 1);  // formatTag
    bytes.append(12, '\0');
    appendU32(bytes, uint32_t(atlas.anchorUs()));
    appendU32(bytes, atlas.flagsV2());
    for (int64_t t : anchors) {
        appendU32(bytes, uint32_t(uint64_t(t)));
        appendU32(bytes, uint32_t(uint64_t(t) >> 32));
    }
    if (atlas.pixels() && atlas.pixelBytes() > 0)
        bytes.append(reinterpret_cast<const char *>(atlas.pixels()), qsizetype(atlas.pixelBytes()));
    QString why;
    if (!writeFileAtomically(QString::fromStdString(p), bytes, &why)) {
        SPDLOG_ERROR("AtomicFileWriter: write failed for '{}': {}", p, why.toStdString());
        return false;
    }
    SPDLOG_INFO("ThumbnailAtlasBuilder: wrote sidecar '{}' anchorUs={} flagsV2=0x{:x} bytes={} count={}", p,
                atlas.anchorUs(), atlas.flagsV2(), bytes.size(), atlas.count());
    return true;
}

} // namespace jx
