#pragma once
// The render cache's background thread: renders queued chunks one at a time
// and reports each finished stream (switched off in this build).
//
// Threads: enqueue, clearPending, pause, resume, start and stop on the GUI
// thread; the loop runs on the worker's own thread. mutex_ guards the queue;
// stop and paused are atomics (pause does not wake the loop, which notices it
// before taking its next job). A chunk being rendered is always finished.
// A chunk whose renderer throws is reported through chunkFailed like one that
// returned a failure; the worker goes on with the next chunk.

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "session/RenderCacheChunkRenderer.h"
#include "utils/WorkerThread.h"

namespace jx {

struct RenderCacheJob {
    PageState page;
    int64_t chunk = 0;
    int64_t startUs = 0;
    int64_t endUs = 0;
    uint64_t pageId = 0;
    int32_t fps = 30;
    std::string outputPath;
    std::string shaderDir;
    std::shared_ptr<ExportPipeline> pipeline; // prepared on the GUI thread, may be null
};

class RenderCacheWorker : public QObject {
    Q_OBJECT
public:
    using Renderer = std::function<RenderCacheChunkResult(const RenderCacheChunkSpec &)>;

    // renderer defaults to renderRenderCacheChunk; waitForBakes (may be empty)
    // blocks until pending cutout mattes are written.
    explicit RenderCacheWorker(Renderer renderer = {}, std::function<void()> waitForBakes = {},
                               QObject *parent = nullptr);
    ~RenderCacheWorker() override;

    void start();
    void stop();
    void enqueue(RenderCacheJob job);
    void clearPending();
    void pause();
    void resume();
    int pendingCount();

Q_SIGNALS:
    void chunkReady(qlonglong chunk, qulonglong pageId, const QString &streamPath);
    // The chunk could not be rendered (the preview keeps rendering it live).
    void chunkFailed(qlonglong chunk, qulonglong pageId, const QString &reason);

private:
    void threadLoop(std::stop_token stop);

    Renderer renderer_;
    std::function<void()> waitForBakes_;
    WorkerThread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<RenderCacheJob> queue_; // mutex_
    std::atomic<bool> paused_{false};
};

} // namespace jx
