#include "project/SpeedCurve.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "project/CompositionLayer.h"

namespace jx {

namespace {

// Entries for slices that no longer exist are dropped wholesale past this size;
// callers hold shared pointers, so nothing they use disappears.
constexpr std::size_t kMaxCachedMaps = 4096;

struct CachedMap {
    std::vector<SpeedPoint> points;
    std::shared_ptr<const SpeedCurveTimeMap> map;
};

std::unordered_map<std::string, CachedMap> &threadMapCache() {
    thread_local std::unordered_map<std::string, CachedMap> cache;
    return cache;
}

bool samePoints(const std::vector<SpeedPoint> &a, const std::vector<SpeedPoint> &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i].x == b[i].x) || !(a[i].y == b[i].y)) return false;
    return true;
}

double quantizeSpeed(double q) {
    q = std::clamp(q, 0.1, 10.0);
    if (q >= 0.125 && q <= 8.0) return std::round(q * 8.0) / 8.0;
    return std::round(q * 20.0) / 20.0;
}

int segmentCountFor(int64_t sourceUs) {
    int n = 30;
    while (n > 1 && static_cast<double>(sourceUs) / n < 50000.0) n /= 2;
    return n;
}

std::vector<SpeedPoint> makePoints(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<SpeedPoint> out;
    for (const auto &[x, y] : xy) out.push_back(SpeedPoint{x, y});
    return out;
}

} // namespace

SpeedCurveTimeMap buildSpeedCurveTimeMap(const std::vector<SpeedPoint> &points, int64_t sourceDurationUs) {
    SpeedCurveTimeMap map;
    const int64_t s = std::max<int64_t>(sourceDurationUs, 0);
    map.sourceDurationUs = s;
    const int n = segmentCountFor(s);
    map.segments.reserve(static_cast<std::size_t>(n));
    int64_t output = 0;
    double maxSpeed = 0.0;
    for (int i = 0; i < n; ++i) {
        SpeedCurveSegment seg;
        seg.sourceStartUs = s * i / n;
        seg.sourceLengthUs = s * (i + 1) / n - seg.sourceStartUs;
        seg.speed = quantizeSpeed(speedAtCurveProgress(points, static_cast<double>(i) / n));
        seg.outputLengthUs =
            seg.speed > 1e-9 ? std::llround(static_cast<double>(seg.sourceLengthUs) / seg.speed) : seg.sourceLengthUs;
        seg.outputStartUs = output;
        output += seg.outputLengthUs;
        maxSpeed = std::max(maxSpeed, seg.speed);
        map.segments.push_back(seg);
    }
    map.outputDurationUs = output;
    map.maxSpeed = map.segments.empty() ? 1.0 : maxSpeed;
    return map;
}

int SpeedCurveTimeMap::segmentIndexAtOutput(int64_t outputUs) const {
    if (segments.empty()) return 0;
    auto it = std::upper_bound(segments.begin(), segments.end(), outputUs,
                               [](int64_t o, const SpeedCurveSegment &g) { return o < g.outputStartUs; });
    const int index = static_cast<int>(it - segments.begin()) - 1;
    return std::clamp(index, 0, static_cast<int>(segments.size()) - 1);
}

int64_t SpeedCurveTimeMap::sourceUsAt(int64_t outputUs) const {
    if (sourceDurationUs <= 0 || outputDurationUs <= 0 || segments.empty()) return 0;
    const int64_t p = std::clamp<int64_t>(outputUs, 0, outputDurationUs);
    const SpeedCurveSegment &g = segments[static_cast<std::size_t>(segmentIndexAtOutput(p))];
    return g.sourceStartUs + std::llround(static_cast<double>(p - g.outputStartUs) * g.speed);
}

int64_t SpeedCurveTimeMap::outputUsAt(int64_t sourceUs) const {
    if (sourceDurationUs <= 0 || segments.empty()) return 0;
    const int64_t c = std::clamp<int64_t>(sourceUs, 0, sourceDurationUs);
    auto it = std::upper_bound(segments.begin(), segments.end(), c,
                               [](int64_t v, const SpeedCurveSegment &g) { return v < g.sourceStartUs; });
    const int index = std::clamp(static_cast<int>(it - segments.begin()) - 1, 0, static_cast<int>(segments.size()) - 1);
    const SpeedCurveSegment &g = segments[static_cast<std::size_t>(index)];
    int64_t d = c - g.sourceStartUs;
    if (g.speed > 1e-9) d = std::llround(static_cast<double>(d) / g.speed);
    return g.outputStartUs + d;
}

