#include "export/ParallelExportCoordinator.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "export/ExportFrameQueue.h"
#include "export/ExportInternal.h"
#include "utils/Log.h"
#include "utils/ThreadReaper.h"
#include "utils/WorkerThread.h"

namespace jx {

namespace {

// Workers together hold at most this many bytes of 4:2:0 pictures.
constexpr uint64_t kQueueBudgetBytes = 1572864000ull; // 1500 MiB
// Every worker renders at least this many frames.
constexpr int32_t kMinFramesPerWorker = 60;
constexpr int32_t kMaxWorkers = 4;

// What one run shares with its workers. Shared ownership: a worker handed to
// the reaper keeps it alive until it ends.
struct RunShared {
    std::atomic<bool> cancel{false};  // exchange on set; read around every push
    std::atomic<int> firstError{0};   // set once from 0 by compare-and-swap

    void fail(int code) {
        int expected = 0;
        firstError.compare_exchange_strong(expected, code);
        cancel.store(true);
    }
    bool stopped() const { return cancel.load() || firstError.load() != 0; }
};

struct WorkerShared {
    std::shared_ptr<RunShared> run;
    std::shared_ptr<ExportFrameQueue> queue;
    ExportConfig config; // the worker's own copy
    int32_t first = 0;
    int32_t end = 0;
    int64_t audioStart = 0;
    int64_t totalAudioSamples = 0;
    int32_t channels = 2;
    std::function<int(const ExportConfig &, const ParallelExportCoordinator::ProgressFn &)> runPipeline;
};

ExportRenderedFrame endMarker() {
    ExportRenderedFrame marker;
    marker.frameIndex = -1;
    marker.endOfStream = true;
    return marker;
}

// The frame sink of a worker's pipeline: places the audio block on the
// export's timeline, keeps it inside the total and queues the frame.
bool acceptWorkerFrame(WorkerShared &w, ExportRenderedFrame &&frame) {
    if (w.run->stopped()) return false;
    if (frame.audioFrameCount > 0) {
        frame.audioStartSample += w.audioStart;
        const int64_t remaining = w.totalAudioSamples - frame.audioStartSample;
        if (remaining < 1) {
            frame.audioFrameCount = 0;
            frame.audioSamples.clear();
        } else if (remaining < frame.audioFrameCount) {
            frame.audioFrameCount = static_cast<int32_t>(remaining);
            frame.audioSamples.resize(static_cast<size_t>(w.channels) * static_cast<size_t>(remaining));
        }
    }
    const bool pushed = w.queue->push(std::move(frame));
    return pushed && !w.run->stopped();
}

void runWorker(const std::shared_ptr<WorkerShared> &w) {
    if (w->run->cancel.load()) {
        w->queue->push(endMarker());
        return;
    }
    WorkerShared *raw = w.get();
    w->config.frameSink = [raw](ExportRenderedFrame &&frame) { return acceptWorkerFrame(*raw, std::move(frame)); };
    int rc = 0;
    if (runGuarded("ParallelExportCoordinator worker", [&] { rc = w->runPipeline(w->config, {}); })) {
        SPDLOG_ERROR("ParallelExportCoordinator: worker [{}..{}) threw", w->first, w->end);
        rc = kRenderFail;
    }
    if (rc != kExportOk && rc != kCancelled) {
        SPDLOG_ERROR("ParallelExportCoordinator: worker [{}..{}) rc={}", w->first, w->end, rc);
        w->run->fail(rc);
        w->queue->close();
    }
    w->queue->push(endMarker()); // refused silently when closed
}

} // namespace

bool exportParallelEnabled() {
    const QByteArray v = qgetenv("JX_EXPORT_PARALLEL").trimmed().toLower();
    return v == "1" || v == "true" || v == "on" || v == "yes";
}

ParallelExportCoordinator::Plan ParallelExportCoordinator::plan(const ExportConfig &config, int logicalProcessors) {
    Plan p;
    p.spanUs = exportSpanUs(config.segments);
    p.totalFrames = static_cast<int32_t>(exportFrameCount(p.spanUs, config.fps));
    if (config.includeAudio || config.audioOnly)
        p.totalAudioSamples = p.spanUs * static_cast<int64_t>(config.audioSampleRate) / 1000000;
    const int cap = std::clamp(std::max(logicalProcessors, 1) / 2, 1, kMaxWorkers);
    p.workers = std::min(std::max(p.totalFrames / kMinFramesPerWorker, 1), cap);
    p.chunk = (p.totalFrames + p.workers - 1) / p.workers;
    const uint64_t frameBytes =
        std::max<uint64_t>(static_cast<uint64_t>(std::max(config.width, 0)) *
                               static_cast<uint64_t>(std::max(config.height, 0)) * 3u / 2u,
                           1u);
    const uint64_t budget = kQueueBudgetBytes / static_cast<uint64_t>(std::max(p.workers, 1)) / frameBytes;
    p.queueDepth = static_cast<int32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(std::max(p.chunk, 3)), std::max<uint64_t>(budget, 3)));
    return p;
}

