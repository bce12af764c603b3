#include "render/TransitionShaderRegistry.h"

#include <cmath>

#include "utils/Log.h"

namespace jx {

TransitionShaderRegistry &TransitionShaderRegistry::instance() {
    static TransitionShaderRegistry registry;
    return registry;
}

void TransitionShaderRegistry::registerShader(int type, int id) {
    SPDLOG_TRACE("TransitionShaderRegistry: registering type={} id={}", type, id);
    map_[type] = id;
}

bool TransitionShaderRegistry::contains(int type) const { return map_.count(type) != 0; }

int TransitionShaderRegistry::familyOf(int type) const {
    auto it = map_.find(type);
    return it == map_.end() ? 0 : it->second;
}

namespace {

void registerAll(std::initializer_list<int> types, int family) {
    auto &registry = TransitionShaderRegistry::instance();
    for (int type : types) registry.registerShader(type, family);
}

struct VariantEntry {
    int type;
    int variant;
};

template <std::size_t N>
bool lookupVariant(const VariantEntry (&table)[N], int type, int *variant) {
    for (const auto &entry : table) {
        if (entry.type == type) {
            if (variant) *variant = entry.variant;
            return true;
        }
    }
    if (variant) *variant = -1;
    return false;
}

struct DirectionEntry {
    int type;
    float x;
    float y;
};

template <std::size_t N>
void lookupDirection(const DirectionEntry (&table)[N], int type, float *x, float *y) {
    float dx = 0.0f, dy = 0.0f;
    for (const auto &entry : table) {
        if (entry.type == type) {
            dx = entry.x;
            dy = entry.y;
            break;
        }
    }
    if (x) *x = dx;
    if (y) *y = dy;
}

constexpr VariantEntry kDissolveVariants[] = {{3, 0}, {4, 1}};
constexpr VariantEntry kCircleVariants[] = {{60, 0}, {61, 1}};
constexpr VariantEntry kZoomVariants[] = {{20, 0}, {21, 1}, {30, 2}, {31, 3}};
constexpr VariantEntry kRotateVariants[] = {{80, 0}, {81, 1}, {90, 2}, {91, 3}};
constexpr VariantEntry kShakeVariants[] = {{40, 0}, {41, 1}, {42, 2}, {43, 3}, {50, 4}, {51, 5}, {52, 6}, {53, 7}};
constexpr VariantEntry kOverlayVariants[] = {{1, 0}, {2, 1}, {5, 2}, {8, 3}};

constexpr DirectionEntry kWipeDirections[] = {{110, -1, 0}, {111, 1, 0}, {10, 1, 0},
                                              {112, 0, 1},  {9, 0, 1},   {113, 0, -1}};
constexpr DirectionEntry kSlideDirections[] = {{100, -1, 0}, {101, 1, 0}, {102, 0, 1}, {103, 0, -1}};
constexpr DirectionEntry kPushDirections[] = {{70, -1, 0}, {71, 1, 0}, {72, 0, 1}, {73, 0, -1}};

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPiOver6 = 0.5235988f;
constexpr float kPiOver18 = 0.17453294f;
constexpr float kQuarterPi = 0.7853982f;

} // namespace

void registerWipeShaders() {
    registerAll({110, 111, 112, 113, 9, 10}, kFamilyWipe);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 6 wipe-family entries (Wipe_Left/Right/Up/Down + Vertical/Horizontal)");
}
void registerSlideShaders() {
    registerAll({100, 101, 102, 103}, kFamilySlide);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 4 slide-family entries (Slide_Left/Right/Up/Down)");
}
void registerPushShaders() {
    registerAll({70, 71, 72, 73}, kFamilySlide);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 4 push-family entries (Push_Left/Right/Up/Down) through shared "
                 "Slide shader in push mode");
}
void registerDissolveShaders() {
    registerAll({3, 4}, kFamilyDissolve);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 2 dissolve-family entries (Dissolve1 crossfade variant=0, "
                 "Dissolve2 color-difference variant=1)");
}
void registerBlurShaders() {
    registerAll({6}, kFamilyBlur);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 1 blur-family entry (Blur omnidirectional, peak strength {} UV)",
                 0.01f);
}
void registerPixelateShaders() {
    registerAll({7}, kFamilyPixelate);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 1 pixelate-family entry (Pixelate omnidirectional, midpoint 50 "
                 "blocks)");
}
void registerCircleShaders() {
    registerAll({60, 61}, kFamilyCircle);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 2 circle-family entries (Circle_In variant=0, Circle_Out "
                 "variant=1)");
}
void registerZoomShaders() {
    registerAll({20, 21, 30, 31}, kFamilyZoom);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 4 zoom-family entries (Zoom1_In=0, Zoom1_Out=1, Zoom2_In=2, "
                 "Zoom2_Out=3)");
}
void registerRotateShaders() {
    registerAll({80, 81, 90, 91}, kFamilyRotate);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 4 rotate-family entries (Rotate1_CW=0, Rotate1_CCW=1, "
                 "Rotate2_CW=2, Rotate2_CCW=3)");
}
void registerShakeShaders() {
    registerAll({40, 41, 42, 43, 50, 51, 52, 53}, kFamilyShake);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 8 shake-family entries (Shake1_Left=0..Shake1_Down=3, "
                 "Shake2_Left=4..Shake2_Down=7)");
}
void registerOverlayShaders() {
    registerAll({1, 2, 5, 8}, kFamilyOverlay);
    SPDLOG_TRACE("TransitionShaderRegistry: registered 4 overlay-family entries (Black variant=0, White variant=1, "
                 "Light variant=2, Blink variant=3)");
}

