#include "render/PhotoLoader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <spdlog/spdlog.h>

#include "core/ColorMatrix.h"
#include "core/DecodedPhoto.h"
#include "core/heic/HeicPhotoDecoder.h"
#include "core/heif/HeifPhotoDecoder.h"
#include "core/raw/RawImageDecoder.h"
#include "render/SvgRecolor.h"

namespace jx {

namespace {

bool endsWithNoCase(const std::string &s, const char *suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    }
    return true;
}

int evenDown(int v) { return v & ~1; }

// Target side of a shrink to maxLongEdge: nearest pixel, then even, at least 2.
int shrunkSide(int side, float f) { return std::max(2, evenDown(int(lroundf(float(side) * f)))); }

// Copies an RGBA8888 premultiplied image of at least w x h into out.
void copyRows(const QImage &img, int w, int h, RgbaPremulImage *out) {
    out->width = w;
    out->height = h;
    out->bytes.resize(std::size_t(w) * std::size_t(h) * 4u);
    const std::size_t row = std::size_t(w) * 4u;
    if (img.bytesPerLine() == qsizetype(row)) {
        std::memcpy(out->bytes.data(), img.constBits(), row * std::size_t(h));
        return;
    }
    for (int y = 0; y < h; ++y) std::memcpy(out->bytes.data() + row * std::size_t(y), img.constScanLine(y), row);
}

// Straight alpha to premultiplied, truncating, in place (4 bytes a pixel).
void premultiply(std::vector<uint8_t> &px) {
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) px[i + c] = uint8_t(unsigned(px[i + c]) * a / 255u);
    }
}

// Takes a decoder's RGBA result (straight alpha) into out.
bool takeDecodedRgba(DecodedPhoto &decoded, RgbaPremulImage *out, int maxLongEdge) {
    out->width = decoded.width;
    out->height = decoded.height;
    out->bytes = std::move(decoded.pixels);
    premultiply(out->bytes);
    // A failed shrink keeps the decoded size, which still draws.
    if (maxLongEdge > 0) out->downscaleToMaxLongEdge(maxLongEdge);
    return out->isValid();
}

bool loadSvg(const std::string &path, RgbaPremulImage *out, int maxLongEdge, const SvgColorMap *colorMap) {
    SPDLOG_DEBUG("[RENDER-PHOTO] PhotoYuvLoader: SVG branch enter path='{}'", path);
    const QString qpath = QString::fromStdString(path);
    QByteArray bytes = readSvgSourceBytes(path);
    const bool hasMap = colorMap && !colorMap->empty();
    if (hasMap && !bytes.isEmpty()) bytes = applySvgColorMap(bytes, *colorMap);

    QSvgRenderer renderer;
    if (bytes.isEmpty() || !renderer.load(bytes)) {
        if (hasMap) {
            SPDLOG_WARN("[RENDER-PHOTO] PhotoYuvLoader: colour map ignored for compressed svgz / unparsable bytes "
                        "path='{}'",
                        path);
        }
        renderer.load(qpath);
    }
    if (!renderer.isValid()) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: QSvgRenderer failed path='{}'", path);
        return false;
    }
    const QSize def = renderer.defaultSize();
    int w = def.width() > 0 ? def.width() : 1080;
    int h = def.height() > 0 ? def.height() : 1080;
    const int longEdge = std::max(w, h);
    if (maxLongEdge > 0 && longEdge > maxLongEdge) {
        const float f = float(maxLongEdge) / float(longEdge);
        w = shrunkSide(w, f);
        h = shrunkSide(h, f);
    }
    w = evenDown(w);
    h = evenDown(h);
    if (w <= 0 || h <= 0) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: SVG resolved to bad size {}x{} path='{}'", w, h, path);
        return false;
    }
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: SVG render produced null image path='{}'", path);
        return false;
    }
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        renderer.render(&painter, QRectF(0, 0, w, h));
    }
    const QImage rgba = canvas.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (rgba.isNull()) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: SVG convertToFormat null path='{}'", path);
        return false;
    }
    copyRows(rgba, w, h, out);
    SPDLOG_DEBUG("[RENDER-PHOTO] PhotoYuvLoader: SVG rendered '{}' {}x{}", path, w, h);
    return out->isValid();
}

