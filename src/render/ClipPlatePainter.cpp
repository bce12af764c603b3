#include "render/ClipPlatePainter.h"

#include <algorithm>
#include <string>

#include "render/CanvasBackground.h"
#include "render/Compositor.h"
#include "render/GpuRasterPrimitive.h"
#include "render/gl/GlApi.h"

namespace jx {

namespace {

bool maskUsable(const MaskModel *m) { return m != nullptr && ((m->type >= 1 && m->type <= 24) || m->type == 5001); }

// The flags every painter derives once from its look.
struct LookFlags {
    bool filter = false;
    bool chroma = false;
    bool cutout = false;
    bool mask = false;
    bool animMask = false;
    std::string lutPath;

    explicit LookFlags(const PlateLook &l)
        : filter(l.filter && l.filter->enabled), chroma(l.chroma && l.chroma->enabled),
          cutout(l.cutout && l.cutout->enabled && l.cutout->matte), mask(maskUsable(l.mask)),
          animMask(maskUsable(l.animMask)), lutPath(filter && l.filter->lutPath ? l.filter->lutPath : "") {}
};

// Binds the plate, cleared to transparent, for the painter's body and puts
// back the framebuffer, viewport and scissor state on every exit. The cutout
// matte staged for the body is a borrowed frame: it is cleared on exit so no
// later draw reads a frame that may be gone.
class PlateFrame {
public:
    PlateFrame(GpuRasterPrimitive &gpu, const ClipPlate &plate) : gpu_(gpu) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
        scissor_ = glIsEnabled(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, plate.fbo);
        glViewport(0, 0, plate.width, plate.height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~PlateFrame() {
        gpu_.setCutoutMatte(nullptr, 0.0f, 0.0f);
        gpu_.setCutoutStroke(0, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        gpu_.setAlphaFrame(nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(fbo_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        if (scissor_) glEnable(GL_SCISSOR_TEST);
    }
    PlateFrame(const PlateFrame &) = delete;
    PlateFrame &operator=(const PlateFrame &) = delete;

private:
    GpuRasterPrimitive &gpu_;
    GLint fbo_ = 0;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLboolean scissor_ = GL_FALSE;
};

bool plateUsable(const ClipPlate &plate) { return plate.allocated && plate.fbo != 0; }

void stageCutout(GpuRasterPrimitive &gpu, const PlateLook &l, const LookFlags &f) {
    if (f.cutout) {
        const auto &c = *l.cutout;
        gpu.setCutoutMatte(c.matte, c.feather, c.expand);
        gpu.setCutoutStroke(c.strokeType, c.strokeSize, c.strokeDistance, c.strokeRed, c.strokeGreen, c.strokeBlue,
                            c.strokeAlpha);
    } else {
        gpu.setCutoutMatte(nullptr, 0.0f, 0.0f);
        gpu.setCutoutStroke(0, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void stageFilter(GpuRasterPrimitive &gpu, const PlateFilterOptions &o) {
    gpu.setFilter(o.filterId, o.lutIntensity, o.adjust.data(), o.hsl.data());
}

void stageOptions(GpuRasterPrimitive &gpu, const PlateLook &l, const LookFlags &f) {
    if (f.filter) stageFilter(gpu, *l.filter);
    if (f.chroma) {
        const auto &c = *l.chroma;
        gpu.setChromaKey(c.keyRed, c.keyGreen, c.keyBlue, c.intensity, c.spill);
    }
    stageCutout(gpu, l, f);
}

void stageClip(GpuRasterPrimitive &gpu, const PlateLook &l) {
    gpu.setOpacity(l.opacity);
    gpu.setSourceRect(l.crop.srcRect[0], l.crop.srcRect[1], l.crop.srcRect[2], l.crop.srcRect[3]);
    gpu.setCropAngle(l.crop.cropAngleRad);
}

// A mockup picture over or under the clip; never fails the painter.
void drawDecoration(GpuRasterPrimitive &gpu, const ClipPlate &plate, const PlateLook &l, const char *path) {
    if (path == nullptr || path[0] == '\0') return;
    const uint32_t tex = gpu.resolveOverlayImageTexture(path);
    if (tex == 0) return;
    gpu.setOpacity(l.opacity);
    gpu.setSourceRect(0.0f, 0.0f, 1.0f, 1.0f);
    gpu.setCropAngle(0.0f);
    (void)gpu.drawRgbaTextureOverlay(tex, l.plateRect.x, l.plateRect.y, l.plateRect.width, l.plateRect.height,
                                     plate.height, l.transform);
}

int drawBorder(GpuRasterPrimitive &gpu, const ClipPlate &plate, const PlateLook &l) {
    std::array<BorderStrip, 4> strips;
    const int n = borderStrips(l.plateRect.x, l.plateRect.y, l.plateRect.width, l.plateRect.height, l.borderWidth,
                               l.transform, strips);
    if (n == 0) return 0;
    const auto pixel = borderPixel(l.borderColor, l.opacity);
    for (int i = 0; i < n; ++i) {
        const auto &s = strips[std::size_t(i)];
        if (const int rc = gpu.drawRgbaPremulOverlay(pixel.data(), 1, 1, s.left, s.top, s.width, s.height,
                                                     plate.width, plate.height, s.transform);
            rc != 0)
            return rc;
    }
    return 0;
}

void applyMask(GpuRasterPrimitive &gpu, const ClipPlate &plate, const PixelRect &r, const MaskModel &mask,
               const DrawTransform &t) {
    (void)gpu.applyMaskToRgbaTexture(plate.texture, plate.width, plate.height, r.x, r.y, r.width, r.height, mask,
                                     t.rotationDeg, t.unrotatedWidth, t.unrotatedHeight);
}

// Clears the plate outside (x, y, w, h), top-left origin.
void clearOutside(const ClipPlate &plate, const PixelRect &r) {
    const int W = plate.width, H = plate.height;
    const int left = std::clamp(r.x, 0, W), right = std::clamp(r.x + r.width, 0, W);
    const int top = std::clamp(r.y, 0, H), bottom = std::clamp(r.y + r.height, 0, H);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    const int bands[4][4] = {{0, H - top, W, top},
                             {0, 0, W, H - bottom},
                             {0, H - bottom, left, bottom - top},
                             {right, H - bottom, W - right, bottom - top}};
    for (const auto &b : bands) {
        if (b[2] <= 0 || b[3] <= 0) continue;
        glScissor(b[0], b[1], b[2], b[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissor) glDisable(GL_SCISSOR_TEST);
}

bool hasEffect(const ClipFxParams *fx) { return fx != nullptr && !(fx->basicKind == 1000 && fx->layers.empty()); }

// The effect picture over the plate, then the plate-wide filter, cutout and mask.
int paintEffect(GpuRasterPrimitive &gpu, ClipPlate &plate, int scaleMode, const PlateLook &l, const LookFlags &f,
                const ClipFxParams &fx) {
    const VideoFrameYuv420 *frame = fx.frame;
    if (!frame || !frame->usable()) return -2;
    gpu.setOpacity(l.opacity);
    gpu.setAlphaFrame(fx.alphaFrame);
    const bool hasContent = fx.contentRect[2] >= 1 && fx.contentRect[3] >= 1;
    const PixelRect region = hasContent
                                 ? PixelRect{fx.contentRect[0], fx.contentRect[1], fx.contentRect[2], fx.contentRect[3]}
                                 : PixelRect{0, 0, plate.width, plate.height};
    int rc = 0;
    if (fx.layers.empty()) {
        rc = gpu.drawFxBasic(*frame, fx.basicKind, fx.progress, scaleMode, plate.width, plate.height, fx.lengthUs,
                             fx.loopLengthUs, fx.intensity, region.x, region.y, region.width, region.height,
                             fx.rotationDeg, fx.unrotatedWidth, fx.unrotatedHeight, fx.flipX, fx.flipY, &l.crop,
                             l.blurType, l.blurStrength, l.blurCenterX, l.blurCenterY);
    } else {
        FxEvalResult effect;
        effect.layers = fx.layers;
        effect.localTimeSeconds = fx.localTimeSeconds;
        effect.localTimeUs = int64_t(double(fx.localTimeSeconds) * 1e6);
        rc = gpu.drawFxV2(*frame, effect, scaleMode, plate.width, plate.height, region.x, region.y, region.width,
                          region.height, fx.rotationDeg, fx.unrotatedWidth, fx.unrotatedHeight, fx.flipX, fx.flipY,
                          l.crop, l.blurType, l.blurStrength, l.blurCenterX, l.blurCenterY);
    }
    if (rc != 0) return rc;
    if (f.filter) (void)gpu.applyFilterToRgbaTexture(plate.texture, plate.width, plate.height, f.lutPath);
    if (f.mask || f.cutout) clearOutside(plate, region);
    DrawTransform effectPlacement;
    effectPlacement.flipX = fx.flipX;
    effectPlacement.flipY = fx.flipY;
    effectPlacement.rotationDeg = fx.rotationDeg;
    effectPlacement.unrotatedWidth = fx.unrotatedWidth;
    effectPlacement.unrotatedHeight = fx.unrotatedHeight;
    if (f.cutout) {
        (void)gpu.applyCutoutToRgbaTexture(plate.texture, plate.width, plate.height, region.x, region.y, region.width,
                                           region.height, scaleMode, l.crop, effectPlacement);
    }
    if (f.mask) applyMask(gpu, plate, region, *l.mask, effectPlacement);
    return 0;
}

int drawYuvClip(GpuRasterPrimitive &gpu, ClipPlate &plate, const VideoFrameYuv420 &frame, int scaleMode,
                const PlateLook &l, const LookFlags &f) {
    const PixelRect &r = l.plateRect;
    const int W = plate.width, H = plate.height;
    const auto blur = [&](auto draw) {
        return draw(l.blurType, l.blurStrength, l.blurCenterX, l.blurCenterY);
    };
    if (f.mask && f.cutout) {
        const int rc = blur([&](int bt, double bs, double cx, double cy) {
            return gpu.drawYuvOverlayCutoutChromaKeyFilteredBlurred(frame, scaleMode, r.x, r.y, r.width, r.height, W,
                                                                    H, l.transform, bt, bs, cx, cy, f.lutPath);
        });
        if (rc == 0) applyMask(gpu, plate, r, *l.mask, l.transform);
        return rc;
    }
    if (f.mask && f.chroma)
        return blur([&](int bt, double bs, double cx, double cy) {
            return gpu.drawYuvOverlayMaskedChromaKeyFilteredBlurred(frame, scaleMode, r.x, r.y, r.width, r.height, W,
                                                                    H, l.transform, *l.mask, bt, bs, cx, cy,
                                                                    f.lutPath);
        });
    if (f.mask)
        return blur([&](int bt, double bs, double cx, double cy) {
            return gpu.drawYuvOverlayMaskedFilteredBlurred(frame, scaleMode, r.x, r.y, r.width, r.height, W, H,
                                                           l.transform, *l.mask, bt, bs, cx, cy, f.lutPath);
        });
    if (f.cutout)
        return blur([&](int bt, double bs, double cx, double cy) {
            return gpu.drawYuvOverlayCutoutChromaKeyFilteredBlurred(frame, scaleMode, r.x, r.y, r.width, r.height, W,
                                                                    H, l.transform, bt, bs, cx, cy, f.lutPath);
        });
    if (f.chroma && f.filter)
        return blur([&](int bt, double bs, double cx, double cy) {
            return gpu.drawYuvOverlayChromaKeyFilteredBlurred(frame, scaleMode, r.x, r.y, r.width, r.height, W, H,
                                                              l.transform, bt, bs, cx, cy, f.lutPath);
        });
    if (f.chroma)
        return blur([&](int bt, double bs, double cx, double cy) {
            return gpu.drawYuvOverlayChromaKeyBlurred(frame, scaleMode, r.x, r.y, r.width, r.height, W, H, l.transform,
                                                      bt, bs, cx, cy);
        });
    if (f.filter)
        return blur([&](int bt, double bs, double cx, double cy) {
            return gpu.drawYuvOverlayFilteredBlurred(frame, scaleMode, r.x, r.y, r.width, r.height, W, H, l.transform,
                                                     bt, bs, cx, cy, f.lutPath);
        });
    return blur([&](int bt, double bs, double cx, double cy) {
        return gpu.drawYuvOverlayBlurred(frame, scaleMode, r.x, r.y, r.width, r.height, W, H, l.transform, bt, bs, cx,
                                         cy);
    });
}

int drawRgbaClip(GpuRasterPrimitive &gpu, const ClipPlate &plate, const uint8_t *px, int sw, int sh,
                 const PlateLook &l, const LookFlags &f) {
    const PixelRect &r = l.plateRect;
    const int W = plate.width, H = plate.height;
    const DrawTransform &t = l.transform;
    const int bt = l.blurType;
    const double bs = l.blurStrength, cx = l.blurCenterX, cy = l.blurCenterY;
    if (f.mask && f.chroma)
        return gpu.drawRgbaPremulOverlayMaskedChromaKeyFilteredBlurred(px, sw, sh, r.x, r.y, r.width, r.height, W, H,
                                                                       t, *l.mask, bt, bs, cx, cy, f.lutPath);
    if (f.mask)
        return gpu.drawRgbaPremulOverlayMaskedFilteredBlurred(px, sw, sh, r.x, r.y, r.width, r.height, W, H, t,
                                                              *l.mask, bt, bs, cx, cy, f.lutPath);
    if (f.chroma && f.filter)
        return gpu.drawRgbaPremulOverlayChromaKeyFilteredBlurred(px, sw, sh, r.x, r.y, r.width, r.height, W, H, t, bt,
                                                                 bs, cx, cy, f.lutPath);
    if (f.chroma)
        return gpu.drawRgbaPremulOverlayChromaKeyBlurred(px, sw, sh, r.x, r.y, r.width, r.height, W, H, t, bt, bs, cx,
                                                         cy);
    if (f.filter)
        return gpu.drawRgbaPremulOverlayFilteredBlurred(px, sw, sh, r.x, r.y, r.width, r.height, W, H, t, bt, bs, cx,
                                                        cy, f.lutPath);
    return gpu.drawRgbaPremulOverlayBlurred(px, sw, sh, r.x, r.y, r.width, r.height, W, H, t, bt, bs, cx, cy);
}

// Border, then the animated mask over the finished plate.
int finishPlate(GpuRasterPrimitive &gpu, const ClipPlate &plate, const PlateLook &l, const LookFlags &f) {
    if (const int rc = drawBorder(gpu, plate, l); rc != 0) return rc;
    if (f.animMask) applyMask(gpu, plate, l.plateRect, *l.animMask, l.transform);
    return 0;
}

int rgbaBody(GpuRasterPrimitive &gpu, ClipPlate &plate, const uint8_t *pixels, int sw, int sh, const PlateLook &l) {
    const LookFlags f(l);
    stageOptions(gpu, l, f);
    drawDecoration(gpu, plate, l, l.decorationBelow);
    stageClip(gpu, l);
    if (const int rc = drawRgbaClip(gpu, plate, pixels, sw, sh, l, f); rc != 0) return rc;
    drawDecoration(gpu, plate, l, l.decorationAbove);
    return finishPlate(gpu, plate, l, f);
}

} // namespace

int renderYuvToPlate(GpuRasterPrimitive &gpu, ClipPlate &plate, const VideoFrameYuv420 &frame, int scaleMode,
                     const PlateLook &l, const CanvasBackgroundDesc *background, const ClipFxParams *fx) {
    if (!plateUsable(plate)) return -1;
    PlateFrame frameScope(gpu, plate);
    const LookFlags f(l);
    stageOptions(gpu, l, f);
    if (hasEffect(fx)) {
        if (const int rc = paintEffect(gpu, plate, scaleMode, l, f, *fx); rc != 0) return rc;
        return finishPlate(gpu, plate, l, f);
    }
    if (background) {
        if (const int rc = paintCanvasBackground(gpu, plate.width, plate.height, *background); rc != 0) return rc;
        if (f.filter) stageFilter(gpu, *l.filter);  // the background painter staged its own
    }
    drawDecoration(gpu, plate, l, l.decorationBelow);
    stageClip(gpu, l);
    if (const int rc = drawYuvClip(gpu, plate, frame, scaleMode, l, f); rc != 0) return rc;
    drawDecoration(gpu, plate, l, l.decorationAbove);
    return finishPlate(gpu, plate, l, f);
}

int renderRgbaToPlate(GpuRasterPrimitive &gpu, ClipPlate &plate, const uint8_t *pixels, int srcWidth, int srcHeight,
                      const PlateLook &look) {
    if (!plateUsable(plate)) return -1;
    PlateFrame frameScope(gpu, plate);
    return rgbaBody(gpu, plate, pixels, srcWidth, srcHeight, look);
}

int paintClipIntoPlate(GpuRasterPrimitive &gpu, ClipPlate &plate, uint32_t texture, const uint8_t *pixels,
                       int srcWidth, int srcHeight, const PlateLook &l) {
    const LookFlags f(l);
    const bool blur = l.blurType != 0 && l.blurStrength > 0.0;
    if (texture == 0 || blur || f.filter || f.chroma || f.mask || f.animMask)
        return renderRgbaToPlate(gpu, plate, pixels, srcWidth, srcHeight, l);
    if (!plateUsable(plate)) return -1;
    PlateFrame frameScope(gpu, plate);
    stageCutout(gpu, l, f);
    stageClip(gpu, l);
    if (const int rc = gpu.drawRgbaTextureOverlay(texture, l.plateRect.x, l.plateRect.y, l.plateRect.width,
                                                  l.plateRect.height, plate.height, l.transform);
        rc != 0)
        return rc;
    return drawBorder(gpu, plate, l);
}

} // namespace jx
