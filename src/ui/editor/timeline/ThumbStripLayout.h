#pragma once
// The geometry of a filmstrip: which cells a strip of a given width shows,
// which source time and atlas slot each samples, and where each quad and its
// texture rectangle lie. Pure functions, shared by the strip item (on the
// scene-graph thread) and its tests.

#include <cstdint>
#include <vector>

namespace jx {

struct ThumbQuad {
    int32_t slotIndex = 0;   // dense slot: sourceUs / anchor spacing, rounded
    int64_t sourceUs = 0;    // source time the quad samples
    double xPx = 0;          // left edge, strip-local
    double widthPx = 0;      // cellSize, or the trailing partial cell's width
    double cropFraction = 1; // share of the thumbnail's width shown
    bool operator==(const ThumbQuad &) const = default;
};

struct ThumbStripParams {
    int64_t mediaBeginUs = 0;
    int64_t mediaEndUs = 0;
    bool isReverse = false;
    double cellSize = 40; // effective (already defaulted)
    double cellGap = 1;   // effective
    int64_t anchorUs = 1000000;
    int cap = 200;
    double pitch() const { return cellSize + cellGap; }
};

struct CellWindow {
    int total = 0;
    int first = 0;
    int last = 0;
    bool valid = false;
    bool operator==(const CellWindow &) const = default;
};

// Full cells for a width: floor(W / P), at least 1 and at most the cap; 0 for W <= 0.
int thumbCellCount(double widthPx, double pitch, int cap);
// The cells of the visible band [leftPx, leftPx + widthPx) plus one pitch each side.
CellWindow visibleCellWindow(const ThumbStripParams &p, double stripWidthPx, double viewportLeftPx,
                             double viewportWidthPx);
// The whole strip (viewportWidthPx <= 0) or the visible window of it.
std::vector<ThumbQuad> computeThumbQuadLayout(const ThumbStripParams &p, double stripWidthPx, double viewportLeftPx,
                                              double viewportWidthPx);

// The atlas slot of a quad: the nearest anchor of a sparse atlas (ties to the
// earlier), the dense slot otherwise; clamped to [0, slotCount - 1].
int atlasSlotForQuad(const ThumbQuad &q, bool sparse, const std::vector<int64_t> &anchorsUs, int slotCount);

struct TexRect {
    float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;
};
// Normalised rectangle of a slot in a cols x rows grid of tw x th cells; all
// zeros for a degenerate grid; a slot outside the grid reads slot 0.
TexRect slotTexRect(int slot, int cols, int rows, int thumbW, int thumbH);
// Cuts the right edge back for a partial quad (0 < crop < 1).
TexRect cropRightUV(TexRect r, double cropFraction);

struct QuadVertex {
    float x, y, u, v;
};
// Four triangle-strip vertices of a quad, vertically centred in an item of
// height itemHeight and snapped to device pixels.
void thumbQuadVertices(const ThumbQuad &q, const TexRect &uv, double cellSize, double itemHeight, double dpr,
                       QuadVertex out[4]);

} // namespace jx
