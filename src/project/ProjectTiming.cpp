// Slice timing edits of the project: trims, start and duration, flat and
// curve speed with ripple, lanes, and the time setters of music and text items.

#include <algorithm>
#include <cmath>

#include "project/PageRepairs.h"
#include "project/Project.h"
#include "project/SpeedCurve.h"
#include "project/TimeMath.h"
#include "utils/Log.h"

namespace jx {

namespace {

int64_t sourceWindowUs(const VideoSlice &s) {
    if (s.endUs > s.beginUs) return s.endUs - s.beginUs;
    return std::max<int64_t>(s.mediaInfo.durationUs - s.beginUs, 0);
}

// Moves the other slices of the changed slice's track that start at or after
// the threshold: its start on the main track, its old end elsewhere.
int shiftOtherSlices(VideoTrack &track, const std::string &uuid, bool main, int64_t startUs, int64_t oldEndUs,
                     int64_t deltaUs) {
    if (deltaUs == 0) return 0;
    const int64_t threshold = main ? startUs : oldEndUs;
    int moved = 0;
    for (VideoSlice &s : track.items) {
        if (s.uuid == uuid || s.startTimeUs < threshold) continue;
        s.startTimeUs += deltaUs;
        ++moved;
    }
    return moved;
}

void scaleKeyframeOffsets(VideoSlice &s, int64_t oldDurationUs, int64_t newDurationUs) {
    if (oldDurationUs <= 0 || newDurationUs <= 0 || oldDurationUs == newDurationUs) return;
    const double ratio = static_cast<double>(newDurationUs) / static_cast<double>(oldDurationUs);
    for (Keyframe &k : s.keyframeContext.keyframeArray)
        k.timeOffsetUs = static_cast<int64_t>(static_cast<double>(k.timeOffsetUs) * ratio);
}

} // namespace

bool Project::trimVideoSlice(const std::string &uuid, int64_t newBeginUs, int64_t newEndUs,
                             int64_t newDisplayDurationUs, std::optional<int64_t> newStartUs, bool ripple) {
    const auto loc = locateVideoSlice(uuid);
    if (!loc) return false;
    VideoSlice &slice = loc->item();
    if (newDisplayDurationUs < 1 || newDisplayDurationUs > kPhotoMaxIntervalUs) {
        SPDLOG_ERROR("Project::trimVideoSlice rejected non-sane displayDuration: uuid={} newDur={} (must be in (0, "
                     "kPhotoMaxIntervalUs])",
                     uuid, newDisplayDurationUs);
        return false;
    }
    if (newBeginUs < 0) {
        SPDLOG_ERROR("Project::trimVideoSlice rejected negative beginUs: uuid={} newBeginUs={}", uuid, newBeginUs);
        return false;
    }
    if (!editTimesInRange("trimVideoSlice", uuid, {newStartUs.value_or(0)}, {newBeginUs, newEndUs})) return false;
    if (newStartUs && *newStartUs < 0) {
        SPDLOG_ERROR("Project::trimVideoSlice rejected negative timeline start: uuid={} newStart={}", uuid,
                     *newStartUs);
        return false;
    }
    const int64_t oldStart = slice.startTimeUs;
    const int64_t oldDuration = slice.displayDurationUs;
    const int64_t change = newDisplayDurationUs - oldDuration;
    const bool main = loc->trackIndex == 0;
    if (change > kPhotoMaxIntervalUs || change < -kPhotoMaxIntervalUs) {
        SPDLOG_ERROR("Project::trimVideoSlice rejected implausible shift: uuid={} shift={} (|shift| > "
                     "kPhotoMaxIntervalUs)",
                     uuid, change);
        return false;
    }
    const int64_t shift = newStartUs ? *newStartUs - oldStart : 0;
    if (newStartUs && ripple && shift < 0) {
        std::optional<int64_t> minUpstream;
        for (const VideoSlice &other : *loc->items)
            if (other.uuid != uuid && other.startTimeUs < oldStart)
                minUpstream = std::min(minUpstream.value_or(other.startTimeUs), other.startTimeUs);
        if (minUpstream && *minUpstream + shift < 0) {
            SPDLOG_ERROR("Project::trimVideoSlice rejected upstream ripple past t=0: uuid={} leftShift={} "
                         "minUpstreamStart={}",
                         uuid, shift, *minUpstream);
            return false;
        }
    }
    const int64_t mediaUs = slice.mediaInfo.durationUs;
    if (mediaUs > 0 && (newBeginUs >= mediaUs || newEndUs > mediaUs)) {
        SPDLOG_ERROR("Project::trimVideoSlice rejected out-of-range source window: uuid={} newBeginUs={} newEndUs={} "
                     "mediaDurationUs={}",
                     uuid, newBeginUs, newEndUs, mediaUs);
        return false;
    }
    if (slice.beginUs == newBeginUs && slice.endUs == newEndUs && oldDuration == newDisplayDurationUs &&
        slice.durationUsWithSpeed == newDisplayDurationUs && shift == 0)
        return false; // nothing to change: no edit to record

    slice.beginUs = newBeginUs;
    slice.endUs = newEndUs;
    slice.displayDurationUs = slice.durationUsWithSpeed = newDisplayDurationUs;
    if (newStartUs) {
        slice.startTimeUs = *newStartUs;
        if (ripple) {
            for (VideoSlice &other : *loc->items) {
                if (other.uuid == uuid) continue;
                if (other.startTimeUs < oldStart && shift != 0)
                    other.startTimeUs += shift;
                else if (other.startTimeUs > oldStart && shift + change != 0)
                    other.startTimeUs += shift + change;
            }
        }
    } else if (change != 0 && main) {
        for (VideoSlice &other : *loc->items)
            if (other.uuid != uuid && other.startTimeUs > oldStart) other.startTimeUs += change;
    }
    finishEdit();
    if (main) checkMainTrackContiguity(page_, "trimVideoSlice");
    return true;
}

bool Project::setSliceStartTime(const std::string &uuid, int64_t startUs) {
    if (!editTimesInRange("setSliceStartTime", uuid, {startUs}, {})) return false;
    const auto loc = locateVideoSlice(uuid);
    if (!loc) {
        SPDLOG_WARN("setSliceStartTime: uuid '{}' not found", uuid);
        return false;
    }
    loc->item().startTimeUs = startUs;
    finishEdit();
    return true;
}

bool Project::setSliceDisplayDuration(const std::string &uuid, int64_t durationUs) {
    if (!editTimesInRange("setSliceDisplayDuration", uuid, {}, {durationUs})) return false;
    const auto loc = locateVideoSlice(uuid);
    if (!loc) {
        SPDLOG_WARN("setSliceDisplayDuration: uuid '{}' not found", uuid);
        return false;
    }
    loc->item().displayDurationUs = loc->item().durationUsWithSpeed = durationUs;
    finishEdit();
    return true;
}

bool Project::setSliceSpeed(const std::string &uuid, double speed) {
    // NaN and infinities are refused with the non-positive speeds.
    if (uuid.empty() || !std::isfinite(speed) || speed <= 0.0) return false;
    const auto loc = locateVideoSlice(uuid);
    if (!loc) return false;
    VideoSlice &slice = loc->item();
    const int64_t oldStart = slice.startTimeUs;
    const int64_t oldDuration = slice.displayDurationUs;
    const bool main = loc->trackIndex == 0;
    slice.speedPoints.clear();
    slice.mSpeed = speed;
    slice.curveSpeedPresetType = kSpeedPresetNone;
    const int64_t w = sourceWindowUs(slice);
    if (w > 0) {
        // A tiny speed would overflow the duration: it is kept within what a trim accepts.
        const double duration =
            std::clamp(static_cast<double>(w) / speed, 1.0, static_cast<double>(kPhotoMaxIntervalUs));
        slice.displayDurationUs = slice.durationUsWithSpeed = static_cast<int64_t>(duration);
    }
    const int64_t newDuration = slice.displayDurationUs;
    scaleKeyframeOffsets(slice, oldDuration, newDuration);
    const int64_t delta = newDuration - oldDuration;
    VideoTrack &track = page_.videoTracks[static_cast<std::size_t>(loc->trackIndex)];
    const int moved = shiftOtherSlices(track, uuid, main, oldStart, oldStart + oldDuration, delta);
    SPDLOG_INFO("Project::setSliceSpeed: uuid={} main={} speed={} start={} dur {}->{} delta={} rippled={}/{}", uuid,
                main, speed, oldStart, oldDuration, newDuration, delta, moved, track.items.size() - 1);
    finishEdit();
    if (main) checkMainTrackContiguity(page_, "setSliceSpeed");
    return true;
}

bool Project::setSliceCurveSpeed(const std::string &uuid, int presetType, const std::vector<SpeedPoint> &points) {
    if (uuid.empty() || points.size() < 2) return false;
    const auto loc = locateVideoSlice(uuid);
    if (!loc) return false;
    VideoSlice &slice = loc->item();
    if (slice.mediaInfo.type == kMediaTypeMosaic) return false;
    const int64_t w = sourceWindowUs(slice);
    if (w <= 0) return false;
    const int64_t oldStart = slice.startTimeUs;
    const int64_t oldDuration = slice.displayDurationUs;
    const bool main = loc->trackIndex == 0;
    const int64_t newDuration = buildSpeedCurveTimeMap(points, w).outputDurationUs;
    slice.speedPoints = points;
    slice.curveSpeedPresetType = presetType;
    slice.displayDurationUs = slice.durationUsWithSpeed = newDuration;
    const int64_t delta = newDuration - oldDuration;
    VideoTrack &track = page_.videoTracks[static_cast<std::size_t>(loc->trackIndex)];
    const int moved = shiftOtherSlices(track, uuid, main, oldStart, oldStart + oldDuration, delta);
    SPDLOG_INFO("Project::setSliceCurveSpeed: uuid={} main={} preset={} points={} source={} start={} dur {}->{} "
                "delta={} rippled={}/{}",
                uuid, main, presetType, points.size(), w, oldStart, oldDuration, newDuration, delta, moved,
                track.items.size() - 1);
    finishEdit();
    if (main) checkMainTrackContiguity(page_, "setSliceCurveSpeed");
    return true;
}

bool Project::setVideoSliceLane(const std::string &uuid, int lane) {
    const auto loc = locateVideoSlice(uuid);
    if (!loc) {
        SPDLOG_WARN("setVideoSliceLane: uuid '{}' not found", uuid);
        return false;
    }
    if (loc->trackIndex == 0 && lane >= 1) {
        SPDLOG_WARN("setVideoSliceLane: refusing lane {} on main-track slice {}", lane, uuid);
        return false;
    }
    VideoSlice &slice = loc->item();
    const int target = std::max(0, lane);
    if (slice.laneIndex == target && slice.lanePinned) return true;
    slice.laneIndex = target;
    slice.lanePinned = true;
    markModified();
    return true;
}

bool Project::restoreSliceFlatSpeedState(const std::string &uuid, const SliceFlatSpeedState &state) {
    if (!setSliceSpeed(uuid, state.speed)) return false;
    VideoSlice &slice = locateVideoSlice(uuid)->item();
    slice.isReverse = state.isReverse;
    slice.audioMuted = state.audioMuted;
    slice.volume = state.volume;
    slice.reverseInfo = state.reverseInfo;
    markModified();
    return true;
}

bool Project::setSliceSpeedValueOnly(const std::string &uuid, double speed) {
    if (uuid.empty()) return false;
    if (!std::isfinite(speed) || speed <= 0.0) {
        SPDLOG_WARN("Project::setSliceSpeedValueOnly: refusing speed {} for {}", speed, uuid);
        return false;
    }
    const auto loc = locateVideoSlice(uuid);
    if (!loc) return false;
    loc->item().mSpeed = speed;
    markModified();
    return true;
}

void Project::setMusicItemTiming(const std::string &uuid, int64_t startUs, int64_t beginUs, int64_t sliceDurationUs) {
    if (!editTimesInRange("setMusicItemTiming", uuid, {startUs}, {beginUs, sliceDurationUs})) return;
    const auto loc = locateMusicItem(uuid);
    if (!loc) return;
    MusicItem &item = loc->item();
    item.startTimeUs = startUs;
    item.beginUs = beginUs;
    item.sliceDurationUs = sliceDurationUs;
    finishEdit();
}

void Project::setSubtitleTimeRange(const std::string &uuid, int64_t startUs, int64_t endUs) {
    if (!editTimesInRange("setSubtitleTimeRange", uuid, {startUs, endUs}, {saturatingSub(endUs, startUs)})) return;
    const auto loc = locateSubtitleItem(uuid);
    if (!loc) return;
    loc->item().startTimeUs = startUs;
    loc->item().endTimeUs = endUs;
    finishEdit();
}

} // namespace jx
