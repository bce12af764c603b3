// Basic effect curves, easing, timing and matrices.

#include "render/fx/BasicFx.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace jx {

namespace {

using P = BasicFxCurvePoint;

// ---- Easing curves -------------------------------------------------------

struct EaseCurveRow {
    int32_t key;
    int32_t first;
    int32_t count;
};

constexpr EaseSegment kEaseSegments[] = {
    // 1
    {0, 0, 0.42f, 1, 1, 1, 1, 1},
    // 2
    {0, 0, 0.6f, 0.54f, 0.29f, 0.87f, 1, 1},
    // 3
    {0, 0, 0.42f, 0, 0.58f, 1, 1, 1},
    // 10007
    {0, 0, 0.5f, 0.15f, 0.85f, 0.5f, 1, 1},
    // 10009
    {0, 0, 0.5f, 0, 0.65f, 0.1f, 1, 1},
    // 10011
    {0, 0, 0, 1, 0, 1, 1, 1},
    // 10024
    {0, 0, 0.118333f, 0, 0.14463f, 1.24213f, 0.262963f, 1.24213f},
    {0.262963f, 1.24213f, 0.47463f, 1.24213f, 0.521667f, 0.895884f, 0.733333f, 0.895884f},
    {0.733333f, 0.895884f, 0.853333f, 0.895884f, 0.88f, 1, 1, 1},
    // 10025
    {0, 0, 0.1025f, 0, 0.125278f, 1.25797f, 0.227778f, 1.25797f},
    {0.227778f, 1.25797f, 0.331944f, 1.25797f, 0.355093f, 0.886957f, 0.459259f, 0.886957f},
    {0.459259f, 0.886957f, 0.575926f, 0.886957f, 0.601852f, 1.11014f, 0.718518f, 1.11014f},
    {0.718518f, 1.11014f, 0.845185f, 1.11014f, 0.873333f, 1, 1, 1},
    // 10026
    {0, 0, 0.0608333f, 0, 0.0743519f, 1.26087f, 0.135185f, 1.26087f},
    {0.135185f, 1.26087f, 0.215185f, 1.26087f, 0.232963f, 0.837681f, 0.312963f, 0.837681f},
    {0.312963f, 0.837681f, 0.401296f, 0.837681f, 0.420926f, 1.10145f, 0.509259f, 1.10145f},
    {0.509259f, 1.10145f, 0.600093f, 1.10145f, 0.620278f, 0.918841f, 0.711111f, 0.918841f},
    {0.711111f, 0.918841f, 0.841111f, 0.918841f, 0.87f, 1, 1, 1},
};

constexpr EaseCurveRow kEaseCurves[] = {
    {1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {10007, 3, 1}, {10009, 4, 1}, {10011, 5, 1},
    {10024, 6, 3}, {10025, 9, 4}, {10026, 13, 5},
};

const EaseCurveRow *easeCurveRow(int32_t key) {
    if (key == 0) return nullptr;
    for (const EaseCurveRow &row : kEaseCurves)
        if (row.key == key) return &row;
    return nullptr;
}

float bezier(float a, float b, float c, float d, float t) {
    const float u = 1.0f - t;
    return u * u * u * a + 3.0f * u * u * t * b + 3.0f * u * t * t * c + t * t * t * d;
}

float bezierDerivative(float a, float b, float c, float d, float t) {
    const float u = 1.0f - t;
    return 3.0f * u * u * (b - a) + 6.0f * u * t * (c - b) + 3.0f * t * t * (d - c);
}

// The segment of an easing curve that covers x (already clamped to [0, 1]).
const EaseSegment &easeSegmentAt(const EaseCurveRow &row, float x) {
    for (int32_t i = 0; i < row.count; ++i) {
        const EaseSegment &s = kEaseSegments[row.first + i];
        if (s.p3x >= x) return s;
    }
    return kEaseSegments[row.first + row.count - 1];
}

// ---- Preset curves --------------------------------------------------------

constexpr P kPan12[] = {{0, 1.2f, 0}, {1, 1.2f, 0}};
constexpr P kHalf[] = {{0, 0.5f, 0}};
constexpr P kZero[] = {{0, 0, 0}};
constexpr P kOne[] = {{0, 1, 0}};
constexpr P kRise[] = {{0, 0, 0}, {1, 1, 0}};
constexpr P kFall[] = {{0, 1, 0}, {1, 0, 0}};
constexpr P kZoomIn[] = {{0, 1, 0}, {1, 1.2f, 0}};
constexpr P kZoomOut[] = {{0, 1.2f, 0}, {1, 1, 0}};

constexpr P k210x[] = {{0, 0.5f, 0}, {0.32967f, 0.5f, 0}, {0.747253f, 0.500023f, 10009}, {1, 0.503584f, 0}};
constexpr P k210y[] = {{0, 0.5f, 0}, {0.32967f, 0.5f, 0}, {0.747253f, 0.502935f, 10009}, {1, 0.958599f, 0}};
constexpr P k210r[] = {{0, -0.25f, 0}, {0.164835f, -0.0167151f, 0}, {0.32967f, 0, 3}};

constexpr P k211x[] = {{0, 0.5f, 0},          {0.0769231f, 0.496416f, 3}, {0.164835f, 0.498208f, 3},
                       {0.32967f, 0.5f, 0},   {0.659341f, 0.500061f, 0},  {1, 0.5f, 0}};
constexpr P k211y[] = {{0, -0.0127389f, 0},   {0.0769231f, 0.353325f, 3}, {0.164835f, 0.456969f, 3},
                       {0.32967f, 0.5f, 0},   {0.659341f, 0.501476f, 0},  {1, 0.5f, 0}};
constexpr P k211r[] = {{0, 0, 0}, {0.659341f, 0, 1}, {1, -0.25f, 1}};

constexpr P k212s[] = {{0, 1, 0}, {0.659341f, 1, 10011}, {1, 0.48f, 10009}};
constexpr P k212xy[] = {{0, 0.5f, 0}, {0.164835f, 0.5f, 0}, {0.32967f, 0.5f, 3}, {0.659341f, 0.5f, 0}, {1, 0.5f, 0}};
constexpr P k212r[] = {{0, 0.25f, 0}, {0.164835f, 0.0261628f, 10007}, {0.32967f, 0, 3}};

constexpr P k213s[] = {{0, 1.66f, 0}, {0.164835f, 1.02f, 0}};
constexpr P k213xy[] = {{0, 0.5f, 0}, {0.164835f, 0.5f, 3}, {0.32967f, 0.5f, 0}, {1, 0.5f, 0}};
constexpr P k213r[] = {{0, 0, 0}, {0.659341f, 0, 0}, {0.813187f, 0.0406977f, 0}, {1, 0.25f, 0}};

constexpr P k214x[] = {{0, 1.08915f, 0},
                       {0.164835f, 0.580187f, 0},
                       {0.32967f, 0.5f, 0},
                       {0.703297f, 0.500004f, 10009},
                       {1, 0.501792f, 10009}};
constexpr P k214y[] = {{0, 0.503185f, 0},
                       {0.164835f, 0.5f, 0},
                       {0.32967f, 0.5f, 0},
                       {0.703297f, 0.501047f, 10009},
                       {1, 0.987261f, 10009}};
constexpr P kDropR[] = {{0, 0.00212309f, 0}};

constexpr P k215x[] = {{0, 0.0067109f, 0},
                       {0.159664f, 0.510295f, 0},
                       {0.327731f, 0.5f, 0},
                       {0.697479f, 0.500004f, 10009},
                       {1, 0.501792f, 10009}};
constexpr P k215y[] = {{0, 0.496815f, 0},
                       {0.159664f, 0.493631f, 0},
                       {0.327731f, 0.5f, 0},
                       {0.697479f, 0.501047f, 10009},
                       {1, 0.987261f, 10009}};

constexpr P k216x[] = {{0, 0.492927f, 0},
                       {0.164835f, 0.500095f, 0},
                       {0.318681f, 0.5f, 10011},
                       {0.659341f, 0.5f, 0},
                       {1, 0.0716846f, 10009}};
constexpr P k216y[] = {{0, -0.103293f, 0},
                       {0.164835f, 0.42537f, 0},
                       {0.318681f, 0.5f, 10011},
                       {0.659341f, 0.5f, 0},
                       {1, 0.506369f, 10009}};

constexpr P k217x[] = {{0, 0.492927f, 0},
                       {0.159664f, 0.500095f, 0},
                       {0.310924f, 0.5f, 10011},
                       {0.655462f, 0.5f, 0},
                       {1, 1.00358f, 10009}};
constexpr P k217y[] = {{0, -0.103293f, 0},
                       {0.159664f, 0.42537f, 0},
                       {0.310924f, 0.5f, 10011},
                       {0.655462f, 0.5f, 0},
                       {1, 0.503185f, 10009}};

constexpr P k218s[] = {{0, 2, 0},          {0.164835f, 1.13f, 0}, {0.32967f, 1, 0},
                       {0.659341f, 1, 3},  {0.824176f, 1.07f, 0}, {1, 2, 0}};

constexpr P k219s[] = {{0, 1.64f, 0}, {0.164835f, 1, 0}, {0.659341f, 1, 0}, {1, 2, 3}};
constexpr P k219x[] = {{0, 0.0500458f, 0}, {0.164835f, 0.48553f, 0}, {0.659341f, 0.48553f, 10011}, {1, 0.48553f, 0}};
constexpr P k219y[] = {
    {0, 0.392641f, 0}, {0.164835f, 0.488183f, 0}, {0.659341f, 0.488183f, 10011}, {1, 0.488183f, 0}};
constexpr P k219r[] = {{0, 0.0797674f, 0}, {0.164835f, -0.0277907f, 10024}, {0.32967f, 0, 0}};

constexpr P k220x[] = {{0, 0.379455f, 0}, {1, 0.5f, 10024}};
constexpr P k220y[] = {{0, 0.865828f, 0}, {1, 0.5f, 10024}};
constexpr P k220r[] = {{0, 0, 0},
                       {0.111111f, 0.0575916f, 0},
                       {0.277778f, -0.0247601f, 10007},
                       {0.611111f, 0.01f, 10007},
                       {1, 0, 10007}};

constexpr P k221s[] = {{0, 0.6f, 0}, {0.35f, 1, 10011}};
constexpr P k221x[] = {{0, 0.501792f, 0}, {1, 0.5f, 10025}};
constexpr P k221y[] = {{0, 0.317204f, 0}, {1, 0.5f, 10025}};

constexpr P k222x[] = {{0, 0.5f, 0}, {1, 0.5f, 10026}};
constexpr P k222y[] = {{0, 0.0997268f, 0}, {1, 0.5f, 10026}};
constexpr P k222r[] = {{0, -0.0595238f, 0}, {1, 0, 10025}};

constexpr P k223x[] = {{0, 0.756813f, 0}, {1, 0.5f, 10024}};
constexpr P k223y[] = {{0, 0.5f, 0}, {1, 0.5f, 10024}};
constexpr P k223r[] = {{0, 0.04f, 0}, {1, 0, 10024}};

constexpr P k224x[] = {{0, 0.376344f, 0}, {1, 0.5f, 10024}};
constexpr P k224y[] = {{0, 0.614695f, 0}, {1, 0.5f, 10024}};
constexpr P k224r[] = {{0, -0.168605f, 0}, {1, 0, 10025}};

constexpr P k225x[] = {{0, 1.49895f, 0}, {0.888889f, 0.480603f, 10009}, {1, -0.498952f, 0}};
constexpr P k225y[] = {{0, 0.5f, 0}, {0.888889f, 0.5f, 10009}, {1, 0.5f, 0}};

constexpr P k226x[] = {{0, 0.121864f, 0}, {1, 0.5f, 10024}};
constexpr P k226y[] = {{0, 0.535842f, 0}, {1, 0.5f, 10024}};
constexpr P k226r[] = {{0, 0.0523256f, 0}, {1, 0, 10025}};

constexpr P k227s[] = {{0, 2, 0},
                       {0.0769231f, 1.60163f, 0},
                       {0.179487f, 1.30081f, 0},
                       {0.25641f, 1.1626f, 0},
                       {0.358974f, 1.08943f, 0},
                       {0.435897f, 1.04878f, 0},
                       {0.538462f, 1.02439f, 0},
                       {0.615385f, 1.01626f, 0},
                       {0.974359f, 1, 0}};
constexpr P k227x[] = {{0, 0.497159f, 0},
                       {0.128205f, 0.495843f, 0},
                       {0.25641f, 0.494527f, 0},
                       {0.410256f, 0.494527f, 0},
                       {0.538462f, 0.495843f, 0},
                       {0.666667f, 0.495843f, 0},
                       {0.794872f, 0.495843f, 0},
                       {0.948718f, 0.5f, 0}};
constexpr P k227y[] = {{0, 0.340909f, 0},
                       {0.128205f, 0.516142f, 0},
                       {0.25641f, 0.574553f, 0},
                       {0.410256f, 0.488105f, 0},
                       {0.538462f, 0.457731f, 0},
                       {0.666667f, 0.485768f, 0},
                       {0.794872f, 0.495114f, 0},
                       {0.948718f, 0.5f, 0}};
constexpr P k227r[] = {{0, 0.0276074f, 0}, {0.179487f, -0.0141104f, 0}, {0.358974f, 0.010634f, 0}, {0.589744f, 0, 0}};

constexpr P k228s[] = {{0, 1, 0}, {0.533333f, 1.00251f, 10009}, {1, 2, 10009}};

constexpr P k229x[] = {{0, 0.5f, 0}, {1, 0.5f, 10024}};
constexpr P k229y[] = {{0, 0.718029f, 0}, {1, 0.5f, 10024}};

constexpr P k230x[] = {{0, 0.5f, 0}, {1, 0.5f, 10025}};
constexpr P k230y[] = {{0, -0.0215054f, 0}, {1, 0.5f, 10025}};
constexpr P k230r[] = {{0, 0.101744f, 0}, {1, 0, 10024}};

constexpr P k231s[] = {{0, 0.433566f, 0}, {0.0869565f, 0.750583f, 0}, {1, 1.00368f, 10011}};

constexpr P k232s[] = {{0, 1, 0}, {0.709677f, 1.19f, 0}, {1, 1.62f, 3}};
constexpr P k232x[] = {{0, 0.5f, 0}, {0.483871f, 0.5f, 0}, {0.709677f, 0.317204f, 0}, {1, 0.596774f, 10009}};
constexpr P k232y[] = {{0, 0.5f, 0}, {0.483871f, 0.5f, 0}, {0.709677f, 0.501792f, 0}, {1, 0.498208f, 10009}};
constexpr P k232r[] = {
    {0, -0.156977f, 0}, {0.483871f, -0.0219767f, 0}, {0.709677f, -0.0219767f, 3}, {1, 0, 3}};

constexpr P k233s[] = {{0, 1.87f, 0}, {0.322581f, 1.1f, 0}};
constexpr P k233x[] = {{0, 0.883513f, 0}, {0.322581f, 0.355469f, 0}, {0.645161f, 0.499092f, 0}, {1, 0.5f, 0}};
constexpr P k233y[] = {{0, 0.560316f, 0}, {0.322581f, 0.49358f, 0}, {0.645161f, 0.471245f, 0}, {1, 0.5f, 0}};
constexpr P k233r[] = {{0, 0, 0}, {0.322581f, -0.00872093f, 3}, {0.645161f, -0.0348837f, 0}, {1, -0.168605f, 0}};

// Hinge swings: the turn of each half, about the left or right edge.
constexpr P kHingeOpen[] = {{0, 0.125f, 0}, {1, 0, 10011}};
constexpr P kHingeClose[] = {{0, 0, 0}, {1, 0.125f, 10009}};
constexpr float kHingeBlurFirst = 0.7591036558f;
constexpr float kHingeBlurSecond = 0.5f;

constexpr BasicFxColorPoint kFlashBlack[] = {{0, 0x00000000u, 0}, {0.5f, 0x000000FFu, 0}, {1, 0x00000000u, 10009}};
constexpr BasicFxColorPoint kFlashWhite[] = {{0, 0xFFFFFF00u, 0}, {0.5f, 0xFFFFFFFFu, 0}, {1, 0xFFFFFF00u, 10009}};

struct Channel {
    const P *points = nullptr;
    int32_t count = 0;
    template <std::size_t N>
    constexpr Channel(const P (&a)[N]) : points(a), count(int32_t(N)) {}
    constexpr Channel() = default;
};

struct PresetRow {
    int32_t code;
    float blurStrength;
    Channel scale, x, y, rotation;
};

const PresetRow kPresets[] = {
    {200, 0, kPan12, kHalf, kFall, {}},
    {201, 0, kPan12, kHalf, kRise, {}},
    {202, 0, kPan12, kRise, kHalf, {}},
    {203, 0, kPan12, kFall, kHalf, {}},
    {204, 0, kZoomIn, kHalf, kHalf, {}},
    {205, 0, kZoomOut, kHalf, kHalf, {}},
    {210, 0.563025f, kOne, k210x, k210y, k210r},
    {211, 0.686275f, kOne, k211x, k211y, k211r},
    {212, 0.781513f, k212s, k212xy, k212xy, k212r},
    {213, 0.691877f, k213s, k213xy, k213xy, k213r},
    {214, 0.72549f, kOne, k214x, k214y, kDropR},
    {215, 0.72549f, kOne, k215x, k215y, kDropR},
    {216, 0.9f, kOne, k216x, k216y, kZero},
    {217, 0.9f, kOne, k217x, k217y, kZero},
    {218, 0.663866f, k218s, kHalf, kHalf, kZero},
    {219, 0.591036f, k219s, k219x, k219y, k219r},
    {220, 0.366053f, kOne, k220x, k220y, k220r},
    {221, 0.371429f, k221s, k221x, k221y, kZero},
    {222, 0.5f, kOne, k222x, k222y, k222r},
    {223, 0.304703f, kOne, k223x, k223y, k223r},
    {224, 0.215686f, kOne, k224x, k224y, k224r},
    {225, 0.309589f, kOne, k225x, k225y, kZero},
    {226, 0.238095f, kOne, k226x, k226y, k226r},
    {227, 0.0f, k227s, k227x, k227y, k227r},
    {228, 0.228986f, k228s, kHalf, kHalf, kZero},
    {229, 0.5f, kOne, k229x, k229y, kZero},
    {230, 0.294118f, kOne, k230x, k230y, k230r},
    {231, 0.258427f, k231s, kHalf, kHalf, kZero},
    {232, 0.226891f, k232s, k232x, k232y, k232r},
    {233, 0.103641f, k233s, k233x, k233y, k233r},
};

const PresetRow *presetRow(int32_t code) {
    for (const PresetRow &row : kPresets)
        if (row.code == code) return &row;
    return nullptr;
}

} // namespace

// ---- Easing ------------------------------------------------------------------

float cubicBezierSolveT(const EaseSegment &s, float x) {
    if (s.p3x - s.p0x <= 0.000001f) return 0.0f;
    float t = std::clamp((x - s.p0x) / (s.p3x - s.p0x), 0.0f, 1.0f);
    for (int round = 0; round < 8; ++round) {
        const float f = bezier(s.p0x, s.p1x, s.p2x, s.p3x, t) - x;
        if (std::fabs(f) < 0.000001f) return t;
        const float d = bezierDerivative(s.p0x, s.p1x, s.p2x, s.p3x, t);
        if (std::fabs(d) < 0.000001f) break;
        t = std::clamp(t - f / d, 0.0f, 1.0f);
    }
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 32; ++i) {
        const float mid = (lo + hi) / 2.0f;
        if (x > bezier(s.p0x, s.p1x, s.p2x, s.p3x, mid)) lo = mid;
        else hi = mid;
    }
    return (lo + hi) / 2.0f;
}

