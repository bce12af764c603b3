#pragma once
// Background job of one SRT import: parses the file on the global thread pool
// and hands the cues back on the job's own thread.
//
// The worker shares a small state block with the job: the cancel flag (read
// once, after parsing) and the receiver pointer, which the job clears when it
// is destroyed. The worker posts its signals under that block's mutex, so no
// signal reaches a destroyed job; the destructor cancels and waits up to
// 1000 ms for the worker to finish.

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "project/SubtitleItem.h"

namespace jx {

class SrtImportJob : public QObject {
    Q_OBJECT

public:
    explicit SrtImportJob(QString sourceFile, QObject *parent = nullptr);
    ~SrtImportJob() override;

    SrtImportJob(const SrtImportJob &) = delete;
    SrtImportJob &operator=(const SrtImportJob &) = delete;

    const QString &sourceFile() const { return sourceFile_; }

    // Runs the parse on the global thread pool; a second call does nothing.
    void start();
    // Asks the worker to drop its result: it then ends with finished(false).
    void cancel();
    // Waits up to timeoutMs for the worker; true when it is done (or never started).
    bool waitForDone(int timeoutMs) const;

    struct Shared;

Q_SIGNALS:
    void started(const QString &sourceFile);
    void finished(const QString &sourceFile, bool ok, const std::vector<jx::SubtitleItem> &cues,
                  const std::vector<std::string> &warnings);

private:
    QString sourceFile_;
    std::shared_ptr<Shared> shared_;
    bool startedOnce_ = false;
};

// Registers the cross-thread types of the job's signals with Qt's meta-type
// system under their plain names; safe to call more than once.
void registerSrtImportMetaTypes();

} // namespace jx
