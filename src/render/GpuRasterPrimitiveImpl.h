#pragma once
// Private state of GpuRasterPrimitive, shared by the source files that
// implement its draws. Every member starts at its default here; construction
// makes no GL call.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "render/GpuRasterPrimitive.h"
#include "render/fx/FilterLut.h"
#include "render/fx/FxEval.h"
#include "render/gl/GlApi.h"

namespace jx {

// Render targets of one pass: `count` framebuffers, each with an RGBA8 (or
// RG32F) colour texture, grown on demand and never shrunk.
struct ScratchTargets {
    explicit ScratchTargets(int count) : fbos(std::size_t(count), 0), textures(std::size_t(count), 0) {}
    std::vector<GLuint> fbos;
    std::vector<GLuint> textures;
    int32_t width = 0;
    int32_t height = 0;
    void release();
};

// Plane textures of one side pair of a dual-clip transition draw (clip A's
// Y, U, V then clip B's) and the frame size each side was made for.
struct TransitionPlaneSet {
    std::array<GLuint, 6> textures{};
    int32_t aWidth = 0;
    int32_t aHeight = 0;
    int32_t bWidth = 0;
    int32_t bHeight = 0;
    void release();
};

// One cached set of frame-plane textures.
struct FrameTextureEntry {
    int32_t width = 0;
    int32_t height = 0;
    bool nv12 = false;
    GLuint texY = 0;
    GLuint texU = 0;
    GLuint texV = 0;
    GLuint texUV = 0;
};

struct StagedFilterState {
    int64_t filterId = -1;       // below 0: no lookup table
    float lutIntensity = 1.0f;
    std::array<float, 12> adjust{};
    std::array<float, 24> hsl{};
};

struct ChromaKeyState {
    std::array<float, 3> color{};
    float intensity = 0.0f;      // keying happens only above 0
    float spill = 0.0f;
};

struct CutoutStrokeState {
    int type = 0;                // 0: no stroke
    float size = 0.0f;
    float distance = 0.0f;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
};

// Most frame sizes that keep their plane textures at once.
inline constexpr std::size_t kMaxFrameTextureSets = 6;
// Family indices of the dual-clip transition plane sets.
enum DualClipFamily : int { kWipe, kSlide, kDissolve, kBlur, kPixelate, kCircle, kZoom, kRotate, kShake, kOverlay,
                            kDualClipFamilyCount };

struct GpuRasterPrimitive::Impl {
    Impl() = default;
    ~Impl();
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;

    // Builds the program set and the quad (the body of init); -1 without the
    // YUV program.
    int build(const std::string &shaderDir, const std::filesystem::path &cacheDir);
    // Releases every GL object (the body of shutdown).
    void releaseAll();

    // --- programs (0 = not loaded); each slot owns its program -------------
    GLuint yuvShader = 0, nv12Shader = 0, rgbaShader = 0;
    GLuint gaussianShader = 0, motionBlurShader = 0, zoomBlurShader = 0;
    GLuint lutShader = 0, adjustShader = 0, chromaKeyShader = 0;
    GLuint cutoutShader = 0, matteBlurShader = 0, matteFeatherFloorShader = 0, matteExpandShader = 0;
    GLuint cutoutStrokeShader = 0, sdfSeedShader = 0, sdfJfaShader = 0, sdfResolveShader = 0;
    GLuint maskShader = 0;
    GLuint fxMoveSceneShader = 0, fxMoveSceneNv12Shader = 0;
    GLuint fxPassthroughShader = 0, fxSplitShader = 0, fxColorSeparationShader = 0, fxScanLineJitterShader = 0;
    GLuint fxNoiseShader = 0, fxMonoNoiseShader = 0, fxTransformShader = 0, fxAdjustmentShader = 0;
    GLuint fxOverlayShader = 0, fxShakeShader = 0, fxZoomBlurShader = 0, fxBlendShader = 0;
    GLuint fxRollBlurShader = 0, fxCoverColorShader = 0;
    GLuint wipeShader = 0, slideShader = 0, dissolveShader = 0;
    GLuint dissolvePlateShader = 0;
    GLuint wipePlateShader = 0, slidePlateShader = 0, circlePlateShader = 0, pixelatePlateShader = 0;
    GLuint blurPlateShader = 0, overlayPlateShader = 0, zoomPlateShader = 0, rotatePlateShader = 0;
    GLuint shakePlateShader = 0;
    GLuint platePassthroughShader = 0, mosaicPixelateShader = 0, blendModeShader = 0;
    GLuint magnifierShader = 0, magnifierSdfBorderShader = 0, magnifierCoverShader = 0;
    GLuint mosaicShapeCompositeShader = 0;
    GLuint blurTransitionShader = 0, pixelateShader = 0, circleShader = 0, zoomShader = 0, rotateShader = 0;
    GLuint shakeShader = 0, overlayShader = 0;
    GLuint floodlightHighlightShader = 0, floodlightBlurShader = 0, floodlightSelectShader = 0;
    GLuint rotateZoomTransformShader = 0, rotateZoomSoulRedShader = 0, rotateZoomZoomBlurShader = 0;
    GLuint rotateZoomSwirlShader = 0;

