#pragma once
// The preview's plates: the plates the frame builder asks for (the two sides
// of a transition, and every layer drawn with an effect, a blend mode, a
// mockup or a cutout) are painted into a pool sized to the preview's render
// target and the stack is pointed at them. The stack is built at the render
// size, so no conversion happens here.
//
// Threads: the scene-graph render thread only, with the preview's GL context
// current for every call, the destructor included (it frees the plates).

#include <vector>

#include "render/ClipPlate.h"
#include "render/FramePlates.h"
#include "render/LayerStack.h"

namespace jx {

class GpuRasterPrimitive;

class PreviewFxPlates {
public:
    PreviewFxPlates() = default;
    PreviewFxPlates(const PreviewFxPlates &) = delete;
    PreviewFxPlates &operator=(const PreviewFxPlates &) = delete;

    // Paints the frame's plates into a pool of width x height plates and
    // points the records at them. A layer whose plate cannot be had or
    // painted keeps drawing its plain picture. Returns the plates painted.
    int paint(GpuRasterPrimitive &gpu, LayerStack &stack, const FramePlates &plates, int width, int height);
    // Gives this frame's plates back once the compositor has drawn them.
    void releaseFrame();
    // Frees every plate's GL objects.
    void releaseAll();

private:
    PlatePool pool_;
    std::vector<int> framePlates_;  // slots painted for the frame in flight
};

} // namespace jx