void registerAllTransitionShaders() {
    registerWipeShaders();
    registerSlideShaders();
    registerPushShaders();
    registerDissolveShaders();
    registerBlurShaders();
    registerPixelateShaders();
    registerCircleShaders();
    registerZoomShaders();
    registerRotateShaders();
    registerShakeShaders();
    registerOverlayShaders();
}

bool dissolveVariantFor(int type, int *variant) { return lookupVariant(kDissolveVariants, type, variant); }
bool circleVariantFor(int type, int *variant) { return lookupVariant(kCircleVariants, type, variant); }
bool zoomVariantFor(int type, int *variant) { return lookupVariant(kZoomVariants, type, variant); }
bool rotateVariantFor(int type, int *variant) { return lookupVariant(kRotateVariants, type, variant); }
bool shakeVariantFor(int type, int *variant) { return lookupVariant(kShakeVariants, type, variant); }
bool overlayVariantFor(int type, int *variant) { return lookupVariant(kOverlayVariants, type, variant); }

void wipeDirectionFor(int type, float *x, float *y) { lookupDirection(kWipeDirections, type, x, y); }
void slideDirectionFor(int type, float *x, float *y) { lookupDirection(kSlideDirections, type, x, y); }
void pushDirectionFor(int type, float *x, float *y) { lookupDirection(kPushDirections, type, x, y); }

float clampProgress01(float value) {
    if (!std::isfinite(value)) return 0.0f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

float cubicBezierEase(float x, float x1, float y1, float x2, float y2) {
    // NaN compares false everywhere; treat it as the start of the curve.
    const float c = std::isnan(x) ? 0.0f : (x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x));
    if (c <= 0.0f) return 0.0f;
    if (c >= 1.0f) return 1.0f;
    const float ax = 1.0f - 3.0f * x2 + 3.0f * x1, bx = 3.0f * x2 - 6.0f * x1, cx = 3.0f * x1;
    const float ay = 1.0f - 3.0f * y2 + 3.0f * y1, by = 3.0f * y2 - 6.0f * y1, cy = 3.0f * y1;
    auto X = [&](float s) { return ((ax * s + bx) * s + cx) * s; };
    auto Y = [&](float s) { return ((ay * s + by) * s + cy) * s; };
    auto dX = [&](float s) { return (3.0f * ax * s + 2.0f * bx) * s + cx; };

    float s = c;
    for (int i = 0; i < 8; ++i) {
        const float e = X(s) - c;
        if (std::fabs(e) < 1e-5f) return Y(s);
        const float d = dX(s);
        if (std::fabs(d) < 1e-6f) break;
        s = s - e / d;
    }
    float lo = 0.0f, hi = 1.0f;
    s = c;
    for (int i = 0; i < 24; ++i) {
        const float xs = X(s);
        if (std::fabs(xs - c) < 1e-5f) break;
        if (c > xs) lo = s;
        else hi = s;
        s = (lo + hi) / 2.0f;
    }
    return Y(s);
}

