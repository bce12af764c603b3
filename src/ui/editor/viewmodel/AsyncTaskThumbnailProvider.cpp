#include "AsyncTaskThumbnailProvider.h"

#include "core/MediaSourceCache.h"
#include "core/thumbs/ThumbnailExtractor.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

AsyncTaskThumbnailProvider::AsyncTaskThumbnailProvider(EditorSession *session)
    : QQuickImageProvider(QQuickImageProvider::Image), session_(session),
      sources_(std::make_unique<MediaSourceCache>()) {}

AsyncTaskThumbnailProvider::~AsyncTaskThumbnailProvider() = default;

QImage AsyncTaskThumbnailProvider::decode(const QString &uuid) {
    if (!session_ || !session_->hasProject())
        return {};
    const std::string id = uuid.toStdString();
    for (const auto &track : session_->project().page().videoTracks)
        for (const auto &slice : track.items)
            if (slice.uuid == id)
                return ThumbnailExtractor::decodeThumbnailCell(
                    sources_.get(), QString::fromStdString(slice.mediaInfo.imagePath), slice.beginUs, kThumbSize,
                    kThumbSize);
    return {};
}

QImage AsyncTaskThumbnailProvider::requestImage(const QString &id, QSize *size, const QSize &) {
    std::lock_guard lock(mutex_);
    const auto it = cache_.constFind(id);
    QImage image;
    if (it != cache_.constEnd()) {
        image = it.value();
    } else {
        image = decode(id);
        if (image.isNull()) {
            SPDLOG_DEBUG("AsyncTaskThumbnailProvider: no thumbnail for uuid='{}'", id);
            image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        } else {
            cache_.insert(id, image);
        }
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace jx
