#pragma once
// What a decoded picture's samples mean, and the scaler set-up that brings
// them into the one colour convention of core/ColorMatrix.h (BT.709, limited
// range) exactly once, at the reader. Sources say what they are through their
// tags (matrix and range); untagged YUV takes the usual default by size
// (BT.601 up to 576 lines and below 1280 columns, BT.709 above); RGB and
// palette formats (GIF, PNG) are full-range RGB.

struct AVFrame;
struct SwsContext;

namespace jx {

struct SourceColour {
    int swsMatrix = 0;      // SWS_CS_* of the source's YUV (unused for RGB)
    bool fullRange = false; // 0..255 samples (JPEG range) rather than 16..235
    bool rgb = false;       // RGB or palette samples

    bool operator==(const SourceColour &o) const {
        return swsMatrix == o.swsMatrix && fullRange == o.fullRange && rgb == o.rgb;
    }
};

// From the frame's pixel format, tags and size.
SourceColour sourceColourOf(int pixelFormat, int colorspace, int colorRange, int width, int height);
SourceColour sourceColourOf(const AVFrame *frame);

// A scaler from the source (srcFormat, with its colour) to dstFormat that
// writes the convention. The ranges are given before the scaler is set up,
// so a same-format copy still converts a full-range source. Null on failure.
SwsContext *makeSourceScaler(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags,
                             const SourceColour &source);

// Sets up sws (made for this source's pixel format) to read the source as
// what it is and to write the convention: BT.709 limited range for a YUV
// target, full-range RGB for an RGB target. False when the scaler refused
// the details (it then keeps its defaults).
bool applySourceColour(SwsContext *sws, const SourceColour &source, bool targetIsYuv);

} // namespace jx
