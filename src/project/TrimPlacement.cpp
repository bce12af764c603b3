#include "project/TrimPlacement.h"

#include <algorithm>
#include <limits>

namespace jx {

int videoTrackIndexOfSlice(const PageState &page, const std::string &uuid) {
    if (uuid.empty())
        return -1;
    for (size_t t = 0; t < page.videoTracks.size(); ++t)
        for (const VideoSlice &s : page.videoTracks[t].items)
            if (s.uuid == uuid)
                return static_cast<int>(t);
    return -1;
}

TrimPlacement computeTrimPlacement(const PageState &page, const VideoSlice &slice, int64_t newBeginUs,
                                   int64_t newDisplayDurationUs) {
    TrimPlacement p;
    p.beginUs = newBeginUs;
    p.displayDurationUs = newDisplayDurationUs;
    if (newBeginUs == slice.beginUs)
        return p;

    const int64_t delta = newBeginUs - slice.beginUs;
    int64_t start = slice.startTimeUs + delta;
    const int track = videoTrackIndexOfSlice(page, slice.uuid);
    if (track == 0) {
        p.onMainTrack = true;
        if (delta > 0) {
            // A head trim on the main track keeps the slice where it starts
            // and lets the later slices close up (the ripple moves them by
            // the change of length). Moving the start with the in-point would
            // push every earlier slice along and open a gap at the track's
            // head, which the timeline hides and the next open closes, moving
            // the clips under the other tracks' items.
            start = slice.startTimeUs;
        } else if (delta < 0) {
            int64_t m = std::numeric_limits<int64_t>::max();
            for (const VideoSlice &s : page.videoTracks[0].items)
                m = std::min(m, s.startTimeUs);
            m = std::max<int64_t>(0, m);
            const int64_t t = delta + m;
            if (t < 0) {
                p.beginUs -= t;
                p.displayDurationUs += t;
                start -= t;
            }
        }
    } else if (track > 0) {
        bool found = false;
        int64_t g = std::numeric_limits<int64_t>::min();
        for (const VideoSlice &s : page.videoTracks[static_cast<size_t>(track)].items) {
            if (s.uuid == slice.uuid || s.laneIndex != slice.laneIndex)
                continue;
            const int64_t end = s.startTimeUs + s.displayDurationUs;
            if (end <= slice.startTimeUs) {
                found = true;
                g = std::max(g, end);
            }
        }
        if (found && start < g) {
            p.beginUs += g - start;
            p.displayDurationUs -= g - start;
            start = g;
        }
    }
    if (start < 0) {
        p.beginUs -= start;
        p.displayDurationUs += start;
        start = 0;
    }
    p.startUs = start;
    p.hasStart = true;
    return p;
}

std::optional<int64_t> pipMaxDisplayDurationUs(const PageState &page, const VideoSlice &slice) {
    const int track = videoTrackIndexOfSlice(page, slice.uuid);
    if (track <= 0)
        return std::nullopt;
    constexpr int64_t kUnlimited = std::numeric_limits<int64_t>::max();
    int64_t room = kUnlimited;
    for (const VideoSlice &s : page.videoTracks[static_cast<size_t>(track)].items) {
        if (s.uuid == slice.uuid || s.laneIndex != slice.laneIndex || s.startTimeUs < slice.startTimeUs)
            continue;
        room = std::min(room, s.startTimeUs - slice.startTimeUs);
    }
    const int64_t mainEnd = page.mainTrackEndUs();
    int64_t value = room;
    if (slice.startTimeUs < mainEnd && mainEnd - slice.startTimeUs < room)
        value = mainEnd - slice.startTimeUs;
    if (value == kUnlimited || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace jx
