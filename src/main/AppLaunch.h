#pragma once
// The program's start-up between the application object and the event loop,
// and its quit paths. The executable runs it once; the end-to-end harness
// runs the very same steps in its own process to drive the real window.

#include <chrono>
#include <memory>

class QGuiApplication;
class QQmlApplicationEngine;
class QQuickWindow;

namespace jx {

class CompositionRoot;

// Choices Qt must see before the application object exists: OpenGL with
// shared contexts, the "Basic" controls style and the English locale.
void prepareQtBeforeApplication();

class AppLaunch {
public:
    using Clock = std::chrono::steady_clock;

    // t0 is the moment the process started, for the start-up timings.
    AppLaunch(QGuiApplication *app, Clock::time_point t0);
    // The engine goes before the composition root (its image providers read
    // the session's caches).
    ~AppLaunch();
    AppLaunch(const AppLaunch &) = delete;
    AppLaunch &operator=(const AppLaunch &) = delete;

    // Fonts, identity, data root folders, logging, debug options, the
    // composition root and the main window, then the quit paths. 0 on
    // success, -1 when the main window could not be built.
    int start();

    CompositionRoot *compositionRoot() const { return root_.get(); }
    QQmlApplicationEngine *engine() const { return engine_.get(); }
    // The main window; null before start() or when it failed.
    QQuickWindow *window() const { return window_; }

private:
    void connectQuitPaths();

    QGuiApplication *app_;
    Clock::time_point t0_;
    std::unique_ptr<CompositionRoot> root_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow *window_ = nullptr;
};

} // namespace jx
