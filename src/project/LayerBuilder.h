#pragma once
// Flattening of a page into composition layers and transition windows, and
// the evaluation of a page at one timeline time. Pure functions of the page.

#include <cstdint>
#include <string>
#include <vector>

#include "project/CompositionLayer.h"
#include "project/PageState.h"

namespace jx {

// Every usable item of the page as a layer, in layer order (equal keys keep
// their build order).
std::vector<CompositionLayer> buildAllLayers(const PageState &page);
// Head window, cross windows by slice position, tail window.
std::vector<TransitionWindow> buildTransitionWindows(const PageState &page);
// The layers active at `timeUs`, evaluated, and the main-track transition in progress.
CompositionFrame compositionFrameAt(const PageState &page, int64_t timeUs);
// The same from layers built earlier with buildAllLayers (the session's snapshot).
CompositionFrame compositionFrameAt(const PageState &page, const std::vector<CompositionLayer> &allLayers,
                                    int64_t timeUs);
TransitionState edgeTransitionStateAt(const PageState &page, int64_t timeUs);

const VideoSlice *firstSliceByStart(const VideoTrack &track);
int firstFreeLaneOnTrack(const VideoTrack &track, int64_t startUs, int64_t endUs, const std::string &ignoredUuid);

} // namespace jx
