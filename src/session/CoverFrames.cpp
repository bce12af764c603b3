#include "session/CoverFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainter>

#include "core/ColorMatrix.h"
#include "core/MediaSourceReader.h"
#include "render/PhotoProbe.h"
#include "core/VideoFrameYuv420.h"
#include "utils/Log.h"

namespace jx::cover {

namespace {
// A picture side beyond any decoder's output: refusing it keeps the RGB
// buffer far from the limits of its size arithmetic.
constexpr int64_t kMaxDimension = 16384;
constexpr double kNoCropTolerance = 5e-4;
} // namespace

void fittedDecodeSize(int srcW, int srcH, int targetW, int targetH, int *outW, int *outH) {
    int w = std::max(1, targetW), h = std::max(1, targetH);
    if (srcW > 0 && srcH > 0) {
        const double aspect = double(srcW) / srcH;
        if (aspect >= double(w) / h)
            h = std::max(1, int(std::lround(w / aspect)));
        else
            w = std::max(1, int(std::lround(h * aspect)));
    }
    w = (w / 2) * 2;
    h = (h / 2) * 2;
    *outW = w > 0 ? w : 2;
    *outH = h > 0 ? h : 2;
}

QImage yuv420ToQImageManual(const VideoFrameYuv420 &frame) {
    if (frame.width < 1 || frame.height < 1 || frame.planes[0].empty())
        return {};
    if (frame.isNv12) {
        SPDLOG_WARN("yuv420ToQImageManual: NV12 input not supported (cover decode is forced-software so this should "
                    "not happen)");
        return {};
    }
    if (frame.width > kMaxDimension || frame.height > kMaxDimension) {
        SPDLOG_WARN("yuv420ToQImageManual: implausible dims W={} H={}", frame.width, frame.height);
        return {};
    }
    const int64_t w = frame.width, h = frame.height;
    const int64_t chromaW = (w + 1) / 2;
    const int64_t sY = frame.strides[0], sU = frame.strides[1], sV = frame.strides[2];
    if (sY < w || sU < chromaW || sV < chromaW) {
        SPDLOG_WARN("yuv420ToQImageManual: stride too small sY={} sU={} sV={} W={} chromaW={}", sY, sU, sV, w, chromaW);
        return {};
    }
    const int64_t chromaH = (h + 1) / 2;
    if (int64_t(frame.planes[0].size()) < h * sY || int64_t(frame.planes[1].size()) < sU * chromaH ||
        int64_t(frame.planes[2].size()) < sV * chromaH) {
        SPDLOG_WARN("yuv420ToQImageManual: plane buffer smaller than expected");
        return {};
    }
    QImage image(int(w), int(h), QImage::Format_RGB888);
    if (image.isNull())
        return {};
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t *rowY = frame.planes[0].data() + y * sY;
        const uint8_t *rowU = frame.planes[1].data() + (y / 2) * sU;
        const uint8_t *rowV = frame.planes[2].data() + (y / 2) * sV;
        uint8_t *dst = image.scanLine(int(y));
        // The reader's frames are in the one convention (BT.709 limited).
        for (int64_t x = 0; x < w; ++x) {
            const colour::Rgb8 rgb = colour::yuvToRgb8(rowY[x], rowU[x / 2], rowV[x / 2]);
            dst[3 * x + 0] = rgb.r;
            dst[3 * x + 1] = rgb.g;
            dst[3 * x + 2] = rgb.b;
        }
    }
    return image;
}

QImage rotateImageAboutCentre(const QImage &image, double degrees) {
    if (image.isNull() || degrees == 0.0)
        return image.copy();
    QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(image.width() / 2.0, image.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-image.width() / 2.0, -image.height() / 2.0);
    painter.drawImage(0, 0, image);
    painter.end();
    return canvas;
}

QImage applyCropToRaw(const QImage &image, const CropRectF &crop) {
    const bool whole = std::fabs(crop.left) < kNoCropTolerance && std::fabs(crop.top) < kNoCropTolerance &&
                       std::fabs(crop.right - 1.0) < kNoCropTolerance &&
                       std::fabs(crop.bottom - 1.0) < kNoCropTolerance && std::fabs(crop.angle) < kNoCropTolerance;
    if (whole || image.width() <= 0 || image.height() <= 0)
        return image;
    const QImage rotated = crop.angle != 0.0 ? rotateImageAboutCentre(image, crop.angle) : image;
    const int W = image.width(), H = image.height();
    const int x = int(std::lround(W * crop.left));
    const int y = int(std::lround(H * crop.top));
    const int w = std::max(1, int(std::lround((crop.right - crop.left) * W)));
    const int h = std::max(1, int(std::lround((crop.bottom - crop.top) * H)));
    return rotated.copy(x, y, w, h);
}

bool decodeVideoFrameYuv(const std::string &path, int64_t sourceUs, int targetW, int targetH, VideoFrameYuv420 *out,
                         const char *who) {
    MediaSourceReader reader;
    reader.setForceSoftwareDecode(true);
    if (reader.open(path) != 0) {
        if (who)
            SPDLOG_WARN("{}: reader.open failed for '{}'", who, path);
        return false;
    }
    const MediaSourceReader::Info info = reader.info();
    int w = 0, h = 0;
    fittedDecodeSize(info.width, info.height, targetW, targetH, &w, &h);
    const int rc = reader.readVideoFrameAt(std::max<int64_t>(0, sourceUs), out, w, h);
    if (rc != 0 || out->width <= 0 || out->height <= 0 || out->planes[0].empty()) {
        if (who)
            SPDLOG_WARN("{}: readVideoFrameAt failed; returning empty image", who);
        return false;
    }
    return true;
}

QImage decodeVideoFrame(const std::string &path, int64_t sourceUs, int targetW, int targetH, const char *who) {
    VideoFrameYuv420 frame;
    if (!decodeVideoFrameYuv(path, sourceUs, targetW, targetH, &frame, who))
        return {};
    return yuv420ToQImageManual(frame);
}

QImage decodeRawClipFrameSync(const RawClipFrameRequest &request) {
    if (request.isPhoto) {
        // Through the photo loader, so HEIC and RAW photos show too.
        const QImage image = loadPhotoImage(request.path, 0);
        return image.isNull() ? image : applyCropToRaw(image, request.crop);
    }
    const QImage image =
        decodeVideoFrame(request.path, request.sourceUs, request.width, request.height, "decodeRawClipFrameSync");
    return image.isNull() ? image : applyCropToRaw(image, request.crop);
}

} // namespace jx::cover
