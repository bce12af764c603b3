#pragma once
// The process-wide table from a transition's wire type id to the family that
// draws it, the per-type variant and direction lookups, and the pure curves
// the zoom, rotate and shake families move by.
//
// Threading: the registration functions run once on the GUI thread at start-up,
// before any renderer exists; afterwards the table is only read, from any
// thread, without a lock. Registering while renderers run is not supported.

#include <cstdint>
#include <unordered_map>

#include "render/DrawRecords.h"

namespace jx {

// Family ids; 0 stands for a type without an entry.
enum TransitionFamily : int32_t {
    kFamilyNone = 0,
    kFamilyWipe = 1,
    kFamilySlide = 2,
    kFamilyDissolve = 3,
    kFamilyBlur = 4,
    kFamilyPixelate = 5,
    kFamilyCircle = 6,
    kFamilyZoom = 7,
    kFamilyRotate = 8,
    kFamilyShake = 9,
    kFamilyOverlay = 10,
};

class TransitionShaderRegistry {
public:
    static TransitionShaderRegistry &instance();
    // Sets the type's family, overwriting an earlier entry of the same type.
    void registerShader(int type, int id);
    bool contains(int type) const;
    // The family id, or 0 when the type has no entry.
    int familyOf(int type) const;

private:
    TransitionShaderRegistry() = default;
    std::unordered_map<int32_t, int32_t> map_;
};

// Family registration, called once each by the composition root in this order.
void registerWipeShaders();
void registerSlideShaders();
void registerPushShaders();
void registerDissolveShaders();
void registerBlurShaders();
void registerPixelateShaders();
void registerCircleShaders();
void registerZoomShaders();
void registerRotateShaders();
void registerShakeShaders();
void registerOverlayShaders();
// All eleven in order.
void registerAllTransitionShaders();

// Variant lookups: true and the variant on a hit; false and -1 on a miss. A
// null variant pointer is allowed.
bool dissolveVariantFor(int type, int *variant);
bool circleVariantFor(int type, int *variant);
bool zoomVariantFor(int type, int *variant);
bool rotateVariantFor(int type, int *variant);
bool shakeVariantFor(int type, int *variant);
bool overlayVariantFor(int type, int *variant);

// Direction lookups, y upward; (0, 0) for an unknown type. Either pointer may be null.
void wipeDirectionFor(int type, float *x, float *y);
void slideDirectionFor(int type, float *x, float *y);
void pushDirectionFor(int type, float *x, float *y);

// 0 for NaN and infinities, else the value clamped to 0..1.
float clampProgress01(float value);
// The cubic Bezier timing curve through (0,0), (x1,y1), (x2,y2), (1,1) at x.
float cubicBezierEase(float x, float x1, float y1, float x2, float y2);

// Per-variant values of the moving families at a progress. A null out does nothing.
void computeZoomParams(int variant, float progress, ZoomTransitionParams *out, int width, int height);
void computeRotateParams(int variant, float progress, RotateTransitionParams *out);
void computeShakeParams(int variant, float progress, ShakeTransitionParams *out);

} // namespace jx
