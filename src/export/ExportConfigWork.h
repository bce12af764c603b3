#pragma once
// The export work the runner drives for a real export: the configuration,
// handed to the parallel export coordinator on each run.

#include <memory>

#include "export/ExportConfig.h"
#include "export/ExportWork.h"
#include "export/ParallelExportCoordinator.h"

namespace jx {

class ExportConfigWork : public ExportWork {
public:
    ExportConfigWork(ExportConfig config, ParallelExportCoordinator::Backends backends)
        : config_(std::move(config)), backends_(std::move(backends)) {}

    std::string outputPath() const override { return config_.outputPath; }
    void setOutputPath(const std::string &path) override { config_.outputPath = path; }
    std::vector<std::string> encoderChain() const override { return config_.encoderChain; }
    void setEncoderChain(std::vector<std::string> chain) override { config_.encoderChain = std::move(chain); }
    int run(const Progress &progress) override {
        return ParallelExportCoordinator(backends_).run(config_, progress);
    }

    const ExportConfig &config() const { return config_; }

private:
    ExportConfig config_;
    ParallelExportCoordinator::Backends backends_;
};

// The work of a real export: the real pipelines and encode sink.
std::unique_ptr<ExportWork> makeExportWork(ExportConfig config);

} // namespace jx
