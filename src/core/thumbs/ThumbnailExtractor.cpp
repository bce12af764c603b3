#include "core/thumbs/ThumbnailExtractor.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <spdlog/spdlog.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cmath>
#include <vector>

#include "core/DecodedPhoto.h"
#include "core/IMediaSourceCache.h"
#include "core/MediaSourceReader.h"
#include "core/heic/HeicPhotoDecoder.h"
#include "core/heif/HeifPhotoDecoder.h"
#include "core/raw/RawImageDecoder.h"
#include "core/thumbs/ThumbnailAtlasBuilder.h"

namespace jx {
namespace {

int nearest(double v) { return int(std::lround(v)); }

const std::vector<QString> &stillSuffixes() {
    static const std::vector<QString> list = {".jpg", ".jpeg", ".jfif", ".png", ".bmp", ".webp", ".heic",
                                              ".heif", ".tiff", ".avif", ".jxl",  ".ico", ".psd",  ".cr2",
                                              ".cr3", ".arw",  ".nef",  ".raf",  ".rw2", ".dng"};
    return list;
}

bool endsWithAny(const QString &path, std::initializer_list<const char *> suffixes) {
    const QString lower = path.toLower();
    for (const char *s : suffixes)
        if (lower.endsWith(QLatin1String(s))) return true;
    return false;
}

// Converts planar/semi-planar pictures to RGB24 of w x h with area averaging,
// BT.709 limited range in and full range out; null on failure.
QImage scaleToRgb888(const uint8_t *const planes[4], const int strides[4], int srcW, int srcH, int pixFmt, int w,
                     int h) {
    if (srcW < 1 || srcH < 1 || w < 1 || h < 1) return {};
    SwsContext *ctx = sws_getContext(srcW, srcH, AVPixelFormat(pixFmt), w, h, AV_PIX_FMT_RGB24, SWS_AREA, nullptr,
                                     nullptr, nullptr);
    if (!ctx) return {};
    const int *coeffs = sws_getCoefficients(SWS_CS_ITU709);
    const int rc = sws_setColorspaceDetails(ctx, coeffs, 0, coeffs, 1, 0, 1 << 16, 1 << 16);
    if (rc < 0)
        SPDLOG_WARN("ThumbnailExtractor: sws_setColorspaceDetails returned {} (non-fatal; thumbnails may differ from "
                    "preview)",
                    rc);
    QImage out(w, h, QImage::Format_RGB888);
    out.fill(Qt::black);
    uint8_t *dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int dstStrides[4] = {int(out.bytesPerLine()), 0, 0, 0};
    sws_scale(ctx, planes, strides, 0, srcH, dst, dstStrides);
    sws_freeContext(ctx);
    return out;
}

QImage yuvFrameToRgb888(const VideoFrameYuv420 &f, int w, int h) {
    const uint8_t *planes[4] = {f.planes[0].data(), f.planes[1].data(), f.isNv12 ? nullptr : f.planes[2].data(),
                                nullptr};
    const int strides[4] = {f.strides[0], f.strides[1], f.isNv12 ? 0 : f.strides[2], 0};
    return scaleToRgb888(planes, strides, f.width, f.height, f.isNv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P, w, h);
}

QImage cutCover(const QImage &scaled, const CoverGeometry &g, int w, int h) {
    if (scaled.isNull()) return {};
    if (scaled.width() == w && scaled.height() == h) return scaled;
    return scaled.copy(g.offX, g.offY, w, h);
}

QImage coverFinish(QImage img, int w, int h) {
    if (img.isNull()) return img;
    if (img.width() != w || img.height() != h)
        img = img.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (img.width() != w || img.height() != h)
        img = img.copy(std::max(0, (img.width() - w) / 2), std::max(0, (img.height() - h) / 2), w, h);
    return img;
}

QImage photoToImage(const DecodedPhoto &p, int bytesPerPixel) {
    if (!p.isValid(bytesPerPixel)) return {};
    const QImage::Format fmt = bytesPerPixel == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    return QImage(p.pixels.data(), p.width, p.height, qsizetype(p.width) * bytesPerPixel, fmt).copy();
}

QImage decodeHeifChain(const std::string &path, int w, int h) {
    DecodedPhoto p;
    if (decodeHeifThumbnail(path, &p) && std::max(p.width, p.height) >= std::max(w, h)) {
        QImage img = photoToImage(p, 4);
        if (!img.isNull()) return img;
    }
    p = {};
    if (decodeHeifImage(path, &p)) {
        QImage img = photoToImage(p, 4);
        if (!img.isNull()) return img;
    }
    p = {};
    if (decodeHeicImage(path, &p)) return photoToImage(p, 4);
    return {};
}

QImage decodeRawPreview(const std::string &path, int w, int h) {
    DecodedPhoto p;
    if (!decodeRawImagePreview(path, &p, std::max(w, h))) return {};
    return photoToImage(p, 3);
}

// The display rotation of a stream in clockwise degrees (0, 90, 180, 270).
int streamRotation(const AVStream *st) {
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 36) return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (std::isnan(angle)) return 0;
    const int deg = ((-int(std::lround(angle)) % 360) + 360) % 360;
    return deg % 90 == 0 ? deg : 0;
}

AVFrame *decodeFirstVideoFrame(AVFormatContext *fmt, AVCodecContext *ctx, int stream) {
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    if (!pkt || !frame) {
        av_packet_free(&pkt);
        av_frame_free(&frame);
        return nullptr;
    }
    auto pass = [&](bool flushAtEnd) -> int {  // 1 got a frame, 0 none, -1 no packet of the stream
        bool sent = false;
        while (av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index != stream) {
                av_packet_unref(pkt);
                continue;
            }
            const int rc = avcodec_send_packet(ctx, pkt);
            av_packet_unref(pkt);
            if (rc < 0 && rc != AVERROR(EAGAIN)) return 0;
            sent = true;
            if (avcodec_receive_frame(ctx, frame) == 0) return 1;
        }
        if (!sent) return -1;
        if (flushAtEnd) {
            avcodec_send_packet(ctx, nullptr);
            if (avcodec_receive_frame(ctx, frame) == 0) return 1;
        }
        return 0;
    };
    int got = pass(true);
    if (got < 0 && av_seek_frame(fmt, -1, 0, AVSEEK_FLAG_BACKWARD) >= 0) got = pass(false);
    av_packet_free(&pkt);
    if (got != 1) av_frame_free(&frame);
    return frame;
}

