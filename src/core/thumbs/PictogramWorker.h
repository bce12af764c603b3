#pragma once
// One background thread that makes the level series of requested paths, one
// after the other: from the dump on disk when there is one, else through the
// generator callback; after each path it stores the series in the cache and
// calls the ready callback.
//
// Threads: request, setPaused, start, stop, retry run on the session's thread
// (request also on image-provider threads); processOne, the generator and the
// ready callback run on the worker thread. mutex_ guards the callbacks, the
// queue, the queued set and the failed set; callbacks are copied under it and
// called outside it. running_, paused_ and cancel_ are atomics changed while
// holding mutex_ so that no wake-up falls between the loop's test and its wait.
// A generator that throws fails its path like one that returned nothing.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>

#include "core/thumbs/Pictogram.h"
#include "utils/WorkerThread.h"

namespace jx {

class PictogramCache;

class PictogramWorker {
public:
    // Returns the level series, or absent on failure. `cancel` is set by stop();
    // a generator should give up soon after it turns true.
    using Generator = std::function<Pictogram(const std::string &path, const std::atomic<bool> &cancel)>;
    using ReadyCallback = std::function<void(const QString &path)>;

    explicit PictogramWorker(PictogramCache *cache);
    ~PictogramWorker();
    PictogramWorker(const PictogramWorker &) = delete;
    PictogramWorker &operator=(const PictogramWorker &) = delete;

    void setGenerator(Generator generator);
    void setOnReady(ReadyCallback callback);
    // Queues a path unless it is known, queued, being made, or failed.
    void request(const std::string &path);
    // True when the last generation of the path failed; request() then waits
    // for retry() instead of decoding the same file again and again.
    bool hasFailed(const std::string &path) const;
    void retry(const std::string &path);
    void setPaused(bool paused);
    void start();
    // Cancels the generation in progress (it is queued again) and joins the
    // thread; the queue is kept for the next start().
    void stop();
    bool isRunning() const { return running_.load(); }

private:
    void loop();
    // True when the path went back to the queue (stopped mid-generation).
    bool processOne(const std::string &path);

    PictogramCache *const cache_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Generator generator_;
    ReadyCallback onReady_;
    std::deque<std::string> queue_;
    std::unordered_set<std::string> queued_;
    std::unordered_set<std::string> failed_;
    WorkerThread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> cancel_{false};
};

} // namespace jx
