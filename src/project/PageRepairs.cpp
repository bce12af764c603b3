#include "project/PageRepairs.h"

#include <algorithm>
#include <set>

#include "project/TransitionCatalog.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int64_t kMinJunctionIntervalUs = 200'000;

template <typename Item>
bool compactPinnedLanesOf(std::vector<Item> &items) {
    std::set<int> lanes;
    for (const Item &item : items)
        if (item.lanePinned)
            lanes.insert(item.laneIndex);
    bool changed = false;
    for (Item &item : items) {
        if (!item.lanePinned)
            continue;
        const int compact = static_cast<int>(std::distance(lanes.begin(), lanes.find(item.laneIndex)));
        if (item.laneIndex != compact) {
            item.laneIndex = compact;
            changed = true;
        }
    }
    return changed;
}

} // namespace

void clampMainVideoLanes(PageState &page) {
    if (page.videoTracks.empty())
        return;
    for (VideoSlice &slice : page.videoTracks.front().items) {
        if (slice.laneIndex != 0) {
            SPDLOG_WARN("clampMainVideoLanes: slice {} laneIndex {} -> 0", slice.uuid, slice.laneIndex);
            slice.laneIndex = 0;
        }
    }
}

bool checkMainTrackContiguity(const PageState &page, const std::string &tag) {
    if (page.videoTracks.empty() || page.videoTracks.front().items.size() < 2)
        return true;
    std::vector<const VideoSlice *> sorted;
    for (const VideoSlice &slice : page.videoTracks.front().items)
        sorted.push_back(&slice);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const VideoSlice *a, const VideoSlice *b) { return a->startTimeUs < b->startTimeUs; });
    bool contiguous = true;
    for (size_t k = 1; k < sorted.size(); ++k) {
        const VideoSlice &prev = *sorted[k - 1];
        const VideoSlice &cur = *sorted[k];
        const int64_t end = prev.startTimeUs + prev.displayDurationUs;
        if (end == cur.startTimeUs)
            continue;
        const bool gap = cur.startTimeUs > end;
        const int64_t distance = gap ? cur.startTimeUs - end : end - cur.startTimeUs;
        SPDLOG_WARN("checkMainTrackContiguity[{}]: {} of {} us at junction {} -- '{}' ends at {} but '{}' starts at {}",
                    tag, gap ? "gap" : "overlap", distance, k, prev.uuid, end, cur.uuid, cur.startTimeUs);
        contiguous = false;
    }
    return contiguous;
}

bool clampOrZeroCross(PageState &page) {
    if (page.videoTracks.empty())
        return false;
    std::vector<VideoSlice> &slices = page.videoTracks.front().items;
    bool changed = false;
    for (size_t i = 1; i < slices.size(); ++i) {
        TransitionModel &t = slices[i].transition;
        if (t.type == kTransitionTypeNone || t.intervalUs <= 0 || transitionFamilyOf(t.type) == 0)
            continue;
        const int64_t cap =
            transitionIntervalRawCapUs(t.type, slices[i - 1].displayDurationUs, slices[i].displayDurationUs);
        if (cap >= t.intervalUs)
            continue;
        if (cap < kMinJunctionIntervalUs) {
            t.type = kTransitionTypeNone;
            t.intervalUs = 0;
            SPDLOG_TRACE("Transition revalidate: slice {} cap {}us < min; zeroed", slices[i].uuid, cap);
        } else {
            SPDLOG_TRACE("Transition revalidate: slice {} interval {}us > cap {}us; clamped (type kept)",
                         slices[i].uuid, t.intervalUs, cap);
            t.intervalUs = cap;
        }
        changed = true;
    }
    return changed;
}

bool compactPinnedLanes(std::vector<VideoSlice> &items) { return compactPinnedLanesOf(items); }
bool compactPinnedLanes(std::vector<MusicItem> &items) { return compactPinnedLanesOf(items); }
bool compactPinnedLanes(std::vector<SubtitleItem> &items) { return compactPinnedLanesOf(items); }

int64_t pageContentEndUs(const PageState &page) {
    int64_t end = page.mainTrackEndUs();
    for (size_t t = 1; t < page.videoTracks.size(); ++t)
        for (const VideoSlice &s : page.videoTracks[t].items)
            end = std::max(end, s.startTimeUs + s.displayDurationUs);
    for (const AudioTrack &track : page.audioTracks)
        for (const MusicItem &m : track.items)
            end = std::max(end, m.startTimeUs + m.sliceDurationUs);
    for (const SubtitleTrack &track : page.subtitleTracks)
        for (const SubtitleItem &s : track.items)
            end = std::max(end, s.endTimeUs);
    return std::max<int64_t>(end, 0);
}

} // namespace jx
