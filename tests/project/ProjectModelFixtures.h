#pragma once
// Small builders of timeline items for the project model tests.

#include <cstdint>
#include <string>

#include "project/PageState.h"

namespace jx::test {

inline VideoSlice makeSlice(const std::string &uuid, int64_t startUs, int64_t durationUs, int lane = 0,
                            bool pinned = false) {
    VideoSlice s;
    s.uuid = uuid;
    s.mediaInfo.type = kMediaTypeVideo;
    s.mediaInfo.durationUs = 60'000'000;
    s.startTimeUs = startUs;
    s.displayDurationUs = durationUs;
    s.durationUsWithSpeed = durationUs;
    s.beginUs = 0;
    s.endUs = durationUs;
    s.laneIndex = lane;
    s.lanePinned = pinned;
    return s;
}

inline MusicItem makeMusic(const std::string &uuid, int64_t startUs, int64_t durationUs, int lane = 0,
                           bool pinned = false) {
    MusicItem m;
    m.uuid = uuid;
    m.startTimeUs = startUs;
    m.sliceDurationUs = durationUs;
    m.durationUs = durationUs;
    m.laneIndex = lane;
    m.lanePinned = pinned;
    return m;
}

inline SubtitleItem makeText(const std::string &uuid, int64_t startUs, int64_t endUs, int lane = 0,
                             bool pinned = false) {
    SubtitleItem t;
    t.uuid = uuid;
    t.content = "text " + uuid;
    t.startTimeUs = startUs;
    t.endTimeUs = endUs;
    t.laneIndex = lane;
    t.lanePinned = pinned;
    return t;
}

inline TransitionModel makeTransition(int type, int64_t intervalUs) {
    TransitionModel t;
    t.type = type;
    t.intervalUs = intervalUs;
    return t;
}

// A page whose main track holds the given slices back to back from 0.
inline PageState pageWithMainTrack(std::initializer_list<std::pair<const char *, int64_t>> slices) {
    PageState page;
    page.ensureDefaultTracks();
    int64_t t = 0;
    for (const auto &[uuid, duration] : slices) {
        page.videoTracks[0].items.push_back(makeSlice(uuid, t, duration));
        t += duration;
    }
    return page;
}

} // namespace jx::test