// The first frame of a video, as a cover picture of w x h, upright.
QImage extractVideoThumbnailImage(const QString &path, int w, int h) {
    if (w < 1 || h < 1) return {};
    const std::string p = path.toStdString();
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, p.c_str(), nullptr, nullptr) < 0) {
        SPDLOG_ERROR("Thumbnail: avformat_open_input failed for '{}'", p);
        return {};
    }
    QImage result;
    AVCodecContext *ctx = nullptr;
    AVFrame *frame = nullptr;
    do {
        if (avformat_find_stream_info(fmt, nullptr) < 0) {
            SPDLOG_ERROR("Thumbnail: avformat_find_stream_info failed for '{}'", p);
            break;
        }
        const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0) {
            SPDLOG_ERROR("Thumbnail: no video stream found in '{}'", p);
            break;
        }
        const AVCodecParameters *par = fmt->streams[stream]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        if (!codec) {
            SPDLOG_ERROR("Thumbnail: decoder not found for codec_id {} in '{}'", int(par->codec_id), p);
            break;
        }
        ctx = avcodec_alloc_context3(codec);
        if (!ctx || avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
            SPDLOG_ERROR("Thumbnail: avcodec_open2 failed for '{}'", p);
            break;
        }
        frame = decodeFirstVideoFrame(fmt, ctx, stream);
        if (!frame) break;
        // Portrait clips are stored turned; the cover is cut from the upright
        // picture, so an odd turn swaps the target before the turn.
        const int rotation = streamRotation(fmt->streams[stream]);
        const bool swap = (rotation / 90) % 2 == 1;
        const int tw = swap ? h : w, th = swap ? w : h;
        const CoverGeometry g = coverGeometry(frame->width, frame->height, tw, th);
        if (g.scaledW < 1 || g.scaledH < 1) break;
        const QImage scaled = scaleToRgb888(frame->data, frame->linesize, frame->width, frame->height, frame->format,
                                            g.scaledW, g.scaledH);
        result = rotateImageBy90s(cutCover(scaled, g, tw, th), rotation);
    } while (false);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return result;
}

// A QImageReader at automatic orientation, with the stored size made upright.
struct UprightReader {
    QImageReader reader;
    QSize upright;
    bool turned = false;
    explicit UprightReader(const QString &path) : reader(path) {
        reader.setAutoTransform(true);
        upright = reader.size();
        turned = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
        if (upright.isValid() && !upright.isEmpty() && turned) upright.transpose();
    }
    void requestScaled(QSize s) {
        if (turned) s.transpose();  // the reader scales before it turns
        reader.setScaledSize(s);
    }
};

