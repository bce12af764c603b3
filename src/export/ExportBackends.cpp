// The real pipelines and encode sink behind the coordinator. Kept apart so
// that code which scripts its own backends links without them.
//
// A pipeline renders with an OpenGL context that must be created on the
// application thread, while it runs on the export's threads. The work of an
// export therefore prepares, when it is made on the application thread, one
// pipeline for every run it may make: the single pipeline or one per
// parallel worker, twice when a software-encoder retry is possible.

#include <QCoreApplication>
#include <QThread>

#include <deque>
#include <mutex>
#include <thread>

#include "av/SoftwareEncoder.h"
#include "export/ExportConfigWork.h"
#include "export/ExportEncodeSink.h"
#include "export/ExportPipeline.h"
#include "utils/Log.h"

namespace jx {

namespace {

class EncodeSinkAdapter : public ParallelExportCoordinator::Sink {
public:
    int open(const ExportConfig &config) override { return sink_.open(config); }
    int pushFrame(ExportRenderedFrame &frame) override { return sink_.pushFrame(frame); }
    int flushAndClose() override { return sink_.flushAndClose(); }
    int32_t framesEncoded() const override { return sink_.framesEncoded(); }
    bool zeroCopyActive() const override { return sink_.zeroCopyActive(); }

private:
    ExportEncodeSink sink_;
};

// Pipelines prepared on the application thread, handed out one per run.
// Thread-safe: parallel workers take theirs at the same time. Each one is
// shared with the run that uses it, so an abandoned worker keeps its own.
class PreparedPipelines {
public:
    void prepare(int count) {
        for (int i = 0; i < count; ++i) {
            auto pipeline = std::make_shared<ExportPipeline>();
            if (const int rc = pipeline->prepareOnGuiThread(); rc != 0)
                SPDLOG_WARN("ExportBackends: preparing a pipeline's GL context failed (rc={})", rc);
            std::lock_guard lock(mutex_);
            ready_.push_back(std::move(pipeline));
        }
    }
    std::shared_ptr<ExportPipeline> take() {
        std::lock_guard lock(mutex_);
        if (ready_.empty()) return std::make_shared<ExportPipeline>(); // prepares itself on the application thread
        auto pipeline = std::move(ready_.front());
        ready_.pop_front();
        return pipeline;
    }

private:
    std::mutex mutex_;
    std::deque<std::shared_ptr<ExportPipeline>> ready_; // mutex_
};

bool onApplicationThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// How many pipelines the export of this configuration may run.
int pipelinesNeeded(const ExportConfig &config, const ParallelExportCoordinator::Backends &backends) {
    if (config.audioOnly) return 0;
    const int cores = backends.logicalProcessors > 0 ? backends.logicalProcessors
                                                     : static_cast<int>(std::thread::hardware_concurrency());
    const ParallelExportCoordinator::Plan plan = ParallelExportCoordinator::plan(config, cores);
    const bool parallel = exportParallelEnabled() && plan.workers > 1 && plan.totalFrames >= 60;
    const int perRun = parallel ? plan.workers : 1;
    const auto &chain = config.encoderChain;
    const bool retryPossible =
        !chain.empty() && !(chain.size() == 1 && chain.front() == av::softwareH264Encoder());
    return perRun * (retryPossible ? 2 : 1);
}

} // namespace

ParallelExportCoordinator::Backends ParallelExportCoordinator::defaultBackends() {
    Backends b;
    b.runPipeline = [](const ExportConfig &config, const ProgressFn &progress) {
        ExportPipeline pipeline;
        return pipeline.run(config, progress);
    };
    b.makeSink = [] { return std::make_unique<EncodeSinkAdapter>(); };
    return b;
}

std::unique_ptr<ExportWork> makeExportWork(ExportConfig config) {
    ParallelExportCoordinator::Backends backends = ParallelExportCoordinator::defaultBackends();
    auto pool = std::make_shared<PreparedPipelines>();
    if (onApplicationThread()) pool->prepare(pipelinesNeeded(config, backends));
    backends.runPipeline = [pool](const ExportConfig &c, const ParallelExportCoordinator::ProgressFn &progress) {
        const std::shared_ptr<ExportPipeline> pipeline = pool->take();
        return pipeline->run(c, progress);
    };
    return std::make_unique<ExportConfigWork>(std::move(config), std::move(backends));
}

} // namespace jx
