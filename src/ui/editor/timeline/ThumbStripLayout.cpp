#include "ThumbStripLayout.h"

#include <algorithm>
#include <cmath>

namespace jx {
namespace {

int64_t roundHalfAway(double v) { return static_cast<int64_t>(std::llround(v)); }

int64_t anchorOf(const ThumbStripParams &p) { return p.anchorUs > 0 ? p.anchorUs : 1000000; }

ThumbQuad fullQuad(const ThumbStripParams &p, int i, int n) {
    const int64_t duration = p.mediaEndUs - p.mediaBeginUs;
    double f = (i + 0.5) / n;
    if (p.isReverse)
        f = 1.0 - f;
    ThumbQuad q;
    q.sourceUs = p.mediaBeginUs + static_cast<int64_t>(std::trunc(static_cast<double>(duration) * f));
    q.slotIndex = static_cast<int32_t>(roundHalfAway(static_cast<double>(q.sourceUs) / anchorOf(p)));
    q.xPx = i * p.pitch();
    q.widthPx = p.cellSize;
    q.cropFraction = 1.0;
    return q;
}

void appendPartial(const ThumbStripParams &p, double width, int n, std::vector<ThumbQuad> &out) {
    const double pitch = p.pitch();
    const double rest = width - n * pitch;
    if (!(rest > pitch - p.cellSize && rest < pitch))
        return;
    ThumbQuad q;
    q.xPx = n * pitch;
    q.widthPx = std::min(rest, p.cellSize);
    q.cropFraction = q.widthPx / p.cellSize;
    const double u = q.widthPx / pitch;
    if (n + u > 0) {
        double h = (n + u / 2) / (n + u);
        if (p.isReverse)
            h = 1.0 - h;
        q.sourceUs = p.mediaBeginUs + roundHalfAway(static_cast<double>(p.mediaEndUs - p.mediaBeginUs) * h);
        q.slotIndex = static_cast<int32_t>(roundHalfAway(static_cast<double>(q.sourceUs) / anchorOf(p)));
    } else {
        q.sourceUs = p.mediaBeginUs;
        q.slotIndex = 0;
    }
    out.push_back(q);
}

} // namespace

int thumbCellCount(double widthPx, double pitch, int cap) {
    if (!(widthPx > 0) || !(pitch > 0))
        return 0;
    const double n = std::floor(widthPx / pitch);
    return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(std::max(cap, 1))));
}

CellWindow visibleCellWindow(const ThumbStripParams &p, double width, double left, double viewport) {
    CellWindow w;
    const double pitch = p.pitch();
    if (p.mediaEndUs - p.mediaBeginUs < 1 || !(width > 0) || !(viewport > 0) || !(pitch > 0))
        return w;
    w.total = std::max(1, static_cast<int>(std::floor(width / pitch)));
    const double lo = std::max(0.0, left - pitch);
    const double hi = std::min(left + viewport + pitch, w.total * pitch);
    if (!(lo < hi))
        return w;
    w.first = std::clamp(static_cast<int>(std::floor(lo / pitch)), 0, w.total - 1);
    w.last = std::max(static_cast<int>(std::ceil(hi / pitch)), w.first + 1);
    w.last = std::min(w.last, w.total);
    if (w.last - w.first > p.cap)
        w.last = w.first + p.cap;
    w.valid = true;
    return w;
}

std::vector<ThumbQuad> computeThumbQuadLayout(const ThumbStripParams &p, double width, double left,
                                              double viewport) {
    std::vector<ThumbQuad> quads;
    if (anchorOf(p) <= 0)
        return quads;
    if (viewport > 0) {
        const CellWindow w = visibleCellWindow(p, width, left, viewport);
        if (!w.valid)
            return quads;
        for (int i = w.first; i < w.last; ++i)
            quads.push_back(fullQuad(p, i, w.total));
        if (w.last >= w.total)
            appendPartial(p, width, w.total, quads);
        return quads;
    }
    if (p.mediaEndUs - p.mediaBeginUs <= 0 || !(width > 0) || p.cap <= 0)
        return quads;
    const int n = thumbCellCount(width, p.pitch(), p.cap);
    for (int i = 0; i < n; ++i)
        quads.push_back(fullQuad(p, i, n));
    appendPartial(p, width, n, quads);
    return quads;
}

int atlasSlotForQuad(const ThumbQuad &q, bool sparse, const std::vector<int64_t> &anchors, int slotCount) {
    int slot = q.slotIndex;
    if (sparse) {
        if (anchors.empty()) {
            slot = 0;
        } else {
            const auto it = std::lower_bound(anchors.begin(), anchors.end(), q.sourceUs);
            if (it == anchors.end())
                slot = static_cast<int>(anchors.size()) - 1;
            else if (it == anchors.begin())
                slot = 0;
            else {
                const int hi = static_cast<int>(it - anchors.begin());
                slot = (*it - q.sourceUs) < (q.sourceUs - *(it - 1)) ? hi : hi - 1;
            }
        }
    }
    return std::clamp(slot, 0, std::max(slotCount - 1, 0));
}

TexRect slotTexRect(int slot, int cols, int rows, int tw, int th) {
    if (cols <= 0 || rows <= 0 || tw <= 0 || th <= 0)
        return {};
    if (slot < 0 || slot >= cols * rows)
        slot = 0;
    const int col = slot % cols, row = slot / cols;
    const float width = float(cols) * float(tw), height = float(rows) * float(th);
    return {float(tw) * float(col) / width, float(th) * float(row) / height, float(tw) * float(col + 1) / width,
            float(th) * float(row + 1) / height};
}

TexRect cropRightUV(TexRect r, double crop) {
    if (crop > 0 && crop < 1)
        r.uRight = r.uLeft + (r.uRight - r.uLeft) * float(crop);
    return r;
}

void thumbQuadVertices(const ThumbQuad &q, const TexRect &uv, double cellSize, double itemHeight, double dpr,
                       QuadVertex out[4]) {
    const double d = dpr > 0 ? dpr : 1.0;
    const double top = std::floor(((itemHeight - cellSize) / 2) * d) / d;
    const double bottom = std::floor(((itemHeight - cellSize) / 2 + cellSize) * d) / d;
    const double drawn = q.cropFraction < 0.999999 ? q.widthPx : cellSize;
    const double x0 = static_cast<double>(roundHalfAway(q.xPx * d)) / d;
    const double x1 = static_cast<double>(roundHalfAway((q.xPx + drawn) * d)) / d;
    out[0] = {float(x0), float(top), uv.uLeft, uv.vTop};
    out[1] = {float(x0), float(bottom), uv.uLeft, uv.vBottom};
    out[2] = {float(x1), float(top), uv.uRight, uv.vTop};
    out[3] = {float(x1), float(bottom), uv.uRight, uv.vBottom};
}

} // namespace jx
