#include "editor/TransitionPreviewWindow.h"

#include <algorithm>
#include <limits>

namespace jx {
namespace {

// Saturating arithmetic: out-of-range inputs clamp into the timeline below
// instead of wrapping around.
std::int64_t addSat(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return r;
}

std::int64_t subSat(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    return r;
}

} // namespace

TransitionPreviewWindow computeTransitionPreviewWindow(const std::vector<TransitionPreviewClip> &mainTrack,
                                                       std::int64_t mainTrackEndUs, std::int32_t kind,
                                                       const std::string &sliceUuid, std::int64_t durationUs,
                                                       std::int64_t marginUs) {
    if (durationUs <= 0 && marginUs <= 0) return {};
    const std::int64_t total = mainTrackEndUs;
    if (total <= 0) return {};

    const std::int64_t duration = std::max<std::int64_t>(durationUs, 0);
    const std::int64_t margin = std::max<std::int64_t>(marginUs, 0);
    const std::int64_t half = duration / 2;

    std::int64_t anchor = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    switch (kind) {
    case kTransitionAtSlice: {
        if (sliceUuid.empty()) return {};
        const auto it = std::find_if(mainTrack.begin(), mainTrack.end(),
                                     [&](const TransitionPreviewClip &clip) { return clip.uuid == sliceUuid; });
        if (it == mainTrack.end()) return {};
        anchor = it->startUs;
        start = subSat(subSat(anchor, margin), half);
        end = addSat(addSat(anchor, margin), half);
        break;
    }
    case kHeadTransition: {
        if (mainTrack.empty()) return {};
        anchor = std::min_element(mainTrack.begin(), mainTrack.end(),
                                  [](const TransitionPreviewClip &a, const TransitionPreviewClip &b) {
                                      return a.startUs < b.startUs;
                                  })->startUs;
        start = subSat(anchor, margin);
        end = addSat(addSat(anchor, duration), margin);
        break;
    }
    case kTailTransition:
        anchor = total;
        start = subSat(subSat(total, margin), duration);
        end = addSat(total, margin);
        break;
    default:
        return {};
    }

    const std::int64_t last = std::max<std::int64_t>(total - 1, 0);
    start = std::clamp<std::int64_t>(start, 0, last);
    end = std::clamp<std::int64_t>(end, 0, last);
    if (start >= end) return {};
    return {true, start, end, anchor};
}

} // namespace jx
