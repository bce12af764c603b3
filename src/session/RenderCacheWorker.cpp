#include "session/RenderCacheWorker.h"

#include "utils/Log.h"

namespace jx {

RenderCacheWorker::RenderCacheWorker(Renderer renderer, std::function<void()> waitForBakes, QObject *parent)
    : QObject(parent), renderer_(renderer ? std::move(renderer) : Renderer(&renderRenderCacheChunk)),
      waitForBakes_(std::move(waitForBakes)) {}

RenderCacheWorker::~RenderCacheWorker() { stop(); }

void RenderCacheWorker::start() {
    if (thread_.joinable() && !thread_.finished()) return;
    thread_ = WorkerThread("RenderCacheWorker", [this](std::stop_token stop) { threadLoop(stop); });
    SPDLOG_INFO("RenderCacheWorker: started");
}

void RenderCacheWorker::stop() {
    if (thread_.joinable()) {
        {
            // Under the mutex, so the raise cannot fall between the loop's
            // test and its wait.
            std::lock_guard lock(mutex_);
            thread_.requestStop();
            paused_ = false;
        }
        wake_.notify_all();
        thread_.join(); // a chunk being rendered is finished first
        thread_ = WorkerThread();
        SPDLOG_INFO("RenderCacheWorker: stopped");
    }
    std::lock_guard lock(mutex_);
    queue_.clear();
}

void RenderCacheWorker::enqueue(RenderCacheJob job) {
    {
        std::lock_guard lock(mutex_);
        for (const RenderCacheJob &queued : queue_)
            if (queued.chunk == job.chunk && queued.pageId == job.pageId) return;
        queue_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void RenderCacheWorker::clearPending() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

void RenderCacheWorker::pause() { paused_ = true; }

void RenderCacheWorker::resume() {
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    wake_.notify_all();
}

int RenderCacheWorker::pendingCount() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size());
}

void RenderCacheWorker::threadLoop(std::stop_token stop) {
    for (;;) {
        RenderCacheJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop.stop_requested() || (!paused_ && !queue_.empty()); });
            if (stop.stop_requested()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        RenderCacheChunkSpec spec;
        spec.page = std::move(job.page);
        spec.startUs = job.startUs;
        spec.endUs = job.endUs;
        spec.fps = job.fps;
        spec.outputPath = job.outputPath;
        spec.shaderDir = job.shaderDir;
        spec.pipeline = std::move(job.pipeline);
        if (waitForBakes_) waitForBakes_();
        RenderCacheChunkResult result;
        const std::optional<std::string> thrown = runGuarded("RenderCacheWorker chunk", [&] { result = renderer_(spec); });
        if (stop.stop_requested()) return;
        if (thrown || !result.ok) {
            SPDLOG_WARN("RenderCacheWorker: chunk {} render failed (fail-open)", job.chunk);
            Q_EMIT chunkFailed(job.chunk, job.pageId, QString::fromStdString(thrown.value_or("render failed")));
            continue;
        }
        Q_EMIT chunkReady(job.chunk, job.pageId, QString::fromStdString(result.streamPath));
    }
}

} // namespace jx
