#pragma once
// A scripted export for the runner and controller tests: it records the
// encoder chain and output path of every run, writes a stand-in output file,
// reports progress and returns the scripted result codes.

#include <thread>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "export/ExportWork.h"
#include "support/TestEnvironment.h"

namespace jx::test {

// What the scripted export saw, shared with the test after the runner is gone.
struct Script {
    std::vector<int> results{0};       // one per run; the last repeats
    bool writeOutput = true;           // writes its output file before returning
    bool runUntilCancelled = false;    // reports progress until told to stop
    bool throwOutOfMemory = false;     // throws bad_alloc after its output, like a frame that cannot be allocated
    std::mutex mutex;
    std::vector<std::vector<std::string>> chains; // the chain of each run
    std::vector<std::string> paths;               // the output path of each run
};

class ScriptedWork : public ExportWork {
public:
    ScriptedWork(std::shared_ptr<Script> script, std::string out, std::vector<std::string> chain)
        : script_(std::move(script)), out_(std::move(out)), chain_(std::move(chain)) {}
    std::string outputPath() const override { return out_; }
    void setOutputPath(const std::string &path) override { out_ = path; }
    std::vector<std::string> encoderChain() const override { return chain_; }
    void setEncoderChain(std::vector<std::string> chain) override { chain_ = std::move(chain); }
    int run(const Progress &progress) override {
        size_t n;
        {
            std::lock_guard lock(script_->mutex);
            script_->chains.push_back(chain_);
            script_->paths.push_back(out_);
            n = script_->chains.size();
        }
        if (script_->writeOutput) writeFile(out_, "partial bytes");
        if (script_->throwOutOfMemory) throw std::bad_alloc();
        if (script_->runUntilCancelled) {
            for (int i = 0;; ++i) {
                if (!progress(i, 1000000, 0.0)) return -100;
                std::this_thread::yield();
            }
        }
        for (int i = 1; i <= 3; ++i)
            if (!progress(i, 3, 0.1 * i)) return -100;
        return script_->results[std::min(n, script_->results.size()) - 1];
    }

private:
    std::shared_ptr<Script> script_;
    std::string out_;
    std::vector<std::string> chain_;
};

} // namespace jx::test
