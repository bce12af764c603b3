#pragma once
// Crash capture for Linux: fatal signals and std::terminate hand the crashed
// thread to a watcher thread that writes a dump and a ".meta" file into the
// crash folder, logs the crash with a stack trace and ends the process with
// exit code 1.
//
// The crashed thread may hold any lock (malloc, a log sink), so the watcher
// writes both files with raw system calls from fixed buffers before it touches
// the logger, and a second pre-started thread ends the process after a
// deadline should the logging hang.
//
// Windows-shaped on purpose: the ".meta" fields "code" (an exception code such
// as 0xC0000005, mapped from the signal and its si_code), "msg" (that code's
// name, e.g. ACCESS_VIOLATION) and "addr", and the crash file names' time base
// (milliseconds since 1601). Crash reports of every platform arrive at the same
// analytics event and support tooling, which read these fields in that form;
// the Linux facts (signal, si_code, fault address) are written beside them.

#include <cstdint>
#include <filesystem>
#include <string>

namespace jx::platform {

// Arms the handlers once per process. An empty crashDir disables the files
// (the crash is still logged). Returns false when the watcher could not start;
// crashes then write their files from the crashed thread and exit directly.
bool installCrashHandler(const std::filesystem::path &crashDir);

// Gives the calling thread its own alternate signal stack, so a stack
// overflow on it still reaches the handler. The installing thread gets one.
void ensureThreadAltStack();

// Exception-style code of a crash, its name in the ".meta" file.
const char *crashCodeName(uint32_t code);

// Milliseconds since 1601-01-01 UTC, the time base of crash file names.
uint64_t crashTimeMs();

} // namespace jx::platform
