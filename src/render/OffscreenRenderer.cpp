#include "render/OffscreenRenderer.h"

// GL through epoxy first; Qt's OpenGL headers come after it.
#include "render/gl/GlApi.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "render/BackdropCapture.h"
#include "render/ClipPlate.h"
#include "render/GpuRasterPrimitive.h"
#include "render/OrderedReadback.h"
#include "render/PrimitiveCompositorBackend.h"
#include "render/Shader.h"
#include "utils/Log.h"

namespace jx {

namespace {

QSurfaceFormat coreFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

// JX_EXPORT_PBO_SYNC starting with '1' asks for synchronous reads, any other
// value for the ring. Unset, a software rasteriser reads synchronously: its
// "GPU" copy runs on the CPU inside glReadPixels either way, so the ring only
// adds a copy (measured on llvmpipe at 1080p: no gain, a few percent loss).
enum class PboChoice { Ring, SyncByEnvironment, SyncSoftware };
PboChoice choosePbo() {
    if (const char *v = std::getenv("JX_EXPORT_PBO_SYNC")) return v[0] == '1' ? PboChoice::SyncByEnvironment : PboChoice::Ring;
    const auto *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    const std::string name = renderer ? renderer : "";
    if (name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos)
        return PboChoice::SyncSoftware;
    return PboChoice::Ring;
}

bool onApplicationThread() {
    auto *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool frameValid(const VideoFrameYuv420 *f) { return f != nullptr && f->usable(); }

// A linearly filtered texture of w x h with its framebuffer (the canvas and
// the NV12 planes); false (both deleted, names 0) when it is incomplete.
bool buildNv12Fbo(GLuint &fbo, GLuint &tex, int w, int h, GLenum internalFormat, GLenum format) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    SPDLOG_ERROR("buildNv12Fbo: glCheckFramebufferStatus = 0x{:x} (w={} h={} internalFmt=0x{:x} format=0x{:x})", status,
                 w, h, internalFormat, format);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    fbo = 0;
    tex = 0;
    return false;
}

template <typename T>
void deleteName(T &name, void (*del)(GLsizei, const GLuint *)) {
    if (name) del(1, &name);
    name = 0;
}

} // namespace

// Everything that holds GL objects of the context, created by init and
// destroyed with the context current (or abandoned when it cannot be made
// current: its names then die with the context).
struct GlObjects {
    GpuRasterPrimitive gpu;
    PrimitiveCompositorBackend core{gpu};
    PlatePool plates;
    BackdropCapture backdrop;
    bool platesReady = false;
    GLuint canvasFbo = 0, canvasTexture = 0;
    OrderedReadback rgba{"OffscreenRenderer::readRgba"};
    // NV12 state, built by the first readNv12.
    GLuint yFbo = 0, yTexture = 0, uvFbo = 0, uvTexture = 0;
    GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
    GLuint yProgram = 0, uvProgram = 0;
    OrderedReadback nv12{"OffscreenRenderer::readNv12"};
    bool nv12Ready = false;
    bool nv12Failed = false;
    std::vector<uint8_t> plateRowScratch;

    GlObjects() { connectCompositorInputs(core, backdrop); }
    void release() {
        gpu.shutdown();
        plates.releaseAll();
        backdrop.release();
        rgba.shutdown();
        nv12.shutdown();
        deleteName(canvasTexture, glDeleteTextures);
        deleteName(canvasFbo, glDeleteFramebuffers);
        deleteName(yTexture, glDeleteTextures);
        deleteName(yFbo, glDeleteFramebuffers);
        deleteName(uvTexture, glDeleteTextures);
        deleteName(uvFbo, glDeleteFramebuffers);
        deleteName(quadVao, glDeleteVertexArrays);
        deleteName(quadVbo, glDeleteBuffers);
        deleteName(quadIbo, glDeleteBuffers);
        if (yProgram) glDeleteProgram(yProgram);
        if (uvProgram) glDeleteProgram(uvProgram);
        yProgram = uvProgram = 0;
        nv12Ready = nv12Failed = false;
    }
};

struct OffscreenRenderer::Impl {
    QOffscreenSurface *surface = nullptr;  // created and deleted on the application thread
    QOpenGLContext *context = nullptr;     // lives on the renderer's thread once adopted
    std::unique_ptr<GlObjects> gl;
    std::vector<int> framePlates;  // slots handed out since releaseFramePlates
    int width = 0, height = 0;
    std::string shaderDir;
    CanvasBackgroundDesc canvasBackground;
    bool pboSync = false;
    bool initialized = false;

    // makeCurrent, refusing a context that belongs to another thread (Qt
    // would abort on it).
    bool current() {
        if (!context || !surface) return false;
        if (context->thread() != QThread::currentThread()) {
            SPDLOG_ERROR("OffscreenRenderer: context used from a thread that does not own it");
            return false;
        }
        return context->makeCurrent(surface);
    }
    void done() { context->doneCurrent(); }

    // The frame of every drawing operation: initialised, arguments, context,
    // canvas bound, work, unbound, context released.
    int run(const char *op, bool logged, int contextCode, const std::function<int()> &check,
            const std::function<int()> &work) {
        if (!initialized) {
            if (logged) SPDLOG_ERROR("OffscreenRenderer::{}: not initialized", op);
            return -1;
        }
        if (check) {
            if (const int rc = check(); rc != 0) return rc;
        }
        if (!current()) {
            if (logged) SPDLOG_ERROR("OffscreenRenderer::{}: makeCurrent failed", op);
            return contextCode;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, gl->canvasFbo);
        const int rc = work();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        done();
        return rc;
    }

