#pragma once
// The "jxfilterthumb" image provider: the source picture of a clip's filter
// thumbnails, one frame per asset hash, handed in by the preview view model
// (a still of the selected clip, long side at most 240). A request id is the
// hash, optionally followed by "/" and whatever the asking tile adds to keep
// its URL apart; it answers the stored frame, scaled to the requested size.
//
// Threads: setThumbFrame and clearThumbFrame on the GUI thread, requestImage
// on the QML engine's image-loading threads; all take mutex_.

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>

namespace jx {

class FilterThumbProvider : public QQuickImageProvider {
public:
    FilterThumbProvider();
    ~FilterThumbProvider() override;

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    // Replaces the frame of the hash.
    void setThumbFrame(const QString &assetHash, const QImage &image);
    void clearThumbFrame(const QString &assetHash);

private:
    QMutex mutex_;
    QHash<QString, QImage> frames_;  // guarded by mutex_
};

} // namespace jx
