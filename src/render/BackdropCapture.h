#pragma once
// A copy of part of the frame composed so far, for draws that read what lies
// beneath them (magnifier, mosaic, blended plates) while writing to the same
// framebuffer; and the numeric rules that turn stored mosaic and magnifier
// settings into draw parameters, shared by preview, export and the cover.
//
// BackdropCapture belongs to one backend and runs on its render thread with
// its GL context current (the destructor too). The rules are pure functions.

#include <array>
#include <cstdint>
#include <string>

namespace jx {

class BackdropCapture {
public:
    BackdropCapture() = default;
    ~BackdropCapture();
    BackdropCapture(const BackdropCapture &) = delete;
    BackdropCapture &operator=(const BackdropCapture &) = delete;

    // Copies the region (top-left origin, canvas pixels) of the bound draw
    // framebuffer, canvasW x canvasH, into the corner (0, 0)-(dstW, dstH) of
    // the scratch texture, GL row order (row 0 is the region's bottom). The
    // part of the region outside the canvas reads as transparent black.
    // Returns the texture, or 0 on failure. Bindings are left as they were.
    uint32_t capture(int dstX, int dstY, int dstW, int dstH, int canvasW, int canvasH);
    // Makes sure the scratch exists with capacity at least w x h (each <= 8192).
    bool ensureScratch(int w, int h);
    // Deletes the scratch; safe when nothing exists.
    void release();

    uint32_t fbo() const { return fbo_; }
    uint32_t texture() const { return tex_; }
    int capacityWidth() const { return capW_; }
    int capacityHeight() const { return capH_; }

private:
    uint32_t fbo_ = 0;
    uint32_t tex_ = 0;
    int capW_ = 0;
    int capH_ = 0;
};

inline constexpr int kBackdropMaxSide = 8192;

// Mosaic styles: 1 squares, 2 triangles, 3 hexagons, 4 blur; 5 is drawn as 1.
int normalizeMosaicStyle(int style);
// Cell size in canvas pixels of a mosaic size setting (0..100, clamped).
double mosaicCellSizePx(int style, double size, int canvasWidth);
double mosaicBlurRadiusPx(double cellSize);
// Centre of the cell containing (px, py), y down.
void mosaicCellCenter(double px, double py, int style, double cellSize, double *outX, double *outY);
// "RRGGBB" or "RRGGBBAA" as 0..1 floats; opaque white for anything else.
std::array<float, 4> parseHexColorRgba(const std::string &text);
double magnifierBorderScaleRatio(double borderWidth);
double magnifierStrokeHalfWidthPx(double borderWidth);

} // namespace jx