    int ensureNv12State();
    void drawNv12Planes();
    void releaseGl();
    void deleteContext();
};

void OffscreenRenderer::Impl::releaseGl() {
    initialized = false;
    framePlates.clear();
    if (!gl) return;
    if (current()) {
        gl->release();
        gl.reset();
        done();
        return;
    }
    // Without a current context no GL call may run: the names are left to
    // the context's destruction instead of being deleted in the wrong context.
    SPDLOG_ERROR("OffscreenRenderer::shutdown: makeCurrent failed; GL objects are left to the context");
    (void)gl.release();
}

void OffscreenRenderer::Impl::deleteContext() {
    if (context) {
        if (context->thread() == nullptr || context->thread() == QThread::currentThread()) {
            delete context;
        } else {
            context->deleteLater();
        }
        context = nullptr;
    }
    if (surface) {
        // A surface is destroyed on the application thread, like it was made.
        if (onApplicationThread()) delete surface;
        else surface->deleteLater();
        surface = nullptr;
    }
}

OffscreenRenderer::OffscreenRenderer() : impl_(std::make_unique<Impl>()) {}

OffscreenRenderer::~OffscreenRenderer() { shutdown(); }

int OffscreenRenderer::prepareContext() {
    if (!impl_) impl_ = std::make_unique<Impl>();
    auto &d = *impl_;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        SPDLOG_ERROR("OffscreenRenderer::init requires a live QGuiApplication");
        return -2;
    }
    if (!onApplicationThread()) {
        SPDLOG_ERROR("OffscreenRenderer::prepareContext: must run on the application thread");
        return -2;
    }
    if (d.surface && d.context) return 0;
    d.surface = new QOffscreenSurface(nullptr);
    d.surface->setFormat(coreFormat());
    d.surface->create();
    if (!d.surface->isValid()) {
        SPDLOG_ERROR("OffscreenRenderer: QOffscreenSurface invalid");
        d.deleteContext();
        return -3;
    }
    d.context = new QOpenGLContext();
    d.context->setFormat(coreFormat());
    if (QOpenGLContext *share = QOpenGLContext::globalShareContext()) d.context->setShareContext(share);
    if (!d.context->create()) {
        SPDLOG_ERROR("OffscreenRenderer: QOpenGLContext::create failed");
        d.deleteContext();
        return -4;
    }
    // No thread owns the context until init adopts it on the rendering thread.
    d.context->moveToThread(nullptr);
    return 0;
}

int OffscreenRenderer::init(int width, int height, const std::string &shaderDir) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    if (impl_->initialized) {
        SPDLOG_WARN("OffscreenRenderer::init called twice; shutting down first");
        impl_->releaseGl();
        impl_->canvasBackground = CanvasBackgroundDesc{};
    }
    auto &d = *impl_;
    if (width < 1 || height < 1) {
        SPDLOG_ERROR("OffscreenRenderer::init bad size {}x{}", width, height);
        return -1;
    }
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        SPDLOG_ERROR("OffscreenRenderer::init requires a live QGuiApplication");
        return -2;
    }
    if (!d.context || !d.surface) {
        if (!onApplicationThread()) {
            // Creating the surface needs the application thread; waiting for it
            // from here could deadlock when it waits for this thread.
            SPDLOG_ERROR("OffscreenRenderer::init: no context prepared on the application thread (call prepareContext "
                         "there before this thread starts)");
            return -2;
        }
        if (const int rc = prepareContext(); rc != 0) {
            shutdown();
            return rc;
        }
    }
    if (d.context->thread() == nullptr) d.context->moveToThread(QThread::currentThread());
    const auto fail = [this](int rc) {
        shutdown();
        return rc;
    };
    if (!d.current()) {
        SPDLOG_ERROR("OffscreenRenderer: makeCurrent failed");
        return fail(-5);
    }
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
        SPDLOG_ERROR("OffscreenRenderer: OpenGL 3.3 entry points unavailable (version {})", epoxy_gl_version());
        d.done();
        return fail(-6);
    }
    d.gl = std::make_unique<GlObjects>();
    GlObjects &g = *d.gl;
    if (const int rc = g.gpu.init(shaderDir, {}); rc != 0) {
        SPDLOG_ERROR("OffscreenRenderer: GpuRasterPrimitive init failed (rc={})", rc);
        d.done();
        return fail(-7);
    }
    if (!buildNv12Fbo(g.canvasFbo, g.canvasTexture, width, height, GL_RGBA8, GL_RGBA)) {
        SPDLOG_ERROR("OffscreenRenderer: FBO incomplete (canvas {}x{})", width, height);
        d.done();
        return fail(-8);
    }
    d.width = width;
    d.height = height;
    d.shaderDir = shaderDir;
    g.core.setTarget(g.canvasFbo, width, height);
    g.core.setCanvasBackground(d.canvasBackground);

    const PboChoice pbo = choosePbo();
    d.pboSync = pbo != PboChoice::Ring;
    const ReadbackPlane canvas{g.canvasFbo, GL_RGBA, width, height, 4};
    if (pbo == PboChoice::SyncByEnvironment) {
        g.rgba.configure({canvas}, false);
        SPDLOG_INFO("OffscreenRenderer: PBO readback disabled by JX_EXPORT_PBO_SYNC");
    } else if (pbo == PboChoice::SyncSoftware) {
        g.rgba.configure({canvas}, false);
        SPDLOG_INFO("OffscreenRenderer: PBO readback off on a software rasteriser (set JX_EXPORT_PBO_SYNC=0 to use it)");
    } else if (g.rgba.configure({canvas}, true)) {
        SPDLOG_INFO("OffscreenRenderer: PBO readback engaged (ring depth={})", PboRing::kDepth);
    } else {
        SPDLOG_WARN("OffscreenRenderer: PboRing init failed; falling back to sync readback");
    }
    for (const char *name : {"rgba_to_y.fs", "rgba_to_uv.fs"}) {
        const auto path = std::filesystem::path(shaderDir) / name;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            SPDLOG_WARN("OffscreenRenderer: NV12 shader missing at init: {} (zero-copy NVENC path will fall back to "
                        "sws_scale at runtime)",
                        path.string());
        }
    }
    if (const int rc = g.plates.init(width, height); rc != 0) {
        SPDLOG_WARN("OffscreenRenderer: PlatePool::init({}x{}) failed rc={}; export dual-clip transitions fall back to "
                    "legacy YUV",
                    width, height, rc);
    } else {
        g.platesReady = true;
    }
    d.initialized = true;
    d.done();
    SPDLOG_INFO("OffscreenRenderer: initialized {}x{} (shaderDir={})", width, height, shaderDir);
    return 0;
}

