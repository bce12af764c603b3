#pragma once
// Writes tiny DNG files for the camera-RAW tests: a 16-bit RGGB sensor image in
// a sub-IFD and an embedded preview (uncompressed RGB or JPEG) in IFD 0.

#include <cstdint>
#include <string>
#include <vector>

namespace jx::test {

struct DngSpec {
    int rawWidth = 64, rawHeight = 48;
    int previewWidth = 32, previewHeight = 24;
    int orientation = 1;          // TIFF orientation of the photo
    std::string previewJpeg;      // JPEG bytes; empty: an RGB preview of four quadrants
};

// Preview quadrants (RGB preview): top-left red, top-right dark, bottom-left magenta, bottom-right blue.
std::string buildDng(const DngSpec &spec);

} // namespace jx::test