QImage loadImageThumbnailImage(const QString &path, int w, int h) {
    if (w < 1 || h < 1) return {};
    UprightReader r(path);
    if (!r.upright.isValid() || r.upright.isEmpty()) {
        r.reader.setScaledSize(QSize(w, h));
    } else {
        const CoverGeometry g = coverGeometry(r.upright.width(), r.upright.height(), w, h);
        if (g.scaledW < 1 || g.scaledH < 1) return {};
        r.requestScaled(QSize(g.scaledW, g.scaledH));
    }
    QImage img = r.reader.read();
    const std::string p = path.toStdString();
    if (img.isNull()) {
        SPDLOG_WARN("Thumbnail: QImageReader failed for '{}' err='{}' -- trying FFmpeg fallback", p,
                    r.reader.errorString().toStdString());
        if (ThumbnailExtractor::isHeifPath(path)) img = decodeHeifChain(p, w, h);
        if (img.isNull()) img = extractVideoThumbnailImage(path, w, h);
        if (img.isNull() && isCameraRawPath(p)) {
            SPDLOG_WARN("Thumbnail: FFmpeg fallback failed for camera RAW '{}' -- trying libraw", p);
            img = decodeRawPreview(p, w, h);
        }
        if (img.isNull()) {
            SPDLOG_ERROR("Thumbnail: all decoders failed for '{}'", p);
            return {};
        }
    }
    return coverFinish(img, w, h);
}