int64_t ParallelExportCoordinator::audioStartFor(const ExportConfig &config, int32_t firstFrame,
                                                 int64_t totalAudioSamples) {
    if (config.audioSampleRate < 1 || config.fps < 1) return 0;
    const int64_t startUs = static_cast<int64_t>(firstFrame) * 1000000 / config.fps;
    return std::min(totalAudioSamples, static_cast<int64_t>(config.audioSampleRate) * startUs / 1000000);
}

ParallelExportCoordinator::ParallelExportCoordinator(Backends backends) : backends_(std::move(backends)) {}

int ParallelExportCoordinator::run(const ExportConfig &config, const ProgressFn &progress) {
    const int cores = backends_.logicalProcessors > 0 ? backends_.logicalProcessors
                                                      : static_cast<int>(std::thread::hardware_concurrency());
    const Plan p = plan(config, cores);
    const bool enabled = backends_.parallelEnabled ? backends_.parallelEnabled() : exportParallelEnabled();
    if (config.audioOnly || p.totalFrames < kMinFramesPerWorker || !enabled || p.workers <= 1) {
        SPDLOG_INFO("ParallelExportCoordinator: N=1, single-threaded path");
        return backends_.runPipeline(config, progress);
    }
    SPDLOG_INFO("ParallelExportCoordinator: N={} workers, {} frames", p.workers, p.totalFrames);
    return runParallel(config, p, progress);
}

int ParallelExportCoordinator::runParallel(const ExportConfig &config, const Plan &p, const ProgressFn &progress) {
    std::unique_ptr<Sink> sink = backends_.makeSink();
    if (const int rc = sink->open(config); rc != 0) return rc;

    const bool nv12 = sink->zeroCopyActive();
    auto shared = std::make_shared<RunShared>();
    const auto startTime = std::chrono::steady_clock::now();
    SPDLOG_INFO("ParallelExportCoordinator: queue depth={} (chunk={} frames/worker)", p.queueDepth, p.chunk);

    std::vector<std::shared_ptr<ExportFrameQueue>> queues;
    for (int j = 0; j < p.workers; ++j) queues.push_back(std::make_shared<ExportFrameQueue>(p.queueDepth));

    std::vector<WorkerThread> workers;
    for (int j = 0; j < p.workers; ++j) {
        auto w = std::make_shared<WorkerShared>();
        w->run = shared;
        w->queue = queues[j];
        w->config = config;
        w->first = j * p.chunk;
        w->end = std::min((j + 1) * p.chunk, p.totalFrames);
        w->audioStart = audioStartFor(config, w->first, p.totalAudioSamples);
        w->totalAudioSamples = p.totalAudioSamples;
        w->channels = config.audioChannels;
        w->runPipeline = backends_.runPipeline;
        w->config.renderOnly = true;
        w->config.rangeFirstFrame = w->first;
        w->config.rangeEndFrame = w->end;
        w->config.rangeNv12 = nv12;
        workers.emplace_back("ExportSegment", [w](std::stop_token) { runWorker(w); });
    }

    // Consume in worker order, which fixes the order of the output.
    int result = 0;
    bool aborted = false;
    int j = 0;
    for (; j < p.workers && !aborted; ++j) {
        for (;;) {
            std::optional<ExportRenderedFrame> frame = queues[j]->pop();
            if (!frame) { // closed and empty: the worker failed
                aborted = true;
                break;
            }
            if (frame->endOfStream) break;
            if (const int rc = sink->pushFrame(*frame); rc != 0) {
                SPDLOG_ERROR("ParallelExportCoordinator: sink error {}", rc);
                result = rc;
                aborted = true;
                break;
            }
            if (progress) {
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
                if (!progress(sink->framesEncoded(), p.totalFrames, elapsed)) {
                    aborted = true;
                    break;
                }
            }
        }
        if (aborted) break;
    }
    if (aborted) {
        shared->cancel.store(true);
        for (int k = std::min(j, p.workers - 1); k < p.workers; ++k) queues[k]->close();
    }

    // Join; a worker that does not end in time goes to the reaper with its
    // share of the state, and the export fails.
    for (WorkerThread &worker : workers) {
        if (worker.waitFinished(std::chrono::milliseconds(backends_.joinTimeoutMs))) {
            worker.join();
        } else {
            SPDLOG_CRITICAL("ParallelExportCoordinator: worker thread did not finish within {}ms; handing it to "
                            "the reaper",
                            backends_.joinTimeoutMs);
            shared->cancel.store(true);
            ThreadReaper::instance().adopt(std::move(worker));
            if (result == 0) result = kRenderFail;
        }
    }
    for (auto &q : queues) {
        q->close();
        q->discard();
    }

    if (result == 0) {
        if (const int first = shared->firstError.load(); first != 0)
            result = first;
        else if (aborted)
            result = kCancelled;
    }
    if (!aborted && result == 0) result = sink->flushAndClose();
    SPDLOG_INFO("ParallelExportCoordinator: rc={} frames={}", result, sink->framesEncoded());
    return result;
}

} // namespace jx
