#pragma once
// Small pictures of decoded frames for QML: RGB images of a chosen long side,
// PNG data URLs, single pixels for the eyedropper, and the frames of a
// library video under the pointer. No GL; any thread unless noted.

#include <cstdint>
#include <list>
#include <string>
#include <utility>

#include <QColor>
#include <QImage>
#include <QSize>
#include <QUrl>

#include "core/VideoFrameYuv420.h"

namespace jx {

class IMediaSourceCache;

// The RGB colour of one pixel of a planar 4:2:0 or NV12 frame (BT.709,
// limited range); (x, y) must lie inside the frame.
QColor yuvPixelColor(const VideoFrameYuv420 &frame, int x, int y);
// The frame as RGB888 with its long side `longSide` (nearest neighbour), or a
// null image for an empty frame.
QImage decodedFrameToRgbImage(const VideoFrameYuv420 &frame, int longSide);
// "data:image/png;base64,..." of the image, or an empty URL when PNG writing fails.
QUrl pngDataUrl(const QImage &image);

// Decoded, converted and turned frames of one library video, most recently
// used first. Used by one worker thread at a time; no lock of its own.
class ForeignFrameCache {
public:
    static constexpr int kCapacity = 48;
    static constexpr int kFitWidth = 960;
    static constexpr int kFitHeight = 540;

    // The frame of path at atUs fitted into 960 x 540 and turned upright by
    // the file's rotation; a null image when it cannot be decoded.
    QImage frameAt(IMediaSourceCache *cache, const std::string &path, int64_t atUs);
    int decodeCount() const { return decodes_; }

private:
    std::string path_;
    int rotationDeg_ = 0;
    std::list<std::pair<int64_t, QImage>> frames_;
    int decodes_ = 0;
};

} // namespace jx
