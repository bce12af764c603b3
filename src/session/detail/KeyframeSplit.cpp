#include "session/detail/KeyframeSplit.h"

#include <algorithm>

#include "project/KeyframeEval.h"

namespace jx::detail {
namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

void copyInterpolation(const Keyframe &from, Keyframe &to) {
    to.interpolateType = from.interpolateType;
    to.interpolateTypeRaw = from.interpolateTypeRaw;
    to.curvePoints = from.curvePoints;
}

void sortByTime(std::vector<Keyframe> &list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Keyframe &a, const Keyframe &b) { return a.timeOffsetUs < b.timeOffsetUs; });
}

} // namespace

Keyframe keyframeAtTime(const std::vector<Keyframe> &keyframes, int64_t timeUs) {
    const Keyframe *before = nullptr;
    const Keyframe *after = nullptr;
    for (const Keyframe &k : keyframes) {
        if (k.timeOffsetUs <= timeUs && (!before || k.timeOffsetUs >= before->timeOffsetUs))
            before = &k;
        if (k.timeOffsetUs > timeUs && (!after || k.timeOffsetUs < after->timeOffsetUs))
            after = &k;
    }
    Keyframe out = before ? *before : after ? *after : Keyframe{};
    if (before && after) {
        const double progress = static_cast<double>(timeUs - before->timeOffsetUs) /
                                static_cast<double>(after->timeOffsetUs - before->timeOffsetUs);
        const double t = easeProgress(before->interpolateType, progress);
        out.positionX = lerp(before->positionX, after->positionX, t);
        out.positionY = lerp(before->positionY, after->positionY, t);
        out.scale = lerp(before->scale, after->scale, t);
        out.radians = lerp(before->radians, after->radians, t);
        out.alpha = lerp(before->alpha, after->alpha, t);
        out.offsetX = lerp(before->offsetX, after->offsetX, t);
        out.offsetY = lerp(before->offsetY, after->offsetY, t);
        out.centerX = lerp(before->centerX, after->centerX, t);
        out.centerY = lerp(before->centerY, after->centerY, t);
        out.anchorPointX = lerp(before->anchorPointX, after->anchorPointX, t);
        out.anchorPointY = lerp(before->anchorPointY, after->anchorPointY, t);
        out.scaleX = static_cast<float>(lerp(before->scaleX, after->scaleX, t));
        out.scaleY = static_cast<float>(lerp(before->scaleY, after->scaleY, t));
        out.volume = static_cast<float>(lerp(before->volume, after->volume, t));
        out.filterIntensity = lerp(before->filterIntensity, after->filterIntensity, t);
    }
    out.timeOffsetUs = timeUs;
    return out;
}

void splitKeyframesAt(const std::vector<Keyframe> &keyframes, int64_t cutUs, std::vector<Keyframe> &left,
                      std::vector<Keyframe> &right) {
    left.clear();
    right.clear();
    const Keyframe *firstAfter = nullptr;
    for (const Keyframe &k : keyframes) {
        if (k.timeOffsetUs < cutUs) {
            left.push_back(k);
        } else if (k.timeOffsetUs > cutUs) {
            Keyframe moved = k;
            moved.timeOffsetUs -= cutUs;
            right.push_back(moved);
            if (!firstAfter || k.timeOffsetUs < firstAfter->timeOffsetUs)
                firstAfter = &k;
        }
    }
    if (!left.empty() && !right.empty()) {
        Keyframe boundary = keyframeAtTime(keyframes, cutUs);
        copyInterpolation(*firstAfter, boundary);
        left.push_back(boundary);
        boundary.timeOffsetUs = 0;
        right.push_back(boundary);
    }
    sortByTime(left);
    sortByTime(right);
    // A list's first keyframe has nothing before it to ease from.
    for (std::vector<Keyframe> *list : {&left, &right})
        if (!list->empty()) {
            list->front().interpolateType = 0;
            list->front().interpolateTypeRaw = 0;
        }
}

} // namespace jx::detail