    // Every program slot, in the order init builds them.
    std::vector<GLuint *> programSlots();
    // Stores a program, deleting what the slot held.
    static void storeProgram(GLuint &slot, GLuint program);

    // --- the shared quad -----------------------------------------------------
    GLuint quadVao = 0, quadVbo = 0, quadEbo = 0;

    // --- frame textures, most recently used first ----------------------------
    std::vector<FrameTextureEntry> frameTextures;
    FrameTextureEntry currentFrame;
    GLuint rgbaUploadTex = 0;
    int32_t rgbaUploadWidth = 0, rgbaUploadHeight = 0;
    GLuint alphaTex = 0;       // luma of the basic-effect draw's alpha frame
    int32_t alphaTexWidth = 0, alphaTexHeight = 0;
    std::array<TransitionPlaneSet, kDualClipFamilyCount> transitionPlanes{};

    // --- scratch targets of the passes ---------------------------------------
    ScratchTargets blurScratch{2}, filterScratch{2}, chromaScratch{2}, maskScratch{2};
    ScratchTargets sdfScratch{2}, cutoutScratch{2}, matteScratch{3};
    ScratchTargets fxBasicScratch{2}, fxV2Scratch{6}, rotateZoomScratch{2};
    std::vector<ScratchTargets *> scratchSets();

    // --- texture caches (emptied by shutdown) --------------------------------
    std::string maskShapesDir;
    std::unordered_map<int, GLuint> shapeTextures;
    // Keyed by the SVG text itself: two texts never share a texture.
    std::unordered_map<std::string, GLuint> svgShapeTextures, svgMaskTextures, svgCoverTextures, svgSdfTextures;
    std::unordered_map<std::string, GLuint> overlayImageTextures;
    std::unordered_set<int> warnedFxV2Kinds;
    bool filterCatalogLoaded = false;
    FilterLut filterLut;

    // --- staged per-draw state -----------------------------------------------
    float nextOpacity = 1.0f;
    std::array<float, 4> nextSrcRect{0.0f, 0.0f, 1.0f, 1.0f}; // left, top, right, bottom
    float nextCropAngleRad = 0.0f;
    ChromaKeyState chromaKey;
    StagedFilterState filter;
    const VideoFrameYuv420 *stagedMatte = nullptr;
    float matteFeather = 0.0f, matteExpand = 0.0f;
    CutoutStrokeState cutoutStroke;
    const VideoFrameYuv420 *nextAlphaFrame = nullptr;
    // Puts every staged value back to its default.
    void resetStaged();

    bool initialized = false;

    // --- shared per-draw routines --------------------------------------------
    void createQuad();
    void drawQuad() const;
    // Uploads the placement uniforms for a viewport of dstW x dstH.
    static void bindTransformUniforms(GLuint program, const DrawTransform &t, int dstW, int dstH);
    // Uploads "u_opacity", "u_srcRect" and "u_cropAngleRad" from the staged state.
    void bindStagedOverlayUniforms(GLuint program) const;
    // fx_v2 passthrough into the bound framebuffer and viewport.
    void blitPassthrough(GLuint sourceTexture, float texScaleX, float texScaleY);
    // base and layer composited by a blend mode into target.
    void blendLayer(GLuint baseTexture, GLuint layerTexture, int blendMode, GLuint targetFramebuffer, int width,
                    int height, float texScaleX, float texScaleY);
    // One blur pass with the bound framebuffer, viewport and blend state.
    void drawBlurPass(const GLuint *program, GLuint vertexArray, GLuint sourceTexture, int blurType,
                      const BlurPassParams &params, float dirX, float dirY, int contentWidth, int contentHeight,
                      int textureWidth, int textureHeight, float opacity);

