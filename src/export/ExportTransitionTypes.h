#pragma once
// The transition shader registry as the export asks it. Kept in a unit of its
// own because the registry's header and the project records both declare the
// "no transition" constant.

namespace jx {

bool exportTransitionKnown(int type);
// True for the overlay family (a colour wash over one clip).
bool exportTransitionIsOverlay(int type);
// Registers every transition shader family (the composition root's start-up
// step, for programs without one).
void registerExportTransitionShaders();

} // namespace jx
