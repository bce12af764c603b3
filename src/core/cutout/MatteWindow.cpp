#include "core/cutout/MatteWindow.h"

#include <charconv>
#include <string>

namespace jx::core::cutout {

namespace {
// The number after the last underscore of text, which is cut there.
bool takeTrailingNumber(std::string &text, int64_t *value) {
    const size_t sep = text.rfind('_');
    if (sep == std::string::npos || sep + 1 >= text.size())
        return false;
    const char *first = text.data() + sep + 1;
    const char *last = text.data() + text.size();
    int64_t parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed);
    if (error != std::errc() || end != last)
        return false;
    *value = parsed;
    text.resize(sep);
    return true;
}
} // namespace

bool parseMatteWindow(const std::filesystem::path &mattePath, int64_t *startUs, int64_t *endUs) {
    std::string stem = mattePath.stem().string();
    int64_t start = 0, end = 0;
    if (!takeTrailingNumber(stem, &end) || !takeTrailingNumber(stem, &start))
        return false;
    *startUs = start;
    *endUs = end;
    return true;
}

} // namespace jx::core::cutout
