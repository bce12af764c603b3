#pragma once
// Turns the requests to end the process that a terminal or a service manager
// sends (SIGTERM, SIGINT, SIGHUP) into a signal on the GUI thread, so the
// editor can save and close as it does when its last window closes.
//
// The handler only writes the signal number into a pipe (async-signal-safe);
// a socket notifier reads it in the event loop. One watcher per process.

#include <QObject>

class QSocketNotifier;

namespace jx::platform {

class TerminationSignalWatcher : public QObject {
    Q_OBJECT
public:
    // Installs the handlers (signals that were ignored stay ignored); the
    // previous dispositions come back on destruction.
    explicit TerminationSignalWatcher(QObject *parent = nullptr);
    ~TerminationSignalWatcher() override;

    bool isActive() const { return notifier_ != nullptr; }

Q_SIGNALS:
    // Emitted on the watcher's thread once per received signal.
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace jx::platform