float easeCurve(int32_t key, float x) {
    const EaseCurveRow *row = easeCurveRow(key);
    if (!row) return x;
    const float xc = std::clamp(x, 0.0f, 1.0f);
    const EaseSegment &s = easeSegmentAt(*row, xc);
    const float t = cubicBezierSolveT(s, xc);
    return bezier(s.p0y, s.p1y, s.p2y, s.p3y, t);
}

float easeCurveSlope(int32_t key, float x) {
    const EaseCurveRow *row = easeCurveRow(key);
    if (!row) return 1.0f;
    const float xc = std::clamp(x, 0.0f, 1.0f);
    const EaseSegment &s = easeSegmentAt(*row, xc);
    const float t = cubicBezierSolveT(s, xc);
    const float dxdt = bezierDerivative(s.p0x, s.p1x, s.p2x, s.p3x, t);
    const float dydt = bezierDerivative(s.p0y, s.p1y, s.p2y, s.p3y, t);
    if (std::fabs(dxdt) < 0.0001f) return 1.0f;
    return dydt / dxdt;
}

namespace {

float mix(float a, float b, float e) { return a + (b - a) * e; }

std::array<float, 4> mix(const std::array<float, 4> &a, const std::array<float, 4> &b, float e) {
    return {mix(a[0], b[0], e), mix(a[1], b[1], e), mix(a[2], b[2], e), mix(a[3], b[3], e)};
}

// A keyframed value at p: held before the first and after the last point,
// else eased from the previous point by the easing of the segment's end.
template <class Point, class Value, class Read>
Value keyframeValue(const Point *points, int32_t count, float p, Value none, Read read) {
    if (!points || count < 1) return none;
    if (p <= points[0].t) return read(points[0]);
    if (count == 1 || p >= points[count - 1].t) return read(points[count - 1]);
    for (int32_t i = 1; i < count; ++i) {
        if (p > points[i].t) continue;
        const Point &a = points[i - 1], &b = points[i];
        const float span = b.t - a.t;
        if (span <= 0.0f) return read(b);
        return mix(read(a), read(b), easeCurve(b.easeKey, (p - a.t) / span));
    }
    return read(points[count - 1]);
}

} // namespace

