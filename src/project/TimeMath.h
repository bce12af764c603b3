#pragma once
// Bounds and saturating arithmetic for the model's microsecond times.
//
// Times read from a file are held within ±kMaxTimelineUs by the load repairs,
// so sums and differences of a few of them stay far inside int64; a query
// time from a caller is clamped to ±kMaxQueryUs before it meets them. Where a
// value can still come from outside those bounds, the saturating helpers give
// the nearest representable result instead of wrapping.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace jx {

// About 35 years: no timeline, source or fade is longer.
inline constexpr int64_t kMaxTimelineUs = int64_t{1} << 50;
// Query times beyond the model's range behave like these.
inline constexpr int64_t kMaxQueryUs = int64_t{1} << 52;

inline int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t saturatingSub(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t clampQueryUs(int64_t t) { return std::clamp(t, -kMaxQueryUs, kMaxQueryUs); }

// A double (µs) to int64 µs, rounded, with NaN as 0 and the ends saturated.
inline int64_t saturatingUsFromDouble(double us) {
    if (std::isnan(us))
        return 0;
    if (us >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (us <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::llround(us));
}

} // namespace jx
