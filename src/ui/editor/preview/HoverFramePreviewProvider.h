#pragma once
// The "jxmediahover" image provider: holds the latest frame of the library
// asset under the pointer. Every id answers with that frame, at the size it
// was decoded (fitted into 960 x 540 at decode time): the view model adds a
// fresh number to each URL only to get past QML's image cache.
//
// Threads: setFrame on the GUI thread, requestImage on the QML engine's
// image-loading thread; both take mutex_.

#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>

namespace jx {

class HoverFramePreviewProvider : public QQuickImageProvider {
public:
    HoverFramePreviewProvider();
    ~HoverFramePreviewProvider() override;

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    // Replaces the frame every later request answers with.
    void setFrame(const QImage &image);

private:
    QMutex mutex_;
    QImage storedFrame_;  // guarded by mutex_
};

} // namespace jx
