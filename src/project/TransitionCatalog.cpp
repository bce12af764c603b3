#include "project/TransitionCatalog.h"

#include <algorithm>
#include <array>

namespace jx {

namespace {

constexpr TransitionType kNone = 1000;

struct FamilyRow {
    std::vector<TransitionType> variants;
    int64_t defaultIntervalUs;
    bool halvedCap; // the transition overlaps both neighbours, so each gives only half
    bool edgeAllowed;
};

const std::array<FamilyRow, TransitionFamily::kCount> &families() {
    static const std::array<FamilyRow, TransitionFamily::kCount> rows = {{
        {{kNone}, 0, false, true},                   // None
        {{1}, 800'000, false, true},                 // Black
        {{2}, 800'000, false, true},                 // White
        {{3}, 800'000, true, false},                 // Dissolve1
        {{4}, 800'000, true, false},                 // Dissolve2
        {{5}, 800'000, false, false},                // Light
        {{6}, 800'000, true, false},                 // Blur
        {{7}, 800'000, true, false},                 // Pixelate
        {{8}, 400'000, false, false},                // Blink
        {{9}, 800'000, false, true},                 // Vertical
        {{10}, 800'000, false, true},                // Horizontal
        {{20, 21}, 800'000, false, false},           // Zoom1
        {{30, 31}, 800'000, false, false},           // Zoom2
        {{43, 41, 42, 40}, 800'000, false, false},   // Shake1
        {{53, 51, 52, 50}, 800'000, false, false},   // Shake2
        {{60, 61}, 600'000, true, false},            // Circle
        {{73, 71, 72, 70}, 600'000, true, false},    // Push
        {{81, 80}, 800'000, false, false},           // Rotate1
        {{90, 91}, 800'000, false, false},           // Rotate2
        {{103, 101, 102, 100}, 600'000, true, false}, // Slide
        {{113, 111, 112, 110}, 600'000, true, false}, // Wipe
    }};
    return rows;
}

bool isKnownFamily(int family) { return family >= 0 && family < TransitionFamily::kCount; }

const FamilyRow &rowOf(int family) { return families()[isKnownFamily(family) ? family : 0]; }

} // namespace

int transitionFamilyOf(TransitionType type) {
    const auto &rows = families();
    for (int f = 1; f < TransitionFamily::kCount; ++f) {
        const auto &v = rows[f].variants;
        if (std::find(v.begin(), v.end(), type) != v.end())
            return f;
    }
    return TransitionFamily::None;
}

const std::vector<TransitionType> &transitionFamilyVariants(int family) { return rowOf(family).variants; }

TransitionType transitionFamilyDefaultType(int family) {
    const auto &v = transitionFamilyVariants(family);
    return v.empty() ? kNone : v.front();
}

int transitionFamilyVariantCount(int family) { return static_cast<int>(transitionFamilyVariants(family).size()); }

int transitionVariantIndex(TransitionType type) {
    const auto &v = transitionFamilyVariants(transitionFamilyOf(type));
    const auto it = std::find(v.begin(), v.end(), type);
    return it == v.end() ? 0 : static_cast<int>(it - v.begin());
}

TransitionType transitionTypeForFamilyVariant(int family, int variant) {
    const auto &v = transitionFamilyVariants(family);
    if (v.empty())
        return kNone;
    if (variant < 0)
        return v.front();
    return v[static_cast<size_t>(variant) % v.size()];
}

int64_t transitionFamilyDefaultIntervalUs(int family) {
    if (!isKnownFamily(family))
        return 600'000;
    return families()[family].defaultIntervalUs;
}

bool isEdgeTransitionAllowed(TransitionType type) { return families()[transitionFamilyOf(type)].edgeAllowed; }

int64_t transitionIntervalRawCapUs(TransitionType type, int64_t beforeUs, int64_t afterUs) {
    if (families()[transitionFamilyOf(type)].halvedCap) {
        beforeUs /= 2;
        afterUs /= 2;
    }
    if (beforeUs <= 0)
        beforeUs = kTransitionJunctionMaxUs;
    if (afterUs <= 0)
        afterUs = kTransitionJunctionMaxUs;
    return std::min({kTransitionJunctionMaxUs, beforeUs, afterUs});
}

int64_t transitionIntervalCapUs(TransitionType type, int64_t beforeUs, int64_t afterUs) {
    return std::max(kTransitionMinIntervalUs, transitionIntervalRawCapUs(type, beforeUs, afterUs));
}

std::pair<TransitionType, int64_t> normalizeEdgeTransitionIntervalUs(TransitionType type, int64_t intervalUs) {
    const int family = transitionFamilyOf(type);
    if (!families()[family].edgeAllowed)
        return {kNone, 0};
    const TransitionType edgeType = transitionFamilyDefaultType(family);
    if (edgeType == kNone)
        return {kNone, 0};
    int64_t v = std::clamp(intervalUs, kTransitionMinIntervalUs, kEdgeTransitionMaxUs);
    v = (v + kEdgeTransitionStepUs / 2) / kEdgeTransitionStepUs * kEdgeTransitionStepUs;
    v = std::clamp(v, kTransitionMinIntervalUs, kEdgeTransitionMaxUs);
    return {edgeType, v};
}

} // namespace jx