void OffscreenRenderer::shutdown() {
    if (!impl_) return;
    auto &d = *impl_;
    if (d.context && d.context->thread() == nullptr) d.context->moveToThread(QThread::currentThread());
    d.releaseGl();
    d.deleteContext();
    d.width = d.height = 0;
    d.shaderDir.clear();
}

bool OffscreenRenderer::isInitialized() const { return impl_ && impl_->initialized; }
int OffscreenRenderer::width() const { return impl_ ? impl_->width : 0; }
int OffscreenRenderer::height() const { return impl_ ? impl_->height : 0; }
bool OffscreenRenderer::platesReady() const { return isInitialized() && impl_->gl->platesReady; }
bool OffscreenRenderer::makeCurrent() { return impl_ && impl_->current(); }
void OffscreenRenderer::doneCurrent() {
    if (impl_ && impl_->context) impl_->context->doneCurrent();
}

void OffscreenRenderer::setCanvasBackground(const CanvasBackgroundDesc &background) {
    if (!impl_) return;
    impl_->canvasBackground = background;
    if (impl_->gl) impl_->gl->core.setCanvasBackground(background);
}
void OffscreenRenderer::setOpacity(float opacity) {
    if (isInitialized()) impl_->gl->core.setOpacity(opacity);
}
void OffscreenRenderer::setSourceRect(float l, float t, float r, float b) {
    if (isInitialized()) impl_->gl->core.setSourceRect(l, t, r, b);
}
void OffscreenRenderer::setCropAngle(float radians) {
    if (isInitialized()) impl_->gl->core.setCropAngle(radians);
}

// --- drawing ---------------------------------------------------------------------

#define JX_CORE impl_->gl->core

namespace {
// Checks the base operations make (logged) and the variants make (silent).
std::function<int()> needFrame(const char *op, const VideoFrameYuv420 *f, int code) {
    return [=] {
        if (frameValid(f)) return 0;
        if (op) SPDLOG_ERROR("OffscreenRenderer::{}: src invalid", op);
        return code;
    };
}
std::function<int()> needOverlay(const VideoFrameYuv420 *f, int w, int h) {
    return [=] { return frameValid(f) && w > 0 && h > 0 ? 0 : -1; };
}
std::function<int()> needImage(const uint8_t *px, int sw, int sh, int w, int h) {
    return [=] { return px != nullptr && sw > 0 && sh > 0 && w > 0 && h > 0 ? 0 : -1; };
}
std::function<int()> needPair(const char *op, const VideoFrameYuv420 *a, const VideoFrameYuv420 *b) {
    return [=] {
        const bool av = frameValid(a), bv = frameValid(b);
        if (av && bv) return 0;
        SPDLOG_ERROR("OffscreenRenderer::{}: A or B frame invalid (a.valid={} b.valid={})", op, av, bv);
        return -2;
    };
}
bool blurOn(int blurType, double strength) { return blurType >= 1 && strength > 0.0; }
} // namespace

int OffscreenRenderer::renderClear() {
    return impl_->run("renderClear", true, -3, nullptr, [&] { return JX_CORE.renderClear(); });
}

int OffscreenRenderer::renderFrame(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t) {
    return impl_->run("renderFrame", true, -3, needFrame("renderFrame", f, -2),
                      [&] { return JX_CORE.renderFrame(f, scaleMode, t); });
}

int OffscreenRenderer::renderFrameBlurred(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t,
                                          int blurType, double blurStrength, double cx, double cy) {
    if (!blurOn(blurType, blurStrength)) return renderFrame(f, scaleMode, t);
    return impl_->run("renderFrameBlurred", false, -3, needFrame(nullptr, f, -1), [&] {
        return JX_CORE.renderFrameBlurred(f, scaleMode, t, blurType, blurStrength, cx, cy);
    });
}

