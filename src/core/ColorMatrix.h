#pragma once
// The one colour convention of the whole pipeline: ITU-R BT.709 matrix,
// limited ("video") range, Y' 16..235 and Cb/Cr 16..240 around 128.
//
// Every place that turns YUV into RGB or back takes its coefficients from
// here, so a picture keeps its colours on every path:
//   - decode: the YUV draw programs (yuv420p.fs, nv12.fs and the transition
//     programs) carry the float inverse below (kDecode*);
//   - photo to YUV (convertRgbaPremulToYuv420): the float forward matrix;
//   - the blurred live-frame background (yuvFrameToBlurredRgba): the 8-bit
//     integer inverse, the same matrix in fixed point;
//   - NV12 read-back of the composed canvas: the float forward matrix;
//   - the encoder: the stream is tagged with kEncoderTag.
// Some older formulas for the background blur and the NV12 read-back used the
// BT.601 matrix; mixing the two shifts reds and greens between the preview
// and the export, so BT.601 is not used anywhere.

#include <cstdint>

namespace jx::colour {

// Luma weights of red and blue; green is what is left.
inline constexpr float kKr = 0.2126f;
inline constexpr float kKb = 0.0722f;
inline constexpr float kKg = 0.7152f;

// Forward (RGB 0..1 to Y'CbCr), single precision, limited range.
inline constexpr float kLumaScale = 219.0f;
inline constexpr float kLumaOffset = 16.0f;
inline constexpr float kChromaScale = 224.0f;
inline constexpr float kChromaOffset = 128.0f;
inline constexpr float kCbR = -0.114572f;
inline constexpr float kCbG = -0.385428f;
inline constexpr float kCbB = 0.5f;
inline constexpr float kCrR = 0.5f;
inline constexpr float kCrG = -0.454153f;
inline constexpr float kCrB = -0.045847f;

// Inverse (Y'CbCr to RGB), as the draw programs compute it on normalised
// samples: l = (y - 16/255) * 255/219, cb/cr = (c - 128/255) * 255/224.
inline constexpr float kDecodeRCr = 1.5748f;
inline constexpr float kDecodeGCb = 0.1873f;
inline constexpr float kDecodeGCr = 0.4681f;
inline constexpr float kDecodeBCb = 1.8556f;

// Inverse in 8-bit fixed point (scaled by 256): C = 298 (Y - 16),
// D = U - 128, E = V - 128; R = (C + 459 E + 128) >> 8,
// G = (C - 55 D - 136 E + 128) >> 8, B = (C + 541 D + 128) >> 8.
inline constexpr int kFixY = 298;
inline constexpr int kFixRV = 459;
inline constexpr int kFixGU = 55;
inline constexpr int kFixGV = 136;
inline constexpr int kFixBU = 541;

struct Rgb8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

inline uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One limited-range sample to RGB in fixed point.
inline Rgb8 yuvToRgb8(int y, int u, int v) {
    const int c = kFixY * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    return {clampByte((c + kFixRV * e + 128) >> 8), clampByte((c - kFixGU * d - kFixGV * e + 128) >> 8),
            clampByte((c + kFixBU * d + 128) >> 8)};
}

// Limited-range luma of r, g, b in 0..1 (before rounding).
inline float lumaOf(float r, float g, float b) { return ((kKg * g + kKr * r) + kKb * b) * kLumaScale + kLumaOffset; }
inline float cbOf(float r, float g, float b) { return (kCbR * r + kCbG * g + kCbB * b) * kChromaScale + kChromaOffset; }
inline float crOf(float r, float g, float b) { return (kCrR * r + kCrG * g + kCrB * b) * kChromaScale + kChromaOffset; }

// The stream tag of encoded video, as ITU-T H.273 code points (also FFmpeg's
// AVColorPrimaries, AVColorTransferCharacteristic, AVColorSpace values) and
// FFmpeg's AVColorRange (1: limited, "MPEG").
struct EncoderColourTag {
    int primaries = 1; // BT.709
    int transfer = 1;  // BT.709
    int matrix = 1;    // BT.709
    int range = 1;     // limited
};
inline constexpr EncoderColourTag kEncoderTag{};

} // namespace jx::colour
