#pragma once
// Clip effects in the preview: every video or photo record of the stack whose
// effect is engaged is painted, effect included, into a plate of its own, and
// the compositor draws that plate in place of the plain picture. The plates
// are sized to the preview's render target and the records are already in
// render pixels when they are painted, so no conversion happens here.
//
// Threads: the scene-graph render thread only, with the preview's GL context
// current for every call, the destructor included (it frees the plates).

#include <vector>

#include "render/ClipPlate.h"
#include "render/LayerStack.h"

namespace jx {

class GpuRasterPrimitive;

class PreviewFxPlates {
public:
    PreviewFxPlates() = default;
    PreviewFxPlates(const PreviewFxPlates &) = delete;
    PreviewFxPlates &operator=(const PreviewFxPlates &) = delete;

    // Paints the plates of this frame into a pool of width x height plates
    // and points the records at them. A record whose plate cannot be had or
    // painted keeps drawing its plain picture. Returns the plates painted.
    int paint(GpuRasterPrimitive &gpu, LayerStack &stack, int width, int height);
    // Gives this frame's plates back once the compositor has drawn them.
    void releaseFrame();
    // Frees every plate's GL objects.
    void releaseAll();

private:
    PlatePool pool_;
    std::vector<int> framePlates_;  // slots painted for the frame in flight
};

} // namespace jx