int OffscreenRenderer::renderFrameFilteredBlurred(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t,
                                                  int64_t filterId, float lutIntensity, const float *adjust,
                                                  const float *hsl, int blurType, double blurStrength, double cx,
                                                  double cy, const std::string &lutPath) {
    if (filterId < 0) return renderFrameBlurred(f, scaleMode, t, blurType, blurStrength, cx, cy);
    return impl_->run("renderFrameFilteredBlurred", false, -3, needFrame(nullptr, f, -1), [&] {
        return JX_CORE.renderFrameFilteredBlurred(f, scaleMode, t, filterId, lutIntensity, adjust, hsl, blurType,
                                                  blurStrength, cx, cy, lutPath);
    });
}

int OffscreenRenderer::renderFrameMasked(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t,
                                         const MaskModel &mask) {
    if (mask.type == 0) return renderFrame(f, scaleMode, t);
    return impl_->run("renderFrameMasked", false, -5, needFrame(nullptr, f, -1),
                      [&] { return JX_CORE.renderFrameMasked(f, scaleMode, t, mask); });
}

int OffscreenRenderer::renderFrameMaskedFiltered(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t,
                                                 const MaskModel &mask, int64_t filterId, float lutIntensity,
                                                 const float *adjust, const float *hsl, const std::string &lutPath) {
    if (mask.type == 0)
        return renderFrameFilteredBlurred(f, scaleMode, t, filterId, lutIntensity, adjust, hsl, 0, 0.0, 0.5, 0.5,
                                          lutPath);
    return impl_->run("renderFrameMaskedFiltered", false, -5, needFrame(nullptr, f, -1), [&] {
        return JX_CORE.renderFrameMaskedFiltered(f, scaleMode, t, mask, filterId, lutIntensity, adjust, hsl,
                                                 lutPath);
    });
}

int OffscreenRenderer::renderFrameOverlay(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w, int h,
                                          const DrawTransform &t) {
    const auto check = [=]() -> int {
        if (!frameValid(f)) {
            SPDLOG_ERROR("OffscreenRenderer::renderFrameOverlay: src invalid");
            return -2;
        }
        if (w <= 0 || h <= 0) {
            SPDLOG_ERROR("OffscreenRenderer::renderFrameOverlay: bad dst {}x{}", w, h);
            return -3;
        }
        return 0;
    };
    return impl_->run("renderFrameOverlay", true, -4, check,
                      [&] { return JX_CORE.renderFrameOverlay(f, scaleMode, x, y, w, h, t); });
}

int OffscreenRenderer::renderFrameOverlayBlurred(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w,
                                                 int h, const DrawTransform &t, int blurType, double blurStrength,
                                                 double cx, double cy) {
    if (!blurOn(blurType, blurStrength)) return renderFrameOverlay(f, scaleMode, x, y, w, h, t);
    return impl_->run("renderFrameOverlayBlurred", false, -4, needOverlay(f, w, h), [&] {
        return JX_CORE.renderFrameOverlayBlurred(f, scaleMode, x, y, w, h, t, blurType, blurStrength, cx, cy);
    });
}

int OffscreenRenderer::renderFrameOverlayChromaKey(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w,
                                                   int h, const DrawTransform &t, float r, float g, float b,
                                                   float intensity, float spill) {
    return impl_->run("renderFrameOverlayChromaKey", false, -4, needOverlay(f, w, h), [&] {
        return JX_CORE.renderFrameOverlayChromaKey(f, scaleMode, x, y, w, h, t, r, g, b, intensity, spill);
    });
}

int OffscreenRenderer::renderFrameOverlayFilteredBlurred(const VideoFrameYuv420 *f, int scaleMode, int x, int y,
                                                         int w, int h, const DrawTransform &t, int64_t filterId,
                                                         float lutIntensity, const float *adjust, const float *hsl,
                                                         int blurType, double blurStrength, double cx, double cy,
                                                         const std::string &lutPath) {
    if (filterId < 0)
        return renderFrameOverlayBlurred(f, scaleMode, x, y, w, h, t, blurType, blurStrength, cx, cy);
    return impl_->run("renderFrameOverlayFilteredBlurred", false, -4, needOverlay(f, w, h), [&] {
        return JX_CORE.renderFrameOverlayFilteredBlurred(f, scaleMode, x, y, w, h, t, filterId, lutIntensity, adjust,
                                                         hsl, blurType, blurStrength, cx, cy, lutPath);
    });
}

int OffscreenRenderer::renderFrameOverlayMasked(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w,
                                                int h, const DrawTransform &t, const MaskModel &mask) {
    if (mask.type == 0) return renderFrameOverlay(f, scaleMode, x, y, w, h, t);
    return impl_->run("renderFrameOverlayMasked", false, -5, needOverlay(f, w, h),
                      [&] { return JX_CORE.renderFrameOverlayMasked(f, scaleMode, x, y, w, h, t, mask); });
}

int OffscreenRenderer::renderFrameOverlayMaskedChromaKey(const VideoFrameYuv420 *f, int scaleMode, int x, int y,
                                                         int w, int h, const DrawTransform &t, const MaskModel &mask,
                                                         float r, float g, float b, float intensity, float spill) {
    return impl_->run("renderFrameOverlayMaskedChromaKey", false, mask.type == 0 ? -4 : -5, needOverlay(f, w, h),
                      [&] {
                          return JX_CORE.renderFrameOverlayMaskedChromaKey(f, scaleMode, x, y, w, h, t, mask, r, g, b,
                                                                           intensity, spill);
                      });
}

