#include "session/detail/MovePlacement.h"

#include <algorithm>

#include "project/PageState.h"

namespace jx::detail {
namespace {

struct Interval {
    int64_t start = 0;
    int64_t end = 0;
    int64_t centre() const { return (start + end) / 2; }
};

bool overlaps(int64_t a, int64_t b, const Interval &o) { return a < o.end && o.start < b; }

template <typename Item, typename EndOf>
std::vector<LaneItem> laneItems(const std::vector<Item> &items, EndOf endOf) {
    std::vector<LaneItem> out;
    out.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        out.push_back({item.startTimeUs, endOf(item), item.lanePinned, item.laneIndex, item.uuid,
                       static_cast<int>(i)});
    }
    return out;
}

} // namespace

MovePlacement resolveMovePlacement(int64_t startUs, int64_t durationUs, int64_t deltaUs, int origLane,
                                   int targetLane, bool gapFit, std::vector<LaneItem> items,
                                   const std::string &movingUuid) {
    MovePlacement p;
    if (!items.empty()) {
        const LaneLayout layout = computeLaneLayout(items);
        p.lanes = layout.lanes;
        p.laneCount = layout.laneCount;
    }
    const int maxLane = items.size() < 2 ? std::max(p.laneCount - 1, 0) : p.laneCount;
    const int finalLane = targetLane >= 0 ? std::min(targetLane, maxLane) : origLane;

    std::vector<Interval> others;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].uuid != movingUuid && p.lanes[i] == finalLane)
            others.push_back({items[i].startUs, items[i].endUs});

    // The drag gesture keeps the item's left edge at or after 0; the
    // placement holds to that too, so no path can store a negative start.
    int64_t newStart = std::max<int64_t>(startUs + deltaUs, 0);
    int64_t newDuration = durationUs;
    if (gapFit) {
        if (durationUs <= 0 || others.empty()) {
            newStart = std::max<int64_t>(newStart, 0);
        } else {
            std::vector<Interval> sorted = others;
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const Interval &a, const Interval &b) { return a.start < b.start; });
            const int64_t focus = newStart + durationUs / 2;
            int64_t gapBegin = 0;
            std::optional<int64_t> gapEnd;
            if (sorted.front().centre() >= focus) {
                gapEnd = sorted.front().start;
            } else if (sorted.back().centre() < focus) {
                gapBegin = sorted.back().end;
            } else {
                for (size_t i = 1; i < sorted.size(); ++i)
                    if (sorted[i].centre() >= focus) {
                        gapBegin = sorted[i - 1].end;
                        gapEnd = sorted[i].start;
                        break;
                    }
            }
            const bool bounded = gapEnd.has_value();
            const int64_t gapSize = bounded ? *gapEnd - gapBegin : INT64_MAX;
            if (gapSize >= durationUs) {
                int64_t s = bounded ? std::min(newStart, *gapEnd - durationUs) : newStart;
                newStart = std::max<int64_t>(0, std::max(gapBegin, s));
            } else if (gapSize >= kMinGapFitUs) {
                newStart = std::max<int64_t>(gapBegin, 0);
                newDuration = gapSize;
            } else {
                if (finalLane != origLane)
                    return p; // not ok
                const Interval *hit = nullptr;
                for (const Interval &o : others)
                    if (overlaps(newStart, newStart + durationUs, o)) {
                        hit = &o;
                        break;
                    }
                if (hit) {
                    const int64_t candidate = focus < hit->centre() ? hit->start - durationUs : hit->end;
                    const bool blocked =
                        candidate < 0 || std::any_of(others.begin(), others.end(), [&](const Interval &o) {
                            return overlaps(candidate, candidate + durationUs, o);
                        });
                    newStart = blocked ? startUs : candidate;
                }
            }
        }
    }
    p.items = std::move(items);
    p.finalLane = finalLane;
    p.newStartUs = newStart;
    p.newDurationUs = newDuration;
    p.ok = !(newStart == startUs && finalLane == origLane && newDuration == durationUs);
    return p;
}

std::optional<std::vector<LaneItem>> laneItemsOfTrack(const PageState &page, NonMainKind kind,
                                                      const std::string &trackUuid) {
    switch (kind) {
    case NonMainKind::Music:
        for (const AudioTrack &t : page.audioTracks)
            if (t.uuid == trackUuid)
                return laneItems(t.items, [](const MusicItem &m) { return m.startTimeUs + m.sliceDurationUs; });
        break;
    case NonMainKind::Subtitle:
        for (const SubtitleTrack &t : page.subtitleTracks)
            if (t.uuid == trackUuid)
                return laneItems(t.items, [](const SubtitleItem &s) { return s.endTimeUs; });
        break;
    case NonMainKind::Video:
        for (const VideoTrack &t : page.videoTracks)
            if (t.uuid == trackUuid)
                return laneItems(t.items,
                                 [](const VideoSlice &s) { return s.startTimeUs + s.displayDurationUs; });
        break;
    }
    return std::nullopt;
}

} // namespace jx::detail
