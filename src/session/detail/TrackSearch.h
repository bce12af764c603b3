#pragma once
// Small searches over a page's track lists shared by the timeline controllers.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <QUuid>

namespace jx::detail {

// The track holding the item, and its row there; null when no track has it.
template <typename Tracks>
auto *trackHolding(Tracks &tracks, const std::string &uuid, int *row = nullptr) {
    for (auto &t : tracks)
        for (size_t i = 0; i < t.items.size(); ++i)
            if (t.items[i].uuid == uuid) {
                if (row)
                    *row = static_cast<int>(i);
                return &t;
            }
    return static_cast<decltype(&tracks[0])>(nullptr);
}

// The item's row on the named track, -1 when that track does not hold it.
template <typename Tracks>
int rowOnTrack(const Tracks &tracks, const std::string &trackUuid, const std::string &uuid) {
    for (const auto &t : tracks)
        if (t.uuid == trackUuid)
            for (size_t i = 0; i < t.items.size(); ++i)
                if (t.items[i].uuid == uuid)
                    return static_cast<int>(i);
    return -1;
}

// The lowest lane above `sourceLane` that no item of the list occupies over [start, end).
template <typename Item, typename EndOf>
int freeLaneAbove(const std::vector<Item> &items, int sourceLane, int64_t start, int64_t end, EndOf endOf) {
    for (int lane = std::max(0, sourceLane) + 1;; ++lane) {
        const bool taken = std::any_of(items.begin(), items.end(), [&](const Item &o) {
            return o.laneIndex == lane && o.startTimeUs < end && start < endOf(o);
        });
        if (!taken)
            return lane;
    }
}

inline std::string freshItemUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

inline std::string shortUuid(const std::string &s) { return s.substr(0, std::min<size_t>(8, s.size())); }

} // namespace jx::detail
