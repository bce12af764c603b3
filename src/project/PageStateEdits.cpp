// Model operations of a page state: default tracks and their uuids, where a
// junction transition is kept in memory and in files, pinned-lane compaction
// and the small main-track queries.

#include <algorithm>
#include <climits>

#include <QUuid>

#include "project/PageRepairs.h"
#include "project/PageState.h"

namespace jx {

namespace {

template <typename Track>
void fillEmptyUuids(std::vector<Track> &tracks) {
    for (Track &track : tracks)
        if (track.uuid.empty())
            track.uuid = newTrackUuid();
}

} // namespace

std::string newTrackUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

void PageState::ensureDefaultTracks() {
    if (videoTracks.empty())
        videoTracks.push_back(VideoTrack{});
    if (audioTracks.empty())
        audioTracks.push_back(AudioTrack{});
    if (subtitleTracks.empty())
        subtitleTracks.push_back(SubtitleTrack{});
}

void PageState::ensureTrackUuids() {
    fillEmptyUuids(videoTracks);
    fillEmptyUuids(audioTracks);
    fillEmptyUuids(subtitleTracks);
}

void PageState::moveTransitionsToIncomingSlices() {
    if (videoTracks.empty())
        return;
    std::vector<VideoSlice> &slices = videoTracks.front().items;
    if (slices.empty())
        return;
    for (size_t i = slices.size() - 1; i >= 1; --i)
        slices[i].transition = slices[i - 1].transition;
    slices.front().transition = TransitionModel{};
}

void PageState::moveTransitionsToOutgoingSlices() {
    if (videoTracks.empty())
        return;
    std::vector<VideoSlice> &slices = videoTracks.front().items;
    if (slices.empty())
        return;
    for (size_t i = 1; i < slices.size(); ++i)
        slices[i - 1].transition = slices[i].transition;
    slices.back().transition = TransitionModel{};
}

bool PageState::resetLeadingTransition() {
    if (videoTracks.empty() || videoTracks.front().items.empty())
        return false;
    TransitionModel &first = videoTracks.front().items.front().transition;
    if (first.type == kTransitionTypeNone && first.intervalUs == 0)
        return clampOrZeroCross(*this);
    first.type = kTransitionTypeNone;
    first.intervalUs = 0;
    clampOrZeroCross(*this);
    return true;
}

bool PageState::normalizeNonMainTrackLanes() {
    bool changed = false;
    for (size_t t = 1; t < videoTracks.size(); ++t)
        changed = compactPinnedLanes(videoTracks[t].items) || changed;
    for (AudioTrack &track : audioTracks)
        changed = compactPinnedLanes(track.items) || changed;
    for (SubtitleTrack &track : subtitleTracks)
        changed = compactPinnedLanes(track.items) || changed;
    return changed;
}

bool PageState::isMainTrackUuid(const std::string &uuid) const {
    if (videoTracks.empty())
        return false;
    return uuid.empty() || uuid == videoTracks.front().uuid;
}

int64_t PageState::mainTrackEndUs() const {
    if (videoTracks.empty() || videoTracks.front().items.empty())
        return 0;
    int64_t end = INT64_MIN;
    for (const VideoSlice &s : videoTracks.front().items)
        end = std::max(end, s.startTimeUs + s.displayDurationUs);
    return end;
}

void PageState::shiftSlicesFrom(const std::string &trackUuid, int64_t fromUs, int64_t deltaUs) {
    VideoTrack *track = nullptr;
    if (trackUuid.empty()) {
        if (!videoTracks.empty())
            track = &videoTracks.front();
    } else {
        for (VideoTrack &t : videoTracks)
            if (t.uuid == trackUuid) {
                track = &t;
                break;
            }
    }
    if (!track)
        return;
    for (VideoSlice &slice : track->items) {
        const int type = slice.mediaInfo.type;
        if ((type == kMediaTypeVideo || type == kMediaTypePhoto || type == kMediaTypeBlank) &&
            slice.startTimeUs >= fromUs)
            slice.startTimeUs += deltaUs;
    }
}

} // namespace jx
