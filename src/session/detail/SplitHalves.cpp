#include "session/detail/SplitHalves.h"

#include <algorithm>
#include <cmath>

namespace jx::detail {
namespace {

constexpr double kShortestFxSec = 0.2;

double wholeMs(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

} // namespace

std::vector<FxParameters> windowSliceFx(const std::vector<FxParameters> &fx, int64_t offsetUs, int64_t lengthUs) {
    std::vector<FxParameters> out;
    const double offset = static_cast<double>(offsetUs) / 1e6;
    const double length = static_cast<double>(lengthUs) / 1e6;
    for (const FxParameters &entry : fx) {
        FxParameters moved = entry;
        const double start = wholeMs(std::max(0.0, entry.localStart - offset));
        const double end = wholeMs(std::min(entry.localStart + entry.length - offset, length));
        if (end - start < kShortestFxSec)
            continue;
        moved.localStart = start;
        moved.length = end - start;
        if (moved.loopLength > moved.length)
            moved.loopLength = moved.length;
        out.push_back(moved);
    }
    return out;
}

void splitSpeedPoints(const std::vector<SpeedPoint> &points, double xs, std::vector<SpeedPoint> &left,
                      std::vector<SpeedPoint> &right) {
    left.clear();
    right.clear();
    const double yCut = curveYFromSpeed(speedAtCurveProgress(points, xs));
    for (const SpeedPoint &p : points)
        if (p.x < xs)
            left.push_back({xs <= 1e-9 ? 0.0 : p.x / xs, p.y});
    left.push_back({1.0, yCut});
    if (left.size() < 2)
        left.insert(left.begin(), {0.0, yCut});
    right.push_back({0.0, yCut});
    for (const SpeedPoint &p : points)
        if (p.x > xs)
            right.push_back({1.0 - xs <= 1e-9 ? 1.0 : (p.x - xs) / (1.0 - xs), p.y});
    if (right.size() < 2)
        right.push_back({1.0, yCut});
}

} // namespace jx::detail
