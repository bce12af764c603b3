#pragma once
// One-off source frames for covers, freeze frames and cover previews. Every
// decode opens its own reader with software decoding (planar 4:2:0 in system
// memory), reads one frame and closes it again, so nothing here disturbs the
// preview's or playback's decoders. Re-entrant: callable on any thread.

#include <cstdint>
#include <string>

#include <QImage>

#include "project/SliceRecords.h"

namespace jx {

struct VideoFrameYuv420;

namespace cover {

// The size a video of srcW x srcH is read at to fit targetW x targetH: the
// aspect kept, both sides even and at least 2.
void fittedDecodeSize(int srcW, int srcH, int targetW, int targetH, int *outW, int *outH);

// Planar 4:2:0, limited-range BT.601 to RGB888; null for NV12, an implausible
// size, or strides and planes that do not cover the picture.
QImage yuv420ToQImageManual(const VideoFrameYuv420 &frame);

// The picture turned about its centre onto a transparent canvas of its size.
QImage rotateImageAboutCentre(const QImage &image, double degrees);

// The crop rectangle (fractions, rotated by its angle first) cut out of the
// picture; a crop within 5e-4 of the whole picture returns it unchanged.
QImage applyCropToRaw(const QImage &image, const CropRectF &crop);

// One planar 4:2:0 video frame at max(0, sourceUs) fitted into targetW x
// targetH; false on failure (logged with `who` leading the line, when given).
bool decodeVideoFrameYuv(const std::string &path, int64_t sourceUs, int targetW, int targetH, VideoFrameYuv420 *out,
                         const char *who);

// One video frame at sourceUs fitted into targetW x targetH; null on failure
// (failures are logged with `who` leading the line).
QImage decodeVideoFrame(const std::string &path, int64_t sourceUs, int targetW, int targetH, const char *who);

struct RawClipFrameRequest {
    std::string path;
    int64_t sourceUs = 0;
    bool isPhoto = false;
    int32_t width = 672;
    int32_t height = 320;
    CropRectF crop;
};

// One frame of a clip, cropped as the clip is (freeze frames).
QImage decodeRawClipFrameSync(const RawClipFrameRequest &request);

} // namespace cover
} // namespace jx