// Asks the reader for a decode size that fits maxLongEdge; the reader scales
// the stored picture before it applies the EXIF rotation.
void requestDecodeSize(QImageReader &reader, int maxLongEdge) {
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return;
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (turned) size.transpose();
    const int longEdge = std::max(size.width(), size.height());
    if (longEdge <= maxLongEdge) return;
    const float f = float(maxLongEdge) / float(longEdge);
    QSize target(std::max(2, int(lroundf(float(size.width()) * f))), std::max(2, int(lroundf(float(size.height()) * f))));
    if (turned) target.transpose();
    reader.setScaledSize(target);
}

bool decodeFallbacks(const std::string &path, RgbaPremulImage *out, int maxLongEdge, std::uintmax_t fileSize) {
    if (endsWithNoCase(path, ".heic") || endsWithNoCase(path, ".heif")) {
        DecodedPhoto decoded;
        if (decodeHeifImage(path, &decoded)) {
            SPDLOG_INFO("[RENDER-PHOTO] PhotoYuvLoader: libheif succeeded path='{}' {}x{}", path, decoded.width,
                        decoded.height);
            return takeDecodedRgba(decoded, out, maxLongEdge);
        }
    }
    const bool isRaw = isCameraRawPath(path);
    if (isRaw) {
        SPDLOG_WARN("[RENDER-PHOTO] PhotoYuvLoader: camera RAW path='{}' -- trying libraw first (skip FFmpeg "
                    "mov-track fallback)",
                    path);
        DecodedPhoto decoded;
        const bool ok =
            maxLongEdge > 0 ? decodeRawImagePreview(path, &decoded, maxLongEdge) : decodeRawImage(path, &decoded);
        if (ok && decoded.isValid(3)) {
            out->width = decoded.width;
            out->height = decoded.height;
            const std::size_t n = std::size_t(decoded.width) * std::size_t(decoded.height);
            out->bytes.resize(n * 4u);
            for (std::size_t i = 0; i < n; ++i) {
                out->bytes[i * 4] = decoded.pixels[i * 3];
                out->bytes[i * 4 + 1] = decoded.pixels[i * 3 + 1];
                out->bytes[i * 4 + 2] = decoded.pixels[i * 3 + 2];
                out->bytes[i * 4 + 3] = 255;
            }
            if (maxLongEdge > 0) out->downscaleToMaxLongEdge(maxLongEdge);
            return out->isValid();
        }
        SPDLOG_WARN("[RENDER-PHOTO] PhotoYuvLoader: libraw failed for camera RAW path='{}' -- falling back to FFmpeg",
                    path);
    }
    DecodedPhoto decoded;
    if (decodeHeicImage(path, &decoded)) {
        SPDLOG_DEBUG("[RENDER-PHOTO] PhotoYuvLoader: FFmpeg fallback succeeded path='{}' {}x{} isRaw={}", path,
                     decoded.width, decoded.height, isRaw);
        return takeDecodedRgba(decoded, out, maxLongEdge);
    }
    SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: all decoders failed path='{}' fileSize={}", path, fileSize);
    return false;
}

// Un-premultiplied colour of one pixel in 0..1; nearly transparent is black.
inline void unpremultiply(const uint8_t *p, float &r, float &g, float &b) {
    const float a = float(p[3]) / 255.0f;
    if (a > 1.0f / 255.0f) {
        r = std::min(1.0f, (float(p[0]) / 255.0f) / a);
        g = std::min(1.0f, (float(p[1]) / 255.0f) / a);
        b = std::min(1.0f, (float(p[2]) / 255.0f) / a);
    } else {
        r = g = b = 0.0f;
    }
}

inline uint8_t toByte(float v) {
    const int i = int(v + 0.5f);
    return colour::clampByte(i);
}

void shapeFrame(VideoFrameYuv420 *out, int w, int h, int chromaW, int chromaH) {
    out->width = w;
    out->height = h;
    out->ptsUs = 0;
    out->isNv12 = false;
    out->strides = {w, chromaW, chromaW};
    out->planes[0].assign(std::size_t(w) * std::size_t(h), 0);
    out->planes[1].assign(std::size_t(chromaW) * std::size_t(chromaH), 128);
    out->planes[2].assign(std::size_t(chromaW) * std::size_t(chromaH), 128);
}

} // namespace

