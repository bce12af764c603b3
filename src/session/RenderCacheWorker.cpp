#include "session/RenderCacheWorker.h"

#include <QThread>

#include "utils/Log.h"

namespace jx {

RenderCacheWorker::RenderCacheWorker(Renderer renderer, std::function<void()> waitForBakes, QObject *parent)
    : QObject(parent), renderer_(renderer ? std::move(renderer) : Renderer(&renderRenderCacheChunk)),
      waitForBakes_(std::move(waitForBakes)) {}

RenderCacheWorker::~RenderCacheWorker() { stop(); }

void RenderCacheWorker::start() {
    if (thread_ && thread_->isRunning()) return;
    stop_ = false;
    delete thread_;
    thread_ = QThread::create([this] { threadLoop(); });
    thread_->setObjectName(QStringLiteral("RenderCacheWorker"));
    thread_->start(QThread::InheritPriority);
    SPDLOG_INFO("RenderCacheWorker: started");
}

void RenderCacheWorker::stop() {
    if (!thread_) return;
    if (thread_->isRunning()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            paused_ = false;
        }
        wake_.notify_all();
        thread_->quit();
        thread_->wait(); // a chunk being rendered is finished first
        SPDLOG_INFO("RenderCacheWorker: stopped");
    }
    delete thread_;
    thread_ = nullptr;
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

void RenderCacheWorker::threadLoop() {
    for (;;) {
        RenderCacheJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || (!paused_ && !queue_.empty()); });
            if (stop_) return;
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
        const RenderCacheChunkResult result = renderer_(spec);
        if (stop_) return;
        if (!result.ok) {
            SPDLOG_WARN("RenderCacheWorker: chunk {} render failed (fail-open)", job.chunk);
            continue;
        }
        Q_EMIT chunkReady(job.chunk, job.pageId, QString::fromStdString(result.streamPath));
    }
}

} // namespace jx
