#pragma once
// Turns the current page of the open project into the export's segments: one
// per composition layer of the project's layer builder, reversed clips pointed
// at their baked reversed files when those exist, and the whole list moved so
// that the export starts where the main track starts. Stateless; GUI thread,
// while the project does not change.

#include <cstdint>
#include <vector>

#include "export/ExportConfig.h"
#include "project/PageState.h"

namespace jx {

std::vector<ExportSegment> buildExportSegments(const PageState &page);
ExportSegment convertLayerToSegment(const CompositionLayer &layer);
void redirectReversedSegmentsToBakedAsset(std::vector<ExportSegment> &segments, const PageState &page);
// The earliest start of the main track's slices; 0 when there is none or it is not positive.
int64_t mainTrackStartUs(const PageState &page);
// Moves every segment shiftUs earlier and drops those that end before the
// shift. A segment the shift cuts keeps its whole length with a negative
// start, so its source window, speed curve, keyframes, fades and animations
// stay measured from its own start; only the part from 0 on is exported.
void rebaseSegmentsToMainTrackStart(std::vector<ExportSegment> &segments, int64_t shiftUs);
void rebaseTransitionWindows(std::vector<TransitionWindow> &windows, int64_t shiftUs);

} // namespace jx
