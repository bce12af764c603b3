#include "session/TimelineSnap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "project/PageState.h"

namespace jx {
namespace {

constexpr int64_t kMaxToleranceUs = 500'000;

void sortUnique(std::vector<int64_t> &points) {
    points.erase(std::remove_if(points.begin(), points.end(), [](int64_t p) { return p < 0; }), points.end());
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

int64_t distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

// The closest point within the tolerance, the earlier one on equal distance;
// `skip` is left out.
std::optional<int64_t> closestPoint(int64_t candidate, const std::vector<int64_t> &points, int64_t toleranceUs,
                                    std::optional<int64_t> skip) {
    std::optional<int64_t> best;
    for (int64_t p : points) {
        if (skip && p == *skip)
            continue;
        const int64_t d = distance(p, candidate);
        if (d > toleranceUs)
            continue;
        if (!best || d < distance(*best, candidate))
            best = p;
    }
    return best;
}

} // namespace

int64_t snapToleranceUs(double pixels, double pxPerMs) {
    if (!(pixels > 0.0) || !(pxPerMs > 0.0))
        return 0;
    const double us = std::trunc(pixels / pxPerMs * 1000.0);
    return us >= static_cast<double>(kMaxToleranceUs) ? kMaxToleranceUs : static_cast<int64_t>(us);
}

std::vector<int64_t> collectMoveSnapPoints(const PageState &page, const std::string &itemUuid) {
    std::vector<int64_t> points{0};
    for (size_t t = 0; t < page.videoTracks.size(); ++t)
        for (const VideoSlice &s : page.videoTracks[t].items) {
            if (s.uuid == itemUuid)
                continue;
            points.push_back(s.startTimeUs);
            points.push_back(s.startTimeUs + s.displayDurationUs);
        }
    for (const AudioTrack &track : page.audioTracks)
        for (const MusicItem &m : track.items)
            if (m.uuid != itemUuid) {
                points.push_back(m.startTimeUs);
                points.push_back(m.startTimeUs + m.sliceDurationUs);
            }
    for (const SubtitleTrack &track : page.subtitleTracks)
        for (const SubtitleItem &s : track.items)
            if (s.uuid != itemUuid) {
                points.push_back(s.startTimeUs);
                points.push_back(s.endTimeUs);
            }
    sortUnique(points);
    return points;
}

std::vector<int64_t> collectTrimSnapPoints(const PageState &page, bool excludeSubtitleEnds) {
    std::vector<int64_t> points;
    for (const AudioTrack &track : page.audioTracks)
        for (const MusicItem &m : track.items) {
            points.push_back(m.startTimeUs);
            points.push_back(m.startTimeUs + m.sliceDurationUs);
        }
    for (size_t t = 1; t < page.videoTracks.size(); ++t)
        for (const VideoSlice &s : page.videoTracks[t].items)
            points.push_back(s.startTimeUs + s.displayDurationUs);
    if (!excludeSubtitleEnds)
        for (const SubtitleTrack &track : page.subtitleTracks)
            for (const SubtitleItem &s : track.items)
                points.push_back(s.endTimeUs);
    sortUnique(points);
    return points;
}

SnapTarget nearestSnapTarget(int64_t candidate, std::optional<int64_t> priority, const std::vector<int64_t> &points,
                             int64_t toleranceUs) {
    if (toleranceUs <= 0)
        return {};
    if (priority && distance(*priority, candidate) <= toleranceUs)
        return {true, *priority, *priority - candidate};
    if (const auto p = closestPoint(candidate, points, toleranceUs, priority))
        return {true, *p, *p - candidate};
    return {};
}

SnapTarget nearestDirectionalSnapTarget(int64_t candidate, bool forward, const std::vector<int64_t> &points,
                                        int64_t toleranceUs) {
    if (toleranceUs <= 0)
        return {};
    std::optional<int64_t> best;
    for (int64_t p : points) {
        if (forward ? p < candidate : p > candidate)
            continue;
        const int64_t d = distance(p, candidate);
        if (d <= toleranceUs && (!best || d < distance(*best, candidate)))
            best = p;
    }
    if (!best)
        return {};
    return {true, *best, *best - candidate};
}

SnappedMove snapMovedRange(int64_t startUs, int64_t durationUs, int64_t dxUs, bool movingRight,
                           std::optional<int64_t> priority, const std::vector<int64_t> &points, int64_t toleranceUs) {
    SnappedMove out;
    out.dxUs = dxUs;
    if (toleranceUs <= 0 || points.empty())
        return out;
    const int64_t newStart = startUs + dxUs;
    const int64_t newEnd = newStart + durationUs;
    const int64_t edges[2] = {movingRight ? newEnd : newStart, movingRight ? newStart : newEnd};
    for (int64_t edge : edges) {
        std::optional<int64_t> hit;
        if (priority && distance(*priority, edge) <= toleranceUs)
            hit = priority;
        else
            hit = closestPoint(edge, points, toleranceUs, priority);
        if (hit) {
            out.snapped = true;
            out.dxUs = dxUs + (*hit - edge);
            out.targetUs = *hit;
            return out;
        }
    }
    return out;
}

} // namespace jx
