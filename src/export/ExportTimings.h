#pragma once
// Phase timing of an export: monotonic nanoseconds, reported once at the end.

#include <chrono>
#include <cstdint>
#include <string>

namespace jx {

inline int64_t elapsedNs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
}

// "%.1fms (%.2fms/frame)" of a total over frames, or "n/a" without frames.
std::string formatPhase(int64_t totalNs, int64_t frames);

} // namespace jx
