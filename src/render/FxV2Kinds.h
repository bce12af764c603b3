#pragma once
// Pieces of the effect-script binding that depend on no GL state: the kind
// numbers, the per-frame shake offset, the scan-line direction, the Gaussian
// sigma of a blur size, and the process-wide warn-once reports.

#include <cstdint>
#include <string>

namespace jx {

enum FxV2Kind : int {
    kFxUnknown = 0,
    kFxTransform = 1,
    kFxColorSeparation = 2,
    kFxScanLineJitter = 3,
    kFxNoise = 4,
    kFxMonoNoise = 5,
    kFxSplit = 6,
    kFxMask = 7,
    kFxImage = 8,
    kFxAdjustment = 9,
    kFxGaussianBlur = 10,
    kFxFilter = 11,
    kFxFilterAdjust = 12,
    kFxShake = 13,
    kFxZoomBlur = 14,
};

struct ShakeOffset {
    float x = 0.0f;
    float y = 0.0f;
};

// The shake of the frame fps x time falls in: a hash of the frame number, so
// it changes fps times a second and repeats for the same time. Zero without
// amplitude (intensityScale x intensity) or frame rate.
ShakeOffset fxV2ShakeOffset(float fps, float intensityScale, float intensity, float timeSeconds);

// 0 for horizontal lines, 1 for vertical: the nearest multiple of 90 degrees,
// halves away from zero, keeping its lowest bit.
int fxV2ScanLineDirection(float angleDegrees);

// Sigma of the Gaussian-blur kind; below kFxV2MinSigma the kind passes through.
inline float fxV2GaussianSigma(float blurSize) { return 0.53f * blurSize; }
inline constexpr float kFxV2MinSigma = 0.1f;

// The filter id of the filter kind: "id" rounded half away from zero.
int64_t fxV2FilterId(float idParam);

// One warning per filter id for the whole process (safe from several threads).
void warnFxV2MissingFilterOnce(int64_t filterId);
// One warning for the whole process that transform rotation is ignored.
void warnFxV2RotationUnsupportedOnce();

// The folder of the built-in filters beside the executable ("filters"), else
// the first "resources/filters" in it or one of its three nearest ancestors;
// empty when none. The second form searches from a given folder.
std::string locateFiltersBundleDir();
std::string locateFiltersBundleDirFrom(const std::string &applicationDir);

} // namespace jx
