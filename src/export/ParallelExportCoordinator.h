#pragma once
// The entry point of one export on the export runner's thread: either one
// ExportPipeline does everything, or (opt-in through JX_EXPORT_PARALLEL) 2 to
// 4 render-only worker pipelines each render one contiguous frame range while
// this thread feeds their frames, in timeline order, to one encode sink.
//
// Threads: run is called on the runner's thread and consumes there; each
// worker has a thread of its own. The state a worker touches (its queue, the
// cancel flag, the first error, its copy of the configuration) is shared with
// it, so a worker handed to the ThreadReaper after the join timeout never
// outlives it.

#include <cstdint>
#include <functional>
#include <memory>

#include "export/ExportConfig.h"

namespace jx {

// True when JX_EXPORT_PARALLEL is "1", "true", "on" or "yes" in any case.
bool exportParallelEnabled();

class ParallelExportCoordinator {
public:
    using ProgressFn = std::function<bool(int32_t framesDone, int32_t totalFrames, double elapsedSeconds)>;

    // The encoding half a parallel export feeds (the encode sink).
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual int open(const ExportConfig &config) = 0;
        virtual int pushFrame(ExportRenderedFrame &frame) = 0;
        virtual int flushAndClose() = 0;
        virtual int32_t framesEncoded() const = 0;
        virtual bool zeroCopyActive() const = 0;
    };

    // Where the pipelines and the sink come from; tests script both.
    struct Backends {
        // Runs one fresh pipeline over the configuration (thread-safe: each
        // worker calls it on its own thread).
        std::function<int(const ExportConfig &config, const ProgressFn &progress)> runPipeline;
        std::function<std::unique_ptr<Sink>()> makeSink;
        int logicalProcessors = 0; // 0: this machine's
        int joinTimeoutMs = 120000;
        // Read in place of JX_EXPORT_PARALLEL when set.
        std::function<bool()> parallelEnabled;
    };

    // The derived numbers of one export.
    struct Plan {
        int64_t spanUs = 0;
        int32_t totalFrames = 0;
        int64_t totalAudioSamples = 0;
        int32_t workers = 1;
        int32_t chunk = 0;
        int32_t queueDepth = 0;
    };
    static Plan plan(const ExportConfig &config, int logicalProcessors);
    // The first audio sample frame of a worker whose range starts at firstFrame.
    static int64_t audioStartFor(const ExportConfig &config, int32_t firstFrame, int64_t totalAudioSamples);

    // The real pipeline and encode sink.
    static Backends defaultBackends();

    explicit ParallelExportCoordinator(Backends backends = defaultBackends());

    // Runs the export; 0 or an export result code.
    int run(const ExportConfig &config, const ProgressFn &progress = {});

private:
    int runParallel(const ExportConfig &config, const Plan &plan, const ProgressFn &progress);

    Backends backends_;
};

} // namespace jx
