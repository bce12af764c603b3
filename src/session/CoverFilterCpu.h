#pragma once
// A clip's colour filter on the CPU, applied to its pixels before the clip is
// drawn onto the project cover so that the cover looks like the preview: a
// lookup table, twelve colour adjustments and an eight-channel
// hue/saturation/lightness block. The per-pixel grading is shared with the
// filter thumbnails. Pure functions; any thread.

#include <QImage>

#include <array>
#include <cstdint>
#include <string>

namespace jx {

// The order of the adjustments in CoverFilterParams::adjusts.
inline constexpr std::array<const char *, 12> kCoverFilterAdjustNames = {
    "Exposure", "Contrast", "Brightness", "Saturation", "Vibrance", "Tempture",
    "Vignette", "sharpness", "Hue", "Highlight", "Shadow", "NoiseReduction"};

struct CoverFilterParams {
    bool enabled = false;
    uint64_t filterId = 0;
    float intensity = 1.0f;
    std::array<float, 12> adjusts{};
    std::array<float, 24> hsl{}; // red, orange, yellow, green, cyan, blue, violet, crimson x (h, s, l)
    std::string lutPath;
};

bool coverFilterIsActive(const CoverFilterParams &params);

// The filtered image; a copy of src when there is nothing to do.
QImage applyCoverFilterCpu(const QImage &src, const CoverFilterParams &params);

// Grades one colour (channels in [0, 1]) in place. u, v: the pixel's
// normalised position; nr, ng, nb: the mean of its four neighbours (read
// only by sharpness and noise reduction).
void gradeRgbTriple(float &r, float &g, float &b, const std::array<float, 12> &adjusts,
                    const std::array<float, 24> &hsl, float u, float v, float nr, float ng, float nb);

} // namespace jx
