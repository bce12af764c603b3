#pragma once
// Background removal on the project cover, on the CPU: the layer multiplied
// by its softened and grown (or shrunk) matte, and the outline ("stroke")
// around the subject in one of its styles. Pure functions; any thread.

#include <QImage>

#include <array>

namespace jx {

struct CoverCutoutParams {
    bool enabled = false;
    QImage matte;        // white where the subject is; any format
    double feather = 0;  // clip feather / 100
    double expand = 0;   // clip expand / 20; > 0 grows, < 0 shrinks
};

struct CoverStrokeParams {
    int type = 0; // 1 single layer, 3 solid, 5 offset, 6 solid glowing, 7 single glowing, 8 glowing, 9 shadow
    float size = 0;
    float distance = 0;
    std::array<float, 4> color{1, 1, 1, 1};
    float feather = 0;
    float expand = 0;
    float canvasWidth = 0;
    float destWidth = 0;
};

// The layer times its prepared matte, premultiplied ARGB32; a copy when disabled.
QImage applyCoverCutoutCpu(const QImage &layer, const CoverCutoutParams &params);
// The stroke drawn under the (cut out) layer, or the silhouette alone for
// the shadow type; a copy of the layer when nothing applies.
QImage applyCoverStrokeCpu(const QImage &layer, const QImage &matte, const CoverStrokeParams &params);

// One stroke pixel before the colour's alpha: its coverage, and whether it
// lies in the white core of a glowing style. d: signed distance to the
// subject's edge (positive outside); offset, own: matte values in [0, 1] at
// the offset position and at the pixel itself.
struct CoverStrokeSample {
    float coverage = 0;
    bool whiteCore = false;
};
CoverStrokeSample coverStrokeCoverage(int type, float d, float sizePx, float distancePx, float offset, float own);

} // namespace jx
