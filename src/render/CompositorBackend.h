#pragma once
// The static interface a compositor backend offers: the compositor is a
// template over its backend, so this concept is the whole contract the
// template compiles against. Every draw returns 0 on success, -7 when this
// look cannot be drawn here (the compositor falls back to a plainer draw) and
// any other code as a failure the compositor hands on unchanged.
//
// Per-draw state (opacity, source rectangle, crop angle) applies to the next
// draw only; after every completed draw the backend is back at opacity 1,
// source (0, 0, 1, 1) and angle 0. The full-canvas operations paint the
// canvas background first. A backend restores the framebuffer binding it found.

#include <concepts>
#include <cstdint>
#include <string>

#include "core/VideoFrameYuv420.h"
#include "project/EffectStates.h"
#include "render/DrawRecords.h"
#include "render/LayerStack.h"

namespace jx {

template <typename B>
concept CompositorBackend = requires(B b, const CanvasBackgroundDesc &bg, const VideoFrameYuv420 *f, const uint8_t *px,
                                     const DrawTransform &t, const MaskModel &m, const MagnifierModel &mag,
                                     const ClipPlate *plate, const PlateTransitionParams &params, const float *arr,
                                     const std::string &s) {
    b.setCanvasBackground(bg);
    b.setOpacity(1.0f);
    b.setSourceRect(0.0f, 0.0f, 1.0f, 1.0f);
    b.setCropAngle(0.0f);
    { b.width() } -> std::convertible_to<int>;
    { b.height() } -> std::convertible_to<int>;
    // Full canvas.
    { b.renderClear() } -> std::convertible_to<int>;
    { b.renderFrameBlurred(f, 0, t, 0, 0.0, 0.5, 0.5) } -> std::convertible_to<int>;
    { b.renderFrameFilteredBlurred(f, 0, t, int64_t{0}, 1.0f, arr, arr, 0, 0.0, 0.5, 0.5, s) } -> std::convertible_to<int>;
    { b.renderFrameMasked(f, 0, t, m) } -> std::convertible_to<int>;
    { b.renderFrameMaskedFiltered(f, 0, t, m, int64_t{0}, 1.0f, arr, arr, s) } -> std::convertible_to<int>;
    // YUV overlays.
    { b.renderFrameOverlay(f, 0, 0, 0, 1, 1, t) } -> std::convertible_to<int>;
    { b.renderFrameOverlayBlurred(f, 0, 0, 0, 1, 1, t, 0, 0.0, 0.5, 0.5) } -> std::convertible_to<int>;
    { b.renderFrameOverlayChromaKey(f, 0, 0, 0, 1, 1, t, 0.f, 0.f, 0.f, 0.f, 0.f) } -> std::convertible_to<int>;
    { b.renderFrameOverlayFilteredBlurred(f, 0, 0, 0, 1, 1, t, int64_t{0}, 1.0f, arr, arr, 0, 0.0, 0.5, 0.5, s) }
        -> std::convertible_to<int>;
    { b.renderFrameOverlayMasked(f, 0, 0, 0, 1, 1, t, m) } -> std::convertible_to<int>;
    { b.renderFrameOverlayMaskedChromaKey(f, 0, 0, 0, 1, 1, t, m, 0.f, 0.f, 0.f, 0.f, 0.f) } -> std::convertible_to<int>;
    { b.renderFrameOverlayMaskedFiltered(f, 0, 0, 0, 1, 1, t, m, int64_t{0}, 1.0f, arr, arr, s) }
        -> std::convertible_to<int>;
    // RGBA overlays.
    { b.renderImageOverlay(px, 1, 1, 0, 0, 1, 1, t) } -> std::convertible_to<int>;
    { b.renderImageOverlayBlurred(px, 1, 1, 0, 0, 1, 1, t, 0, 0.0, 0.5, 0.5) } -> std::convertible_to<int>;
    { b.renderImageOverlayChromaKey(px, 1, 1, 0, 0, 1, 1, t, 0.f, 0.f, 0.f, 0.f, 0.f) } -> std::convertible_to<int>;
    { b.renderImageOverlayFilteredBlurred(px, 1, 1, 0, 0, 1, 1, t, int64_t{0}, 1.0f, arr, arr, 0, 0.0, 0.5, 0.5, s) }
        -> std::convertible_to<int>;
    { b.renderImageOverlayMasked(px, 1, 1, 0, 0, 1, 1, t, m, m) } -> std::convertible_to<int>;
    { b.renderImageOverlayMaskedChromaKey(px, 1, 1, 0, 0, 1, 1, t, m, 0.f, 0.f, 0.f, 0.f, 0.f) }
        -> std::convertible_to<int>;
    { b.renderImageOverlayMaskedFiltered(px, 1, 1, 0, 0, 1, 1, t, m, int64_t{0}, 1.0f, arr, arr, s) }
        -> std::convertible_to<int>;
    // Plates.
    { b.renderPlateToCanvas(plate, 0) } -> std::convertible_to<int>;
    { b.renderDualClipFromPlates(plate, plate, params) } -> std::convertible_to<int>;
    // Two-clip transitions from YUV frames over the whole target.
    { b.renderDualClip(f, f, 0, t, t, 0.f, 0.f, 0.f, 0.02f, 0) } -> std::convertible_to<int>;
    { b.renderDualClipSlide(f, f, 0, t, t, 0.f, 0.f, 0.f, false) } -> std::convertible_to<int>;
    { b.renderDualClipDissolve(f, f, 0, t, t, 0, 0.f) } -> std::convertible_to<int>;
    { b.renderDualClipBlur(f, f, 0, t, t, 0.f) } -> std::convertible_to<int>;
    { b.renderDualClipPixelate(f, f, 0, t, t, 0.f) } -> std::convertible_to<int>;
    { b.renderDualClipCircle(f, f, 0, t, t, 0, 0.f) } -> std::convertible_to<int>;
    { b.renderDualClipZoom(f, f, 0, t, t, 0, 0.f) } -> std::convertible_to<int>;
    { b.renderDualClipRotate(f, f, 0, t, t, 0, 0.f) } -> std::convertible_to<int>;
    { b.renderDualClipShake(f, f, 0, t, t, 0, 0.f) } -> std::convertible_to<int>;
    { b.renderDualClipOverlay(f, 0, t, 0, 0.f) } -> std::convertible_to<int>;
    // Effect regions.
    { b.compositeMosaic(0, 0, 1, 1, 1, 20.0, 1.0f, s) } -> std::convertible_to<int>;
    { b.compositeMagnifier(0, 0, 1, 1, mag, 1.0f, t) } -> std::convertible_to<int>;
};

// Only the on-screen backend draws text rasters that already live on the GPU.
template <typename B>
concept DrawsTextureOverlays = requires(B b, const DrawTransform &t) {
    { b.renderImageOverlayFromTexture(uint32_t{1}, 0, 0, 1, 1, t) } -> std::convertible_to<int>;
};

} // namespace jx
