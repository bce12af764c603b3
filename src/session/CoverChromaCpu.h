#pragma once
// A clip's chroma key on the CPU for the project cover: pixels close to the
// key colour in hue, saturation and value become transparent, and the key's
// hue can be pulled out of what remains (spill). Pure; any thread.

#include <QImage>

namespace jx {

struct CoverChromaParams {
    bool enabled = false;
    float keyR = 0.0f, keyG = 0.0f, keyB = 0.0f;
    float intensity = 0.0f;
    float spill = 0.0f;
};

bool coverChromaIsActive(const CoverChromaParams &params);
// The keyed layer as non-premultiplied ARGB32; a copy when nothing applies.
QImage applyCoverChromaCpu(const QImage &layer, const CoverChromaParams &params);

} // namespace jx
