#pragma once
// Drives the real main window the way a user does: items are found by their
// objectName, pressed with synthetic mouse events, and every wait is for an
// observable state with a deadline, never a fixed sleep.

#include <functional>

#include <QImage>
#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace jx::road {

// Default deadline of a wait, generous for llvmpipe under a loaded machine.
inline constexpr int kDeadlineMs = 30000;

// Processes events until pred() holds or the deadline passes; pred()'s last answer.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = kDeadlineMs);

// First object named `name` under `root` (QObject children and visual
// children alike, depth first); null when none.
QObject *findNamed(QObject *root, const QString &name);
// The same, limited to items that are visible with a non-empty size.
QQuickItem *findVisibleItem(QQuickWindow *window, const QString &name);
// Every visible item whose class name contains `className`.
QList<QQuickItem *> findItemsOfClass(QQuickWindow *window, const char *className);

// A left click in the centre of the item; false when it has no area on screen.
bool clickItem(QQuickWindow *window, QQuickItem *item);

// A grab of the window once a new frame has been rendered.
QImage grabFresh(QQuickWindow *window);
// The item's part of a window grab (device pixels).
QImage itemPixels(QQuickWindow *window, QQuickItem *item);

// Mean absolute difference per channel (0..255) of two images of one size.
double meanAbsDiff(const QImage &a, const QImage &b);

} // namespace jx::road
