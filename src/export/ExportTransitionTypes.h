#pragma once
// The transition shader registry's start-up step for programs without a
// composition root (the export's tests and benchmarks). Which types are drawn
// and how is the frame builder's (render/FrameBuilder.h).

namespace jx {

// Registers every transition shader family.
void registerExportTransitionShaders();

} // namespace jx
