#include "project/LaneLayout.h"

#include <algorithm>
#include <numeric>

#include "utils/Log.h"

namespace jx {

namespace {

bool overlaps(const LaneItem &a, const LaneItem &b) { return a.startUs < b.endUs && b.startUs < a.endUs; }

} // namespace

LaneLayout computeLaneLayout(const std::vector<LaneItem> &items) {
    LaneLayout layout;
    layout.lanes.assign(items.size(), 0);
    // Items already placed, per lane, as indices into items.
    std::vector<std::vector<size_t>> occupants;
    auto place = [&](size_t i, int lane) {
        if (static_cast<size_t>(lane) >= occupants.size())
            occupants.resize(static_cast<size_t>(lane) + 1);
        occupants[static_cast<size_t>(lane)].push_back(i);
        layout.lanes[i] = lane;
    };
    if (items.empty())
        return layout;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].lanePinned) {
            int lane = std::max(0, items[i].laneIndex);
            if (lane > kMaxPinnedLane) {
                SPDLOG_WARN("computeLaneLayout: pinned lane {} of '{}' out of range; using {}", items[i].laneIndex,
                            items[i].uuid, kMaxPinnedLane);
                lane = kMaxPinnedLane;
            }
            place(i, lane);
        }

    std::vector<size_t> loose;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].lanePinned)
            loose.push_back(i);
    std::stable_sort(loose.begin(), loose.end(),
                     [&](size_t a, size_t b) { return items[a].startUs < items[b].startUs; });
    for (size_t i : loose) {
        int lane = 0;
        for (;; ++lane) {
            if (static_cast<size_t>(lane) >= occupants.size())
                break;
            const auto &taken = occupants[static_cast<size_t>(lane)];
            if (std::none_of(taken.begin(), taken.end(), [&](size_t j) { return overlaps(items[i], items[j]); }))
                break;
        }
        place(i, lane);
    }
    const int top = *std::max_element(layout.lanes.begin(), layout.lanes.end());
    layout.laneCount = std::max(1, top + 1);
    layout.concurrentCounts.assign(items.size(), 1);
    for (size_t i = 0; i < items.size(); ++i)
        for (int lane = top; lane >= 0; --lane) {
            const auto &taken = occupants[static_cast<size_t>(lane)];
            // An item overlaps its own lane whenever its span is not empty.
            const bool hit = std::any_of(taken.begin(), taken.end(), [&](size_t j) {
                return j == i ? items[i].startUs < items[i].endUs : overlaps(items[i], items[j]);
            });
            if (hit) {
                layout.concurrentCounts[i] = lane + 1;
                break;
            }
        }
    return layout;
}

} // namespace jx
