#pragma once
// Motion animations of clips and text items: preset tables of property
// tracks, their evaluation into an AnimationState (in, out and loop items),
// reveal edges as linear masks, and the cubic easing solver.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "project/CompositionLayer.h"

namespace jx {

enum class MotionProperty : int {
    Opacity = 0,
    Scale = 1,
    Rotation = 2,
    TranslateX = 3,
    TranslateY = 4,
    RiseReveal = 5,
    GradientReveal = 6
};

enum class AnimatorType : int {
    None = 0,
    Fade = 100,
    Blink = 101,
    ScaleUp = 200,
    ScaleDown = 201,
    Heartbeat = 202,
    Breathe = 203,
    Spin = 300,
    SpinReverse = 301,
    SpinLoopCw = 302,
    SpinLoopCcw = 303,
    Shake = 400,
    Pendulum = 401,
    SlideFromTop = 500,
    SlideFromLeft = 501,
    SlideFromBottom = 502,
    SlideFromRight = 503,
    Float = 504,
    RiseFromTop = 600,
    RiseFromLeft = 601,
    RiseFromBottom = 602,
    RiseFromRight = 603,
    GradientFromTop = 700,
    GradientFromLeft = 701,
    GradientFromBottom = 702,
    GradientFromRight = 703,
};

struct MotionTrack {
    int property = 0;
    double from = 0.0;
    double to = 0.0;
    double start = 0.0;  // fraction of the animation length
    double length = 0.0; // fraction of the animation length
    int easing = 0;      // 0 linear, 1 ease-in, 2 ease-out, 3 ease-in-out
    double pivotX = 0.0;
    double pivotY = 0.0;
    int direction = -1; // -1 none, 0 top, 1 left, 2 bottom, 3 right
};

struct BezierCurve {
    double x1, y1, x2, y2;
};

struct CaptionAnimResult {
    AnimationState state;
    std::vector<CaptionAnimUnit> units;
    CaptionAnimState sweep;
};

struct TrackValue {
    bool found = false;
    const MotionTrack *track = nullptr;
    double value = 0.0;
};

class AnimationEval {
public:
    static AnimationState evaluate(const LayerAnimator &items, int64_t localUs, int64_t durationUs);
    static void applyPreset(int type, int64_t localUs, int64_t lengthUs, AnimationState &state, bool loop);
    static void applyOut(const LayerAnimatorItem &item, int64_t localUs, int64_t durationUs, AnimationState &state);
    static std::span<const MotionTrack> presetTracks(int type);
    static TrackValue trackValueAt(int property, std::span<const MotionTrack> tracks, double localUs, double lengthUs,
                                   bool loop);
    static RevealState riseReveal(int direction, double progress);
    // The type that plays an out animation (entering types mirrored).
    static int mirrorType(int type);

    // Caption animations (CaptionAnimation.cpp).
    static CaptionAnimResult evaluateCaption(const LayerSubtitleAnimation &animation, const std::string &text,
                                             int64_t localUs, int64_t durationUs);
    static CaptionAnimUnit captionUnitState(int type, int64_t index, int64_t count, int64_t current, double fraction,
                                            uint32_t highlightColor);
    static bool subtitleAnimTypeShowsDuration(int type);
};

MaskModel maskFromReveal(const RevealState &reveal);
LayerAnimator layerAnimatorFrom(const AnimatorParameters &params);
double cubicBezierSolveT(double x, double x1, double x2);
double cubicBezierEase(double x, const BezierCurve &curve);

} // namespace jx