QByteArray readSvgSourceBytes(const std::string &path) {
    QByteArray bytes;
    {
        QFile file(QString::fromStdString(path));
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    }
    if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xEF && uint8_t(bytes[1]) == 0xBB && uint8_t(bytes[2]) == 0xBF) {
        bytes.remove(0, 3);
    }
    qsizetype lead = 0;
    while (lead < bytes.size() && (bytes[lead] == ' ' || bytes[lead] == '\t' || bytes[lead] == '\n' ||
                                   bytes[lead] == '\r')) {
        ++lead;
    }
    bytes.remove(0, lead);
    return bytes;
}

bool RgbaPremulImage::downscaleToMaxLongEdge(int maxLongEdge) {
    if (maxLongEdge <= 0 || !isValid()) return true;
    const int longEdge = std::max(width, height);
    if (longEdge <= maxLongEdge) return true;
    QImage src(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (src.isNull()) return false;
    const std::size_t row = std::size_t(width) * 4u;
    for (int y = 0; y < height; ++y) std::memcpy(src.scanLine(y), bytes.data() + row * std::size_t(y), row);
    const float f = float(maxLongEdge) / float(longEdge);
    const int tw = shrunkSide(width, f);
    const int th = shrunkSide(height, f);
    const QImage scaled = src.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (scaled.isNull()) return false;
    const int w = evenDown(scaled.width());
    const int h = evenDown(scaled.height());
    if (w <= 0 || h <= 0) return false;
    copyRows(scaled, w, h, this);
    return isValid();
}

bool loadPhotoToRgbaPremul(const std::string &path, RgbaPremulImage *out, int maxLongEdge,
                           const SvgColorMap *colorMap) {
    if (!out) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: out == nullptr (caller bug)");
        return false;
    }
    if (path.empty()) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: empty path");
        return false;
    }
    const std::filesystem::path fsPath(reinterpret_cast<const char8_t *>(path.c_str()));
    std::error_code ec;
    const bool exists = std::filesystem::exists(fsPath, ec);
    if (!exists || ec) {
        if (!exists && !ec) ec.clear();
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: file missing path='{}' ec='{}'", path, ec.message());
        return false;
    }
    const std::uintmax_t fileSize = std::filesystem::file_size(fsPath, ec);
    if (ec || fileSize == 0 || fileSize == std::uintmax_t(-1)) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: bad file size path='{}' size={} ec='{}'", path,
                     ec ? -1 : int64_t(fileSize), ec.message());
        return false;
    }
    if (endsWithNoCase(path, ".svg") || endsWithNoCase(path, ".svgz")) return loadSvg(path, out, maxLongEdge, colorMap);

    QImageReader reader(QString::fromStdString(path), QByteArray());
    reader.setAutoTransform(true);
    if (maxLongEdge > 0) requestDecodeSize(reader, maxLongEdge);
    QImage image = reader.read();
    if (image.isNull()) {
        SPDLOG_WARN("[RENDER-PHOTO] PhotoYuvLoader: QImage::isNull path='{}' readerError='{}' -- trying "
                    "FFmpeg/libraw fallback",
                    path, reader.errorString().toStdString());
        return decodeFallbacks(path, out, maxLongEdge, fileSize);
    }
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: convertToFormat returned null path='{}'", path);
        return false;
    }
    const int rawW = image.width();
    const int rawH = image.height();
    const int w = evenDown(rawW);
    const int h = evenDown(rawH);
    if (w == 0 || h == 0) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: photo {} has invalid size {}x{}", path, rawW, rawH);
        return false;
    }
    if (w != rawW || h != rawH) {
        image = image.copy(0, 0, w, h);
        if (image.isNull() || image.width() != w || image.height() != h) {
            SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: copy/crop produced null image path='{}' raw={}x{} "
                         "cropped={}x{}",
                         path, rawW, rawH, w, h);
            return false;
        }
    }
    copyRows(image, w, h, out);
    if (!out->downscaleToMaxLongEdge(maxLongEdge)) {
        SPDLOG_ERROR("[RENDER-PHOTO] PhotoYuvLoader: downscale failed path='{}' maxLongEdge={}", path, maxLongEdge);
        return false;
    }
    SPDLOG_DEBUG("PhotoYuvLoader: loaded photo {} {}x{} (raw {}x{}) as RGBA premul", path, out->width, out->height,
                 rawW, rawH);
    return true;
}

