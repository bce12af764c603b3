#pragma once
// "image://avatar/<local path>": the picture cut to an antialiased circle
// with transparent corners. Stateless; called on the engine's loader threads.

#include <QQuickImageProvider>

namespace jx {

class CircularAvatarImageProvider : public QQuickImageProvider {
public:
    CircularAvatarImageProvider();
    ~CircularAvatarImageProvider() override;

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace jx
