#pragma once
// Speech recognition of one clip's audio on a thread of its own. start()
// runs once; cancel() asks the recognition to stop; the result comes as
// finished(), emitted from the worker thread (connect it queued). The
// destructor cancels and joins, so a worker is never destroyed while its
// thread still runs.
//
// This build carries no speech engine: the base worker ends with
// kUnavailableError. An engine plugs in by overriding recognize().

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include "project/SrtImport.h"
#include "utils/WorkerThread.h"

Q_DECLARE_METATYPE(jx::CaptionSegment)

namespace jx {

class WhisperContextCache;

class AutoCaptionWorker : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kUnavailableError = "speech recognition unavailable";

    struct Job {
        QString mediaPath;
        QString language;
        QString modelPath;
        qint64 sourceStartUs = 0;
        qint64 durationUs = 0;
        qint64 timelineStartUs = 0;
    };
    struct Outcome {
        bool ok = false;
        QList<CaptionSegment> segments; // in source time, from the source start
        QString error;
    };

    explicit AutoCaptionWorker(WhisperContextCache *cache, QObject *parent = nullptr);
    ~AutoCaptionWorker() override;

    // Whether this build can recognise speech at all.
    static bool engineAvailable() { return false; }

    void start(const QString &mediaPath, const QString &language, const QString &modelPath, qint64 sourceStartUs,
               qint64 durationUs, qint64 timelineStartUs);
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    // Waits up to timeoutMs for the thread to end and joins it; true when it has.
    bool wait(int timeoutMs);

    // Clamps each segment to [0, duration], shifts it to the timeline and
    // drops those without text or span.
    static QList<CaptionSegment> placeOnTimeline(const QList<CaptionSegment> &segments, qint64 durationUs,
                                                 qint64 timelineStartUs);

Q_SIGNALS:
    void progress(int percent, const QString &phase);
    void finished(bool ok, const QList<jx::CaptionSegment> &segments, const QString &error);

protected:
    // Runs on the worker thread. Poll cancelRequested() and report through
    // reportProgress(); return the error "cancelled" when cancelled.
    virtual Outcome recognize(const Job &job);
    bool cancelRequested() const { return cancelled_.load(std::memory_order_relaxed); }
    void reportProgress(int percent, const QString &phase) { Q_EMIT progress(percent, phase); }
    WhisperContextCache *cache() const { return cache_; }

private:
    void joinThread();

    WhisperContextCache *cache_;
    WorkerThread thread_;         // started and joined on the owner's thread
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false};
    bool started_ = false;        // owner's thread only
};

} // namespace jx
