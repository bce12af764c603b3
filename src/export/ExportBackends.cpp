// The real pipeline and encode sink behind the coordinator. Kept apart so
// that code which scripts its own backends links without them.

#include "export/ExportConfigWork.h"
#include "export/ExportEncodeSink.h"
#include "export/ExportPipeline.h"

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
    return std::make_unique<ExportConfigWork>(std::move(config), ParallelExportCoordinator::defaultBackends());
}

} // namespace jx