    // Finds or makes the plane textures of the frame, uploads its planes (Y on
    // unit 0, U or UV on 1, V on 2) and returns the slot of the program to draw
    // with; null for NV12 without its program.
    const GLuint *acquireFrameTextures(const VideoFrameYuv420 &frame);
    void releaseFrameTextures();
    void releaseTextureCaches();
    void releaseSingleTextures();

    // --- overlay passes ----------------------------------------------------------
    // Each pass renders its inner draw at full opacity into its own scratch
    // target, processes it and composites the result premultiplied "over" into
    // the framebuffer bound on entry with the staged opacity, which it takes.
    // The scratch covers only what can reach the canvas (the destination's
    // visible part plus the margin the pass reads), so a zoomed-in layer never
    // needs a scratch larger than the canvas. Returns 0 (also when nothing is
    // visible), -2 when the scratch cannot be made, -7 when the pass does not
    // apply (nothing drawn, staged opacity untouched), else the inner draw's
    // code. The draw framebuffers, viewport, blending switch and scissor test
    // are the caller's again on every exit.
    //
    // The inner draw puts the picture with its top-left corner at (x, y) into
    // the bound framebuffer taken as a canvas of canvasW x canvasH.
    using InnerDraw = std::function<int(int x, int y, int canvasW, int canvasH)>;
    // Two time stamps of the throttled filter trace lines of one call site.
    struct FilterTraceClock {
        std::atomic<int64_t> gateMs{0};
        std::atomic<int64_t> lutMs{0};
    };
    int applyBlurredOverlay(int dstX, int dstY, int dstW, int dstH, int canvasW, int canvasH, int blurType,
                            double blurAmount, double blurCenterX, double blurCenterY, const InnerDraw &inner);
    int applyChromaKeyedOverlay(int dstX, int dstY, int dstW, int dstH, int canvasW, int canvasH,
                                const InnerDraw &inner);
    int applyFilteredOverlay(int dstX, int dstY, int dstW, int dstH, int canvasW, int canvasH,
                             const std::string &lutPath, FilterTraceClock &trace, const InnerDraw &inner);
    int applyMaskOverlay(GpuRasterPrimitive &owner, int dstX, int dstY, int dstW, int dstH, int canvasW, int canvasH, const MaskModel &mask,
                         float extraRotDeg, int aspectW, int aspectH, const InnerDraw &inner,
                         const MaskModel *animMask);
    int applyCutoutMatte(GpuRasterPrimitive &owner, int dstX, int dstY, int dstW, int dstH, int canvasW,
                         int canvasH, int scaleMode, const DrawTransform &transform, const InnerDraw &inner);
    // The lookup-table program from source (unit 0) with lut (unit 3) into
    // the bound framebuffer and viewport, at full opacity.
    void drawLutPass(GLuint source, GLuint lut, float intensity, float texScaleX, float texScaleY);
    // The mask pass around an unmasked inner draw, or that draw alone (after
    // a warning naming the draw) when the mask cannot be drawn.
    int maskOrFallback(GpuRasterPrimitive &owner, int x, int y, int w, int h, int canvasW, int canvasH,
                       const DrawTransform &transform, const MaskModel &mask, const MaskModel *animMask,
                       const char *drawName, const char *fallbackWords, const InnerDraw &inner);
    // Jump-flood distance field of the first matte scratch texture (matteW x
    // matteH of it); resultIndex names the sdfScratch texture that holds it.
    bool buildCutoutSdf(int matteW, int matteH, float maxDistPx, int &sdfW, int &sdfH, int &resultIndex);
    // The staged opacity, leaving 1.0 in its place.
    float takeOpacity();
    void resetFilter() { filter = StagedFilterState{}; }
    void clearCutoutState();
    // fx_v2 kernel of one adjust from sourceTexture into targetFbo; false when
    // it drew nothing (unknown kind, missing program, a no-op).
    bool bindFxV2Uniforms(GpuRasterPrimitive &owner, const FxEvalAdjust &adjust, float timeSeconds, GLuint sourceTexture, GLuint targetFbo,
                          GLuint spareFbo, GLuint spareTexture, int canvasW, int canvasH, float texScaleX,
                          float texScaleY, const std::array<float, 4> &contentRect);
};

// Every staged value serves one public draw: it is back at its default when
// the draw returns, whatever the outcome, so a refused layer's look never
// reaches the next layer. The passes take what they use on entry.
struct StagedStateReset {
    GpuRasterPrimitive::Impl &d;
    ~StagedStateReset() { d.resetStaged(); }
};

// Saves the draw and read framebuffers, viewport, blending (switch and
// factors) and the scissor switch; puts them back when it goes out of scope.
struct GlStateGuard {
    GLint drawFbo = 0, readFbo = 0;
    std::array<GLint, 4> viewport{};
    GLboolean blend = GL_FALSE, scissor = GL_FALSE;
    GLint srcRgb = GL_ONE, dstRgb = GL_ZERO, srcAlpha = GL_ONE, dstAlpha = GL_ZERO;
    GlStateGuard();
    ~GlStateGuard();
    GlStateGuard(const GlStateGuard &) = delete;
    GlStateGuard &operator=(const GlStateGuard &) = delete;
};

// Grows a scratch set to at least w x h (after clampScratchSize, which may
// reduce w and h in place); never shrinks. False for a size below 1 or an
// incomplete framebuffer (the set keeps its old size). The last framebuffer
// made stays bound after a reallocation.
bool ensureScratchTargets(ScratchTargets &set, int &w, int &h);
// The same, refusing (false) any side above 8192 instead of reducing it.
bool ensureScratchTargetsWithinLimit(ScratchTargets &set, int w, int h);
// Two RG32F targets for the distance field; false outside 1..8192.
bool ensureSdfPingPongTargets(ScratchTargets &set, int w, int h);
// Binds a framebuffer for drawing, sets the viewport to (0, 0, w, h), turns
// blending off and clears to transparent.
void beginScratchPass(GLuint fbo, int w, int h);
// Premultiplied "over" for colour and alpha.
void enableOverBlend();
// The twelve adjustment uniforms and "u_hsl" from the staged filter; null
// sends zeros (the program then copies its input).
void setFilterAdjustUniforms(const GLuint *program, const StagedFilterState *filter);

// Uniform helpers: look the name up on the slot's program on every call; do
// nothing for an empty slot. The program must be current.
void setUniform1i(const GLuint *program, const std::string &name, int value);
void setUniform1f(const GLuint *program, const std::string &name, float value);
void setUniform2f(const GLuint *program, const std::string &name, float a, float b);
void setUniform3f(const GLuint *program, const std::string &name, float a, float b, float c);
void setUniform4f(const GLuint *program, const std::string &name, float a, float b, float c, float d);
void useProgram(const GLuint *program);

// Replaces a texture by a fresh R8 plane of width x height, left bound on the
// active unit.
void recreatePlaneTexture(GLuint &texture, int width, int height);
// Uploads a planar frame into three textures on units firstUnit..firstUnit+2.
// The caller sets the unpack alignment before and restores it after.
void uploadYuv420Planes(GLuint texY, GLuint texU, GLuint texV, const VideoFrameYuv420 &frame, int firstUnit);
// A mipmapped RGBA8 texture from tightly packed bytes, or 0.
GLuint createRgbaTexture(const uint8_t *rgba, int width, int height);
// Replaces a texture's picture (its size may change); -1 on bad input.
int reuploadRgbaTexture(GLuint texture, const uint8_t *rgba, int width, int height);
// A new 2D texture with linear filtering (trilinear when mipmapped) and
// clamp-to-edge, level 0 from tightly packed rows (data may be null); left
// unbound. Unpack alignment is 1 during the upload and 4 afterwards.
GLuint createTexture2D(GLint internalFormat, int width, int height, GLenum format, const void *data,
                       bool mipmapped);
// True when the frame's planes and strides cover its size in its layout.
bool framePlanesCoverSize(const VideoFrameYuv420 &frame);

} // namespace jx