double SpeedCurveTimeMap::speedAtOutput(int64_t outputUs) const {
    if (segments.empty()) return 1.0;
    const int64_t p = std::clamp<int64_t>(outputUs, 0, std::max<int64_t>(outputDurationUs, 0));
    return segments[static_cast<std::size_t>(segmentIndexAtOutput(p))].speed;
}

std::shared_ptr<const SpeedCurveTimeMap> cachedSpeedCurveTimeMap(const std::vector<SpeedPoint> &points,
                                                                 const std::string &key, int64_t sourceDurationUs) {
    if (key.empty()) return std::make_shared<const SpeedCurveTimeMap>(buildSpeedCurveTimeMap(points, sourceDurationUs));
    auto &cache = threadMapCache();
    std::string fullKey = key;
    fullKey += '\x1f';
    fullKey += std::to_string(sourceDurationUs);
    auto it = cache.find(fullKey);
    if (it != cache.end() && it->second.map && samePoints(it->second.points, points)) return it->second.map;
    if (it == cache.end()) {
        if (cache.size() >= kMaxCachedMaps) cache.clear();
        it = cache.emplace(std::move(fullKey), CachedMap{}).first;
    }
    it->second.points = points;
    it->second.map = std::make_shared<const SpeedCurveTimeMap>(buildSpeedCurveTimeMap(points, sourceDurationUs));
    return it->second.map;
}

