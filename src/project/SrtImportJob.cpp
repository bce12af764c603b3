#include "project/SrtImportJob.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QMetaObject>
#include <QMetaType>
#include <QThreadPool>

#include "project/SrtImport.h"
#include "utils/Log.h"
#include "utils/WorkerThread.h"


namespace jx {

struct SrtImportJob::Shared {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable doneChanged;
    SrtImportJob *receiver = nullptr; // guarded by mutex; null once the job is gone
    bool running = false;             // guarded by mutex

    // Runs fn on the receiver's thread, unless the receiver is already gone.
    template <typename Fn>
    void post(Fn &&fn) {
        std::lock_guard lock(mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::forward<Fn>(fn), Qt::QueuedConnection);
    }
};

void registerSrtImportMetaTypes() {
    qRegisterMetaType<std::vector<jx::SubtitleItem>>("std::vector<jx::SubtitleItem>");
    qRegisterMetaType<std::vector<std::string>>("std::vector<std::string>");
}

SrtImportJob::SrtImportJob(QString sourceFile, QObject *parent)
    : QObject(parent), sourceFile_(std::move(sourceFile)), shared_(std::make_shared<Shared>()) {
    registerSrtImportMetaTypes();
    shared_->receiver = this;
}

SrtImportJob::~SrtImportJob() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->receiver = nullptr;
    }
    shared_->cancelled.store(true, std::memory_order_relaxed);
    if (!waitForDone(1000))
        SPDLOG_WARN("SrtImportJob: worker for '{}' still running after 1000 ms; detaching", sourceFile_);
}

void SrtImportJob::start() {
    if (startedOnce_)
        return;
    startedOnce_ = true;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->running = true;
    }
    QThreadPool::globalInstance()->start([shared = shared_, file = sourceFile_] {
        shared->post([file, shared] {
            if (SrtImportJob *job = shared->receiver)
                Q_EMIT job->started(file);
        });
        std::vector<std::string> warnings;
        std::vector<SubtitleItem> cues;
        if (runGuarded("SrtImportJob parse", [&] { cues = loadSrtFromFile(file.toStdString(), warnings); })) {
            SPDLOG_ERROR("SrtImportJob: parse of '{}' failed", file);
            cues.clear();
        }
        // The flag is read once, after the parse: a parse is short and runs to its end.
        if (shared->cancelled.load(std::memory_order_relaxed)) {
            SPDLOG_INFO("SrtImportJob: canceled before finish for '{}'", file);
            shared->post([file, shared] {
                if (SrtImportJob *job = shared->receiver)
                    Q_EMIT job->finished(file, false, {}, {});
            });
        } else {
            const bool ok = !cues.empty();
            if (!ok)
                SPDLOG_WARN("SrtImportJob: no cues recovered from '{}' (warnings={})", file, warnings.size());
            shared->post([file, shared, ok, cues = std::move(cues), warnings = std::move(warnings)] {
                if (SrtImportJob *job = shared->receiver)
                    Q_EMIT job->finished(file, ok, cues, warnings);
            });
        }
        std::lock_guard lock(shared->mutex);
        shared->running = false;
        shared->doneChanged.notify_all();
    });
}

void SrtImportJob::cancel() { shared_->cancelled.store(true, std::memory_order_relaxed); }

bool SrtImportJob::waitForDone(int timeoutMs) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->doneChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [this] { return !shared_->running; });
}

} // namespace jx
