#include "project/AnimationEval.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace jx {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

constexpr int P_OPACITY = 0, P_SCALE = 1, P_ROTATION = 2, P_TX = 3, P_TY = 4, P_RISE = 5, P_GRADIENT = 6;
constexpr int LINEAR = 0, EASE_IN = 1, EASE_OUT = 2, EASE_IN_OUT = 3;

constexpr MotionTrack track(int property, double from, double to, double start, double length, int easing,
                            int direction = -1, double pivotX = 0.0, double pivotY = 0.0) {
    return MotionTrack{property, from, to, start, length, easing, pivotX, pivotY, direction};
}

constexpr std::array kFade{track(P_OPACITY, 0, 1, 0, 1, LINEAR)};
constexpr std::array kBlink{track(P_OPACITY, 0, 1, 0, 0.4, EASE_OUT), track(P_OPACITY, 1, 1, 0.4, 0.2, LINEAR),
                            track(P_OPACITY, 1, 0, 0.6, 0.4, EASE_OUT)};
constexpr std::array kScaleUp{track(P_SCALE, 0.001, 1, 0, 1, EASE_OUT), track(P_OPACITY, 0, 1, 0, 0.85, LINEAR)};
constexpr std::array kScaleDown{track(P_SCALE, 2, 1, 0, 1, EASE_OUT), track(P_OPACITY, 0, 1, 0, 0.85, LINEAR)};
constexpr std::array kHeartbeat{
    track(P_SCALE, 1, 1.2, 0, 0.12, EASE_IN_OUT), track(P_SCALE, 1.2, 1, 0.12, 0.12, EASE_IN_OUT),
    track(P_SCALE, 1, 1.15, 0.28, 0.10, EASE_IN_OUT), track(P_SCALE, 1.15, 1, 0.38, 0.10, EASE_IN_OUT)};
constexpr std::array kBreathe{track(P_SCALE, 0.9, 1.4, 0, 0.5, EASE_IN_OUT),
                              track(P_SCALE, 1.4, 0.9, 0.5, 0.5, EASE_IN_OUT)};
constexpr std::array kSpin{track(P_ROTATION, 360, 0, 0, 1, EASE_OUT), track(P_SCALE, 0.001, 1, 0, 1, LINEAR),
                           track(P_OPACITY, 0, 1, 0, 0.85, LINEAR)};
constexpr std::array kSpinReverse{track(P_ROTATION, 0, 360, 0, 1, EASE_OUT), track(P_SCALE, 0.001, 1, 0, 1, LINEAR),
                                  track(P_OPACITY, 0, 1, 0, 0.85, LINEAR)};
constexpr std::array kSpinLoopCw{track(P_ROTATION, 360, 0, 0, 1, LINEAR)};
constexpr std::array kSpinLoopCcw{track(P_ROTATION, 0, 360, 0, 1, LINEAR)};
constexpr std::array kShake{track(P_ROTATION, 5, -5, 0, 0.5, LINEAR), track(P_ROTATION, -5, 5, 0.5, 0.5, LINEAR)};
constexpr std::array kPendulum{track(P_ROTATION, 6, -6, 0, 0.5, EASE_IN_OUT, -1, 0, 5),
                               track(P_ROTATION, -6, 6, 0.5, 0.5, EASE_IN_OUT, -1, 0, 5)};
constexpr std::array kSlideFromTop{track(P_TY, 0.5, 0, 0, 1, EASE_OUT), track(P_OPACITY, 0, 1, 0, 0.85, LINEAR)};
constexpr std::array kSlideFromLeft{track(P_TX, -0.5, 0, 0, 1, EASE_OUT), track(P_OPACITY, 0, 1, 0, 0.85, LINEAR)};
constexpr std::array kSlideFromBottom{track(P_TY, -0.5, 0, 0, 1, EASE_OUT), track(P_OPACITY, 0, 1, 0, 0.85, LINEAR)};
constexpr std::array kSlideFromRight{track(P_TX, 0.5, 0, 0, 1, EASE_OUT), track(P_OPACITY, 0, 1, 0, 0.85, LINEAR)};
constexpr std::array kFloat{track(P_TY, 0.12, -0.12, 0, 0.5, EASE_IN_OUT),
                            track(P_TY, -0.12, 0.12, 0.5, 0.5, EASE_IN_OUT)};
