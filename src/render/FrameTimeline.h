#pragma once
// What a frame's timeline says at one instant, as the frame builder asks it:
// which layers are on screen and in which order, the source time a clip
// shows, how far a transition window has run and the colour an overlay-family
// transition washes the canvas with. Pure functions of plain values; any
// thread.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "project/CompositionLayer.h"

namespace jx {

// Indexes of the layers with startUs <= t < endUs, in drawing order: lower
// zOrder first, then main-track photos, then the lower index. Layer is
// CompositionLayer or a record derived from it.
template <class Layer>
std::vector<int32_t> activeLayersAt(const std::vector<Layer> &layers, int64_t tUs)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].startUs <= tUs && tUs < layers[i].endUs) out.push_back(static_cast<int32_t>(i));
    std::stable_sort(out.begin(), out.end(),
                     [&](int32_t a, int32_t b) { return layerOrderLess(layers[a], layers[b]); });
    return out;
}

// The source time at constant speed, clamped into the source window
// (reversed clips count back from their source end).
int64_t sourceTimeLinearAt(const CompositionLayer &layer, int64_t tUs);

// True when keyframes, a motion animation, a text animation or a zoom change
// the layer over time.
bool layerAnimates(const CompositionLayer &layer);

// Brings the animated values of layer (a copy of source) to timeline time t:
// keyframes, motion, caption animation and zoom, each from the source's own
// values so that nothing accumulates from frame to frame.
void animateLayerAt(const CompositionLayer &source, int64_t tUs, CompositionLayer *layer);

struct CrossfadeSides {
    bool active = false;
    bool pastMiddle = false;
    std::string otherSliceId; // the side not on screen
};
// The side of a cross window that is not on screen at t: the incoming clip
// before the middle, the outgoing one from the middle on.
CrossfadeSides crossfadeSidesAt(const TransitionWindow &window, int64_t tUs);

// (t - start) / (end - start) strictly inside the window, else 0.
double progressInWindow(int64_t tUs, int64_t startUs, int64_t endUs);

// The colour (0xAARRGGBB) an overlay-family type washes the canvas with at
// progress p (clamped to 0..1) in a window of the given kind
// (TransitionWindowKind): a head fades from black or white (alpha 1 - p), a
// tail into it (alpha p); a cross dips through black or white
// (1 - |2p - 1|), flashes light (a Gaussian at 0.5) or blinks black three
// times. Transparent for every other type.
uint32_t overlayTransitionColorAt(int type, double progress, int kind);

} // namespace jx