int OffscreenRenderer::renderFrameOverlayMaskedFiltered(const VideoFrameYuv420 *f, int scaleMode, int x, int y,
                                                        int w, int h, const DrawTransform &t, const MaskModel &mask,
                                                        int64_t filterId, float lutIntensity, const float *adjust,
                                                        const float *hsl, const std::string &lutPath) {
    if (filterId < 0) return renderFrameOverlayMasked(f, scaleMode, x, y, w, h, t, mask);
    return impl_->run("renderFrameOverlayMaskedFiltered", false, -4, needOverlay(f, w, h), [&] {
        return JX_CORE.renderFrameOverlayMaskedFiltered(f, scaleMode, x, y, w, h, t, mask, filterId, lutIntensity,
                                                        adjust, hsl, lutPath);
    });
}

int OffscreenRenderer::renderImageOverlay(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                          const DrawTransform &t) {
    return impl_->run("renderImageOverlay", true, -5, needImage(px, sw, sh, w, h),
                      [&] { return JX_CORE.renderImageOverlay(px, sw, sh, x, y, w, h, t); });
}

int OffscreenRenderer::renderImageOverlayBlurred(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                                 const DrawTransform &t, int blurType, double blurStrength, double cx,
                                                 double cy) {
    if (!blurOn(blurType, blurStrength)) return renderImageOverlay(px, sw, sh, x, y, w, h, t);
    return impl_->run("renderImageOverlayBlurred", false, -5, needImage(px, sw, sh, w, h), [&] {
        SPDLOG_TRACE("[{}] outputFbo={} img={}x{} dst={}x{} blurType={}", "renderImageOverlayBlurred",
                     impl_->gl->canvasFbo, sw, sh, w, h, blurType);
        const int rc = JX_CORE.renderImageOverlayBlurred(px, sw, sh, x, y, w, h, t, blurType, blurStrength, cx, cy);
        SPDLOG_TRACE("[{}] done rc={}", "renderImageOverlayBlurred", rc);
        return rc;
    });
}

int OffscreenRenderer::renderImageOverlayChromaKey(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                                   const DrawTransform &t, float r, float g, float b, float intensity,
                                                   float spill) {
    return impl_->run("renderImageOverlayChromaKey", false, -5, needImage(px, sw, sh, w, h), [&] {
        return JX_CORE.renderImageOverlayChromaKey(px, sw, sh, x, y, w, h, t, r, g, b, intensity, spill);
    });
}

int OffscreenRenderer::renderImageOverlayFilteredBlurred(const uint8_t *px, int sw, int sh, int x, int y, int w,
                                                         int h, const DrawTransform &t, int64_t filterId,
                                                         float lutIntensity, const float *adjust, const float *hsl,
                                                         int blurType, double blurStrength, double cx, double cy,
                                                         const std::string &lutPath) {
    if (filterId < 0) return renderImageOverlayBlurred(px, sw, sh, x, y, w, h, t, blurType, blurStrength, cx, cy);
    return impl_->run("renderImageOverlayFilteredBlurred", false, -5, needImage(px, sw, sh, w, h), [&] {
        return JX_CORE.renderImageOverlayFilteredBlurred(px, sw, sh, x, y, w, h, t, filterId, lutIntensity, adjust,
                                                         hsl, blurType, blurStrength, cx, cy, lutPath);
    });
}

int OffscreenRenderer::renderImageOverlayMasked(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                                const DrawTransform &t, const MaskModel &mask,
                                                const MaskModel &animMask) {
    if (mask.type == 0) return renderImageOverlay(px, sw, sh, x, y, w, h, t);
    return impl_->run("renderImageOverlayMasked", false, -5, needImage(px, sw, sh, w, h),
                      [&] { return JX_CORE.renderImageOverlayMasked(px, sw, sh, x, y, w, h, t, mask, animMask); });
}

int OffscreenRenderer::renderImageOverlayMaskedChromaKey(const uint8_t *px, int sw, int sh, int x, int y, int w,
                                                         int h, const DrawTransform &t, const MaskModel &mask, float r,
                                                         float g, float b, float intensity, float spill) {
    return impl_->run("renderImageOverlayMaskedChromaKey", false, -5, needImage(px, sw, sh, w, h), [&] {
        return JX_CORE.renderImageOverlayMaskedChromaKey(px, sw, sh, x, y, w, h, t, mask, r, g, b, intensity, spill);
    });
}

int OffscreenRenderer::renderImageOverlayMaskedFiltered(const uint8_t *px, int sw, int sh, int x, int y, int w,
                                                        int h, const DrawTransform &t, const MaskModel &mask,
                                                        int64_t filterId, float lutIntensity, const float *adjust,
                                                        const float *hsl, const std::string &lutPath) {
    if (filterId < 0) return renderImageOverlayMasked(px, sw, sh, x, y, w, h, t, mask, MaskModel{});
    return impl_->run("renderImageOverlayMaskedFiltered", false, -5, needImage(px, sw, sh, w, h), [&] {
        return JX_CORE.renderImageOverlayMaskedFiltered(px, sw, sh, x, y, w, h, t, mask, filterId, lutIntensity,
                                                        adjust, hsl, lutPath);
    });
}

