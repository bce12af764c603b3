#include "TimelineDropGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "project/PageState.h"

namespace jx {

LaneZone resolveLaneAndZone(int currentSubLane, int itemCount, int laneCount, double pxPerLane, double dyPx) {
    LaneZone z;
    const int c = currentSubLane;
    z.maxLane = itemCount > 1 ? std::max(laneCount, 0) : std::max(c, 0);
    z.cont = c - dyPx / pxPerLane;
    // At most a quarter lane and at most 4 px on each side of a boundary.
    z.edge = std::min(0.25, 4.0 / pxPerLane);
    const int g = static_cast<int>(std::floor(z.cont));
    const double dist = std::abs(z.cont - g - 0.5);
    if (itemCount > 1 && dist < z.edge && g >= -1 && g + 1 <= z.maxLane) {
        z.gap = true;
        z.gapLower = g;
        z.landing = g + 1;
        return z;
    }
    int landing = static_cast<int>(std::round(z.cont)); // halves away from zero
    landing = std::min(landing, z.maxLane);
    z.landing = std::max(landing, 0);
    return z;
}

LaneFit fitIntoLaneGap(int64_t s, int64_t d, std::vector<std::pair<int64_t, int64_t>> spans, int64_t minLengthUs) {
    if (d <= 0 || spans.empty())
        return {std::max<int64_t>(s, 0), d, "clear"};
    std::sort(spans.begin(), spans.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const auto mid = [](const std::pair<int64_t, int64_t> &span) { return (span.first + span.second) / 2; };
    const int64_t h = s + d / 2;
    constexpr int64_t kOpen = std::numeric_limits<int64_t>::max();
    int64_t gapStart = 0, gapEnd = kOpen;
    if (h <= mid(spans.front())) {
        gapEnd = spans.front().first;
    } else if (h > mid(spans.back())) {
        gapStart = spans.back().second;
    } else {
        for (size_t i = 1; i < spans.size(); ++i)
            if (mid(spans[i]) >= h) {
                gapStart = spans[i - 1].second;
                gapEnd = spans[i].first;
                break;
            }
    }
    const bool open = gapEnd == kOpen;
    if (open || gapEnd - gapStart >= d) {
        int64_t start = open ? std::max(gapStart, s) : std::max(gapStart, std::min(s, gapEnd - d));
        return {std::max<int64_t>(start, 0), d, "fitInside"};
    }
    if (gapEnd - gapStart >= minLengthUs)
        return {std::max<int64_t>(gapStart, 0), gapEnd - gapStart, "shrink"};
    return {std::max<int64_t>(s, 0), d, "overlap"};
}

namespace {

template <typename Track, typename End>
std::vector<LaneItem> itemsOf(const Track &track, End end) {
    std::vector<LaneItem> items;
    items.reserve(track.items.size());
    int row = 0;
    for (const auto &i : track.items)
        items.push_back({i.startTimeUs, end(i), i.lanePinned, i.laneIndex, i.uuid, row++});
    return items;
}

} // namespace

std::vector<LaneItem> trackLaneItems(const PageState &page, const std::string &trackUuid) {
    for (const SubtitleTrack &t : page.subtitleTracks)
        if (t.uuid == trackUuid)
            return itemsOf(t, [](const SubtitleItem &i) { return i.endTimeUs; });
    for (const AudioTrack &t : page.audioTracks)
        if (t.uuid == trackUuid)
            return itemsOf(t, [](const MusicItem &i) { return i.startTimeUs + i.sliceDurationUs; });
    for (const VideoTrack &t : page.videoTracks)
        if (t.uuid == trackUuid)
            return itemsOf(t, [](const VideoSlice &i) { return i.startTimeUs + i.displayDurationUs; });
    return {};
}

} // namespace jx
