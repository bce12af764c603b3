#pragma once
// Runs one export on a thread of its own: hands the work to the export path
// (one pipeline or the parallel workers), retries once with the software
// encoder when the hardware encoders failed, and reports through four
// signals delivered on the thread that created the runner.
//
// The export writes into a hidden sibling of the output file and renames it
// over the output only on success, so a failed or cancelled export removes
// just its own partial file and never a file the user already had there.
//
// Threads: construct, start, cancel, isRunning and destroy on the owning
// (GUI) thread; cancel and isRunning read atomics and are safe from anywhere.
// The worker's state (the work, the flags, the signal relay) is shared with
// the worker thread, so it outlives a runner deleted while the thread still
// winds down.

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

#include "export/ExportWork.h"
#include "utils/WorkerThread.h"

namespace jx {

class ExportRunner : public QObject {
    Q_OBJECT
public:
    // The destructor waits this long for a cancelled export to wind down
    // before it hands the thread to the ThreadReaper.
    static constexpr int kShutdownWaitMs = 30000;

    explicit ExportRunner(std::unique_ptr<ExportWork> work, QObject *parent = nullptr);
    ~ExportRunner() override;

    ExportRunner(const ExportRunner &) = delete;
    ExportRunner &operator=(const ExportRunner &) = delete;

    // Starts the worker thread; a second call only logs a warning. An
    // exception out of the export ends it with finished(false, -120).
    void start();
    // Asks the running export to stop at its next frame (result -100).
    void cancel();
    bool isRunning() const;
    bool cancelRequested() const;
    // The file the export produces on success (UTF-8).
    const std::string &outputPath() const { return outputPath_; }

    // The sibling file an export to outputPath writes until it succeeded:
    // same folder and extension (the container is chosen by it), a hidden
    // name that no user file is likely to have.
    static std::string partialPathFor(const std::string &outputPath);

Q_SIGNALS:
    void started(int totalFrames);
    void retrying();
    void progress(int currentFrame, int totalFrames, double elapsedSeconds);
    void finished(bool success, int returnCode, const QString &outputPath);

private:
    struct Shared;
    class Relay;

    std::shared_ptr<Shared> shared_;
    std::string outputPath_;
    WorkerThread thread_;
};

} // namespace jx
