#pragma once
// Speed curves of clips: the curve value to speed mapping, the piecewise time
// map from a clip's timeline offset to its source offset, the factory curve
// presets and a per-thread cache of built maps.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/SliceRecords.h"

namespace jx {

inline constexpr double kCurveYMin = -18.0 / 35.0; // speed 0.1
inline constexpr double kCurveYMax = 9.0 / 14.0;   // speed 10

inline constexpr int kSpeedPresetNone = 0;
inline constexpr int kSpeedPresetCustom = 1;
inline constexpr int kSpeedPresetMontage = 2;
inline constexpr int kSpeedPresetHeroTime = 3;
inline constexpr int kSpeedPresetBulletTime = 4;
inline constexpr int kSpeedPresetJumpCut = 5;
inline constexpr int kSpeedPresetFastIn = 6;
inline constexpr int kSpeedPresetFastOut = 7;

struct SpeedCurveSegment {
    int64_t sourceStartUs = 0;
    int64_t sourceLengthUs = 0;
    int64_t outputStartUs = 0;
    int64_t outputLengthUs = 0;
    double speed = 1.0;
};

struct SpeedCurveTimeMap {
    std::vector<SpeedCurveSegment> segments; // contiguous in source and output time
    int64_t sourceDurationUs = 0;
    int64_t outputDurationUs = 0; // the clip's length on the timeline
    double maxSpeed = 1.0;

    int64_t sourceUsAt(int64_t outputUs) const;
    int64_t outputUsAt(int64_t sourceUs) const;
    int segmentIndexAtOutput(int64_t outputUs) const;
    double speedAtOutput(int64_t outputUs) const;
};

SpeedCurveTimeMap buildSpeedCurveTimeMap(const std::vector<SpeedPoint> &points, int64_t sourceDurationUs);

// The map of (points, source duration) from this thread's cache, keyed by the
// key text (a slice uuid) and the source duration. The result stays valid for
// as long as the caller holds it, whatever later calls do. An empty key is
// never reused.
std::shared_ptr<const SpeedCurveTimeMap> cachedSpeedCurveTimeMap(const std::vector<SpeedPoint> &points,
                                                                 const std::string &key, int64_t sourceDurationUs);

// The source duration whose curve output is closest to the target duration.
int64_t sourceDurationForCurveOutput(const std::vector<SpeedPoint> &points, int64_t targetOutputUs);

double speedAtCurveProgress(const std::vector<SpeedPoint> &points, double progress);
double curveYFromSpeed(double speed);
double speedFromCurveY(double y);
bool speedPointsMatchPreset(int presetTag, const std::vector<SpeedPoint> &points);
const std::vector<SpeedPoint> &speedCurvePresetPoints(int presetTag);

} // namespace jx
