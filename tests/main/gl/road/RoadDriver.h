#pragma once
// Drives the real main window the way a user does: items are found by their
// objectName, pressed with synthetic mouse events, and every wait is for an
// observable state with a deadline, never a fixed sleep.

#include <filesystem>
#include <functional>

#include <QImage>
#include <QString>
#include <QStringList>

class QObject;
class QQmlEngine;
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

// What takes a press at the item's centre: "Class(objectName)" of the item
// that grabbed it, or "nothing". The press is released at once; a diagnosis
// for a click that did not do what it should.
QString pressTarget(QQuickWindow *window, QQuickItem *item);

// A grab of the window once a new frame has been rendered.
QImage grabFresh(QQuickWindow *window);
// The item's part of a window grab (device pixels).
QImage itemPixels(QQuickWindow *window, QQuickItem *item);

// Mean absolute difference per channel (0..255) of two images of one size.
double meanAbsDiff(const QImage &a, const QImage &b);

// The road's three media files, made with the ffmpeg tool: a 3 s 1080p30
// H.264 clip with a 440 Hz sine, a 2.5 s 720p clip shown a quarter turn
// rotated (display-matrix tag set on a stream copy) and a PNG with alpha.
struct RoadMedia {
    std::filesystem::path video1080;
    std::filesystem::path videoRotated;
    std::filesystem::path photoAlpha;
    QStringList paths() const;
};
// False when ffmpeg failed.
bool makeRoadMedia(RoadMedia &media);

// Routes local files the way a drop on the main track does: through the
// module's own drop router singleton to the editor view model. False (with
// the reason in *error) when the router could not be reached.
bool dropOnMainTrack(QQmlEngine *engine, QObject *editorVM, const QStringList &paths, QString *error = nullptr);

// Presses the window's close button from inside the application's event
// loop, the only place where closing the last window quits the program (Qt
// reports the last window closed only while exec() runs). The loop's exit
// code: 0 when the program quit, -1 when it did not within the deadline, -2
// when there was no close button.
int closeWindowInsideEventLoop(QQuickWindow *window);

} // namespace jx::road
