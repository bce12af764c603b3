#include "session/detail/NextSelection.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx::detail {
namespace {

using detail::shortUuid;

int64_t endOf(const VideoSlice &s) { return s.startTimeUs + s.displayDurationUs; }
int64_t endOf(const MusicItem &m) { return m.startTimeUs + m.sliceDurationUs; }
int64_t endOf(const SubtitleItem &s) { return s.endTimeUs; }

bool eligible(const VideoSlice &s) {
    const int t = s.mediaInfo.type;
    return t == kMediaTypeVideo || t == kMediaTypePhoto || t == kMediaTypeMagnifier || t == kMediaTypeMosaic;
}
bool eligible(const MusicItem &) { return true; }
bool eligible(const SubtitleItem &) { return true; }

template <typename Track>
std::string choose(const std::vector<Track> &tracks, const std::string &trackUuid, const std::string &deletedUuid,
                   int deletedLane, int64_t deletedStartUs, int64_t playheadUs) {
    const auto trackIt =
        std::find_if(tracks.begin(), tracks.end(), [&](const Track &t) { return t.uuid == trackUuid; });
    if (trackIt == tracks.end()) {
        SPDLOG_WARN("[DEL-SEL pick] track uuid '{}' NOT FOUND in track vector (picker scope check failed)",
                    trackUuid);
        return {};
    }
    const auto &items = trackIt->items;
    const std::string track = shortUuid(trackUuid);
    int maxLane = deletedLane;
    for (const auto &item : items)
        if (item.uuid != deletedUuid)
            maxLane = std::max(maxLane, item.laneIndex);
    const auto candidate = [&](const auto &item) { return item.uuid != deletedUuid && eligible(item); };
    const auto containingOn = [&](int lane) -> const std::string * {
        for (const auto &item : items)
            if (candidate(item) && item.laneIndex == lane && item.startTimeUs <= playheadUs &&
                playheadUs < endOf(item))
                return &item.uuid;
        return nullptr;
    };

    for (int lane = deletedLane + 1; lane <= maxLane; ++lane)
        if (const std::string *u = containingOn(lane)) {
            SPDLOG_INFO("[DEL-SEL pick] step=1(up-contains) track={}... lane={} pickedLane={} uuid={}...", track,
                        deletedLane, lane, shortUuid(*u));
            return *u;
        }
    for (int lane = deletedLane - 1; lane >= 0; --lane)
        if (const std::string *u = containingOn(lane)) {
            SPDLOG_INFO("[DEL-SEL pick] step=2(down-contains) track={}... lane={} pickedLane={} uuid={}...", track,
                        deletedLane, lane, shortUuid(*u));
            return *u;
        }

    const typename decltype(trackIt->items)::value_type *right = nullptr, *left = nullptr, *sibling = nullptr;
    for (const auto &item : items) {
        if (!candidate(item) || item.laneIndex != deletedLane)
            continue;
        if (item.startTimeUs > deletedStartUs && (!right || item.startTimeUs < right->startTimeUs))
            right = &item;
        if (item.startTimeUs < deletedStartUs && (!left || item.startTimeUs > left->startTimeUs))
            left = &item;
        if (item.startTimeUs == deletedStartUs && !sibling)
            sibling = &item;
    }
    if (right) {
        SPDLOG_INFO("[DEL-SEL pick] step=3(right-neighbour) track={}... lane={} uuid={}... startUs={}", track,
                    deletedLane, shortUuid(right->uuid), right->startTimeUs);
        return right->uuid;
    }
    if (left) {
        SPDLOG_INFO("[DEL-SEL pick] step=4(left-neighbour) track={}... lane={} uuid={}... startUs={}", track,
                    deletedLane, shortUuid(left->uuid), left->startTimeUs);
        return left->uuid;
    }
    if (sibling) {
        SPDLOG_INFO("[DEL-SEL pick] step=4.5(same-start-sibling) track={}... lane={} uuid={}...", track, deletedLane,
                    shortUuid(sibling->uuid));
        return sibling->uuid;
    }
    for (int lane = maxLane; lane >= 0; --lane) {
        if (lane == deletedLane)
            continue;
        const typename decltype(trackIt->items)::value_type *nearest = nullptr;
        for (const auto &item : items)
            if (candidate(item) && item.laneIndex == lane &&
                (!nearest ||
                 std::llabs(item.startTimeUs - deletedStartUs) < std::llabs(nearest->startTimeUs - deletedStartUs)))
                nearest = &item;
        if (nearest) {
            SPDLOG_INFO("[DEL-SEL pick] step=5(other-lane) track={}... pickedLane={} uuid={}...", track, lane,
                        shortUuid(nearest->uuid));
            return nearest->uuid;
        }
    }
    SPDLOG_INFO("[DEL-SEL pick] none track={}... deletedLane={} playheadUs={}", track, deletedLane, playheadUs);
    return {};
}

} // namespace

std::string chooseNextSelectionOnTrack(const std::vector<VideoTrack> &tracks, const std::string &trackUuid,
                                       const std::string &deletedUuid, int deletedLane, int64_t deletedStartUs,
                                       int64_t playheadUs) {
    return choose(tracks, trackUuid, deletedUuid, deletedLane, deletedStartUs, playheadUs);
}
std::string chooseNextSelectionOnTrack(const std::vector<AudioTrack> &tracks, const std::string &trackUuid,
                                       const std::string &deletedUuid, int deletedLane, int64_t deletedStartUs,
                                       int64_t playheadUs) {
    return choose(tracks, trackUuid, deletedUuid, deletedLane, deletedStartUs, playheadUs);
}
std::string chooseNextSelectionOnTrack(const std::vector<SubtitleTrack> &tracks, const std::string &trackUuid,
                                       const std::string &deletedUuid, int deletedLane, int64_t deletedStartUs,
                                       int64_t playheadUs) {
    return choose(tracks, trackUuid, deletedUuid, deletedLane, deletedStartUs, playheadUs);
}

} // namespace jx::detail
