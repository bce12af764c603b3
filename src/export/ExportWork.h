#pragma once
// One export as the runner drives it: where the file goes, which encoders it
// tries, and the run itself. The runner owns exactly one and may run it twice
// (the software-encoder retry) after changing its encoder chain and, for the
// duration of the run, its output path.
//
// Threads: constructed on the GUI thread, then only touched by the runner's
// worker thread (run, the setters and the getters alike).

#include <functional>
#include <string>
#include <vector>

namespace jx {

class ExportWork {
public:
    // (frames done, total frames, elapsed seconds) -> keep going.
    using Progress = std::function<bool(int currentFrame, int totalFrames, double elapsedSeconds)>;

    virtual ~ExportWork() = default;

    virtual std::string outputPath() const = 0;
    virtual void setOutputPath(const std::string &path) = 0;
    virtual std::vector<std::string> encoderChain() const = 0;
    virtual void setEncoderChain(std::vector<std::string> chain) = 0;
    // Runs the export once and returns its result code (0, -100, -130, ...).
    virtual int run(const Progress &progress) = 0;
};

} // namespace jx
