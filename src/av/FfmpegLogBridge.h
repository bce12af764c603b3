#pragma once
// FFmpeg's messages in the program's log. One process-wide callback, installed
// by the start-up once: every message is logged through the default logger
// with the FFmpeg component that wrote it (its AVClass item name: "h264",
// "mov,mp4,m4a,3gp,3g2,mj2", "libx264") as the line's source, so a log reader
// sees which library spoke instead of the file that installed the callback.
//
// Threads: FFmpeg calls the bridge from any thread that runs its code
// (decoder slice threads, demuxers, encoders). The bridge formats into its own
// stack buffers and logs through the default logger, whose sinks lock, so it
// needs no lock of its own.

#include <cstdarg>

#include <spdlog/common.h>

namespace jx {

// Our level for an FFmpeg level: panic, fatal and error are errors, warning a
// warning, info and verbose debug (FFmpeg's chatter is not the user's
// business), debug and trace trace.
spdlog::level::level_enum ffmpegLogLevel(int avLevel);

// FFmpeg's log callback (av_log_set_callback). Drops messages above FFmpeg's
// own level (but keeps verbose, which maps to our debug) and those our logger
// would not write, strips trailing line breaks, cuts a message at 1023
// characters and logs "[ffmpeg:<component>] text" (or "[ffmpeg] text" without
// a context) with the component as the source.
void ffmpegLogBridge(void *context, int level, const char *format, va_list args);

// Installs the bridge as FFmpeg's log callback; later calls do nothing.
void installFfmpegLogBridge();

} // namespace jx