void computeZoomParams(int variant, float progress, ZoomTransitionParams *out, int width, int height) {
    if (!out) return;
    *out = ZoomTransitionParams{};
    const float p = clampProgress01(progress);
    if (variant < 0 || variant > 3) variant = 0;
    const bool zoom2 = (variant & 2) != 0;
    const bool zoomOut = (variant & 1) != 0;

    float diag = 0.0f;
    if (width >= 1 && height >= 1) diag = std::sqrt(float(width) * float(width) + float(height) * float(height));
    const float sx = (width >= 1 && diag > 0.0f) ? diag / (2.0f * float(width)) : 0.707f;
    const float sy = (height >= 1 && diag > 0.0f) ? diag / (2.0f * float(height)) : 0.707f;

    if (p < 0.5f) {
        const float e = cubicBezierEase(2.0f * p, 0.5f, 0.0f, 1.0f, 0.5f);
        float k = 0.0f;
        if (!zoom2) {
            if (zoomOut) out->aScale = 1.0f + e;
            out->aBlurStep = (zoomOut ? 20.0f : -20.0f) * e * 0.018f;
            return;
        }
        if (zoomOut) {
            out->aScale = 2.0f * e + 1.0f;
            out->aRotRadFx = -kQuarterPi * e;
            k = -0.01f * e;
            out->aBlurStep = 20.0f * e * 0.018f;
        } else {
            out->aScale = 1.0f - 0.3f * e;
            out->aRotRadFx = kQuarterPi * e;
            k = 0.01f * e;
            out->aBlurStep = -20.0f * e * 0.018f;
        }
        out->aSlabbyRad = 0.9f * out->aRotRadFx;
        out->aSoulShift = {sx * k, sy * k};
        return;
    }

    const float e = cubicBezierEase(2.0f * p - 1.0f, 0.0f, 0.5f, 0.0f, 1.0f);
    if (!zoom2) {
        if (zoomOut) {
            out->bBlurStep = (30.0f * e - 30.0f) * 0.018f;
        } else {
            out->bScale = 2.0f - e;
            out->bBlurStep = (30.0f - 30.0f * e) * 0.018f;
        }
        return;
    }
    float k = 0.0f;
    if (zoomOut) {
        out->bScale = 0.3f * e + 0.7f;
        out->bRotRadFx = kQuarterPi * (1.0f - e);
        k = -0.01f * (1.0f - e);
        out->bBlurStep = (30.0f * e - 30.0f) * 0.018f;
    } else {
        out->bScale = 2.0f - e;
        out->bRotRadFx = -kQuarterPi * (1.0f - e);
        k = 0.01f * (1.0f - e);
        out->bBlurStep = (30.0f - 30.0f * e) * 0.018f;
    }
    out->bSlabbyRad = 0.9f * out->bRotRadFx;
    out->bSoulShift = {sx * k, sy * k};
}

void computeRotateParams(int variant, float progress, RotateTransitionParams *out) {
    if (!out) return;
    *out = RotateTransitionParams{};
    const float p = clampProgress01(progress);
    if (variant < 0 || variant > 3) variant = 0;
    const bool rotate2 = (variant & 2) != 0;
    const bool ccw = (variant & 1) != 0;
    const bool firstHalf = p < 0.5f;
    const float x = firstHalf ? 2.0f * p : 2.0f - 2.0f * p;
    const float e = cubicBezierEase(x, 0.88f, 0.0f, 0.92f, 0.68f);

    if (!rotate2) {
        if (firstHalf) {
            out->aAngleRad = e * (ccw ? -kPi : kPi);
            out->aScale = 1.0f + 1.8f * e;
            out->aBlurAngleRad = e * kPiOver18;
        } else {
            out->bAngleRad = ccw ? e * kPi - kTwoPi : kTwoPi - e * kPi;
            out->bScale = 1.0f + 1.8f * e;
            out->bBlurAngleRad = e * kPiOver18;
        }
        return;
    }
    out->rotPivot[1] = 1.0f;
    if (firstHalf) {
        out->aAngleRad = e * (ccw ? kPiOver6 : -kPiOver6);
        out->aBlurAngleRad = e * kPiOver18;
    } else {
        out->bAngleRad = e * (ccw ? -kPiOver6 : kPiOver6);
        out->bBlurAngleRad = e * kPiOver18;
    }
}

void computeShakeParams(int variant, float progress, ShakeTransitionParams *out) {
    if (!out) return;
    *out = ShakeTransitionParams{};
    const float p = clampProgress01(progress);
    if (variant < 0 || variant > 7) variant = 0;
    static constexpr float kPairs[4][2] = {{0.0f, -1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}};
    const float a = kPairs[variant & 3][0];
    const float b = kPairs[variant & 3][1];
    const float f = variant <= 3 ? 0.7f : 0.0f;
    const float h = b - f * a;
    const float l = a + f * b;
    const float g = p < 0.5f ? cubicBezierEase(p, 0.8f, 0.0f, 0.2f, 1.0f)
                             : -cubicBezierEase(1.0f - p, 0.8f, 0.0f, 0.2f, 1.0f);
    out->translateUV = {-0.8f * g * h, 0.8f * g * l};
    const float r = std::fabs(g) * 0.25f;
    const float n = std::sqrt(h * h + l * l);
    if (n > 1e-6f) out->motionBlurOffsetUV = {r * h / n, -r * l / n};
}

} // namespace jx
