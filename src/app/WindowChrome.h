#pragma once
// Minimise and maximise/restore of the frameless main window through the
// window manager, so it animates the change as for its own buttons (a QML
// singleton called by the caption buttons and the title-bar double-click).

#include <QObject>

#include <QQuickWindow>

namespace jx {

class WindowChrome : public QObject {
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_CLASSINFO("QML.Singleton", "true")

public:
    explicit WindowChrome(QObject *parent = nullptr);
    ~WindowChrome() override;

    // A null window, or one without a native window yet, is ignored.
    Q_INVOKABLE void minimize(QQuickWindow *window);
    // Restores a maximised window, maximises any other (also a minimised one).
    Q_INVOKABLE void toggleMaximize(QQuickWindow *window);
};

} // namespace jx
