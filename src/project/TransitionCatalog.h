#pragma once
// The transition catalogue: which wire types exist, how they group into the
// families of the transition panel (one tile per family, clicking a tile again
// cycles its variants), their default lengths, and the limits a transition's
// interval has at a main-track junction and at the head or tail of a page.
// Pure functions without state.

#include <cstdint>
#include <utility>
#include <vector>

namespace jx {

// Wire type of a transition as stored in a transition record; 1000 is None.
using TransitionType = int;

namespace TransitionFamily {
enum Family : int {
    None = 0,
    Black = 1,
    White = 2,
    Dissolve1 = 3,
    Dissolve2 = 4,
    Light = 5,
    Blur = 6,
    Pixelate = 7,
    Blink = 8,
    Vertical = 9,
    Horizontal = 10,
    Zoom1 = 11,
    Zoom2 = 12,
    Shake1 = 13,
    Shake2 = 14,
    Circle = 15,
    Push = 16,
    Rotate1 = 17,
    Rotate2 = 18,
    Slide = 19,
    Wipe = 20,
};
inline constexpr int kCount = 21;
} // namespace TransitionFamily

// Interval limits in microseconds.
inline constexpr int64_t kTransitionJunctionMaxUs = 5'000'000;
inline constexpr int64_t kTransitionMinIntervalUs = 200'000;
inline constexpr int64_t kEdgeTransitionMaxUs = 2'500'000;
inline constexpr int64_t kEdgeTransitionStepUs = 100'000;

// Family of a wire type; 0 (None) for 1000 and for every type not in the catalogue.
int transitionFamilyOf(TransitionType type);

// The family's wire types in cycling order (the first is the default). A
// number outside 0..20 gives the list of family 0.
const std::vector<TransitionType> &transitionFamilyVariants(int family);
TransitionType transitionFamilyDefaultType(int family);
int transitionFamilyVariantCount(int family);

// Position of a wire type in its family's list; 0 when not found.
int transitionVariantIndex(TransitionType type);

// The variant at `variant` modulo the list length; a negative index gives the first.
TransitionType transitionTypeForFamilyVariant(int family, int variant);

// Default length of a new transition of the family; 600 000 for an unknown family.
int64_t transitionFamilyDefaultIntervalUs(int family);

// Whether the type may serve as the page's head or tail transition.
bool isEdgeTransitionAllowed(TransitionType type);

// Largest interval at a junction between two main-track slices of the given
// display durations: the smaller of 5 s and both durations, each halved for
// the families that overlap both slices by half; a duration that is not
// positive does not limit. The floored form never goes below 200 000.
int64_t transitionIntervalRawCapUs(TransitionType type, int64_t beforeUs, int64_t afterUs);
int64_t transitionIntervalCapUs(TransitionType type, int64_t beforeUs, int64_t afterUs);

// The (type, interval) a head or tail transition may hold: (1000, 0) for a
// type not allowed there, else the interval within [0.2 s, 2.5 s] on a 0.1 s grid.
std::pair<TransitionType, int64_t> normalizeEdgeTransitionIntervalUs(TransitionType type, int64_t intervalUs);

} // namespace jx
