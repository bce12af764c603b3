#include "render/PhotoProbe.h"

#include <cstring>

#include <QImageReader>
#include <QSvgRenderer>

#include "core/DecodedPhoto.h"
#include "core/heic/HeicPhotoDecoder.h"
#include "core/heif/HeifPhotoDecoder.h"
#include "core/jpeg/JpegIntegrity.h"
#include "core/raw/RawImageDecoder.h"
#include "render/PhotoLoader.h"
#include "utils/Log.h"

namespace jx {

namespace {

bool endsWithNoCase(const QString &path, const char *suffix) {
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

PhotoProbe sized(int w, int h) {
    PhotoProbe probe;
    if (w > 0 && h > 0) {
        probe.status = PhotoProbe::Status::Ok;
        probe.width = w;
        probe.height = h;
    }
    return probe;
}

PhotoProbe probeSvg(const std::string &path) {
    QSvgRenderer renderer;
    const QByteArray bytes = readSvgSourceBytes(path);
    if (bytes.isEmpty() || !renderer.load(bytes)) renderer.load(QString::fromStdString(path));
    if (!renderer.isValid()) {
        PhotoProbe probe;
        probe.detail = "not a readable SVG document";
        return probe;
    }
    const QSize size = renderer.defaultSize();
    return size.isValid() && !size.isEmpty() ? sized(size.width(), size.height()) : sized(1080, 1080);
}

} // namespace

PhotoProbe probePhoto(const std::string &path) {
    const QString qpath = QString::fromStdString(path);
    if (endsWithNoCase(qpath, ".svg") || endsWithNoCase(qpath, ".svgz")) return probeSvg(path);

    // A JPEG whose data stops short still has a whole header: its size alone
    // says nothing about whether there is a picture to show.
    const JpegIntegrity jpeg = checkJpegIntegrity(path);
    if (jpeg.damaged) {
        PhotoProbe probe;
        probe.status = PhotoProbe::Status::Damaged;
        probe.detail = jpeg.detail;
        return probe;
    }

    QString readerError;
    {
        QImageReader reader(qpath);
        reader.setAutoTransform(true);
        QSize size = reader.size();
        if (size.isValid() && !size.isEmpty()) {
            if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
            return sized(size.width(), size.height());
        }
        readerError = reader.errorString();
    }
    {
        QImageReader decoder(qpath);
        decoder.setAutoTransform(true);
        decoder.setScaledSize(QSize(1, 1));
        const QImage one = decoder.read();
        if (!one.isNull()) return sized(one.width(), one.height());
    }
    if (endsWithNoCase(qpath, ".heic") || endsWithNoCase(qpath, ".heif")) {
        int w = 0, h = 0;
        if (probeHeifSize(path, &w, &h)) return sized(w, h);
        int32_t w32 = 0, h32 = 0;
        if (probeHeicSize(path, &w32, &h32) && w32 > 0 && h32 > 0) return sized(w32, h32);
    }
    if (isCameraRawPath(path)) {
        DecodedPhoto preview;
        if (decodeRawImagePreview(path, &preview, 0) && preview.width > 0 && preview.height > 0)
            return sized(preview.width, preview.height);
    }
    RgbaPremulImage full;
    if (loadPhotoToRgbaPremul(path, &full, 0, nullptr) && full.isValid()) return sized(full.width, full.height);
    PhotoProbe probe;
    probe.detail = readerError.toStdString();
    return probe;
}

QImage loadPhotoImage(const std::string &path, int maxLongEdge) {
    RgbaPremulImage pixels;
    const SvgColorMap noColours;
    if (!loadPhotoToRgbaPremul(path, &pixels, maxLongEdge, &noColours) || !pixels.isValid()) return {};
    QImage image(pixels.width, pixels.height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return {};
    const std::size_t row = std::size_t(pixels.width) * 4u;
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(image.scanLine(y), pixels.bytes.data() + row * std::size_t(y), row);
    return image;
}

} // namespace jx