// ---- Curves ------------------------------------------------------------------

float basicFxCurveValue(const BasicFxCurvePoint *points, int32_t count, float p) {
    return keyframeValue(points, count, p, 0.0f, [](const BasicFxCurvePoint &k) { return k.value; });
}

float basicFxCurveSlope(const BasicFxCurvePoint *points, int32_t count, float p) {
    if (!points || count < 2 || p < points[0].t || p >= points[count - 1].t) return 0.0f;
    for (int32_t i = 1; i < count; ++i) {
        if (!(p < points[i].t)) continue;
        const BasicFxCurvePoint &a = points[i - 1], &b = points[i];
        const float span = b.t - a.t;
        if (span <= 0.0f) return 0.0f;
        return (b.value - a.value) / span * easeCurveSlope(b.easeKey, (p - a.t) / span);
    }
    return 0.0f;
}

std::array<float, 4> interpolateColorKeyframes(const BasicFxColorPoint *points, int32_t count, float p) {
    return keyframeValue(points, count, p, std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f},
                         [](const BasicFxColorPoint &k) {
                             const uint32_t c = k.color;
                             return std::array<float, 4>{
                                 float((c >> 24) & 0xFFu) / 255.0f, float((c >> 16) & 0xFFu) / 255.0f,
                                 float((c >> 8) & 0xFFu) / 255.0f, float(c & 0xFFu) / 255.0f};
                         });
}

