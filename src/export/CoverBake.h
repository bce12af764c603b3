#pragma once
// The project cover in an exported video: fitted into the export canvas, baked
// into the picture of the first encoded frames and encoded as the JPEG of the
// container's attached cover-art picture.
//
// Inputs shared by all calls: the export size W x H, the aspect to crop the
// cover to (aspectW x aspectH, a non-positive value meaning the output's own
// side) and the fit mode (1 fill, 2 stretch, anything else fit).

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

#include "core/VideoFrameYuv420.h"

namespace jx {

// Bakes the cover file into a planar YUV 4:2:0 frame of W x H (and, when
// makeNv12 and nv12 are given, into packed NV12 bytes too: W x H luma, then
// (H + 1) / 2 rows of (W + 1) / 2 interleaved chroma pairs). False, with the
// frame's width 0, when no cover could be baked.
bool bakeCoverFrame(const std::string &path, int width, int height, int aspectW, int aspectH, int fitMode,
                    bool makeNv12, VideoFrameYuv420 *out, std::vector<uint8_t> *nv12);

// JPEG (quality 90) of the cover file fitted into W x H; false with out empty
// when none could be made.
bool encodeCoverArtJpeg(const std::string &path, int width, int height, int aspectW, int aspectH, int fitMode,
                        std::vector<uint8_t> *out);
// The same from an already composed picture.
bool encodeCoverArtJpeg(const QImage &image, int width, int height, int aspectW, int aspectH, int fitMode,
                        std::vector<uint8_t> *out);

namespace detail {
// The source cropped to the aspect, centred, scaled by the fit mode and copied
// (not blended) into an opaque black W x H RGBA8888 canvas; null for a null source.
QImage fitCoverIntoCanvas(const QImage &source, int width, int height, int aspectW, int aspectH, int fitMode);
QImage buildCoverCanvas(const std::string &path, int width, int height, int aspectW, int aspectH, int fitMode);
bool encodeCanvasJpeg(const QImage &canvas, std::vector<uint8_t> *out);
} // namespace detail

} // namespace jx