int OffscreenRenderer::renderPlateToCanvas(const ClipPlate *plate, int blendMode) {
    return impl_->run("renderPlateToCanvas", true, -4, nullptr,
                      [&] { return JX_CORE.renderPlateToCanvas(plate, blendMode); });
}

int OffscreenRenderer::renderDualClipFromPlates(const ClipPlate *a, const ClipPlate *b,
                                                const PlateTransitionParams &params) {
    return impl_->run("renderDualClipFromPlates", true, -4, nullptr,
                      [&] { return JX_CORE.renderDualClipFromPlates(a, b, params); });
}

int OffscreenRenderer::renderDualClip(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                      const DrawTransform &ta, const DrawTransform &tb, float dx, float dy, float p,
                                      float edge, int mode) {
    return impl_->run("renderDualClip", true, -4, needPair("renderDualClip", a, b),
                      [&] { return JX_CORE.renderDualClip(a, b, sm, ta, tb, dx, dy, p, edge, mode); });
}

int OffscreenRenderer::renderDualClipSlide(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                           const DrawTransform &ta, const DrawTransform &tb, float dx, float dy,
                                           float p, bool push) {
    return impl_->run("renderDualClipSlide", true, -4, needPair("renderDualClipSlide", a, b),
                      [&] { return JX_CORE.renderDualClipSlide(a, b, sm, ta, tb, dx, dy, p, push); });
}

#define JX_DUAL_VARIANT(Name)                                                                                     \
    int OffscreenRenderer::Name(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,                     \
                                const DrawTransform &ta, const DrawTransform &tb, int v, float p) {               \
        return impl_->run(#Name, true, -4, needPair(#Name, a, b),                                                 \
                          [&] { return JX_CORE.Name(a, b, sm, ta, tb, v, p); });                                 \
    }
JX_DUAL_VARIANT(renderDualClipDissolve)
JX_DUAL_VARIANT(renderDualClipCircle)
JX_DUAL_VARIANT(renderDualClipZoom)
JX_DUAL_VARIANT(renderDualClipRotate)
JX_DUAL_VARIANT(renderDualClipShake)
#undef JX_DUAL_VARIANT

int OffscreenRenderer::renderDualClipBlur(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                          const DrawTransform &ta, const DrawTransform &tb, float p) {
    return impl_->run("renderDualClipBlur", true, -4, needPair("renderDualClipBlur", a, b),
                      [&] { return JX_CORE.renderDualClipBlur(a, b, sm, ta, tb, p); });
}

int OffscreenRenderer::renderDualClipPixelate(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                              const DrawTransform &ta, const DrawTransform &tb, float p) {
    return impl_->run("renderDualClipPixelate", true, -4, needPair("renderDualClipPixelate", a, b),
                      [&] { return JX_CORE.renderDualClipPixelate(a, b, sm, ta, tb, p); });
}

int OffscreenRenderer::renderDualClipOverlay(const VideoFrameYuv420 *a, int sm, const DrawTransform &ta, int v,
                                             float p) {
    const auto check = [=]() -> int {
        if (frameValid(a)) return 0;
        SPDLOG_ERROR("OffscreenRenderer::renderDualClipOverlay: A frame invalid (a.valid={})", false);
        return -2;
    };
    return impl_->run("renderDualClipOverlay", true, -4, check,
                      [&] { return JX_CORE.renderDualClipOverlay(a, sm, ta, v, p); });
}

int OffscreenRenderer::compositeMosaic(int x, int y, int w, int h, int style, double size, float opacity,
                                       const std::string &shape) {
    SPDLOG_TRACE("[{}] enter dst=({},{},{}x{}) style={} size={:.2f}", "compositeMosaic", x, y, w, h, style, size);
    const int rc = impl_->run("compositeMosaic", true, -5, nullptr,
                              [&] { return JX_CORE.compositeMosaic(x, y, w, h, style, size, opacity, shape); });
    SPDLOG_TRACE("[{}] exit rc={}", "compositeMosaic", rc);
    return rc;
}

int OffscreenRenderer::compositeMagnifier(int x, int y, int w, int h, const MagnifierModel &magnifier, float opacity,
                                          const DrawTransform &t) {
    return impl_->run("compositeMagnifier", true, -5, nullptr,
                      [&] { return JX_CORE.compositeMagnifier(x, y, w, h, magnifier, opacity, t); });
}

#undef JX_CORE

// --- read-back ---------------------------------------------------------------------