constexpr std::array kRise0{track(P_RISE, 0, 1, 0, 1, EASE_OUT, 0)};
constexpr std::array kRise1{track(P_RISE, 0, 1, 0, 1, EASE_OUT, 1)};
constexpr std::array kRise2{track(P_RISE, 0, 1, 0, 1, EASE_OUT, 2)};
constexpr std::array kRise3{track(P_RISE, 0, 1, 0, 1, EASE_OUT, 3)};
constexpr std::array kGradient0{track(P_GRADIENT, 0, 1, 0, 1, EASE_IN_OUT, 0)};
constexpr std::array kGradient1{track(P_GRADIENT, 0, 1, 0, 1, EASE_IN_OUT, 1)};
constexpr std::array kGradient2{track(P_GRADIENT, 0, 1, 0, 1, EASE_IN_OUT, 2)};
constexpr std::array kGradient3{track(P_GRADIENT, 0, 1, 0, 1, EASE_IN_OUT, 3)};

BezierCurve easingCurve(int easing) {
    switch (easing) {
    case EASE_IN: return {0.42, 0.0, 1.0, 1.0};
    case EASE_OUT: return {0.0, 0.0, 0.58, 1.0};
    default: return {0.42, 0.0, 0.58, 1.0};
    }
}

double bezierX(double t, double x1, double x2) {
    const double u = 1.0 - t;
    return 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t;
}

bool isDoubledLoop(int type) { return type == 203 || type == 400 || type == 401 || type == 504; }

int64_t micros(double seconds) { return std::llround(seconds * 1000000.0); }

} // namespace

double cubicBezierSolveT(double x, double x1, double x2) {
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bezierX(t, x1, x2) - x;
        if (std::abs(err) < 1e-6) return t;
        const double u = 1.0 - t;
        const double d = 3 * u * u * x1 + 6 * u * t * (x2 - x1) + 3 * t * t * (1 - x2);
        if (std::abs(d) < 1e-6) {
            break;
        }
        t -= err / d;
        if (t < 0.0 || t > 1.0) {
            break;
        }
    }
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (x > bezierX(mid, x1, x2))
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2.0;
}

double cubicBezierEase(double x, const BezierCurve &c) {
    const double t = cubicBezierSolveT(std::clamp(x, 0.0, 1.0), c.x1, c.x2);
    const double u = 1.0 - t;
    return 3 * u * u * t * c.y1 + 3 * u * t * t * c.y2 + t * t * t;
}

std::span<const MotionTrack> AnimationEval::presetTracks(int type) {
    switch (type) {
    case 100: return kFade;
    case 101: return kBlink;
    case 200: return kScaleUp;
    case 201: return kScaleDown;
    case 202: return kHeartbeat;
    case 203: return kBreathe;
    case 300: return kSpin;
    case 301: return kSpinReverse;
    case 302: return kSpinLoopCw;
    case 303: return kSpinLoopCcw;
    case 400: return kShake;
    case 401: return kPendulum;
    case 500: return kSlideFromTop;
    case 501: return kSlideFromLeft;
    case 502: return kSlideFromBottom;
    case 503: return kSlideFromRight;
    case 504: return kFloat;
    case 600: return kRise0;
    case 601: return kRise1;
    case 602: return kRise2;
    case 603: return kRise3;
    case 700: return kGradient0;
    case 701: return kGradient1;
    case 702: return kGradient2;
    case 703: return kGradient3;
    default: return {};
    }
}

int AnimationEval::mirrorType(int type) {
    switch (type) {
    case 200: return 201;
    case 201: return 200;
    case 300: return 301;
    case 301: return 300;
    case 500: return 502;
    case 502: return 500;
    case 501: return 503;
    case 503: return 501;
    case 600: return 602;
    case 602: return 600;
    case 601: return 603;
    case 603: return 601;
    case 700: return 702;
    case 702: return 700;
    case 701: return 703;
    case 703: return 701;
    default: return type;
    }
}

TrackValue AnimationEval::trackValueAt(int property, std::span<const MotionTrack> tracks, double t, double n,
                                       bool loop) {
    const MotionTrack *first = nullptr;
    const MotionTrack *last = nullptr;
    for (const MotionTrack &tr : tracks) {
        if (tr.property != property) continue;
        if (!first) first = &tr;
        last = &tr;
        const double len = n * tr.length;
        const double st = n * tr.start;
        if (len > 0.0 && st <= t && t < st + len) {
            const double p = std::clamp((t - st) / len, 0.0, 1.0);
            const double e = tr.easing == LINEAR ? p : cubicBezierEase(p, easingCurve(tr.easing));
            return {true, &tr, tr.from + (tr.to - tr.from) * e};
        }
    }
    if (first && !loop) {
        if (t < n * first->start) return {true, first, first->from};
        return {true, last, last->to};
    }
    return {};
}

RevealState AnimationEval::riseReveal(int direction, double x) {
    RevealState r;
    r.enabled = true;
    switch (direction) {
    case 0:
        r.inverted = true;
        r.centerY = 1.0 - x;
        r.offsetY = -(1.0 - x);
        break;
    case 1:
        r.angleDeg = -90.0;
        r.inverted = true;
        r.centerX = 1.0 - x;
        r.offsetX = 1.0 - x;
        break;
    case 2:
        r.centerY = x;
        r.offsetY = 1.0 - x;
        break;
    case 3:
        r.angleDeg = -90.0;
        r.centerX = x;
        r.offsetX = -(1.0 - x);
        break;
    default: r.enabled = false; break;
    }
    return r;
}

