// Construction, the program set built by init, shutdown and the staged setters.

#include "render/GpuRasterPrimitiveImpl.h"

#include <algorithm>
#include <utility>

#include "render/Shader.h"
#include "utils/Log.h"

namespace jx {

namespace {

// What init does with one program of the set.
enum class Missing {
    Warn,        // log the program's own line
    Error,       // log the line at error level, without the folder
    GroupBlur,   // one line for the three blur programs
    GroupFlood,  // one line for the floodlight chain
    GroupRotZoom // one line for the rotate-zoom chain
};

struct Sampler {
    const char *name;
    int unit;
};

struct ProgramSpec {
    GLuint GpuRasterPrimitive::Impl::*slot;
    const char *vertex;   // relative to the shader folder
    const char *fragment; // likewise
    std::vector<Sampler> samplers;
    bool cached;
    Missing missing;
    const char *line;     // fmt text: "{}" is the folder, or the file then the folder
};

using I = GpuRasterPrimitive::Impl;

const std::vector<Sampler> kYuvSamplers{{"tex_y", 0}, {"tex_u", 1}, {"tex_v", 2}};
const std::vector<Sampler> kDualSamplers{{"tex_aY", 0}, {"tex_aU", 1}, {"tex_aV", 2},
                                         {"tex_bY", 3}, {"tex_bU", 4}, {"tex_bV", 5}};
const std::vector<Sampler> kSideASamplers{{"tex_aY", 0}, {"tex_aU", 1}, {"tex_aV", 2}};
const std::vector<Sampler> kRgba{{"tex_rgba", 0}};
const std::vector<Sampler> kInput{{"u_input", 0}};
const std::vector<Sampler> kTwoPlates{{"u_planeA", 0}, {"u_planeB", 1}};

constexpr const char *kSdfLine = "GpuRasterPrimitive: {} not loaded -- SDF-based Cutout Stroke styles will be skipped (dir={})";
constexpr const char *kPlateLine = "GpuRasterPrimitive: {} not loaded -- plate-model family falls back to legacy YUV path (dir={})";

// The set after the YUV program, in build order. Programs of the dual-clip
// families, the dissolve plate, mosaic, blend mode and magnifier are always
// compiled from source; the rest go through the binary cache.
const std::vector<ProgramSpec> &programSpecs() {
    static const std::vector<ProgramSpec> specs{
        {&I::nv12Shader, "yuv420p.vs", "nv12.fs", {{"tex_y", 0}, {"tex_uv", 1}}, true, Missing::Warn,
         "GpuRasterPrimitive: nv12.fs not loaded -- HW NV12 frames will fall back to sws_scale (slower) (dir={})"},
        {&I::rgbaShader, "image.vs", "image.fs", kRgba, true, Missing::Warn,
         "GpuRasterPrimitive: image.vs/.fs not loaded -- drawRgbaPremulOverlay will fail (dir={})"},
        {&I::gaussianShader, "blur.vs", "blur_gaussian.fs", kRgba, true, Missing::GroupBlur, nullptr},
        {&I::motionBlurShader, "blur.vs", "blur_motion.fs", kRgba, true, Missing::GroupBlur, nullptr},
        {&I::zoomBlurShader, "blur.vs", "blur_zoom.fs", kRgba, true, Missing::GroupBlur, nullptr},
        {&I::lutShader, "blur.vs", "filter_lut.fs", {{"tex_rgba", 0}, {"tex_lut", 3}}, true, Missing::Warn,
         "GpuRasterPrimitive: filter_lut.fs not loaded -- per-clip LUT Filter will fall back to unfiltered draw (dir={})"},
        {&I::adjustShader, "blur.vs", "filter_adjust.fs", kRgba, true, Missing::Warn,
         "GpuRasterPrimitive: filter_adjust.fs not loaded -- per-clip Adjust sliders will have no visual effect (dir={})"},
        {&I::chromaKeyShader, "blur.vs", "chromakey.fs", kRgba, true, Missing::Warn,
         "GpuRasterPrimitive: chromakey.fs not loaded -- per-clip Chroma will fall back to unkeyed draw (dir={})"},
        {&I::cutoutShader, "blur.vs", "cutout.fs", {{"tex_rgba", 0}, {"tex_matte", 1}}, true, Missing::Warn,
         "GpuRasterPrimitive: cutout.fs not loaded -- per-clip Cutout will fall back to plain chroma+filter+blur draw (dir={})"},
        {&I::matteBlurShader, "blur.vs", "cutout_matte_blur.fs", {{"tex_matte", 0}}, true, Missing::Warn,
         "GpuRasterPrimitive: cutout_matte_blur.fs not loaded -- per-clip Cutout will fall back to plain chroma+filter+blur draw (dir={})"},
        {&I::matteFeatherFloorShader, "blur.vs", "cutout_matte_feather_floor.fs",
         {{"tex_original", 0}, {"tex_blurred", 1}}, true, Missing::Warn,
         "GpuRasterPrimitive: cutout_matte_feather_floor.fs not loaded -- Cutout Feather may erode the subject's own interior (dir={})"},
        {&I::matteExpandShader, "blur.vs", "cutout_matte_expand.fs", {{"tex_matte", 0}}, true, Missing::Warn,
         "GpuRasterPrimitive: cutout_matte_expand.fs not loaded -- per-clip Cutout Expand will be a no-op (dir={})"},
        {&I::cutoutStrokeShader, "blur.vs", "cutout_stroke.fs", {{"tex_matte", 0}, {"tex_sdf", 1}}, true, Missing::Warn,
         "GpuRasterPrimitive: cutout_stroke.fs not loaded -- per-clip Cutout Stroke will be skipped (dir={})"},
        {&I::sdfSeedShader, "blur.vs", "cutout_sdf_seed.fs", {{"u_field", 0}, {"u_matte", 1}}, true, Missing::Warn, kSdfLine},
        {&I::sdfJfaShader, "blur.vs", "cutout_sdf_jfa.fs", {{"u_field", 0}, {"u_matte", 0}}, true, Missing::Warn, kSdfLine},
        {&I::sdfResolveShader, "blur.vs", "cutout_sdf_resolve.fs", {{"u_field", 0}, {"u_matte", 1}}, true, Missing::Warn, kSdfLine},
        {&I::maskShader, "mask.vs", "mask.fs", {{"inputImageTexture", 0}, {"maskShapeTex", 1}}, true, Missing::Warn,
         "GpuRasterPrimitive: mask.{{vs,fs}} not loaded -- per-clip Mask will fall back to unmasked draw (dir={})"},
        {&I::fxMoveSceneShader, "fx_basic/move_scene.vs", "fx_basic/move_scene.fs",
         {{"tex_y", 0}, {"tex_u", 1}, {"tex_v", 2}, {"tex_a", 3}}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_basic/move_scene.{{vs,fs}} not loaded -- drawFxBasic (YUV420P) will return -4 (dir={})"},
        {&I::fxMoveSceneNv12Shader, "fx_basic/move_scene.vs", "fx_basic/move_scene_nv12.fs",
         {{"tex_y", 0}, {"tex_uv", 1}}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_basic/move_scene_nv12.fs not loaded -- drawFxBasic (NV12) will return -4 (dir={})"},
        {&I::fxPassthroughShader, "fx_v2/quad.vs", "fx_v2/passthrough.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/passthrough not loaded -- drawFxV2 degrades to the plain base picture (dir={})"},
        {&I::fxSplitShader, "fx_v2/quad.vs", "fx_v2/split.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/split.fs not loaded -- the split kernel falls back to passthrough (dir={})"},
        {&I::fxColorSeparationShader, "fx_v2/quad.vs", "fx_v2/color_separation.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/color_separation.fs not loaded -- the colorSeparation kernel falls back to passthrough (dir={})"},
        {&I::fxScanLineJitterShader, "fx_v2/quad.vs", "fx_v2/scan_line_jitter.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/scan_line_jitter.fs not loaded -- the scanLineJitter kernel falls back to passthrough (dir={})"},
        {&I::fxNoiseShader, "fx_v2/quad.vs", "fx_v2/noise.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/noise.fs not loaded -- the noise kernel falls back to passthrough (dir={})"},
        {&I::fxMonoNoiseShader, "fx_v2/quad.vs", "fx_v2/mono_noise.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/mono_noise.fs not loaded -- the monoNoise kernel falls back to passthrough (dir={})"},
        {&I::fxTransformShader, "fx_v2/quad.vs", "fx_v2/transform.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/transform.fs not loaded -- the transform kernel falls back to passthrough (dir={})"},
        {&I::fxAdjustmentShader, "fx_v2/quad.vs", "fx_v2/adjustment.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/adjustment.fs not loaded -- the adjustment kernel falls back to passthrough (dir={})"},
        {&I::fxOverlayShader, "fx_v2/quad.vs", "fx_v2/overlay.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/overlay.fs not loaded -- the image/mask kernels fall back to passthrough (dir={})"},
        {&I::fxShakeShader, "fx_v2/quad.vs", "fx_v2/shake.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/shake.fs not loaded -- the shake kernel falls back to passthrough (dir={})"},
        {&I::fxZoomBlurShader, "fx_v2/quad.vs", "fx_v2/zoom_blur.fs", {}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/zoom_blur.fs not loaded -- the zoomBlur kernel falls back to passthrough (dir={})"},
        {&I::fxBlendShader, "fx_v2/quad.vs", "fx_v2/blend.fs", {{"u_backdrop", 0}, {"u_plate", 1}}, true, Missing::Warn,
         "GpuRasterPrimitive: fx_v2/blend.fs not loaded -- drawFxV2 layers past the first will not composite (dir={})"},
        {&I::fxRollBlurShader, "blur.vs", "fx_basic/roll_blur.fs", kRgba, true, Missing::Warn,
         "GpuRasterPrimitive: fx_basic/roll_blur.fs not loaded -- roll-velocity branch of drawFxBasic will be skipped (dir={})"},
        {&I::fxCoverColorShader, "blur.vs", "fx_basic/cover_color.fs", kRgba, true, Missing::Warn,
         "GpuRasterPrimitive: fx_basic/cover_color.fs not loaded -- flash_black/flash_white will render as an unmodified picture with no colour cover (dir={})"},
        {&I::wipeShader, "transition_wipe.vs", "transition_wipe.fs", kDualSamplers, false, Missing::Warn,
         "GpuRasterPrimitive: transition_wipe.vs/fs not loaded -- dual-clip wipe transitions will fall back to hard-cut (dir={})"},
        {&I::slideShader, "transition_slide.vs", "transition_slide.fs", kDualSamplers, false, Missing::Warn,
         "GpuRasterPrimitive: transition_slide.vs/fs not loaded -- dual-clip slide transitions will fall back to hard-cut (dir={})"},
        {&I::dissolveShader, "transition_dissolve.vs", "transition_dissolve.fs", kDualSamplers, false, Missing::Warn,
         "GpuRasterPrimitive: transition_dissolve.vs/fs not loaded -- dual-clip dissolve transitions will fall back to hard-cut (dir={})"},
        {&I::dissolvePlateShader, "transition_dissolve.vs", "transition_dissolve_plate.fs", kTwoPlates, false, Missing::Warn,
         "GpuRasterPrimitive: transition_dissolve_plate.fs not loaded -- plate-model dissolve falls back to legacy YUV path (dir={})"},
        {&I::wipePlateShader, "transition_dissolve.vs", "transition_wipe_plate.fs", kTwoPlates, true, Missing::Warn, kPlateLine},
        {&I::slidePlateShader, "transition_dissolve.vs", "transition_slide_plate.fs", kTwoPlates, true, Missing::Warn, kPlateLine},
        {&I::circlePlateShader, "transition_dissolve.vs", "transition_circle_plate.fs", kTwoPlates, true, Missing::Warn, kPlateLine},
        {&I::pixelatePlateShader, "transition_dissolve.vs", "transition_pixelate_plate.fs", kTwoPlates, true, Missing::Warn, kPlateLine},
        {&I::blurPlateShader, "transition_dissolve.vs", "transition_blur_plate.fs", kTwoPlates, true, Missing::Warn, kPlateLine},
        {&I::overlayPlateShader, "transition_dissolve.vs", "transition_overlay_plate.fs", {{"u_planeA", 0}}, true,
         Missing::Warn, kPlateLine},
        {&I::zoomPlateShader, "transition_dissolve.vs", "transition_zoom_plate.fs", kTwoPlates, true, Missing::Warn, kPlateLine},
        {&I::rotatePlateShader, "transition_dissolve.vs", "transition_rotate_plate.fs", kTwoPlates, true, Missing::Warn, kPlateLine},
        {&I::shakePlateShader, "transition_dissolve.vs", "transition_shake_plate.fs", kTwoPlates, true, Missing::Warn, kPlateLine},
        {&I::platePassthroughShader, "transition_dissolve.vs", "plate_passthrough.fs", {{"u_plate", 0}}, false, Missing::Warn,
         "GpuRasterPrimitive: plate_passthrough.fs not loaded -- per-clip plate composite falls back to direct draw (dir={})"},
        {&I::mosaicPixelateShader, "transition_dissolve.vs", "mosaic_pixelate.fs", {{"u_backdrop", 0}}, false, Missing::Warn,
         "GpuRasterPrimitive: mosaic_pixelate.fs not loaded -- Mosaic Square/Triangle/Hexagon styles unavailable (dir={})"},
        {&I::blendModeShader, "transition_dissolve.vs", "blend_mode.fs", {{"u_backdrop", 0}, {"u_plate", 1}}, false,
         Missing::Error, "GpuRasterPrimitive: failed to load blend_mode shader"},
        {&I::magnifierShader, "transition_dissolve.vs", "magnifier.fs", {{"u_backdrop", 0}, {"u_maskTex", 1}}, false,
         Missing::Warn, "GpuRasterPrimitive: magnifier.fs not loaded -- Magnifier unavailable (dir={})"},
        {&I::magnifierSdfBorderShader, "transition_dissolve.vs", "magnifier_sdf_border.fs", {{"u_sdfTex", 0}}, false,
         Missing::Warn, "GpuRasterPrimitive: magnifier_sdf_border.fs not loaded -- Magnifier Square2 sdf border unavailable (dir={})"},
        {&I::magnifierCoverShader, "transition_dissolve.vs", "magnifier_cover.fs", {{"u_coverTex", 0}}, false,
         Missing::Warn, "GpuRasterPrimitive: magnifier_cover.fs not loaded -- Magnifier Style1/Style2 cover image unavailable (dir={})"},
        {&I::mosaicShapeCompositeShader, "transition_dissolve.vs", "mosaic_shape_composite.fs", {{"u_blurred", 0}}, false,
         Missing::Warn, "GpuRasterPrimitive: mosaic_shape_composite.fs not loaded -- Mosaic Blur/Glass style unavailable (dir={})"},
        {&I::blurTransitionShader, "transition_blur.vs", "transition_blur.fs", kDualSamplers, false, Missing::Warn,
         "GpuRasterPrimitive: transition_blur.vs/fs not loaded -- dual-clip blur transitions will fall back to hard-cut (dir={})"},
        {&I::pixelateShader, "transition_pixelate.vs", "transition_pixelate.fs", kDualSamplers, false, Missing::Warn,
         "GpuRasterPrimitive: transition_pixelate.vs/fs not loaded -- dual-clip pixelate transitions will fall back to hard-cut (dir={})"},
        {&I::circleShader, "transition_circle.vs", "transition_circle.fs", kDualSamplers, false, Missing::Warn,
         "GpuRasterPrimitive: transition_circle.vs/fs not loaded -- dual-clip circle transitions will fall back to hard-cut (dir={})"},
        {&I::zoomShader, "transition_zoom.vs", "transition_zoom.fs", kDualSamplers, false, Missing::Warn,
         "GpuRasterPrimitive: transition_zoom.vs/fs not loaded -- dual-clip zoom transitions will fall back to hard-cut (dir={})"},
        {&I::rotateShader, "transition_rotate.vs", "transition_rotate.fs", kDualSamplers, false, Missing::Warn,
         "GpuRasterPrimitive: transition_rotate.vs/fs not loaded -- dual-clip rotate transitions will fall back to hard-cut (dir={})"},
        {&I::shakeShader, "transition_shake.vs", "transition_shake.fs", kDualSamplers, false, Missing::Warn,
         "GpuRasterPrimitive: transition_shake.vs/fs not loaded -- dual-clip shake transitions will fall back to hard-cut (dir={})"},
        {&I::overlayShader, "transition_overlay.vs", "transition_overlay.fs", kSideASamplers, false, Missing::Warn,
         "GpuRasterPrimitive: transition_overlay.vs/fs not loaded -- dual-clip overlay transitions will fall back to hard-cut (dir={})"},
        {&I::floodlightHighlightShader, "transition_overlay.vs", "transition_floodlight_highlight.fs", kSideASamplers,
         true, Missing::GroupFlood, nullptr},
        {&I::floodlightBlurShader, "transition_overlay.vs", "transition_floodlight_blur.fs", kInput, true,
         Missing::GroupFlood, nullptr},
        {&I::floodlightSelectShader, "transition_overlay.vs", "transition_floodlight_select.fs",
         {{"u_highlight", 0}, {"tex_aY", 1}, {"tex_aU", 2}, {"tex_aV", 3}}, true, Missing::GroupFlood, nullptr},
        {&I::rotateZoomTransformShader, "transition_overlay.vs", "transition_rotatezoom_transform.fs", kSideASamplers,
         true, Missing::GroupRotZoom, nullptr},
        {&I::rotateZoomSoulRedShader, "transition_overlay.vs", "transition_rotatezoom_soulred.fs", kInput, true,
         Missing::GroupRotZoom, nullptr},
        {&I::rotateZoomZoomBlurShader, "transition_overlay.vs", "transition_rotatezoom_zoomblur.fs", kInput, true,
         Missing::GroupRotZoom, nullptr},
        {&I::rotateZoomSwirlShader, "transition_overlay.vs", "transition_rotatezoom_swirl.fs", kInput, true,
         Missing::GroupRotZoom, nullptr},
    };
    return specs;
}

void bindSamplers(GLuint program, const std::vector<Sampler> &samplers) {
    if (program == 0 || samplers.empty()) return;
    glUseProgram(program);
    for (const Sampler &s : samplers) glUniform1i(glGetUniformLocation(program, s.name), s.unit);
}

// The one line of a group of programs that degrade one feature together.
void logGroupLine(Missing group, const std::vector<bool> &built, const std::string &dir) {
    switch (group) {
    case Missing::GroupBlur:
        SPDLOG_WARN("GpuRasterPrimitive: blur shaders not loaded (gaussian={}, motion={}, zoom={}) -- per-clip Blur "
                    "Style will fall back to unblurred draw (dir={})",
                    bool(built[0]), bool(built[1]), bool(built[2]), dir);
        break;
    case Missing::GroupFlood:
        SPDLOG_WARN("GpuRasterPrimitive: floodlight chain shaders not all loaded -- Light variant will fall back to "
                    "the single-pass approximation in transition_overlay.fs (dir={})",
                    dir);
        break;
    case Missing::GroupRotZoom:
        SPDLOG_WARN("GpuRasterPrimitive: rotatezoom chain shaders not all loaded -- Zoom2 will fall back to the "
                    "single-pass approximation in transition_zoom.fs (dir={})",
                    dir);
        break;
    default: break;
    }
}

void logMissing(const ProgramSpec &spec, const std::string &dir) {
    const std::string file = std::filesystem::path(spec.fragment).filename().string();
    if (spec.missing == Missing::Error) {
        SPDLOG_ERROR("{}", spec.line);
    } else if (spec.line == kSdfLine || spec.line == kPlateLine) {
        SPDLOG_WARN(fmt::runtime(spec.line), file, dir);
    } else {
        SPDLOG_WARN(fmt::runtime(spec.line), dir);
    }
}

// The parent of the shader folder joined with "mask_shapes". A folder given
// with a trailing separator has an empty last component, so its parent is the
// folder itself.
std::string maskShapesDirFor(const std::string &shaderDir) {
    return (std::filesystem::path(shaderDir).parent_path() / "mask_shapes").string();
}

} // namespace

// --- Impl ---------------------------------------------------------------------

GpuRasterPrimitive::Impl::~Impl() {
    // The owner's shutdown normally left nothing; a programs-only state (a
    // failed build) still releases its programs.
    releaseAll();
    for (GLuint *slot : programSlots()) storeProgram(*slot, 0);
}

std::vector<GLuint *> GpuRasterPrimitive::Impl::programSlots() {
    std::vector<GLuint *> slots{&yuvShader};
    for (const ProgramSpec &spec : programSpecs()) slots.push_back(&(this->*spec.slot));
    return slots;
}

void GpuRasterPrimitive::Impl::storeProgram(GLuint &slot, GLuint program) {
    if (slot == program) return;
    if (slot != 0) glDeleteProgram(slot);
    slot = program;
}

std::vector<ScratchTargets *> GpuRasterPrimitive::Impl::scratchSets() {
    return {&blurScratch, &filterScratch, &chromaScratch, &maskScratch, &sdfScratch,
            &cutoutScratch, &matteScratch, &fxBasicScratch, &fxV2Scratch, &rotateZoomScratch};
}

void GpuRasterPrimitive::Impl::resetStaged() {
    nextOpacity = 1.0f;
    nextSrcRect = {0.0f, 0.0f, 1.0f, 1.0f};
    nextCropAngleRad = 0.0f;
    chromaKey = ChromaKeyState{};
    filter = StagedFilterState{};
    stagedMatte = nullptr;
    matteFeather = 0.0f;
    matteExpand = 0.0f;
    cutoutStroke = CutoutStrokeState{};
    nextAlphaFrame = nullptr;
}

void ScratchTargets::release() {
    for (GLuint &fbo : fbos) {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        fbo = 0;
    }
    for (GLuint &tex : textures) {
        if (tex) glDeleteTextures(1, &tex);
        tex = 0;
    }
    width = 0;
    height = 0;
}

void TransitionPlaneSet::release() {
    for (GLuint &tex : textures) {
        if (tex) glDeleteTextures(1, &tex);
        tex = 0;
    }
    aWidth = aHeight = bWidth = bHeight = 0;
}

// --- GpuRasterPrimitive ---------------------------------------------------------

GpuRasterPrimitive::GpuRasterPrimitive() : impl_(std::make_unique<Impl>()) {}

GpuRasterPrimitive::~GpuRasterPrimitive() {
    shutdown();
}

bool GpuRasterPrimitive::isInitialized() const {
    return impl_ && impl_->initialized;
}

int GpuRasterPrimitive::loadedProgramCount() const {
    if (!impl_) return 0;
    const auto slots = impl_->programSlots();
    return int(std::count_if(slots.begin(), slots.end(), [](const GLuint *s) { return *s != 0; }));
}

int GpuRasterPrimitive::init(const std::string &shaderDir, const std::filesystem::path &cacheDir) {
    if (impl_->initialized) {
        SPDLOG_WARN("GpuRasterPrimitive::init called twice; resetting");
        shutdown();
        impl_ = std::make_unique<Impl>();
    }
    return impl_->build(shaderDir, cacheDir);
}

void GpuRasterPrimitive::shutdown() {
    if (impl_) impl_->releaseAll();
}

int GpuRasterPrimitive::Impl::build(const std::string &shaderDir, const std::filesystem::path &cacheDir) {
    Impl &d = *this;
    const std::filesystem::path dir(shaderDir);

    storeProgram(d.yuvShader, loadOrBuildProgram(dir / "yuv420p.vs", dir / "yuv420p.fs", cacheDir));
    if (d.yuvShader == 0) {
        SPDLOG_ERROR("GpuRasterPrimitive: yuv shader compile failed (dir={})", shaderDir);
        return -1;
    }
    d.createQuad();
    bindSamplers(d.yuvShader, kYuvSamplers);

    const auto &specs = programSpecs();
    for (std::size_t i = 0; i < specs.size();) {
        const Missing kind = specs[i].missing;
        // A group is built whole, then its samplers are bound, then its one line.
        std::size_t end = i + 1;
        if (kind == Missing::GroupBlur || kind == Missing::GroupFlood || kind == Missing::GroupRotZoom) {
            while (end < specs.size() && specs[end].missing == kind) ++end;
        }
        std::vector<bool> built;
        for (std::size_t k = i; k < end; ++k) {
            const ProgramSpec &spec = specs[k];
            GLuint &slot = d.*spec.slot;
            storeProgram(slot, loadOrBuildProgram(dir / spec.vertex, dir / spec.fragment,
                                                  spec.cached ? cacheDir : std::filesystem::path()));
            built.push_back(slot != 0);
        }
        for (std::size_t k = i; k < end; ++k) bindSamplers(d.*specs[k].slot, specs[k].samplers);
        const bool anyMissing = std::find(built.begin(), built.end(), false) != built.end();
        if (anyMissing) {
            if (end - i > 1) logGroupLine(kind, built, shaderDir);
            else logMissing(specs[i], shaderDir);
        }
        if (specs[i].slot == &Impl::maskShader) d.maskShapesDir = maskShapesDirFor(shaderDir);
        i = end;
    }
    glUseProgram(0);

    d.initialized = true;
    SPDLOG_DEBUG("GpuRasterPrimitive: initialized (shaderDir={})", shaderDir);
    return 0;
}

void GpuRasterPrimitive::Impl::releaseAll() {
    // Texture accessors work without init, so caches filled after a shutdown
    // are released here too even when nothing else was created.
    releaseTextureCaches();
    filterLut.clear();
    if (!initialized && quadVao == 0) return;

    if (quadVao) glDeleteVertexArrays(1, &quadVao);
    if (quadVbo) glDeleteBuffers(1, &quadVbo);
    if (quadEbo) glDeleteBuffers(1, &quadEbo);
    releaseFrameTextures();
    releaseSingleTextures();
    for (ScratchTargets *set : scratchSets()) set->release();
    for (TransitionPlaneSet &set : transitionPlanes) set.release();
    for (GLuint *slot : programSlots()) storeProgram(*slot, 0);
    quadVao = quadVbo = quadEbo = 0;
    warnedFxV2Kinds.clear();
    initialized = false;
}

// --- staged state ----------------------------------------------------------------

void GpuRasterPrimitive::setOpacity(float opacity) {
    if (impl_) impl_->nextOpacity = std::clamp(opacity, 0.0f, 1.0f);
}

void GpuRasterPrimitive::setSourceRect(float left, float top, float right, float bottom) {
    if (impl_) {
        impl_->nextSrcRect = {std::clamp(left, 0.0f, 1.0f), std::clamp(top, 0.0f, 1.0f),
                              std::clamp(right, 0.0f, 1.0f), std::clamp(bottom, 0.0f, 1.0f)};
    }
}

void GpuRasterPrimitive::setCropAngle(float radians) {
    if (impl_) impl_->nextCropAngleRad = radians;
}

void GpuRasterPrimitive::setChromaKey(float red, float green, float blue, float intensity, float spill) {
    impl_->chromaKey = ChromaKeyState{{red, green, blue}, intensity, spill};
}

void GpuRasterPrimitive::setFilter(int64_t filterId, float intensity, const float *adjust12, const float *hsl24) {
    StagedFilterState f;
    f.filterId = filterId;
    f.lutIntensity = intensity;
    if (adjust12) std::copy(adjust12, adjust12 + f.adjust.size(), f.adjust.begin());
    if (hsl24) std::copy(hsl24, hsl24 + f.hsl.size(), f.hsl.begin());
    impl_->filter = f;
}

void GpuRasterPrimitive::setCutoutMatte(const VideoFrameYuv420 *matte, float feather, float expand) {
    impl_->stagedMatte = matte;
    impl_->matteFeather = feather;
    impl_->matteExpand = expand;
}

void GpuRasterPrimitive::setCutoutStroke(int type, float size, float distance, float red, float green, float blue,
                                         float alpha) {
    impl_->cutoutStroke = CutoutStrokeState{type, size, distance, {red, green, blue, alpha}};
}

void GpuRasterPrimitive::warnFxV2UnknownKindOnce(int kind) {
    if (impl_->warnedFxV2Kinds.insert(kind).second) {
        SPDLOG_WARN("fx_v2: unrecognised effect kind, passthrough (kind={})", kind);
    }
}

void GpuRasterPrimitive::setAlphaFrame(const VideoFrameYuv420 *frame) {
    impl_->nextAlphaFrame = frame;
}

} // namespace jx