int OffscreenRenderer::Impl::ensureNv12State() {
    GlObjects &g = *gl;
    if (g.nv12Ready) return 0;
    if (g.nv12Failed || width <= 0 || height <= 0) return -1;
    if (width % 2 != 0 || height % 2 != 0) {
        SPDLOG_ERROR("OffscreenRenderer::readNv12: canvas {}x{} must be even", width, height);
        g.nv12Failed = true;
        return -1;
    }
    const std::filesystem::path dir(shaderDir);
    g.yProgram = loadOrBuildProgram(dir / "blur.vs", dir / "rgba_to_y.fs", {});
    g.uvProgram = loadOrBuildProgram(dir / "blur.vs", dir / "rgba_to_uv.fs", {});
    if (g.yProgram == 0 || g.uvProgram == 0) {
        SPDLOG_ERROR("OffscreenRenderer::readNv12: shader compile failed (y={} uv={} dir={}); falling back to "
                     "sws_scale",
                     g.yProgram != 0, g.uvProgram != 0, shaderDir);
        if (g.yProgram) glDeleteProgram(g.yProgram);
        if (g.uvProgram) glDeleteProgram(g.uvProgram);
        g.yProgram = g.uvProgram = 0;
        g.nv12Failed = true;
        return -1;
    }
    for (GLuint program : {g.yProgram, g.uvProgram}) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "tex_rgba"), 0);
    }
    glUseProgram(0);
    // x, y, u, v per vertex; v = 0 at the top edge.
    static constexpr float kQuad[16] = {-1, 1, 0, 0, 1, 1, 1, 0, 1, -1, 1, 1, -1, -1, 0, 1};
    static constexpr GLuint kIndices[6] = {0, 1, 2, 2, 3, 0};
    glGenVertexArrays(1, &g.quadVao);
    glBindVertexArray(g.quadVao);
    glGenBuffers(1, &g.quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glGenBuffers(1, &g.quadIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.quadIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void *>(8));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!buildNv12Fbo(g.yFbo, g.yTexture, width, height, GL_R8, GL_RED)) {
        SPDLOG_ERROR("OffscreenRenderer::readNv12: Y FBO incomplete");
        g.nv12Failed = true;
        return -1;
    }
    if (!buildNv12Fbo(g.uvFbo, g.uvTexture, width / 2, height / 2, GL_RG8, GL_RG)) {
        SPDLOG_ERROR("OffscreenRenderer::readNv12: UV FBO incomplete");
        g.nv12Failed = true;
        return -1;
    }
    const std::vector<ReadbackPlane> planes{{g.yFbo, GL_RED, width, height, 1},
                                            {g.uvFbo, GL_RG, width / 2, height / 2, 2}};
    if (pboSync) {
        SPDLOG_INFO("OffscreenRenderer::readNv12: PBO off (JX_EXPORT_PBO_SYNC or software rasteriser); both planes use "
                    "sync readback");
        g.nv12.configure(planes, false);
    } else if (!g.nv12.configure(planes, true)) {
        SPDLOG_WARN("OffscreenRenderer::readNv12: PBO ring init failed; both planes use sync glReadPixels");
    }
    g.nv12Ready = true;
    SPDLOG_INFO("OffscreenRenderer::readNv12: state initialised (Y={}x{} R8 + UV={}x{} RG8, BT.709 limited)", width,
                height, width / 2, height / 2);
    return 0;
}

void OffscreenRenderer::Impl::drawNv12Planes() {
    GlObjects &g = *gl;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(g.quadVao);
    const struct {
        GLuint fbo, program;
        int w, h;
    } passes[2] = {{g.yFbo, g.yProgram, width, height}, {g.uvFbo, g.uvProgram, width / 2, height / 2}};
    for (const auto &pass : passes) {
        glBindFramebuffer(GL_FRAMEBUFFER, pass.fbo);
        glViewport(0, 0, pass.w, pass.h);
        glUseProgram(pass.program);
        glUniform2f(glGetUniformLocation(pass.program, "u_texScale"), 1.0f, 1.0f);
        glBindTexture(GL_TEXTURE_2D, g.canvasTexture);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (blend) glEnable(GL_BLEND);
}

namespace {
enum class ReadMode { Now, Stream, Drain };
}

static int readCanvas(OffscreenRenderer::Impl *d, bool nv12, ReadMode mode, std::vector<uint8_t> *out,
                      int64_t frameIndex, int64_t *delivered) {
    if (delivered) *delivered = -1;
    if (!d || !d->initialized || !out) return -1;
    if (mode == ReadMode::Stream && frameIndex < 0) return -1;
    if (!d->current()) return -2;
    int rc = 0;
    GlObjects &g = *d->gl;
    OrderedReadback &reader = nv12 ? g.nv12 : g.rgba;
    if (nv12 && d->ensureNv12State() != 0) {
        rc = -3;
    } else {
        if (nv12 && mode != ReadMode::Drain) d->drawNv12Planes();
        switch (mode) {
        case ReadMode::Now: reader.readNow(*out); break;
        case ReadMode::Stream: rc = reader.read(*out, frameIndex, delivered); break;
        case ReadMode::Drain: rc = reader.drain(*out, delivered); break;
        }
    }
    d->done();
    return rc;
}

int OffscreenRenderer::readRgba(std::vector<uint8_t> *out) {
    return readCanvas(impl_.get(), false, ReadMode::Now, out, -1, nullptr);
}
int OffscreenRenderer::readRgba(std::vector<uint8_t> *out, int64_t frameIndex, int64_t *delivered) {
    return readCanvas(impl_.get(), false, ReadMode::Stream, out, frameIndex, delivered);
}
int OffscreenRenderer::drainRgba(std::vector<uint8_t> *out, int64_t *delivered) {
    return readCanvas(impl_.get(), false, ReadMode::Drain, out, -1, delivered);
}
int OffscreenRenderer::readNv12(std::vector<uint8_t> *out) {
    return readCanvas(impl_.get(), true, ReadMode::Now, out, -1, nullptr);
}
int OffscreenRenderer::readNv12(std::vector<uint8_t> *out, int64_t frameIndex, int64_t *delivered) {
    return readCanvas(impl_.get(), true, ReadMode::Stream, out, frameIndex, delivered);
}
int OffscreenRenderer::drainNv12(std::vector<uint8_t> *out, int64_t *delivered) {
    return readCanvas(impl_.get(), true, ReadMode::Drain, out, -1, delivered);
}

bool OffscreenRenderer::rgbaRingEngaged() const { return isInitialized() && impl_->gl->rgba.ringsEngaged(); }

int OffscreenRenderer::readPlateRgba(const ClipPlate *plate, std::vector<uint8_t> *out) {
    if (!isInitialized() || !out) return -1;
    if (!plate || !plate->allocated || plate->fbo == 0) return -2;
    if (plate->width != impl_->width || plate->height != impl_->height) return -3;
    if (!impl_->current()) return -4;
    out->resize(std::size_t(plate->width) * std::size_t(plate->height) * 4);
    readFramebufferNow({plate->fbo, GL_RGBA, plate->width, plate->height, 4}, out->data(),
                       impl_->gl->plateRowScratch);
    impl_->done();
    return 0;
}

} // namespace jx

