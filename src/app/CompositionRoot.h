#pragma once
// Builds the application's object graph once, hands it to QML, and owns it
// until the process ends.

#include <QObject>

class QQmlApplicationEngine;

namespace jx {

class CompositionRoot : public QObject {
    Q_OBJECT
public:
    explicit CompositionRoot(QObject *parent = nullptr);
    ~CompositionRoot() override;

    // Creates the services and view models, exposes them to QML and loads the
    // main window. 0 on success, -1 when the engine produced no root object.
    int boot(QQmlApplicationEngine &engine);

    // Pauses playback and the audio output; used by every quit path.
    void shutdownPlayback();

    // Pauses background work while the main window is hidden or minimised.
    void setBackgroundPaused(bool paused);
    bool backgroundPaused() const { return backgroundPaused_; }

private:
    bool backgroundPaused_ = false;
};

} // namespace jx
