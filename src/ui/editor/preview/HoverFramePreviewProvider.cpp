#include "ui/editor/preview/HoverFramePreviewProvider.h"

#include <QMutexLocker>

namespace jx {

HoverFramePreviewProvider::HoverFramePreviewProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

HoverFramePreviewProvider::~HoverFramePreviewProvider() = default;

QImage HoverFramePreviewProvider::requestImage(const QString &, QSize *size, const QSize &) {
    QMutexLocker lock(&mutex_);
    if (size) *size = storedFrame_.size();
    return storedFrame_;
}

void HoverFramePreviewProvider::setFrame(const QImage &image) {
    QMutexLocker lock(&mutex_);
    storedFrame_ = image;
}

} // namespace jx
