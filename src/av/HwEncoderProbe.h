#pragma once
// Finds out once per process which H.264 encoders open on this machine and in
// which order to try them (the preferred chain of VA-API, NVENC and QSV
// encoders, always ending with the software encoder), and separately whether
// zero-copy GPU input works.
//
// Each probe runs exactly once, on whichever thread asks first; concurrent
// callers block until it finished and then read the results without a lock
// (they are never written again). An exception escaping a probe, a
// cancellation included, leaves it unrun, so the next caller tries again.

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "av/GpuVendor.h"
#include "utils/WorkerThread.h"

namespace jx {

class HwEncoderProbe {
public:
    static HwEncoderProbe &instance();

    // The preferred chain; runs the chain probe the first time. A set cancel
    // flag stops a probe in progress before its next candidate (it throws
    // ProbeCancelled and stays unrun).
    const std::vector<std::string> &preferredEncoders(const std::atomic<bool> *cancel = nullptr);
    // Whether "h264_nvenc" accepts CUDA frames; runs the zero-copy probe the first time.
    bool zeroCopySupport();
    // Whether FFmpeg has the "scale_cuda" filter (same one-time probe).
    bool hasScaleCuda();

    // What the chain probe looks at, separated from where it comes from so the
    // vendor tables can be walked over any adapter set.
    struct Inputs {
        std::vector<av::GpuAdapterInfo> adapters;
        av::GpuVendor primaryVendor = av::GpuVendor::Unknown;
        std::string primaryName;
    };
    using CodecOpener = std::function<bool(const std::string &name)>;
    // The chain for these adapters, opening candidates with open (logs as the
    // real probe). Each name is opened at most once; a set cancel flag throws
    // ProbeCancelled before the next candidate.
    static std::vector<std::string> buildPreferredChain(const Inputs &inputs, const CodecOpener &open,
                                                        const std::atomic<bool> *cancel = nullptr);
    // The hardware candidates of a vendor, its own encoder first.
    static std::vector<std::string> vendorCandidates(av::GpuVendor vendor);

    struct ProbeCancelled : std::runtime_error {
        ProbeCancelled() : std::runtime_error("encoder probe cancelled") {}
    };

private:
    HwEncoderProbe() = default;
    void probeOnce(const std::atomic<bool> *cancel);
    static bool probeSingleCodec(const std::string &name);
    static bool probeHwInput(const std::string &name, int hwPixelFormat);
    void probeZeroCopyOnce();

    std::once_flag chainOnce_;
    std::once_flag zeroCopyOnce_;
    std::vector<std::string> preferredChain_;
    bool cudaInput_ = false;
    bool scaleCuda_ = false;
};

// Runs the chain probe and swallows any exception (for background threads,
// where an escaping exception would end the process). cancel as above.
void runEncoderProbeQuietly(const std::atomic<bool> *cancel = nullptr);

// The start-up chain probe on a thread of its own. stop (or the destructor)
// asks the probe to skip the candidates it has not opened yet and waits a
// bounded time for the thread; a thread still inside one encoder open then goes
// to the ThreadReaper, which joins it before the process's statics are torn
// down.
class EncoderProbeThread {
public:
    using Job = std::function<void(const std::atomic<bool> &cancel)>;
    static constexpr std::chrono::milliseconds kStopTimeout{2000};

    // Starts job (by default the quiet chain probe) on a new thread.
    explicit EncoderProbeThread(Job job = [](const std::atomic<bool> &cancel) { runEncoderProbeQuietly(&cancel); });
    ~EncoderProbeThread();
    EncoderProbeThread(const EncoderProbeThread &) = delete;
    EncoderProbeThread &operator=(const EncoderProbeThread &) = delete;

    // Cancels and waits up to timeout. True when the thread ended and was
    // joined; false when it is still inside one encoder open, in which case
    // it is handed to the ThreadReaper (it holds only shared state).
    bool stop(std::chrono::milliseconds timeout = kStopTimeout);

private:
    std::shared_ptr<std::atomic<bool>> cancel_; // shared with the thread
    WorkerThread thread_;
};

} // namespace jx
