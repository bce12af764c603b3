#include "app/WindowChrome.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace jx {
namespace {

bool hasNativeWindow(QQuickWindow *window) { return window && window->handle() && window->winId() != 0; }

// Both requests come from mouse handlers of QML items that hold the mouse
// grab at that moment; let go of it first so the item does not stay pressed
// once the window manager has taken over.
void releaseMouseGrab(QQuickWindow *window) {
    if (QQuickItem *grabber = window->mouseGrabberItem()) grabber->ungrabMouse();
}

} // namespace

WindowChrome::WindowChrome(QObject *parent) : QObject(parent) {}
WindowChrome::~WindowChrome() = default;

void WindowChrome::minimize(QQuickWindow *window) {
    if (!hasNativeWindow(window)) return;
    releaseMouseGrab(window);
    window->showMinimized();
}

void WindowChrome::toggleMaximize(QQuickWindow *window) {
    if (!hasNativeWindow(window)) return;
    const bool maximized = window->windowStates().testFlag(Qt::WindowMaximized);
    releaseMouseGrab(window);
    if (maximized) window->showNormal();
    else window->showMaximized();
}

} // namespace jx
