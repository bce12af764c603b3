#pragma once
// "image://jxasynctaskthumb/<slice uuid>": a 100 × 100 still of the slice's
// source at its in-point, decoded once per uuid. A slice that gives no
// picture yet answers a 1 × 1 transparent image that is not kept, so a later
// request (the slice imported meanwhile) can still find its frame. The cache
// is locked because the engine may ask from its loader thread.

#include <memory>
#include <mutex>

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickImageProvider>

namespace jx {

class EditorSession;
class MediaSourceCache;

class AsyncTaskThumbnailProvider : public QQuickImageProvider {
public:
    static constexpr int kThumbSize = 100;

    explicit AsyncTaskThumbnailProvider(EditorSession *session);
    ~AsyncTaskThumbnailProvider() override;

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QImage decode(const QString &uuid);

    QPointer<EditorSession> session_;
    std::unique_ptr<MediaSourceCache> sources_;
    std::mutex mutex_;
    QHash<QString, QImage> cache_; // under mutex_
};

} // namespace jx