// ---- Presets -----------------------------------------------------------------

BasicFxCurves basicFxCurvesFor(int32_t code) {
    const PresetRow *row = presetRow(code);
    if (!row) return {};
    return {row->scale.points, row->scale.count, row->x.points,        row->x.count,
            row->y.points,     row->y.count,     row->rotation.points, row->rotation.count};
}

BasicFxState basicFxTransformAt(int32_t code, float progress) {
    const float a = std::clamp(progress, 0.0f, 1.0f);
    BasicFxState st;
    if (code == 234 || code == 235) {
        const bool firstHalf = a < 0.5f;
        const float b = firstHalf ? 2.0f * a : 2.0f * (a - 0.5f);
        const bool leftEdge = firstHalf == (code == 234);
        const Channel curve = firstHalf ? Channel(kHingeOpen) : Channel(kHingeClose);
        st.x = leftEdge ? 0.0f : 1.0f;
        st.rotation = basicFxCurveValue(curve.points, curve.count, b);
        st.dRotation = basicFxCurveSlope(curve.points, curve.count, b);
        st.pivotX = st.x;
        st.blurStrength = firstHalf ? kHingeBlurFirst : kHingeBlurSecond;
        return st;
    }
    const PresetRow *row = presetRow(code);
    if (!row || row->scale.count == 0) return st;
    auto value = [a](const Channel &c, float empty) {
        return c.count > 0 ? basicFxCurveValue(c.points, c.count, a) : empty;
    };
    auto slope = [a](const Channel &c) { return basicFxCurveSlope(c.points, c.count, a); };
    st.scale = value(row->scale, 1.0f);
    st.x = value(row->x, 0.5f);
    st.y = value(row->y, 0.5f);
    st.rotation = value(row->rotation, 0.0f);
    st.dx = slope(row->x);
    st.dy = slope(row->y);
    st.dScale = slope(row->scale);
    st.dRotation = slope(row->rotation);
    st.blurStrength = row->blurStrength;
    return st;
}