QImage loadImageThumbnailImageFit(const QString &path, int w, int h) {
    if (w < 1 || h < 1) return {};
    UprightReader r(path);
    if (!r.upright.isValid() || r.upright.isEmpty()) {
        r.reader.setScaledSize(QSize(w, h));
    } else {
        const QSize fit = fitInside(r.upright.width(), r.upright.height(), w, h);
        if (fit.width() < 1 || fit.height() < 1) return {};
        r.requestScaled(fit);
    }
    QImage img = r.reader.read();
    const std::string p = path.toStdString();
    if (!img.isNull()) return img;
    SPDLOG_WARN("Thumbnail: QImageReader failed for '{}' err='{}' -- trying FFmpeg fallback", p,
                r.reader.errorString().toStdString());
    if (ThumbnailExtractor::isHeifPath(path)) {
        img = decodeHeifChain(p, w, h);
        if (!img.isNull()) {
            const QSize fit = fitInside(img.width(), img.height(), w, h);
            return img.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    img = ThumbnailExtractor::extractVideoFirstFrameImageFit(path, w, h);
    if (img.isNull() && isCameraRawPath(p)) {
        SPDLOG_WARN("Thumbnail: FFmpeg fallback failed for camera RAW '{}' -- trying libraw", p);
        img = decodeRawPreview(p, w, h);
    }
    if (img.isNull()) SPDLOG_ERROR("Thumbnail: all decoders failed for '{}'", p);
    return img;
}

QByteArray readSvgBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = f.readAll();
    if (bytes.size() > 2 && bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r')) ++i;
    return bytes.mid(i);
}

QImage loadSvg(const QString &path, int w, int h, bool cover) {
    if (w < 1 || h < 1) return {};
    QSvgRenderer renderer;
    const QByteArray bytes = readSvgBytes(path);
    if (bytes.isEmpty() || !renderer.load(bytes)) renderer.load(path);
    if (!renderer.isValid()) {
        SPDLOG_ERROR("Thumbnail: failed to load SVG '{}'", path.toStdString());
        return {};
    }
    QSize size = renderer.defaultSize();
    if (size.width() < 1) size.setWidth(w);
    if (size.height() < 1) size.setHeight(h);
    CoverGeometry g;
    QSize target;
    if (cover) {
        g = coverGeometry(size.width(), size.height(), w, h);
        target = QSize(g.scaledW, g.scaledH);
    } else {
        target = fitInside(size.width(), size.height(), w, h);
    }
    if (target.width() < 1 || target.height() < 1) return {};
    QImage img(target, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    renderer.render(&painter, QRectF(0, 0, target.width(), target.height()));
    painter.end();
    return cover ? cutCover(img, g, w, h) : img;
}

} // namespace

CoverGeometry coverGeometry(int srcW, int srcH, int dstW, int dstH) {
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return {};
    const double s = std::max(double(dstW) / srcW, double(dstH) / srcH);
    CoverGeometry g;
    g.scaledW = std::max(nearest(s * srcW), dstW);
    g.scaledH = std::max(nearest(s * srcH), dstH);
    g.offX = (g.scaledW - dstW) / 2;
    g.offY = (g.scaledH - dstH) / 2;
    return g;
}

QSize fitInside(int srcW, int srcH, int boxW, int boxH) {
    if (srcW <= 0 || srcH <= 0 || boxW <= 0 || boxH <= 0) return {0, 0};
    const double s = std::min(double(boxW) / srcW, double(boxH) / srcH);
    int w = nearest(s * srcW), h = nearest(s * srcH);
    if (w < 2) w = std::max(w, 1);
    if (h < 2) h = std::max(h, 1);
    return {w, h};
}

QImage rotateImageBy90s(const QImage &image, int degrees) { return rotateByQuarterTurns(image, degrees / 90); }

bool ThumbnailExtractor::isSvgPath(const QString &path) { return endsWithAny(path, {".svg", ".svgz"}); }

bool ThumbnailExtractor::isHeifPath(const QString &path) { return endsWithAny(path, {".heic", ".heif"}); }

bool ThumbnailExtractor::isImagePath(const QString &path) {
    const QString lower = path.toLower();
    for (const QString &s : stillSuffixes())
        if (lower.endsWith(s)) return true;
    return false;
}

QImage ThumbnailExtractor::extractThumbnailImage(const QString &path, int w, int h) {
    if (isSvgPath(path)) return loadSvg(path, w, h, true);
    if (isImagePath(path)) return loadImageThumbnailImage(path, w, h);
    return extractVideoThumbnailImage(path, w, h);
}

QPixmap ThumbnailExtractor::extractThumbnailPixmap(const QString &path, int w, int h) {
    const QImage img = extractThumbnailImage(path, w, h);
    return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
}

QImage ThumbnailExtractor::extractImageFit(const QString &path, int w, int h) {
    if (isSvgPath(path)) return loadSvg(path, w, h, false);
    return loadImageThumbnailImageFit(path, w, h);
}

QImage ThumbnailExtractor::extractVideoFirstFrameImageFit(const QString &path, int maxW, int maxH) {
    const std::string p = path.toStdString();
    MediaSourceReader reader;
    if (reader.open(p) != 0) {
        SPDLOG_ERROR("Thumbnail: MediaSourceReader failed to open '{}'", p);
        return {};
    }
    VideoFrameYuv420 frame;
    const int rc = reader.readVideoFrameAtNativeSize(0, &frame);
    if (rc != 0 || !frame.usable()) {
        SPDLOG_WARN("Thumbnail: readVideoFrameAt rc={} for '{}'", rc, p);
        return {};
    }
    const int rotation = reader.info().rotationDeg;
    if (maxW < 1 || maxH < 1) return {};
    const QSize fit = fitInside(frame.width, frame.height, maxW, maxH);
    return rotateImageBy90s(yuvFrameToRgb888(frame, fit.width(), fit.height()), rotation);
}

QImage ThumbnailExtractor::decodeThumbnailCell(IMediaSourceCache *cache, const QString &path, int64_t timeUs,
                                               int cellW, int cellH) {
    if (path.isEmpty() || cellW < 1 || cellH < 1) return {};
    if (isImagePath(path)) return loadImageThumbnailImage(path, cellW, cellH);
    if (isSvgPath(path)) return loadSvg(path, cellW, cellH, true);
    const std::string p = path.toStdString();
    if (!cache) {
        SPDLOG_WARN("decodeThumbnailCell: video '{}' requested without MediaSourceCache", p);
        return {};
    }
    VideoFrameYuv420 frame;
    const int rc = cache->readVideoFrameAt(p, std::max<int64_t>(0, timeUs), &frame, cellW, cellH, 0);
    if (rc != 0 || !frame.usable()) {
        SPDLOG_WARN("decodeThumbnailCell: readVideoFrameAt rc={} for '{}' us={}", rc, p, timeUs);
        return {};
    }
    const CoverGeometry g = coverGeometry(frame.width, frame.height, cellW, cellH);
    if (g.scaledW < 1 || g.scaledH < 1) return {};
    return cutCover(yuvFrameToRgb888(frame, g.scaledW, g.scaledH), g, cellW, cellH);
}

} // namespace jx
