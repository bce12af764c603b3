#include "session/TimelineCompositionSource.h"

#include <algorithm>

#include "session/EditorSession.h"

namespace jx {

AudioMixer::CompositionSource makeTimelineCompositionSource(const EditorSession *session) {
    return [session](int64_t t) {
        if (session->foreignPreviewActive()) return session->compositionFrameAtUs(t);
        CompositionFrame frame;
        frame.timeUs = t;
        const auto layers = session->compositionLayers();
        if (!layers || layers->empty()) return frame;
        frame.layers.reserve(layers->size());
        // Only layers that can sound: the mixer reads nothing else, and this runs for every block.
        for (const CompositionLayer &layer : *layers)
            if (layer.startUs <= t && t < layer.endUs && (layer.kind == kLayerKindVideo || layer.kind == kLayerKindAudio))
                frame.layers.push_back(layer);
        std::stable_sort(frame.layers.begin(), frame.layers.end(),
                         [](const CompositionLayer &a, const CompositionLayer &b) { return a.zOrder < b.zOrder; });
        // Volume keyframes reach the mix here: the value at t holds for the block.
        for (CompositionLayer &layer : frame.layers) layer.applyKeyframesAt(t);
        return frame;
    };
}

} // namespace jx