std::array<float, 4> basicFxCurveFor(int32_t code, float progress) {
    const float p = std::clamp(progress, 0.0f, 1.0f);
    if (code == 236) return interpolateColorKeyframes(kFlashBlack, int32_t(std::size(kFlashBlack)), p);
    if (code == 237) return interpolateColorKeyframes(kFlashWhite, int32_t(std::size(kFlashWhite)), p);
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

// ---- Timing ------------------------------------------------------------------

float basicFxScaledProgress(float progress, float spanSeconds, float loopSeconds) {
    if (loopSeconds <= 0.0f || spanSeconds <= 0.0f || spanSeconds <= loopSeconds) return progress;
    return std::clamp(spanSeconds * std::clamp(progress, 0.0f, 1.0f) / loopSeconds, 0.0f, 1.0f);
}

float basicFxLoopProgress(float progress, float spanSeconds, float loopSeconds) {
    if (loopSeconds <= 0.0f || spanSeconds <= 0.0f || spanSeconds <= loopSeconds) return progress;
    const float s = spanSeconds * std::clamp(progress, 0.0f, 1.0f);
    if (s >= std::floor(spanSeconds / loopSeconds) * loopSeconds) return 1.0f;
    return std::fmod(s, loopSeconds) / loopSeconds;
}

// ---- Matrices ----------------------------------------------------------------

Matrix4 basicFxZoomMatrix(const BasicFxState &state) {
    const float s = state.scale;
    const float k = std::max((s - 1.0f) * 0.5f, 0.0f);
    Matrix4 m{};
    m[0] = s;
    m[5] = s;
    m[10] = 1.0f;
    m[15] = 1.0f;
    m[12] = (2.0f * state.x - 1.0f) * k * -2.0f;
    m[13] = (2.0f * state.y - 1.0f) * k * -2.0f;
    return m;
}

Matrix4 basicFxTransformMatrix(const BasicFxState &state, int32_t width, int32_t height) {
    const float w = width <= 0 ? 1.0f : float(width);
    const float h = height <= 0 ? 1.0f : float(height);
    const float aspect = h / w;
    const float theta = -state.rotation * 6.2831855f;
    const float s = state.scale;
    const float c = std::cos(theta), sn = std::sin(theta);
    Matrix4 m{};
    m[0] = s * c;
    m[1] = s * sn / aspect;
    m[4] = -s * sn * aspect;
    m[5] = s * c;
    m[10] = s;
    m[15] = 1.0f;
    const float px = (state.pivotX - 0.5f) * 2.0f;
    const float py = (state.pivotY - 0.5f) * -2.0f;
    m[12] = (state.x - 0.5f) * 2.0f - (px * m[0] + py * m[4]);
    m[13] = (state.y - 0.5f) * -2.0f - (px * m[1] + py * m[5]);
    return m;
}

} // namespace jx
