#include "core/thumbs/PictogramWorker.h"

#include <spdlog/spdlog.h>

#include "core/thumbs/PictogramCache.h"

namespace jx {

PictogramWorker::PictogramWorker(PictogramCache *cache) : cache_(cache) {}

PictogramWorker::~PictogramWorker() { stop(); }

void PictogramWorker::setGenerator(Generator generator) {
    std::lock_guard lock(mutex_);
    generator_ = std::move(generator);
}

void PictogramWorker::setOnReady(ReadyCallback callback) {
    std::lock_guard lock(mutex_);
    onReady_ = std::move(callback);
}

void PictogramWorker::request(const std::string &path) {
    if (path.empty()) return;
    if (cache_ && cache_->lookup(path).present) return;
    {
        std::lock_guard lock(mutex_);
        if (failed_.count(path) || !queued_.insert(path).second) return;
        queue_.push_back(path);
    }
    wake_.notify_one();
}

bool PictogramWorker::hasFailed(const std::string &path) const {
    std::lock_guard lock(mutex_);
    return failed_.count(path) != 0;
}

void PictogramWorker::retry(const std::string &path) {
    {
        std::lock_guard lock(mutex_);
        failed_.erase(path);
    }
    request(path);
}

void PictogramWorker::setPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        paused_.store(paused);
    }
    if (!paused) wake_.notify_one();
}

void PictogramWorker::start() {
    std::lock_guard lock(mutex_);
    if (running_.load()) return;
    running_.store(true);
    cancel_.store(false);
    thread_ = WorkerThread("PictogramWorker", [this](std::stop_token) { loop(); });
}

void PictogramWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!running_.load()) return;
        if (thread_.isCurrentThread()) {
            SPDLOG_ERROR("PictogramWorker::stop: called from the worker thread; ignored");
            return;
        }
        running_.store(false);
        cancel_.store(true);
    }
    wake_.notify_all();
    thread_.join();
}

void PictogramWorker::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return !running_.load() || (!paused_.load() && !queue_.empty()); });
        if (!running_.load()) return;
        const std::string path = queue_.front();
        queue_.pop_front();
        lock.unlock();
        const bool requeued = processOne(path);
        lock.lock();
        if (!requeued) queued_.erase(path);
    }
}

bool PictogramWorker::processOne(const std::string &path) {
    Pictogram series;
    bool fromDisk = false;
    if (cache_) {
        series = cache_->loadLevels(path);
        fromDisk = series.present;
    }
    if (!series.present) {
        Generator generator;
        {
            std::lock_guard lock(mutex_);
            generator = generator_;
        }
        if (generator &&
            runGuarded("PictogramWorker generator", [&] { series = generator(path, cancel_); }))
            series = Pictogram{};
    }
    if (cancel_.load() && !series.present) {
        // Stopped mid-generation: keep the path first in line for the next start.
        std::lock_guard lock(mutex_);
        queue_.push_front(path);
        return true;
    }
    if (!series.present) {
        SPDLOG_WARN("PictogramWorker: '{}' failed to produce a pictogram; marked failed until retried", path);
        std::lock_guard lock(mutex_);
        failed_.insert(path);
    } else if (cache_ && !fromDisk) {
        // A series loaded from its dump is already in memory and on disk;
        // writing it back would only churn the file.
        cache_->storeLevels(path, std::move(series.values));
    }
    ReadyCallback ready;
    {
        std::lock_guard lock(mutex_);
        ready = onReady_;
    }
    if (ready) ready(QString::fromStdString(path));
    return false;
}

} // namespace jx
