#include "session/detail/CascadeBump.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "utils/Log.h"

namespace jx::detail {
namespace {

struct Interval {
    int64_t start = 0;
    int64_t end = 0;
};

bool overlapsAny(const LaneItem &item, const std::vector<Interval> &wave) {
    return std::any_of(wave.begin(), wave.end(),
                       [&](const Interval &w) { return item.startUs < w.end && w.start < item.endUs; });
}

std::string prefix(const std::string &s, size_t n) { return s.substr(0, std::min(n, s.size())); }

// Range "raise to at least" with range maximum, over compressed coordinates.
class MaxTree {
public:
    explicit MaxTree(size_t n) : n_(std::max<size_t>(n, 1)), max_(4 * n_, -1), lazy_(4 * n_, -1) {}
    void raise(size_t a, size_t b, int v) { raise(1, 0, n_, a, b, v); }
    int query(size_t a, size_t b) { return query(1, 0, n_, a, b); }

private:
    void apply(size_t node, int v) {
        max_[node] = std::max(max_[node], v);
        lazy_[node] = std::max(lazy_[node], v);
    }
    void push(size_t node) {
        if (lazy_[node] < 0)
            return;
        apply(2 * node, lazy_[node]);
        apply(2 * node + 1, lazy_[node]);
        lazy_[node] = -1;
    }
    void raise(size_t node, size_t lo, size_t hi, size_t a, size_t b, int v) {
        if (b <= lo || hi <= a)
            return;
        if (a <= lo && hi <= b) {
            apply(node, v);
            return;
        }
        push(node);
        const size_t mid = (lo + hi) / 2;
        raise(2 * node, lo, mid, a, b, v);
        raise(2 * node + 1, mid, hi, a, b, v);
        max_[node] = std::max(max_[2 * node], max_[2 * node + 1]);
    }
    int query(size_t node, size_t lo, size_t hi, size_t a, size_t b) {
        if (b <= lo || hi <= a)
            return -1;
        if (a <= lo && hi <= b)
            return max_[node];
        push(node);
        const size_t mid = (lo + hi) / 2;
        return std::max(query(2 * node, lo, mid, a, b), query(2 * node + 1, mid, hi, a, b));
    }

    size_t n_;
    std::vector<int> max_;
    std::vector<int> lazy_;
};

} // namespace

std::vector<CascadeBump> computeCascadeBumps(const std::vector<LaneItem> &items, const std::vector<int> &lanes,
                                             const std::string &dragId, int finalLane, int64_t newStartUs,
                                             int64_t newEndUs, bool cascadeEnabled) {
    const size_t shown = std::min<size_t>(items.size(), 8);
    std::vector<std::string> firstItems;
    for (size_t i = 0; i < shown; ++i)
        firstItems.push_back(fmt::format("{}/L{}[{},{})", prefix(items[i].uuid, 6),
                                         i < lanes.size() ? std::to_string(lanes[i]) : std::string("?"),
                                         items[i].startUs, items[i].endUs));
    SPDLOG_TRACE("computeCascadeBumps entry: dragId={} finalLane={} newRange=[{},{}) cascadeEnabled={} itemCount={} "
                 "first{}=[{}]",
                 prefix(dragId, 6), finalLane, newStartUs, newEndUs, cascadeEnabled, items.size(), shown,
                 fmt::join(firstItems, ","));
    std::vector<CascadeBump> bumps;
    if (items.empty() || !cascadeEnabled)
        return bumps;

    std::unordered_set<size_t> visited;
    std::vector<Interval> wave{{newStartUs, newEndUs}};
    for (int pass = 0; pass < kCascadeMaxPasses; ++pass) {
        const int lane = finalLane + pass;
        std::vector<Interval> next;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].uuid == dragId || visited.count(i) || i >= lanes.size() || lanes[i] != lane)
                continue;
            if (!overlapsAny(items[i], wave))
                continue;
            bumps.push_back({items[i].uuid, lane, lane + 1, items[i].lanePinned});
            visited.insert(i);
            next.push_back({items[i].startUs, items[i].endUs});
        }
        if (next.empty())
            break;
        if (pass == kCascadeMaxPasses - 1) {
            SPDLOG_WARN("computeCascadeBumps: hit {}-round cap, cascade truncated; remaining wave intervals: {}",
                        kCascadeMaxPasses, next.size());
            break;
        }
        wave = std::move(next);
    }
    std::stable_sort(bumps.begin(), bumps.end(),
                     [](const CascadeBump &a, const CascadeBump &b) { return a.newLane > b.newLane; });
    std::vector<std::string> shownBumps;
    for (const CascadeBump &b : bumps)
        shownBumps.push_back(fmt::format("{}:{}->{}{}", prefix(b.uuid, 6), b.oldLane, b.newLane,
                                         b.lanePinned ? "(pin)" : ""));
    SPDLOG_TRACE("computeCascadeBumps exit: dragId={} finalLane={} bumpCount={} bumps=[{}]", prefix(dragId, 6),
                 finalLane, bumps.size(), fmt::join(shownBumps, ","));
    return bumps;
}

std::vector<int> packLanesLongestPath(const std::vector<LaneItem> &items) {
    std::vector<int> result(items.size(), 0);
    if (items.empty())
        return result;
    const LaneLayout layout = computeLaneLayout(items);
    std::vector<int64_t> xs;
    xs.reserve(items.size() * 2);
    for (const LaneItem &item : items) {
        xs.push_back(item.startUs);
        xs.push_back(item.endUs);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    const auto indexOf = [&](int64_t x) {
        return static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin());
    };

    int maxLayoutLane = 0;
    for (int lane : layout.lanes)
        maxLayoutLane = std::max(maxLayoutLane, lane);
    std::vector<std::vector<size_t>> byLane(static_cast<size_t>(maxLayoutLane) + 1);
    for (size_t i = 0; i < items.size(); ++i)
        byLane[static_cast<size_t>(layout.lanes[i])].push_back(i);

    MaxTree tree(xs.size());
    for (const std::vector<size_t> &laneItems : byLane) {
        for (size_t i : laneItems) {
            const size_t a = indexOf(items[i].startUs);
            const size_t b = indexOf(items[i].endUs);
            result[i] = a < b ? 1 + tree.query(a, b) : 0;
        }
        for (size_t i : laneItems) {
            const size_t a = indexOf(items[i].startUs);
            const size_t b = indexOf(items[i].endUs);
            if (a < b)
                tree.raise(a, b, result[i]);
        }
    }
    return result;
}

} // namespace jx::detail
