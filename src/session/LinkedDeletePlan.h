#pragma once
// What a linked delete of a main-track slice does to the items pinned above
// the main track: delete those anchored to the slice, move left those after
// it, shorten those that span it. Every entry records the item's values when
// planned, so applying the plan with a delta of 0 puts each one back.

#include <cstdint>
#include <string>
#include <vector>

#include "project/PageState.h"

namespace jx {

struct LinkedDeletePlan {
    struct CascadeEntry {
        std::string uuid;
        int kind = 0; // 0 video slice, 1 music item, 2 subtitle item
    };
    struct SurvivorEntry {
        std::string trackUuid;
        std::string uuid;
        int kind = 0;
        int64_t startUs = 0;
        int64_t endUs = 0; // a subtitle's end; 0 for the others
    };
    struct StraddlerEntry {
        std::string uuid;
        int kind = 0;
        int64_t endUs = 0;      // a subtitle's end; 0 for a slice
        int64_t durationUs = 0; // a slice's length; 0 for a subtitle
        int64_t floorUs = 0;    // the start of the removed range
    };
    struct StraddleStartEntry {
        std::string uuid;
        int kind = 0;
        int64_t startUs = 0;
        int64_t endUs = 0;
        int64_t durationUs = 0;
        int64_t offsetUs = 0; // start minus the start of the removed range
    };
    std::vector<CascadeEntry> cascade;
    std::vector<SurvivorEntry> survivors;
    std::vector<StraddlerEntry> straddlers;
    std::vector<StraddleStartEntry> straddleStarts;

    bool empty() const { return cascade.empty() && survivors.empty() && straddlers.empty() && straddleStarts.empty(); }
};

LinkedDeletePlan planLinkedMainDelete(const PageState &page, int section);
// A negative delta shifts and shortens; 0 restores the planned values.
void applyShiftPlan(PageState &page, const LinkedDeletePlan &plan, int64_t deltaUs);

} // namespace jx
