#include "ui/editor/preview/PreviewFrameImages.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QByteArray>
#include <QTransform>

#include "core/IMediaSourceCache.h"
#include "core/MediaSourceReader.h"

namespace jx {

namespace {

int clamp255(long v) { return int(std::clamp<long>(v, 0, 255)); }

} // namespace

QColor yuvPixelColor(const VideoFrameYuv420 &f, int x, int y) {
    const int Y = f.planes[0][size_t(y) * f.strides[0] + x];
    int U = 128, V = 128;
    if (f.isNv12) {
        const size_t at = size_t(y / 2) * f.strides[1] + size_t(x / 2) * 2;
        if (at + 1 < f.planes[1].size()) {
            U = f.planes[1][at];
            V = f.planes[1][at + 1];
        }
    } else {
        const size_t u = size_t(y / 2) * f.strides[1] + x / 2, v = size_t(y / 2) * f.strides[2] + x / 2;
        if (u < f.planes[1].size()) U = f.planes[1][u];
        if (v < f.planes[2].size()) V = f.planes[2][v];
    }
    const float yp = float(Y - 16) * 1.1643835f;
    const float cb = float(U - 128) * 1.1383928f, cr = float(V - 128) * 1.1383928f;
    return QColor(clamp255(lroundf(yp + 1.5748f * cr)), clamp255(lroundf(yp - 0.1873f * cb - 0.4681f * cr)),
                  clamp255(lroundf(yp + 1.8556f * cb)), 255);
}

QImage decodedFrameToRgbImage(const VideoFrameYuv420 &f, int longSide) {
    if (!f.usable() || longSide < 1) return {};
    const int w = f.width, h = f.height;
    const float a = float(w) / float(h);
    const int outW = a >= 1.0f ? longSide : std::max(2, int(lroundf(float(longSide) * a)));
    const int outH = a >= 1.0f ? std::max(2, int(lroundf(float(longSide) / a))) : longSide;
    QImage out(outW, outH, QImage::Format_RGB888);
    if (out.isNull()) return {};
    for (int y = 0; y < outH; ++y) {
        const int sy = int(std::min<int64_t>(int64_t(y) * h / outH, h - 1));
        uchar *row = out.scanLine(y);
        for (int x = 0; x < outW; ++x) {
            const int sx = int(std::min<int64_t>(int64_t(x) * w / outW, w - 1));
            const QColor c = yuvPixelColor(f, sx, sy);
            row[x * 3] = uchar(c.red());
            row[x * 3 + 1] = uchar(c.green());
            row[x * 3 + 2] = uchar(c.blue());
        }
    }
    return out;
}

QUrl pngDataUrl(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return QUrl(QString::fromLatin1("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64()));
}

QImage ForeignFrameCache::frameAt(IMediaSourceCache *cache, const std::string &path, int64_t atUs) {
    if (!cache || path.empty()) return {};
    if (path != path_) {
        path_ = path;
        frames_.clear();
        MediaSourceReader reader;
        rotationDeg_ = reader.open(path) == 0 ? reader.info().rotationDeg : 0;
        reader.close();
    }
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
        if (it->first != atUs) continue;
        frames_.splice(frames_.begin(), frames_, it);
        return frames_.front().second;
    }
    VideoFrameYuv420 frame;
    ++decodes_;
    if (cache->readVideoFrameAt(path, atUs, &frame, kFitWidth, kFitHeight, 0) != 0) return {};
    QImage image = decodedFrameToRgbImage(frame, std::max(frame.width, frame.height));
    if (image.isNull()) return {};
    const int q = ((rotationDeg_ / 90) % 4 + 4) % 4;
    if (q != 0) image = image.transformed(QTransform().rotate(90.0 * q), Qt::SmoothTransformation);
    frames_.emplace_front(atUs, image);
    while (int(frames_.size()) > kCapacity) frames_.pop_back();
    return image;
}

} // namespace jx
