#include "export/ExportTimings.h"

#include <fmt/format.h>

namespace jx {

std::string formatPhase(int64_t totalNs, int64_t frames)
{
    if (frames <= 0) return "n/a";
    const double ms = double(totalNs) / 1e6;
    return fmt::format("{:.1f}ms ({:.2f}ms/frame)", ms, ms / double(frames));
}

} // namespace jx
