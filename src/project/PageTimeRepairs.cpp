// The range repair of a page's times and rates (declared in PageRepairs.h).

#include <cmath>
#include <string>

#include "project/PageRepairs.h"
#include "project/TimeMath.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr double kMinSpeed = 1.0 / 1000.0;
constexpr double kMaxSpeed = 1000.0;
constexpr double kMaxIntervalSeconds = static_cast<double>(kMaxTimelineUs) / 1e6;

// Counts and logs the values it changes; one per page repair.
class RangeRepair {
public:
    void clamp(int64_t &value, int64_t lo, int64_t hi, const std::string &uuid, const char *field) {
        const int64_t fixed = std::clamp(value, lo, hi);
        if (fixed != value)
            log(uuid, field, std::to_string(value), std::to_string(fixed));
        value = fixed;
    }
    void duration(int64_t &value, const std::string &uuid, const char *field) {
        clamp(value, 0, kMaxTimelineUs, uuid, field);
    }
    void start(int64_t &value, const std::string &uuid, const char *field) {
        clamp(value, -kMaxTimelineUs, kMaxTimelineUs, uuid, field);
    }
    void speed(double &value, const std::string &uuid, const char *field) {
        double fixed = value;
        if (!std::isfinite(value) || value <= 0.0)
            fixed = 1.0;
        else
            fixed = std::clamp(value, kMinSpeed, kMaxSpeed);
        if (fixed != value)
            log(uuid, field, fmt::format("{}", value), fmt::format("{}", fixed));
        value = fixed;
    }
    void seconds(double &value, const std::string &uuid, const char *field) {
        const double fixed = std::isfinite(value) ? std::clamp(value, 0.0, kMaxIntervalSeconds) : 0.0;
        if (fixed != value)
            log(uuid, field, fmt::format("{}", value), fmt::format("{}", fixed));
        value = fixed;
    }
    void keyframes(KeyframeContext &context, const std::string &uuid) {
        for (Keyframe &k : context.keyframeArray)
            start(k.timeOffsetUs, uuid, "keyframe timeOffsetUs");
    }
    void animator(std::optional<AnimatorParameters> &parameters, const std::string &uuid) {
        if (!parameters)
            return;
        seconds(parameters->inItem.interval, uuid, "in animation interval");
        seconds(parameters->outItem.interval, uuid, "out animation interval");
        seconds(parameters->overallItem.interval, uuid, "overall animation interval");
    }
    int changed() const { return changed_; }

private:
    void log(const std::string &uuid, const char *field, const std::string &from, const std::string &to) {
        ++changed_;
        SPDLOG_WARN("repairTimesAndRates: item {} had {} = {} out of range; repaired to {}", uuid, field, from, to);
    }
    int changed_ = 0;
};

} // namespace

int64_t clampEditLengthUs(int64_t value, const char *operation, const std::string &uuid) {
    const int64_t fixed = std::clamp<int64_t>(value, 0, kMaxTimelineUs);
    if (fixed != value)
        SPDLOG_WARN("Project::{}: length {} us for {} is out of range; using {} us", operation, value, uuid, fixed);
    return fixed;
}

bool editTimesInRange(const char *operation, const std::string &uuid, std::initializer_list<int64_t> starts,
                      std::initializer_list<int64_t> lengths) {
    for (const int64_t t : starts)
        if (t < -kMaxTimelineUs || t > kMaxTimelineUs) {
            SPDLOG_WARN("Project::{}: refusing time {} us for {}: out of range", operation, t, uuid);
            return false;
        }
    for (const int64_t d : lengths)
        if (d < 0 || d > kMaxTimelineUs) {
            SPDLOG_WARN("Project::{}: refusing length {} us for {}: out of range", operation, d, uuid);
            return false;
        }
    return true;
}

int repairTimesAndRates(PageState &page) {
    RangeRepair r;
    for (VideoTrack &track : page.videoTracks)
        for (VideoSlice &s : track.items) {
            r.start(s.startTimeUs, s.uuid, "startTimeUs");
            r.duration(s.displayDurationUs, s.uuid, "displayDurationUs");
            r.duration(s.durationUsWithSpeed, s.uuid, "durationUsWithSpeed");
            r.duration(s.beginUs, s.uuid, "beginUs");
            r.duration(s.endUs, s.uuid, "endUs");
            r.duration(s.freezeTimeUs, s.uuid, "freezeTimeUs");
            r.duration(s.fadeInIntervalUs, s.uuid, "fadeInIntervalUs");
            r.duration(s.fadeOutIntervalUs, s.uuid, "fadeOutIntervalUs");
            r.speed(s.mSpeed, s.uuid, "mSpeed");
            r.duration(s.transition.intervalUs, s.uuid, "transition intervalUs");
            r.start(s.transition.startOffsetUs, s.uuid, "transition startOffsetUs");
            r.duration(s.transition.loopLengthUs, s.uuid, "transition loopLength");
            r.duration(s.mediaInfo.durationUs, s.uuid, "media durationUs");
            r.duration(s.mediaInfo.gopUs, s.uuid, "media gopUs");
            if (s.reverseInfo) {
                r.duration(s.reverseInfo->startUs, s.uuid, "reverse startUs");
                r.duration(s.reverseInfo->durationUs, s.uuid, "reverse durationUs");
                r.duration(s.reverseInfo->mediaInfo.durationUs, s.uuid, "reverse media durationUs");
            }
            r.keyframes(s.keyframeContext, s.uuid);
            r.animator(s.animatorParameters, s.uuid);
        }
    for (AudioTrack &track : page.audioTracks)
        for (MusicItem &m : track.items) {
            r.start(m.startTimeUs, m.uuid, "startTimeUs");
            r.duration(m.beginUs, m.uuid, "beginUs");
            r.duration(m.sliceDurationUs, m.uuid, "sliceDurationUs");
            r.duration(m.durationUs, m.uuid, "durationUs");
            r.duration(m.fadeInDurationUs, m.uuid, "fadeInDurationUs");
            r.duration(m.fadeOutDurationUs, m.uuid, "fadeOutDurationUs");
            r.speed(m.speed, m.uuid, "speed");
            r.keyframes(m.keyframeContext, m.uuid);
        }
    for (SubtitleTrack &track : page.subtitleTracks)
        for (SubtitleItem &t : track.items) {
            r.start(t.startTimeUs, t.uuid, "startTimeUs");
            r.clamp(t.endTimeUs, t.startTimeUs + 1, saturatingAdd(t.startTimeUs, kMaxTimelineUs), t.uuid, "endTimeUs");
            r.seconds(t.subtitleAnimation.interval, t.uuid, "word animation interval");
            r.clamp(t.dateIntervalMs, 0, kMaxTimelineUs / 1000, t.uuid, "dateIntervalMs");
            r.keyframes(t.keyframeContext, t.uuid);
            r.animator(t.animatorParameters, t.uuid);
        }
    r.duration(page.headTransition.intervalUs, "headTransition", "intervalUs");
    r.duration(page.tailTransition.intervalUs, "tailTransition", "intervalUs");
    r.clamp(page.mDurationMs, 0, kMaxTimelineUs / 1000, "page", "mDurationMs");
    r.clamp(page.mCursorTimeMs, 0, kMaxTimelineUs / 1000, "page", "mCursorTimeMs");
    return r.changed();
}

} // namespace jx