RgbaPremulImage rgbaPremulImageFromQImage(const QImage &image) {
    RgbaPremulImage out;
    if (image.isNull()) return out;
    const QImage rgba = image.format() == QImage::Format_RGBA8888_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (rgba.isNull()) return out;
    copyRows(rgba, rgba.width(), rgba.height(), &out);
    return out;
}

bool convertRgbaPremulToYuv420(const RgbaPremulImage &in, VideoFrameYuv420 *out) {
    if (!out) {
        SPDLOG_ERROR("[RENDER-PHOTO] convertRgbaPremulToYuv420: out == nullptr");
        return false;
    }
    if (!in.isValid()) {
        SPDLOG_ERROR("[RENDER-PHOTO] convertRgbaPremulToYuv420: invalid input (w={} h={} bytes={})", in.width,
                     in.height, in.bytes.size());
        return false;
    }
    const int w = evenDown(in.width);
    const int h = evenDown(in.height);
    if (w == 0 || h == 0) {
        SPDLOG_ERROR("[RENDER-PHOTO] convertRgbaPremulToYuv420: even-dim crop collapsed to {}x{} (input {}x{})", w,
                     h, in.width, in.height);
        return false;
    }
    const int cw = in.width / 2;
    const int ch = in.height / 2;
    shapeFrame(out, w, h, cw, ch);
    const std::size_t stride = std::size_t(in.width) * 4u;
    auto px = [&](int x, int y) { return in.bytes.data() + stride * std::size_t(y) + std::size_t(x) * 4u; };
    for (int y = 0; y < h; ++y) {
        uint8_t *row = out->planes[0].data() + std::size_t(w) * std::size_t(y);
        for (int x = 0; x < w; ++x) {
            float r, g, b;
            unpremultiply(px(x, y), r, g, b);
            row[x] = toByte(colour::lumaOf(r, g, b));
        }
    }
    for (int j = 0; j < ch; ++j) {
        for (int k = 0; k < cw; ++k) {
            float sr = 0, sg = 0, sb = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    float r, g, b;
                    unpremultiply(px(2 * k + dx, 2 * j + dy), r, g, b);
                    sr += r;
                    sg += g;
                    sb += b;
                }
            }
            sr *= 0.25f;
            sg *= 0.25f;
            sb *= 0.25f;
            const std::size_t at = std::size_t(cw) * std::size_t(j) + std::size_t(k);
            out->planes[1][at] = toByte(colour::cbOf(sr, sg, sb));
            out->planes[2][at] = toByte(colour::crOf(sr, sg, sb));
        }
    }
    return true;
}

bool alphaPlaneToYuv420(const RgbaPremulImage &in, VideoFrameYuv420 *out) {
    if (!out || !in.isValid()) return false;
    const int w = evenDown(in.width);
    const int h = evenDown(in.height);
    if (w == 0 || h == 0) return false;
    const std::size_t stride = std::size_t(in.width) * 4u;
    bool transparent = false;
    for (int y = 0; y < h && !transparent; ++y) {
        for (int x = 0; x < w; ++x) {
            if (in.bytes[stride * std::size_t(y) + std::size_t(x) * 4u + 3] != 255) {
                transparent = true;
                break;
            }
        }
    }
    if (!transparent) return false;
    shapeFrame(out, w, h, in.width / 2, in.height / 2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            out->planes[0][std::size_t(w) * std::size_t(y) + std::size_t(x)] =
                in.bytes[stride * std::size_t(y) + std::size_t(x) * 4u + 3];
        }
    }
    return true;
}

void initBlackYuv420(VideoFrameYuv420 *frame, int width, int height) {
    if (!frame) return;
    const int w = std::max(0, width);
    const int h = std::max(0, height);
    frame->width = width;
    frame->height = height;
    frame->ptsUs = 0;
    frame->strides = {w, w / 2, w / 2};
    frame->planes[0].assign(std::size_t(w) * std::size_t(h), 16);
    frame->planes[1].assign(std::size_t(w / 2) * std::size_t(h / 2), 128);
    frame->planes[2].assign(std::size_t(w / 2) * std::size_t(h / 2), 128);
}

} // namespace jx