int64_t sourceDurationForCurveOutput(const std::vector<SpeedPoint> &points, int64_t targetOutputUs) {
    if (targetOutputUs <= 0) return 0;
    const int64_t t = targetOutputUs;
    const int64_t hiStart = std::max<int64_t>(t > INT64_MAX / 10 ? INT64_MAX : 10 * t, t + 1);
    int64_t lo = 1;
    int64_t hi = hiStart;
    auto outputOf = [&points](int64_t source) { return buildSpeedCurveTimeMap(points, source).outputDurationUs; };
    for (int round = 0; round < 40 && hi > lo; ++round) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (outputOf(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    int64_t best = lo;
    auto errorOf = [&](int64_t source) {
        const int64_t o = outputOf(source);
        return o > t ? o - t : t - o;
    };
    int64_t bestError = errorOf(best);
    for (int64_t edge : {50000LL, 150000LL, 350000LL, 750000LL, 1500000LL}) {
        for (int64_t candidate : {edge - 1, edge, edge + 1}) {
            if (candidate < 1 || candidate > hiStart) continue;
            const int64_t error = errorOf(candidate);
            if (error < bestError) {
                best = candidate;
                bestError = error;
            }
        }
    }
    return best;
}

double speedAtCurveProgress(const std::vector<SpeedPoint> &points, double progress) {
    if (points.size() < 2) return 1.0;
    const double x = std::clamp(progress, 0.0, 1.0);
    std::size_t k = 0;
    while (k + 2 < points.size() && x > points[k + 1].x) ++k;
    const double w = points[k + 1].x - points[k].x;
    if (!(w > 0.0)) return 1.0;
    const double s = std::clamp((x - points[k].x) / w, 0.0, 1.0);
    const double y = (3.0 - 2.0 * s) * s * s * (points[k + 1].y - points[k].y) + points[k].y;
    return speedFromCurveY(y);
}

double speedFromCurveY(double y) {
    double v = 1.0;
    if (y > 0.0)
        v = 1.0 + std::min(y, kCurveYMax) * 14.0;
    else if (y < 0.0)
        v = 1.0 + std::max(y, kCurveYMin) * 1.75;
    return std::clamp(v, 0.1, 10.0);
}

double curveYFromSpeed(double speed) {
    if (speed > 1.0) return std::min((speed - 1.0) / 14.0, kCurveYMax);
    if (speed > 0.0 && speed < 1.0) return std::max((speed - 1.0) / 1.75, kCurveYMin);
    return 0.0;
}

const std::vector<SpeedPoint> &speedCurvePresetPoints(int presetTag) {
    static const std::vector<SpeedPoint> custom = makePoints({{0, 0}, {0.25, 0}, {0.5, 0}, {0.75, 0}, {1, 0}});
    static const std::vector<SpeedPoint> montage = makePoints({{0, 0}, {0.5, 0.4}, {0.65, -0.25}, {0.8, 0}, {1, 0}});
    static const std::vector<SpeedPoint> hero = makePoints({{0, 0}, {0.36, 0.32}, {0.5, -0.25}, {0.64, 0.32}, {1, 0}});
    static const std::vector<SpeedPoint> bullet =
        makePoints({{0, 0.3}, {0.4, 0.3}, {0.5, -0.25}, {0.6, 0.3}, {1, 0.3}});
    static const std::vector<SpeedPoint> jump =
        makePoints({{0, -0.2}, {0.4, -0.2}, {0.5, 0.3}, {0.6, -0.2}, {1, -0.2}});
    static const std::vector<SpeedPoint> fastIn = makePoints({{0, 0.3}, {0.4, 0.3}, {0.6, 0}, {1, 0}});
    static const std::vector<SpeedPoint> fastOut = makePoints({{0, 0}, {0.4, 0}, {0.6, 0.3}, {1, 0.3}});
    static const std::vector<SpeedPoint> flat = makePoints({{0, 0}, {1, 0}});
    switch (presetTag) {
    case kSpeedPresetCustom: return custom;
    case kSpeedPresetMontage: return montage;
    case kSpeedPresetHeroTime: return hero;
    case kSpeedPresetBulletTime: return bullet;
    case kSpeedPresetJumpCut: return jump;
    case kSpeedPresetFastIn: return fastIn;
    case kSpeedPresetFastOut: return fastOut;
    default: return flat;
    }
}

bool speedPointsMatchPreset(int presetTag, const std::vector<SpeedPoint> &points) {
    const std::vector<SpeedPoint> &preset = speedCurvePresetPoints(presetTag);
    if (preset.size() != points.size()) return false;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!(std::abs(points[i].x - preset[i].x) <= 1e-4) || !(std::abs(points[i].y - preset[i].y) <= 1e-4))
            return false;
    return true;
}

// --- CompositionLayer source time -------------------------------------------

int64_t CompositionLayer::sourceUsAt(int64_t timelineUs) const {
    const int64_t u = timelineUs - startUs;
    const int64_t b = sourceBeginUs;
    const int64_t e = sourceEndUs;
    if (!speedPoints.empty()) {
        const auto map = cachedSpeedCurveTimeMap(speedPoints, sliceUuid, e - b);
        const int64_t s = map->sourceUsAt(u);
        return isReverse ? e - s : b + s;
    }
    int64_t a = 0;
    if (speed == 1.0 && !isReverse) {
        a = b + u;
    } else {
        const double scaled = static_cast<double>(u) * speed;
        // Truncation toward zero; a non-finite or huge product saturates.
        const int64_t step = std::isfinite(scaled) && std::abs(scaled) < 9.2e18
                                 ? static_cast<int64_t>(scaled)
                                 : (scaled > 0 ? INT64_MAX / 2 : (scaled < 0 ? -(INT64_MAX / 2) : 0));
        a = isReverse ? e - step : b + step;
    }
    const int64_t d = e - b;
    if (d <= 0) return a;
    if (isReverse) return a < b ? e - ((b - a) % d) : a;
    return a >= e ? b + ((a - b) % d) : a;
}

double CompositionLayer::playbackRateAt(int64_t timelineUs) const {
    if (speedPoints.empty()) return speed > 0.0 ? speed : 1.0;
    if (sourceEndUs - sourceBeginUs <= 0) return 1.0;
    return cachedSpeedCurveTimeMap(speedPoints, sliceUuid, sourceEndUs - sourceBeginUs)
        ->speedAtOutput(timelineUs - startUs);
}

double CompositionLayer::peakPlaybackRate(int64_t sourceDurationUs) const {
    if (!speedPoints.empty()) return cachedSpeedCurveTimeMap(speedPoints, sliceUuid, sourceDurationUs)->maxSpeed;
    return speed > 0.0 ? speed : 1.0;
}

double CompositionLayer::averagePlaybackRate(int64_t sourceDurationUs) const {
    if (!speedPoints.empty()) {
        const auto map = cachedSpeedCurveTimeMap(speedPoints, sliceUuid, sourceDurationUs);
        if (map->sourceDurationUs <= 0 || map->outputDurationUs <= 0) return 1.0;
        return static_cast<double>(map->sourceDurationUs) / static_cast<double>(map->outputDurationUs);
    }
    return speed > 0.0 ? speed : 1.0;
}

} // namespace jx
