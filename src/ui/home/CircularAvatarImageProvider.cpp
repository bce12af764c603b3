#include "ui/home/CircularAvatarImageProvider.h"

#include <QImageReader>
#include <QPainter>

#include "utils/Log.h"
#include "platform/QtFmt.h"

namespace jx {

CircularAvatarImageProvider::CircularAvatarImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

CircularAvatarImageProvider::~CircularAvatarImageProvider() = default;

QImage CircularAvatarImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    SPDLOG_DEBUG("CircularAvatarImageProvider: requestImage id='{}' requested={}x{}", id, requestedSize.width(),
                 requestedSize.height());
    // Downloaded avatars may hold JPEG bytes under a ".png" name.
    QImageReader reader(id);
    reader.setDecideFormatFromContent(true);
    const QImage source = reader.read();
    if (source.isNull()) {
        SPDLOG_WARN("CircularAvatarImageProvider: QImage load failed for '{}'", id);
        if (size) *size = QSize(0, 0);
        return {};
    }
    int side = 100;
    if (requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        side = qMin(requestedSize.width(), requestedSize.height());

    const QImage scaled = source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage square = scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);

    QImage mask(side, side, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(0, 0, side, side));
    }
    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter p(&result);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.drawImage(0, 0, square);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    if (size) *size = QSize(side, side);
    return result;
}

} // namespace jx
