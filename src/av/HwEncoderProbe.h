#pragma once
// Finds out once per process which H.264 encoders open on this machine and in
// which order to try them (the preferred chain, always ending with the
// software encoder), and separately whether zero-copy GPU input works. Also
// holds the bridge that routes FFmpeg's own log into the program's logger.
//
// Each probe runs exactly once, on whichever thread asks first; concurrent
// callers block until it finished and then read the results without a lock
// (they are never written again). An exception escaping a probe leaves it
// unrun, so the next caller tries again.

#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "av/GpuVendor.h"

namespace jx {

class HwEncoderProbe {
public:
    static HwEncoderProbe &instance();

    // The preferred chain; runs the chain probe the first time.
    const std::vector<std::string> &preferredEncoders();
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
    // The chain for these adapters, opening candidates with open (logs as the real probe).
    static std::vector<std::string> buildPreferredChain(const Inputs &inputs, const CodecOpener &open);
    // The four candidates of a vendor, own encoder first, Media Foundation second.
    static std::vector<std::string> vendorCandidates(av::GpuVendor vendor);

private:
    HwEncoderProbe() = default;
    void probeOnce();
    static bool probeSingleCodec(const std::string &name);
    static bool probeHwInput(const std::string &name, int hwPixelFormat);
    void probeZeroCopyOnce();

    std::once_flag chainOnce_;
    std::once_flag zeroCopyOnce_;
    std::vector<std::string> preferredChain_;
    bool cudaInput_ = false;
    bool d3d11Input_ = false;
    bool scaleCuda_ = false;
    bool scaleD3d11_ = false;
};

// Runs the chain probe and swallows any exception (for detached threads,
// where an escaping exception would end the process).
void runEncoderProbeQuietly();

// FFmpeg's log callback: drops what FFmpeg's level filters out, strips line
// breaks and logs "[ffmpeg:<component>] text" at the mapped level.
void ffmpegLogBridge(void *context, int level, const char *format, va_list args);
// Installs the bridge once per process.
void installFfmpegLogBridge();

} // namespace jx
