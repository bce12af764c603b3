#pragma once
// The encoding half of a parallel export: owns the container, the video and
// the audio encoder, and places the project cover into the first two pictures
// and as attached cover art. The coordinator hands it every rendered frame in
// timeline order and finishes with flushAndClose.
//
// Like the single pipeline it writes to a temporary sibling of outputPath and
// renames it over outputPath only when flushAndClose succeeds; a sink that
// fails or is destroyed unclosed removes its temporary file.
//
// Not thread-safe: every call comes from the coordinator's thread. Errors are
// sticky: once a push fails every later call returns the same code.

#include <cstdint>
#include <memory>

#include "export/ExportConfig.h"

namespace jx {

class ExportEncodeSink {
public:
    ExportEncodeSink();
    ~ExportEncodeSink();
    ExportEncodeSink(const ExportEncodeSink &) = delete;
    ExportEncodeSink &operator=(const ExportEncodeSink &) = delete;

    // Opens container and encoders for the configuration; an ExportResult code.
    int open(const ExportConfig &config);
    // Encodes the frame's picture and audio block. May replace the frame's
    // planes with the cover picture at indices 0 and 1.
    int pushFrame(ExportRenderedFrame &frame);
    // Drains both encoders, writes the trailer and moves the file into place.
    int flushAndClose();
    int32_t framesEncoded() const;
    // Whether the GPU zero-copy upload survived open (never on machines
    // without a CUDA device).
    bool zeroCopyActive() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace jx
