#pragma once
// Draws one output frame from a LayerStack through a render backend: the base
// (main-track clip, canvas-base photo or a two-clip transition), the
// transition colour wash, the video and photo overlays in z order, then the
// texts. Order, variant choice and fall-backs are decided here; the pixels are
// the backend's. One template over the backend's static interface, so the
// preview and the export draw the same frame the same way.
//
// Threading: runs on the caller's thread with the backend's context usable.
// The only shared state is the per-backend-kind filter trace timestamp.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/CompositorBackend.h"
#include "render/LayerStack.h"
#include "render/TransitionShaderRegistry.h"
#include "utils/Log.h"

namespace jx {

// One entry of the per-frame overlay list.
struct PipDrawEntry {
    uint8_t kind = 0;    // 0 video, 1 photo
    uint64_t index = 0;  // into videos or photos
    int32_t zIndex = 0;
};

// Border thickness in pixels of border value v on a w x h reference: a value
// of 50 is 80 pixels at a 540-pixel short side; 0 for a non-positive value or size.
int borderThicknessPx(int v, int w, int h);

// Nearest integer, halves away from zero.
inline int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// The overlay draw list: videos from index 0 when a canvas-base photo is
// present (else 1), then photos from 1 with it (else 0), stably sorted by z, so
// equal z keeps videos before photos.
std::vector<PipDrawEntry> buildOverlayDrawList(const LayerStack &stack, bool canvasBasePhoto);

// The 1x1 premultiplied pixel of a border colour 0xAARRGGBB at an opacity.
std::array<uint8_t, 4> borderPixel(uint32_t argb, float opacity);

// One strip of a layer's border: its bounding rectangle (canvas pixels) and
// the placement that turns it with the layer.
struct BorderStrip {
    int left = 0, top = 0, width = 0, height = 0;
    DrawTransform transform;
};
// The strips (up to four) of a border of value borderWidth around the layer
// (x, y, width, height); the thickness follows the transform's unrotated size
// when it has one, else the layer's. Returns how many were written.
int borderStrips(int x, int y, int width, int height, int borderWidth, const DrawTransform &transform,
                 std::array<BorderStrip, 4> &out);

// The four strips of a border around the layer (x, y, width, height) drawn
// with renderImageOverlay. Returns 0 or the first failing draw's code.
template <CompositorBackend B>
int drawBorderStrip(B &backend, int x, int y, int width, int height, int borderWidth, uint32_t borderColor,
                    const DrawTransform &transform, float opacity) {
    std::array<BorderStrip, 4> strips;
    const int n = borderStrips(x, y, width, height, borderWidth, transform, strips);
    if (n == 0) return 0;
    const auto pixel = borderPixel(borderColor, opacity);
    for (int i = 0; i < n; ++i) {
        const auto &s = strips[std::size_t(i)];
        if (int rc = backend.renderImageOverlay(pixel.data(), 1, 1, s.left, s.top, s.width, s.height, s.transform);
            rc != 0)
            return rc;
    }
    return 0;
}

namespace compositor_detail {

// Which draw of the dispatch table a layer takes.
enum class DirectDraw { MaskedChroma, MaskedFiltered, Masked, Chroma, Filtered, Plain };

template <typename Layer>
DirectDraw chooseDirectDraw(const Layer &l, bool allowChroma) {
    const bool masked = isLayerMasked(l.mask);
    if (masked && allowChroma && l.chromaEnabled) return DirectDraw::MaskedChroma;
    if (masked && l.filterEnabled) return DirectDraw::MaskedFiltered;
    if (masked) return DirectDraw::Masked;
    if (allowChroma && l.chromaEnabled) return DirectDraw::Chroma;
    if (l.filterEnabled) return DirectDraw::Filtered;
    return DirectDraw::Plain;
}

template <CompositorBackend B, typename Layer>
void applyLayerState(B &b, const Layer &l) {
    b.setOpacity(l.opacity);
    b.setSourceRect(l.cropRect[0], l.cropRect[1], l.cropRect[2], l.cropRect[3]);
    b.setCropAngle(l.cropAngleRad);
}

template <CompositorBackend B>
void neutralState(B &b) {
    b.setOpacity(1.0f);
    b.setSourceRect(0.0f, 0.0f, 1.0f, 1.0f);
    b.setCropAngle(0.0f);
}

// The name of the operation a direct draw calls, for the failure lines.
inline const char *overlayOpName(DirectDraw d, bool image) {
    switch (d) {
    case DirectDraw::MaskedChroma: return image ? "renderImageOverlayMaskedChromaKey" : "renderFrameOverlayMaskedChromaKey";
    case DirectDraw::MaskedFiltered: return image ? "renderImageOverlayMaskedFiltered" : "renderFrameOverlayMaskedFiltered";
    case DirectDraw::Masked: return image ? "renderImageOverlayMasked" : "renderFrameOverlayMasked";
    case DirectDraw::Chroma: return image ? "renderImageOverlayChromaKey" : "renderFrameOverlayChromaKey";
    case DirectDraw::Filtered: return image ? "renderImageOverlayFilteredBlurred" : "renderFrameOverlayFilteredBlurred";
    default: return image ? "renderImageOverlay" : "renderFrameOverlay";
    }
}
inline const char *fullCanvasOpName(DirectDraw d) {
    switch (d) {
    case DirectDraw::MaskedFiltered: return "renderFrameMaskedFiltered";
    case DirectDraw::Masked: return "renderFrameMasked";
    case DirectDraw::Filtered: return "renderFrameFilteredBlurred";
    default: return "renderFrame";
    }
}

template <CompositorBackend B>
int drawVideoOverlay(B &b, const VideoLayer &l, DirectDraw d) {
    std::array<float, 12> adj{};
    std::array<float, 24> hsl{};
    const auto *f = l.yuv;
    const auto &c = l.chroma;
    switch (d) {
    case DirectDraw::MaskedChroma:
        return b.renderFrameOverlayMaskedChromaKey(f, l.scaleMode, l.x, l.y, l.width, l.height, l.transform, l.mask,
                                                   c[0], c[1], c[2], c[3], c[4]);
    case DirectDraw::MaskedFiltered:
        l.copyAdjustments(adj.data(), hsl.data());
        return b.renderFrameOverlayMaskedFiltered(f, l.scaleMode, l.x, l.y, l.width, l.height, l.transform, l.mask,
                                                  l.filterId, l.lutIntensity, adj.data(), hsl.data(), l.lutPath);
    case DirectDraw::Masked:
        return b.renderFrameOverlayMasked(f, l.scaleMode, l.x, l.y, l.width, l.height, l.transform, l.mask);
    case DirectDraw::Chroma:
        return b.renderFrameOverlayChromaKey(f, l.scaleMode, l.x, l.y, l.width, l.height, l.transform, c[0], c[1],
                                             c[2], c[3], c[4]);
    case DirectDraw::Filtered:
        l.copyAdjustments(adj.data(), hsl.data());
        return b.renderFrameOverlayFilteredBlurred(f, l.scaleMode, l.x, l.y, l.width, l.height, l.transform,
                                                   l.filterId, l.lutIntensity, adj.data(), hsl.data(), l.blurType,
                                                   l.blurStrength, l.blurCenterX, l.blurCenterY, l.lutPath);
    default:
        return b.renderFrameOverlayBlurred(f, l.scaleMode, l.x, l.y, l.width, l.height, l.transform, l.blurType,
                                           l.blurStrength, l.blurCenterX, l.blurCenterY);
    }
}

template <CompositorBackend B>
int drawVideoFullCanvas(B &b, const VideoLayer &l, DirectDraw d) {
    std::array<float, 12> adj{};
    std::array<float, 24> hsl{};
    switch (d) {
    case DirectDraw::MaskedFiltered:
        l.copyAdjustments(adj.data(), hsl.data());
        return b.renderFrameMaskedFiltered(l.yuv, l.scaleMode, l.transform, l.mask, l.filterId, l.lutIntensity,
                                           adj.data(), hsl.data(), l.lutPath);
    case DirectDraw::Masked:
        return b.renderFrameMasked(l.yuv, l.scaleMode, l.transform, l.mask);
    case DirectDraw::Filtered:
        l.copyAdjustments(adj.data(), hsl.data());
        return b.renderFrameFilteredBlurred(l.yuv, l.scaleMode, l.transform, l.filterId, l.lutIntensity, adj.data(),
                                            hsl.data(), l.blurType, l.blurStrength, l.blurCenterX, l.blurCenterY,
                                            l.lutPath);
    default:
        return b.renderFrameBlurred(l.yuv, l.scaleMode, l.transform, l.blurType, l.blurStrength, l.blurCenterX,
                                    l.blurCenterY);
    }
}

template <CompositorBackend B>
int drawPhoto(B &b, const PhotoLayer &l, DirectDraw d) {
    std::array<float, 12> adj{};
    std::array<float, 24> hsl{};
    const auto &c = l.chroma;
    switch (d) {
    case DirectDraw::MaskedChroma:
        return b.renderImageOverlayMaskedChromaKey(l.pixels, l.imgW, l.imgH, l.x, l.y, l.width, l.height, l.transform,
                                                   l.mask, c[0], c[1], c[2], c[3], c[4]);
    case DirectDraw::MaskedFiltered:
        l.copyAdjustments(adj.data(), hsl.data());
        return b.renderImageOverlayMaskedFiltered(l.pixels, l.imgW, l.imgH, l.x, l.y, l.width, l.height, l.transform,
                                                  l.mask, l.filterId, l.lutIntensity, adj.data(), hsl.data(),
                                                  l.lutPath);
    case DirectDraw::Masked:
        return b.renderImageOverlayMasked(l.pixels, l.imgW, l.imgH, l.x, l.y, l.width, l.height, l.transform, l.mask,
                                          l.animMask);
    case DirectDraw::Chroma:
        return b.renderImageOverlayChromaKey(l.pixels, l.imgW, l.imgH, l.x, l.y, l.width, l.height, l.transform, c[0],
                                             c[1], c[2], c[3], c[4]);
    case DirectDraw::Filtered:
        l.copyAdjustments(adj.data(), hsl.data());
        return b.renderImageOverlayFilteredBlurred(l.pixels, l.imgW, l.imgH, l.x, l.y, l.width, l.height, l.transform,
                                                   l.filterId, l.lutIntensity, adj.data(), hsl.data(), l.blurType,
                                                   l.blurStrength, l.blurCenterX, l.blurCenterY, l.lutPath);
    default:
        return b.renderImageOverlayBlurred(l.pixels, l.imgW, l.imgH, l.x, l.y, l.width, l.height, l.transform,
                                           l.blurType, l.blurStrength, l.blurCenterX, l.blurCenterY);
    }
}

// Throttles the base-draw filter trace to one line a second per backend kind.
template <typename B>
bool filterTraceDue() {
    static std::atomic<int64_t> lastMs{-1000000};
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    int64_t last = lastMs.load(std::memory_order_relaxed);
    return now - last >= 1000 && lastMs.compare_exchange_strong(last, now, std::memory_order_relaxed);
}

// The outcome of the two-clip transition over videos[0].
struct TransitionOutcome {
    bool drew = false;
    int failure = 0;  // non-zero: the frame fails with this code
};

template <CompositorBackend B>
int drawPlateTransition(B &b, const DualClipTransition &t, int family, bool allowFill) {
    PlateTransitionParams params;
    params.family = family;
    params.progress = t.progress;
    if (!allowFill || !t.fillPlateParams(family, &params)) {
        params = PlateTransitionParams{};
        params.family = kFamilyDissolve;
        params.variant = 0;
        params.progress = t.progress;
    }
    return b.renderDualClipFromPlates(t.plateA, t.plateB, params);
}

template <CompositorBackend B>
int drawCrossfadeFromPlates(B &b, const DualClipTransition &t) {
    PlateTransitionParams params;
    params.family = kFamilyDissolve;
    params.variant = 0;
    params.progress = t.progress;
    return b.renderDualClipFromPlates(t.plateA, t.plateB, params);
}

// Family dispatch of the full-canvas YUV path; -7 on a lookup miss (warned).
template <CompositorBackend B>
int dispatchYuvFamily(B &b, const DualClipTransition &t, int family, const VideoFrameYuv420 *a,
                      const VideoFrameYuv420 *bf) {
    const int type = static_cast<int>(t.type);
    const float p = t.progress;
    int variant = -1;
    auto miss = [&](const char *name) {
        SPDLOG_WARN("Compositor: dual-clip {} type={} not in {} variant table, falling back to hard cut", name, type,
                    name == std::string_view("Dissolve") ? "dissolve"
                    : name == std::string_view("Circle") ? "circle"
                    : name == std::string_view("Zoom")   ? "zoom"
                    : name == std::string_view("Rotate") ? "rotate"
                    : name == std::string_view("Shake")  ? "shake"
                                                         : "overlay");
        return -7;
    };
    auto hit = [&](bool found) { return found && variant >= 0; };
    switch (family) {
    case kFamilyWipe: {
        float x = 0, y = 0;
        wipeDirectionFor(type, &x, &y);
        return b.renderDualClip(a, bf, t.scaleMode, t.transformA, t.transformB, x, y, p, 0.02f,
                                type == 9 ? 1 : (type == 10 ? 2 : 0));
    }
    case kFamilySlide: {
        float x = 0, y = 0;
        bool push = false;
        slideDirectionFor(type, &x, &y);
        if (x == 0.0f && y == 0.0f) {
            pushDirectionFor(type, &x, &y);
            push = x != 0.0f || y != 0.0f;
        }
        if (x == 0.0f && y == 0.0f) {
            SPDLOG_WARN("Compositor: dual-clip Slide-id entry for type={} not recognised by slide nor push direction "
                        "helpers, falling back to hard cut",
                        type);
            return -7;
        }
        return b.renderDualClipSlide(a, bf, t.scaleMode, t.transformA, t.transformB, x, y, p, push);
    }
    case kFamilyDissolve:
        if (!hit(dissolveVariantFor(type, &variant))) return miss("Dissolve");
        return b.renderDualClipDissolve(a, bf, t.scaleMode, t.transformA, t.transformB, variant, p);
    case kFamilyBlur: return b.renderDualClipBlur(a, bf, t.scaleMode, t.transformA, t.transformB, p);
    case kFamilyPixelate: return b.renderDualClipPixelate(a, bf, t.scaleMode, t.transformA, t.transformB, p);
    case kFamilyCircle:
        if (!hit(circleVariantFor(type, &variant))) return miss("Circle");
        return b.renderDualClipCircle(a, bf, t.scaleMode, t.transformA, t.transformB, variant, p);
    case kFamilyZoom:
        if (!hit(zoomVariantFor(type, &variant))) return miss("Zoom");
        return b.renderDualClipZoom(a, bf, t.scaleMode, t.transformA, t.transformB, variant, p);
    case kFamilyRotate:
        if (!hit(rotateVariantFor(type, &variant))) return miss("Rotate");
        return b.renderDualClipRotate(a, bf, t.scaleMode, t.transformA, t.transformB, variant, p);
    case kFamilyShake:
        if (!hit(shakeVariantFor(type, &variant))) return miss("Shake");
        return b.renderDualClipShake(a, bf, t.scaleMode, t.transformA, t.transformB, variant, p);
    case kFamilyOverlay:
        if (!hit(overlayVariantFor(type, &variant))) return miss("Overlay");
        return b.renderDualClipOverlay(a, t.scaleMode, t.transformA, variant, p);
    default:
        SPDLOG_WARN("Compositor: dual-clip shader id={} not routed in gate body, falling back to hard cut", family);
        return -7;
    }
}

template <CompositorBackend B>
TransitionOutcome drawDualClipBase(B &b, const LayerStack &stack) {
    const auto &t = stack.transition;
    const auto &base = stack.videos[0];
    TransitionOutcome out;
    if (int rc = b.renderClear(); rc != 0) {
        SPDLOG_ERROR("Compositor::compose: renderClear (dual-clip) failed rc={}", rc);
        out.failure = rc;
        return out;
    }
    applyLayerState(b, base);
    const int family = TransitionShaderRegistry::instance().familyOf(static_cast<int>(t.type));
    const bool bDominant = t.progress >= 0.5f;
    const ClipPlate *dominantPlate = bDominant ? t.plateB : t.plateA;
    int rc = -7;
    const bool platesTried = isPlateUsable(t.plateA) && isPlateUsable(t.plateB);

    auto finish = [&](int code) {
        if (code == 0) {
            SPDLOG_TRACE("Compositor: dual-clip draw ok type={} id={} progress={}", t.type, family, t.progress);
            out.drew = true;
        } else if (code != -7) {
            SPDLOG_ERROR("Compositor: dual-clip draw failed rc={} id={}", code, family);
            out.drew = true;
            out.failure = code;
        }
        return out;
    };

    if (platesTried) {
        rc = drawPlateTransition(b, t, family, true);
        if (rc == -7 && family != kFamilyDissolve) rc = drawPlateTransition(b, t, kFamilyDissolve, false);
        if (rc != 0 && rc != -7) return finish(rc);
        if (rc == -7) {
            rc = drawCrossfadeFromPlates(b, t);
            if (rc != 0 && isPlateUsable(dominantPlate) && b.renderPlateToCanvas(dominantPlate, 0) == 0) rc = 0;
            if (rc != 0) {
                SPDLOG_WARN("Compositor: dual-clip plate shaders unavailable (family id={}); skipping legacy YUV "
                            "squash path",
                            family);
                rc = -7;
            }
        }
        if (rc == 0) return finish(0);
    }

    if (!t.legacyYuvAllowed && (isPlateUsable(t.plateA) || isPlateUsable(t.plateB))) {
        const ClipPlate *plate = isPlateUsable(dominantPlate) ? dominantPlate
                                 : isPlateUsable(t.plateA)    ? t.plateA
                                                              : t.plateB;
        rc = b.renderPlateToCanvas(plate, 0);
        if (rc == 0) {
            SPDLOG_TRACE("Compositor: dual-clip hard-cut to single plate type={} progress={}", t.type, t.progress);
            out.drew = true;
            return out;
        }
        if (rc != -7) return finish(rc);
    }

    if (platesTried || !t.legacyYuvAllowed) {
        const VideoFrameYuv420 *dominant = bDominant ? t.frameB : t.frameA;
        const DrawTransform &transform = bDominant ? t.transformB : t.transformA;
        if (dominant != base.yuv) {
            VideoFrameYuv420 planar;
            const VideoFrameYuv420 *draw = dominant;
            bool ok = true;
            if (dominant->isNv12) {
                ok = normaliseFrameToYuv420P(*dominant, &planar);
                draw = &planar;
            }
            if (ok) {
                neutralState(b);
                rc = b.renderFrameBlurred(draw, t.scaleMode, transform, 0, 0.0, 0.5, 0.5);
                if (rc == 0) {
                    SPDLOG_TRACE("Compositor: dual-clip hard-cut to dominant YUV type={} progress={}", t.type,
                                 t.progress);
                    out.drew = true;
                    return out;
                }
            }
        }
        SPDLOG_WARN("Compositor: dual-clip requires plates; skipping legacy YUV fallback to preserve per-clip geometry");
        SPDLOG_WARN("Compositor: dual-clip shader unavailable, falling back to hard cut");
        return out;
    }

    // The full-canvas YUV path: NV12 sides become planar copies for this call.
    VideoFrameYuv420 planarA, planarB;
    const VideoFrameYuv420 *a = t.frameA;
    const VideoFrameYuv420 *bf = t.frameB;
    if (a->isNv12) {
        if (normaliseFrameToYuv420P(*a, &planarA)) {
            a = &planarA;
        } else {
            SPDLOG_WARN("Compositor: failed to normalise NV12 transition A frame; falling back to hard cut");
            a = nullptr;
        }
    }
    if (t.frameB == t.frameA && a == &planarA) {
        bf = &planarA;
    } else if (bf->isNv12) {
        if (normaliseFrameToYuv420P(*bf, &planarB)) {
            bf = &planarB;
        } else {
            SPDLOG_WARN("Compositor: failed to normalise NV12 transition B frame; falling back to hard cut");
            bf = nullptr;
        }
    }
    if (a && bf) {
        rc = dispatchYuvFamily(b, t, family, a, bf);
        if (rc != -7) return finish(rc);
    }
    SPDLOG_WARN("Compositor: dual-clip shader unavailable, falling back to hard cut");
    return out;
}

} // namespace compositor_detail

// Composes one frame. Returns 0 when drawn, otherwise the first failing
// backend code (or -1 for an invalid base frame).
template <CompositorBackend B>
int composeWithBackend(B &b, const LayerStack &stack) {
    using namespace compositor_detail;
    b.setCanvasBackground(stack.background);
    const bool canvasBase = hasCanvasBasePhoto(stack);
    const auto &t = stack.transition;
    const auto &registry = TransitionShaderRegistry::instance();
    bool baseDone = false;

    // A transition between two photos (or over a canvas-base photo) from plates.
    if ((stack.videos.empty() || canvasBase) && t.active && isPlateUsable(t.plateA) && isPlateUsable(t.plateB) &&
        registry.contains(static_cast<int>(t.type))) {
        if (int rc = b.renderClear(); rc != 0) {
            SPDLOG_ERROR("Compositor::compose: renderClear (photo dual-clip) failed rc={}", rc);
            return rc;
        }
        neutralState(b);
        PlateTransitionParams params;
        const int family = registry.familyOf(static_cast<int>(t.type));
        params.family = family;
        params.progress = t.progress;
        if (t.fillPlateParams(family, &params)) {
            const int rc = b.renderDualClipFromPlates(t.plateA, t.plateB, params);
            if (rc == 0) baseDone = true;
            else SPDLOG_WARN("Compositor: photo dual-clip plate draw failed rc={}; falling through to normal photo draw", rc);
        }
    }

    if (!baseDone && (stack.videos.empty() || canvasBase)) {
        if (int rc = b.renderClear(); rc != 0) {
            SPDLOG_ERROR("Compositor::compose: renderClear (no canvas video) failed rc={}", rc);
            return rc;
        }
        if (canvasBase) {
            const auto &photo = stack.photos[0];
            if (isPlateUsable(photo.plate)) {
                if (int rc = b.renderPlateToCanvas(photo.plate, 0); rc != 0) {
                    SPDLOG_ERROR("Compositor: renderPlateToCanvas (canvas-base photo) failed rc={}", rc);
                    return rc;
                }
            } else {
                applyLayerState(b, photo);
                const auto d = chooseDirectDraw(photo, false);
                if (int rc = drawPhoto(b, photo, d); rc != 0) {
                    SPDLOG_ERROR("Compositor: {} (canvas-base photo) failed rc={}", overlayOpName(d, true), rc);
                    return rc;
                }
                if (int rc = drawBorderStrip(b, photo.x, photo.y, photo.width, photo.height, photo.borderWidth,
                                             photo.borderColor, photo.transform, photo.opacity);
                    rc != 0) {
                    SPDLOG_ERROR("Compositor: border strip (canvas-base photo) failed rc={}", rc);
                    return rc;
                }
            }
        }
    } else if (!baseDone) {
        const auto &base = stack.videos[0];
        if (!isFrameValid(base.yuv)) {
            SPDLOG_ERROR("Compositor::compose: videos[0].yuv is null or invalid (caller must provide a black-filler "
                         "frame)");
            return -1;
        }
        bool transitionDrew = false;
        if (t.active && isFrameValid(t.frameA) && isFrameValid(t.frameB) &&
            registry.contains(static_cast<int>(t.type))) {
            const auto outcome = drawDualClipBase(b, stack);
            if (outcome.failure != 0) return outcome.failure;
            transitionDrew = outcome.drew;
        }
        if (base.filterEnabled && filterTraceDue<B>()) {
            const char *plateState = base.plate == nullptr ? "null" : (base.plate->allocated ? "valid" : "invalid");
            const char *subpath = (!transitionDrew && isPlateUsable(base.plate)) ? "PLATE"
                                  : (base.width > 0 && base.height > 0)        ? "OVERLAY_FILTERED"
                                                                                : "FULLSCREEN_FILTERED";
            SPDLOG_INFO("[FILTER-TRACE] Compositor base draw: filterEnabled={} filterId={} lutPath='{}' clipPlate={} "
                        "dstW={} dstH={} dualClipDrew={} -> subpath={}",
                        base.filterEnabled, base.filterId, base.lutPath, plateState, base.width, base.height,
                        transitionDrew, subpath);
        }
        if (!transitionDrew) {
            bool drawn = false;
            if (isPlateUsable(base.plate)) {
                if (int rc = b.renderClear(); rc != 0) {
                    SPDLOG_ERROR("Compositor: renderClear (base plate) failed rc={}", rc);
                    return rc;
                }
                const int rc = b.renderPlateToCanvas(base.plate, 0);
                if (rc == 0) drawn = true;
                else if (rc != -7) {
                    SPDLOG_ERROR("Compositor: renderPlateToCanvas (videos[0]) failed rc={}", rc);
                    return rc;
                }
            }
            if (!drawn && (base.width < 1 || base.height < 1)) {
                applyLayerState(b, base);
                const auto d = chooseDirectDraw(base, false);
                if (int rc = drawVideoFullCanvas(b, base, d); rc != 0) {
                    SPDLOG_ERROR("Compositor: {} (videos[0]) failed rc={}", fullCanvasOpName(d), rc);
                    return rc;
                }
            } else if (!drawn) {
                if (int rc = b.renderClear(); rc != 0) {
                    SPDLOG_ERROR("Compositor: renderClear failed rc={}", rc);
                    return rc;
                }
                applyLayerState(b, base);
                const auto d = chooseDirectDraw(base, false);
                if (int rc = drawVideoOverlay(b, base, d); rc != 0) {
                    SPDLOG_ERROR("Compositor: {} (videos[0]) failed rc={}", overlayOpName(d, false), rc);
                    return rc;
                }
                if (int rc = drawBorderStrip(b, base.x, base.y, base.width, base.height, base.borderWidth,
                                             base.borderColor, base.transform, base.opacity);
                    rc != 0) {
                    SPDLOG_ERROR("Compositor: border strip (videos[0]) failed rc={}", rc);
                    return rc;
                }
            }
        }
    }

    const auto list = buildOverlayDrawList(stack, canvasBase);

    if (stack.transitionColor[3] != 0 && b.width() > 0 && b.height() > 0) {
        const DrawTransform identity;
        if (int rc = b.renderImageOverlay(stack.transitionColor.data(), 1, 1, 0, 0, b.width(), b.height(), identity);
            rc != 0) {
            SPDLOG_ERROR("Compositor: transition overlay failed rc={}", rc);
            return rc;
        }
    }

    for (std::size_t n = 0; n < list.size(); ++n) {
        const auto &e = list[n];
        SPDLOG_TRACE("[{}] pip overlay draw n={} kind={} zIndex={}", "composeWithBackend", n,
                     e.kind == 0 ? "video" : "photo", e.zIndex);
        if (e.kind == 0) {
            const auto &v = stack.videos[e.index];
            if (!isDrawable(v)) continue;
            if (isPlateUsable(v.plate)) {
                const int rc = b.renderPlateToCanvas(v.plate, v.blendMode);
                if (rc == 0) continue;
                if (rc != -7) {
                    SPDLOG_ERROR("Compositor: renderPlateToCanvas (PiP) layer {} failed rc={}", e.index, rc);
                    return rc;
                }
            }
            applyLayerState(b, v);
            const auto d = chooseDirectDraw(v, true);
            if (int rc = drawVideoOverlay(b, v, d); rc != 0) {
                SPDLOG_ERROR("Compositor: {} (video) layer {} failed rc={}", overlayOpName(d, false), e.index, rc);
                return rc;
            }
            if (int rc = drawBorderStrip(b, v.x, v.y, v.width, v.height, v.borderWidth, v.borderColor, v.transform,
                                         v.opacity);
                rc != 0) {
                SPDLOG_ERROR("Compositor: border strip (video) layer {} failed rc={}", e.index, rc);
                return rc;
            }
            continue;
        }
        const auto &p = stack.photos[e.index];
        if (!isDrawable(p)) continue;
        if (p.mosaicEnabled) {
            if (int rc = b.compositeMosaic(p.x, p.y, p.width, p.height, p.mosaicStyle, p.mosaicSize, p.opacity,
                                           p.mosaicShape);
                rc != 0) {
                SPDLOG_ERROR("Compositor: compositeMosaic (photo) layer {} failed rc={}", e.index, rc);
                return rc;
            }
            continue;
        }
        if (p.magnifierEnabled) {
            SPDLOG_TRACE("[{}] compositeMagnifier dst=({},{},{}x{}) opacity={:.3f}", "composeWithBackend", p.x, p.y,
                         p.width, p.height, p.opacity);
            if (int rc = b.compositeMagnifier(p.x, p.y, p.width, p.height, p.magnifier, p.opacity, p.transform);
                rc != 0) {
                SPDLOG_ERROR("Compositor: compositeMagnifier (photo) layer {} failed rc={}", e.index, rc);
                return rc;
            }
            continue;
        }
        if (isPlateUsable(p.plate)) {
            const int rc = b.renderPlateToCanvas(p.plate, p.blendMode);
            if (rc == 0) continue;
            if (rc != -7) {
                SPDLOG_ERROR("Compositor: renderPlateToCanvas (photo) layer {} failed rc={}", e.index, rc);
                return rc;
            }
        }
        applyLayerState(b, p);
        const auto d = chooseDirectDraw(p, true);
        if (int rc = drawPhoto(b, p, d); rc != 0) {
            SPDLOG_ERROR("Compositor: {} (photo) layer {} failed rc={}", overlayOpName(d, true), e.index, rc);
            return rc;
        }
        if (int rc = drawBorderStrip(b, p.x, p.y, p.width, p.height, p.borderWidth, p.borderColor, p.transform,
                                     p.opacity);
            rc != 0) {
            SPDLOG_ERROR("Compositor: border strip (photo) layer {} failed rc={}", e.index, rc);
            return rc;
        }
    }

    for (std::size_t i = 0; i < stack.texts.size(); ++i) {
        const auto &text = stack.texts[i];
        if (!isDrawable(text)) continue;
        if (isPlateUsable(text.plate)) {
            const int rc = b.renderPlateToCanvas(text.plate, text.blendMode);
            if (rc == 0) continue;
            if (rc != -7) {
                SPDLOG_ERROR("Compositor: renderPlateToCanvas (text) layer {} failed rc={}", i, rc);
                return rc;
            }
        }
        b.setOpacity(text.opacity);
        if (isLayerMasked(text.mask)) {
            if (int rc = b.renderImageOverlayMasked(text.pixels, text.imgW, text.imgH, text.x, text.y, text.width,
                                                    text.height, text.transform, text.mask, text.animMask);
                rc != 0) {
                SPDLOG_ERROR("Compositor: renderImageOverlayMasked (text) layer {} failed rc={}", i, rc);
                return rc;
            }
            continue;
        }
        int rc = 0;
        if constexpr (DrawsTextureOverlays<B>) {
            if (text.textureId != 0)
                rc = b.renderImageOverlayFromTexture(text.textureId, text.x, text.y, text.width, text.height,
                                                     text.transform);
            else
                rc = b.renderImageOverlay(text.pixels, text.imgW, text.imgH, text.x, text.y, text.width, text.height,
                                          text.transform);
        } else {
            rc = b.renderImageOverlay(text.pixels, text.imgW, text.imgH, text.x, text.y, text.width, text.height,
                                      text.transform);
        }
        if (rc != 0) {
            SPDLOG_ERROR("Compositor: renderImageOverlay (text) layer {} failed rc={}", i, rc);
            return rc;
        }
    }
    return 0;
}

// Composes through a backend and logs the frame's exit line.
template <CompositorBackend B>
int compose(B &backend, const LayerStack &stack) {
    const int rc = composeWithBackend(backend, stack);
    SPDLOG_TRACE("[COMPOSE-EXIT] frame done rc={} videos={} photos={} texts={}", rc, stack.videos.size(),
                 stack.photos.size(), stack.texts.size());
    return rc;
}

} // namespace jx