void AnimationEval::applyPreset(int type, int64_t localUs, int64_t lengthUs, AnimationState &s, bool loop) {
    const std::span<const MotionTrack> tracks = presetTracks(type);
    bool handled[7] = {};
    for (const MotionTrack &tr : tracks) {
        if (tr.property < 0 || tr.property > 6 || handled[tr.property]) continue;
        handled[tr.property] = true;
        const TrackValue v =
            trackValueAt(tr.property, tracks, static_cast<double>(localUs), static_cast<double>(lengthUs), loop);
        if (!v.found) continue;
        switch (tr.property) {
        case P_OPACITY: s.opacity *= v.value; break;
        case P_SCALE: s.scale *= v.value; break;
        case P_ROTATION:
            s.rotationDeg -= v.value;
            s.pivotX = v.track->pivotX;
            s.pivotY = v.track->pivotY;
            break;
        case P_TX: s.translateX += v.value; break;
        case P_TY: s.translateY += v.value; break;
        case P_RISE: s.reveal = riseReveal(v.track->direction, v.value); break;
        case P_GRADIENT: {
            RevealState r;
            r.enabled = true;
            r.feather = 0.1;
            const double w = v.value * 1.1 - 0.1;
            switch (v.track->direction) {
            case 0: r.centerY = w; break;
            case 1:
                r.centerX = w;
                r.angleDeg = -90.0;
                break;
            case 2:
                r.centerY = 1.0 - w;
                r.inverted = true;
                break;
            case 3:
                r.centerX = 1.0 - w;
                r.angleDeg = -90.0;
                r.inverted = true;
                break;
            default: r.enabled = false; break;
            }
            s.reveal = r;
            break;
        }
        default: break;
        }
    }
}

void AnimationEval::applyOut(const LayerAnimatorItem &item, int64_t c, int64_t d, AnimationState &s) {
    if (item.type == 0 || !(item.interval > 0.0)) return;
    const int64_t n = std::min(micros(item.interval), d);
    if (n < 1) return;
    const int64_t b = d - n;
    if (c < b || c > d) return;
    const int64_t k = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(n) * 0.92));
    const int64_t o = std::max<int64_t>(0, b + k - c);
    applyPreset(mirrorType(item.type), o, k, s, false);
}

AnimationState AnimationEval::evaluate(const LayerAnimator &items, int64_t localUs, int64_t d) {
    AnimationState s;
    if (d < 1) return s;
    const int64_t c = std::clamp<int64_t>(localUs, 0, d);
    const LayerAnimatorItem &overall = items.overallItem;
    if (overall.type != 0 && overall.interval > 0.0 && c < d) {
        int64_t p = micros(overall.interval);
        if (p >= 1) {
            if (isDoubledLoop(overall.type)) p *= 2;
            applyPreset(overall.type, c % p, p, s, true);
        }
    }
    const LayerAnimatorItem &in = items.inItem;
    if (in.type != 0 && in.interval > 0.0) {
        const int64_t n = std::min(micros(in.interval), d);
        if (n >= 1 && c < n) applyPreset(in.type, c, n, s, false);
    }
    applyOut(items.outItem, c, d, s);
    return s;
}

MaskModel maskFromReveal(const RevealState &r) {
    MaskModel m;
    if (!r.enabled) return m;
    m.type = 1;
    m.centerX = r.centerX;
    m.centerY = r.centerY;
    m.rotation = r.angleDeg * kDegToRad;
    m.spread = r.feather;
    m.isForward = r.inverted;
    m.fromAnimation = true;
    return m;
}

LayerAnimator layerAnimatorFrom(const AnimatorParameters &params) {
    LayerAnimator a;
    a.inItem = {params.inItem.type, params.inItem.interval};
    a.outItem = {params.outItem.type, params.outItem.interval};
    a.overallItem = {params.overallItem.type, params.overallItem.interval};
    return a;
}

void CompositionLayer::applyRevealMask(const RevealState &reveal) {
    if (!reveal.enabled) return;
    if (mask.type == kMaskTypeNone)
        mask = maskFromReveal(reveal);
    else
        revealMask = maskFromReveal(reveal);
}

void CompositionLayer::applyAnimatorsAt(int64_t timelineUs) {
    if (animator.isEmpty()) return;
    const AnimationState s = AnimationEval::evaluate(animator, timelineUs - startUs, endUs - startUs);
    animationState = s;
    opacity = static_cast<float>(opacity * s.opacity);
    applyRevealMask(s.reveal);
}

} // namespace jx
