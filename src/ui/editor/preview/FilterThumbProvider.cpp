#include "ui/editor/preview/FilterThumbProvider.h"

#include <QMutexLocker>

namespace jx {

FilterThumbProvider::FilterThumbProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

FilterThumbProvider::~FilterThumbProvider() = default;

QImage FilterThumbProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    QImage image;
    {
        QMutexLocker lock(&mutex_);
        image = frames_.value(id.section(QLatin1Char('/'), 0, 0));
    }
    if (!image.isNull() && requestedSize.width() > 0 && requestedSize.height() > 0)
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size) *size = image.size();
    return image;
}

void FilterThumbProvider::setThumbFrame(const QString &assetHash, const QImage &image) {
    if (assetHash.isEmpty()) return;
    QMutexLocker lock(&mutex_);
    frames_.insert(assetHash, image);
}

void FilterThumbProvider::clearThumbFrame(const QString &assetHash) {
    QMutexLocker lock(&mutex_);
    frames_.remove(assetHash);
}

} // namespace jx