// --- clip plates ---------------------------------------------------------------------

namespace jx {

namespace {

// The look converted from canvas to plate pixels.
PlateLook toPlate(const PlatePool &pool, PlateLook look) {
    look.plateRect = pool.toPlateRect(look.plateRect);
    look.borderWidth = pool.toPlateLength(look.borderWidth);
    int uw = look.transform.unrotatedWidth, uh = look.transform.unrotatedHeight;
    pool.scaleXYToPlate(&uw, &uh);
    look.transform.unrotatedWidth = uw;
    look.transform.unrotatedHeight = uh;
    return look;
}

ClipFxParams toPlate(const PlatePool &pool, ClipFxParams fx) {
    const PixelRect r = pool.toPlateRect({fx.contentRect[0], fx.contentRect[1], fx.contentRect[2], fx.contentRect[3]});
    if (fx.contentRect[2] >= 1 && fx.contentRect[3] >= 1) fx.contentRect = {r.x, r.y, r.width, r.height};
    int uw = fx.unrotatedWidth, uh = fx.unrotatedHeight;
    pool.scaleXYToPlate(&uw, &uh);
    fx.unrotatedWidth = uw;
    fx.unrotatedHeight = uh;
    return fx;
}

} // namespace

static const ClipPlate *paintPlate(OffscreenRenderer::Impl &d, const char *op, const char *painter,
                                   const std::function<int(GpuRasterPrimitive &, ClipPlate &, const PlatePool &)> &paint) {
    if (!d.current()) {
        SPDLOG_ERROR("OffscreenRenderer::{}: makeCurrent failed", op);
        return nullptr;
    }
    GlObjects &g = *d.gl;
    ClipPlate *plate = nullptr;
    const int slot = g.plates.acquire(&plate);
    if (slot < 0 || !plate) {
        SPDLOG_DEBUG("OffscreenRenderer::{}: pool exhausted", op);
        d.done();
        return nullptr;
    }
    const int rc = paint(g.gpu, *plate, g.plates);
    d.done();
    if (rc != 0) {
        SPDLOG_DEBUG("OffscreenRenderer::{}: {} rc={}", op, painter, rc);
        g.plates.release(slot);
        return nullptr;
    }
    d.framePlates.push_back(slot);
    return plate;
}

const ClipPlate *OffscreenRenderer::paintClipPlate(const VideoFrameYuv420 &frame, int scaleMode,
                                                   const PlateLook &look, const CanvasBackgroundDesc *background,
                                                   const ClipFxParams *fx) {
    if (!platesReady()) return nullptr;
    if (!frame.usable()) {
        SPDLOG_DEBUG("OffscreenRenderer::paintClipPlate: invalid src yuv");
        return nullptr;
    }
    return paintPlate(*impl_, "paintClipPlate", "renderYuvToPlate",
                      [&](GpuRasterPrimitive &gpu, ClipPlate &plate, const PlatePool &pool) {
                          const PlateLook plateLook = toPlate(pool, look);
                          if (!fx) return renderYuvToPlate(gpu, plate, frame, scaleMode, plateLook, background, nullptr);
                          const ClipFxParams plateFx = toPlate(pool, *fx);
                          return renderYuvToPlate(gpu, plate, frame, scaleMode, plateLook, background, &plateFx);
                      });
}

const ClipPlate *OffscreenRenderer::paintClipPlateRgba(const uint8_t *pixels, int srcWidth, int srcHeight,
                                                       const PlateLook &look) {
    if (!platesReady()) return nullptr;
    if (!pixels || srcWidth < 1 || srcHeight < 1) {
        SPDLOG_DEBUG("OffscreenRenderer::paintClipPlateRgba: invalid src");
        return nullptr;
    }
    return paintPlate(*impl_, "paintClipPlateRgba", "renderRgbaToPlate",
                      [&](GpuRasterPrimitive &gpu, ClipPlate &plate, const PlatePool &pool) {
                          return renderRgbaToPlate(gpu, plate, pixels, srcWidth, srcHeight, toPlate(pool, look));
                      });
}

void OffscreenRenderer::releaseFramePlates() {
    if (!impl_ || !impl_->gl) return;
    for (int slot : impl_->framePlates) impl_->gl->plates.release(slot);
    impl_->framePlates.clear();
}

} // namespace jx
