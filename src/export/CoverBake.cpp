#include "export/CoverBake.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QBuffer>

#include "export/RgbaToYuvConverter.h"
#include "render/PhotoLoader.h"
#include "utils/Log.h"

namespace jx {

namespace detail {

QImage fitCoverIntoCanvas(const QImage &source, int W, int H, int aspectW, int aspectH, int fitMode)
{
    if (source.isNull() || W < 1 || H < 1) return {};
    QImage src = source.convertToFormat(QImage::Format_RGBA8888);
    const int aw = aspectW > 0 ? aspectW : W;
    const int ah = aspectH > 0 ? aspectH : H;
    QImage cropped = src;
    if (aw > 0 && ah > 0 && !src.isNull()) {
        const double target = double(aw) / double(ah);
        const double ratio = double(src.width()) / double(src.height());
        int cw = src.width(), ch = src.height();
        if (ratio > target) {
            cw = static_cast<int>(std::lround(src.height() * target));
        } else if (ratio < target) {
            ch = static_cast<int>(std::lround(src.width() / target));
        }
        cw = std::max(1, std::min(cw, src.width()));
        ch = std::max(1, std::min(ch, src.height()));
        const int x = std::max(0, (src.width() - cw) / 2);
        const int y = std::max(0, (src.height() - ch) / 2);
        if (cw != src.width() || ch != src.height()) cropped = src.copy(x, y, cw, ch);
    }
    QImage canvas(W, H, QImage::Format_RGBA8888);
    canvas.fill(QColor(0, 0, 0, 255));
    const Qt::AspectRatioMode mode = fitMode == 1   ? Qt::KeepAspectRatioByExpanding
                                     : fitMode == 2 ? Qt::IgnoreAspectRatio
                                                    : Qt::KeepAspectRatio;
    const QImage scaled = cropped.scaled(W, H, mode, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGBA8888);
    const int offX = (W - scaled.width()) / 2;
    const int offY = (H - scaled.height()) / 2;
    const int dstX = std::max(offX, 0);
    const int srcX = offX < 0 ? -offX : 0;
    const int span = std::min(scaled.width() - srcX, W - dstX);
    if (span <= 0) return canvas;
    for (int r = 0; r < scaled.height(); ++r) {
        const int row = offY + r;
        if (row < 0 || row >= H) continue;
        std::memcpy(canvas.scanLine(row) + dstX * 4, scaled.constScanLine(r) + srcX * 4, size_t(span) * 4);
    }
    return canvas;
}

QImage buildCoverCanvas(const std::string &path, int W, int H, int aspectW, int aspectH, int fitMode)
{
    RgbaPremulImage premul;
    if (!loadPhotoToRgbaPremul(path, &premul, std::max(W, H), nullptr) || !premul.isValid()) {
        SPDLOG_WARN("buildCoverCanvas: cover image '{}' could not be loaded", path);
        return {};
    }
    const QImage wrapped(premul.bytes.data(), premul.width, premul.height, premul.width * 4,
                         QImage::Format_RGBA8888_Premultiplied);
    const QImage straight = wrapped.convertToFormat(QImage::Format_RGBA8888);
    if (straight.isNull()) {
        SPDLOG_WARN("buildCoverCanvas: cover image '{}' could not be converted", path);
        return {};
    }
    return fitCoverIntoCanvas(straight, W, H, aspectW, aspectH, fitMode);
}

bool encodeCanvasJpeg(const QImage &canvas, std::vector<uint8_t> *out)
{
    if (canvas.isNull() || !out) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: flatten onto the canvas's own black.
    if (!canvas.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", 90) || bytes.isEmpty()) return false;
    out->assign(reinterpret_cast<const uint8_t *>(bytes.constData()),
                reinterpret_cast<const uint8_t *>(bytes.constData()) + bytes.size());
    return true;
}

} // namespace detail

bool bakeCoverFrame(const std::string &path, int W, int H, int aspectW, int aspectH, int fitMode, bool makeNv12,
                    VideoFrameYuv420 *out, std::vector<uint8_t> *nv12)
{
    if (!out) return false;
    const QImage canvas = detail::buildCoverCanvas(path, W, H, aspectW, aspectH, fitMode);
    if (canvas.isNull()) {
        SPDLOG_WARN("bakeCoverFrame: cover '{}' unavailable; falling back to first composed frame", path);
        out->width = 0;
        return false;
    }
    const int cw = (W + 1) / 2, chh = (H + 1) / 2;
    out->width = W;
    out->height = H;
    out->isNv12 = false;
    out->strides = {W, cw, cw};
    out->planes[0].assign(size_t(W) * H, 0);
    out->planes[1].assign(size_t(cw) * chh, 128);
    out->planes[2].assign(size_t(cw) * chh, 128);
    RgbaToYuvConverter planar;
    if (!planar.init(W, H, RgbaToYuvConverter::Target::Yuv420P, RgbaToYuvConverter::Filter::Bicubic)) {
        SPDLOG_WARN("bakeCoverFrame: sws_getContext failed for cover; falling back to first composed frame");
        out->width = 0;
        return false;
    }
    uint8_t *dst[4] = {out->planes[0].data(), out->planes[1].data(), out->planes[2].data(), nullptr};
    const int dstStride[4] = {W, cw, cw, 0};
    planar.convert(canvas.constBits(), static_cast<int>(canvas.bytesPerLine()), dst, dstStride);
    SPDLOG_INFO("bakeCoverFrame: cover '{}' baked into first encoded frame ({}x{}).", path, W, H);
    if (!makeNv12 || !nv12) return true;
    // An odd width still has (W + 1) / 2 chroma pairs per row: the chroma
    // rows are one byte wider than the luma rows then.
    const int uvStride = 2 * cw;
    nv12->assign(size_t(W) * H + size_t(uvStride) * chh, 0);
    RgbaToYuvConverter packed;
    if (!packed.init(W, H, RgbaToYuvConverter::Target::Nv12, RgbaToYuvConverter::Filter::Bicubic)) {
        SPDLOG_WARN("bakeCoverFrame: sws_getContext RGBA->NV12 failed; dropping cover to avoid crashing the "
                    "CUDA-locked encoder");
        nv12->clear();
        out->width = 0;
        return false;
    }
    uint8_t *nvDst[4] = {nv12->data(), nv12->data() + size_t(W) * H, nullptr, nullptr};
    const int nvStride[4] = {W, uvStride, 0, 0};
    packed.convert(canvas.constBits(), static_cast<int>(canvas.bytesPerLine()), nvDst, nvStride);
    SPDLOG_INFO("bakeCoverFrame: cover NV12 packed for zero-copy CUDA path ({}x{}).", W, H);
    return true;
}

bool encodeCoverArtJpeg(const std::string &path, int W, int H, int aspectW, int aspectH, int fitMode,
                        std::vector<uint8_t> *out)
{
    if (!out) return false;
    out->clear();
    const QImage canvas = detail::buildCoverCanvas(path, W, H, aspectW, aspectH, fitMode);
    if (canvas.isNull()) {
        SPDLOG_WARN("encodeCoverArtJpeg: cover '{}' unavailable; the exported file gets no cover art atom", path);
        return false;
    }
    if (!detail::encodeCanvasJpeg(canvas, out)) {
        SPDLOG_WARN("encodeCoverArtJpeg: JPEG encode failed for cover '{}'", path);
        return false;
    }
    SPDLOG_INFO("encodeCoverArtJpeg: cover '{}' encoded for the covr atom ({}x{}, {} bytes).", path, W, H,
                out->size());
    return true;
}

bool encodeCoverArtJpeg(const QImage &image, int W, int H, int aspectW, int aspectH, int fitMode,
                        std::vector<uint8_t> *out)
{
    if (!out) return false;
    out->clear();
    const QImage canvas = detail::fitCoverIntoCanvas(image, W, H, aspectW, aspectH, fitMode);
    if (canvas.isNull()) {
        SPDLOG_WARN("encodeCoverArtJpeg: composed cover frame is empty; the exported file gets no cover art atom");
        return false;
    }
    if (!detail::encodeCanvasJpeg(canvas, out)) {
        SPDLOG_WARN("encodeCoverArtJpeg: JPEG encode failed for the composed cover frame");
        return false;
    }
    SPDLOG_INFO("encodeCoverArtJpeg: composed frame encoded for the covr atom ({}x{}, {} bytes).", W, H, out->size());
    return true;
}

} // namespace jx
