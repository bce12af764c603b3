#pragma once
// Turns one ExportConfig into a finished MP4 (or MP3 when only audio is
// exported): decodes the sources, composes every frame on an offscreen
// renderer, converts and encodes it, mixes and encodes the audio and writes the
// container with the cover. In render-only mode (a parallel worker) it renders
// a frame range and hands each frame with its audio block to the
// configuration's frameSink instead.
//
// One instance serves exactly one run; everything happens on the calling
// thread, whose OpenGL context the renderer creates and makes current there.
// The file is written to a temporary sibling of outputPath and renamed over it
// only when the export succeeds, so a failed or cancelled export never touches
// a file that was already there.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "export/ExportConfig.h"

namespace jx {

class ExportPipeline {
public:
    // (index of the frame just written, total frames, seconds since run began);
    // false cancels the export.
    using ProgressFn = std::function<bool(int32_t frame, int32_t totalFrames, double elapsedSeconds)>;

    ExportPipeline();
    ~ExportPipeline();
    ExportPipeline(const ExportPipeline &) = delete;
    ExportPipeline &operator=(const ExportPipeline &) = delete;

    // On the application (GUI) thread, before run is called on another
    // thread: creates the offscreen surface and GL context that run adopts, so
    // the export thread never waits for the GUI thread. 0 or the renderer's
    // code. Not needed when run is called on the application thread, nor for
    // audio-only exports.
    int prepareOnGuiThread();

    // Runs the whole export and returns an ExportResult code. progress may be
    // empty; cancel (may be null) is polled once per frame and cancels like a
    // progress callback that answered false.
    int run(const ExportConfig &config, const ProgressFn &progress = {},
            const std::atomic<bool> *cancel = nullptr);

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

// The configuration for the one retry after kEncoderFail: the software H.264
// encoder (libx264 here) as the only entry of the encoder chain.
ExportConfig withSoftwareEncoder(ExportConfig config);

} // namespace jx
