#include "ui/editor/preview/PreviewRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include <QCoreApplication>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickOpenGLUtils>
#include <QTimer>

#include "core/PreviewFrameProvider.h"
#include "render/TextRasterizer.h"
#include "platform/DataRoot.h"
#include "render/CanvasBackground.h"
#include "render/LayerGeometry.h"
#include "render/PhotoLoader.h"
#include "render/PhotoPreviewCache.h"
#include "render/QuickCompositorBackend.h"
#include "session/EditorSession.h"
#include "ui/editor/preview/PreviewFboItem.h"
#include "ui/editor/preview/PreviewFrameRequests.h"
#include "ui/editor/preview/PreviewGlGrading.h"
#include "ui/editor/preview/PreviewOverlayAssembly.h"
#include "ui/editor/preview/viewmodel/PreviewViewModel.h"
#include "utils/Log.h"

namespace jx {

namespace {

// The record of a text image drawn at r, turned by the layer's rotation.
TextLayer textRecord(const CompositionLayer &l, const RgbaPremulImage &image, const PixelRect &r) {
    TextLayer t;
    t.pixels = image.bytes.data();
    t.imgW = image.width;
    t.imgH = image.height;
    t.x = r.x;
    t.y = r.y;
    t.width = r.width;
    t.height = r.height;
    t.transform.rotationDeg = float(l.transform.rotationDeg);
    t.opacity = l.opacity;
    t.mask = l.mask;
    t.animMask = l.revealMask;
    t.blendMode = l.blendMode;
    return t;
}

using SteadyClock = std::chrono::steady_clock;

constexpr int kMinItemSide = 64;
// Title types whose background colour covers the canvas: a screen with the
// text cut out of it, a frame around the canvas, and cinema bars.
constexpr int kTitleTypeKnockout = 18;
constexpr int kTitleTypeFrame = 19;
constexpr int kTitleTypeBars = 20;
constexpr QSize kFallbackViewport{1568, 573};
// How soon a frame with a picture still decoding is drawn again.
constexpr int kMissingPictureRetryMs = 33;
// Photos decode to this long edge when the preview renders at full resolution.
constexpr int kFallbackPhotoEdge = 1568;
// A frame is accepted up to this far after the wanted source time.
constexpr int64_t kAcceptAheadUs = 1'000'000;
// Back-off of a failed backend set-up: first retry after this, doubling.
constexpr std::chrono::milliseconds kInitRetryFirst{250};
constexpr std::chrono::milliseconds kInitRetryMax{30'000};

std::mutex shaderOverrideMutex;
std::string shaderOverride;

std::string shaderDirectory() {
    {
        std::lock_guard lock(shaderOverrideMutex);
        if (!shaderOverride.empty()) return shaderOverride;
    }
    return (QCoreApplication::applicationDirPath() + QStringLiteral("/shaders")).toStdString();
}

int64_t steadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now().time_since_epoch()).count();
}

const char *glString(GLenum name) {
    const auto *s = reinterpret_cast<const char *>(glGetString(name));
    return s ? s : "?";
}

// Loads the core entry points once per process, through Qt's resolver for the
// current context. A null entry point counts as an unusable context.
struct EntryPoints {
    bool getString = false, createShader = false, createProgram = false, genVertexArrays = false;
    bool ok() const { return getString && createShader && createProgram && genVertexArrays; }
};

EntryPoints loadEntryPointsOnce() {
    static std::once_flag once;
    static EntryPoints points;
    std::call_once(once, [] {
        QOpenGLContext *ctx = QOpenGLContext::currentContext();
        if (!ctx) return;
        points.getString = ctx->getProcAddress("glGetString") != nullptr;
        points.createShader = ctx->getProcAddress("glCreateShader") != nullptr;
        points.createProgram = ctx->getProcAddress("glCreateProgram") != nullptr;
        points.genVertexArrays = ctx->getProcAddress("glGenVertexArrays") != nullptr;
    });
    return points;
}

int makeEvenAtLeast2(int v) { return std::max(2, v & ~1); }


} // namespace

PreviewRenderer::PreviewRenderer() : backend_(std::make_unique<QuickCompositorBackend>()) {}

PreviewRenderer::~PreviewRenderer() {
    // Render thread, context current.
    if (backendReady_) {
        backend_->shutdown();
        backendReady_ = false;
    }
    fxPlates_.releaseAll();
    backend_.reset();
    offscreenFbo_.reset();
}

void PreviewRenderer::setShaderDirOverride(const std::string &dir) {
    std::lock_guard lock(shaderOverrideMutex);
    shaderOverride = dir;
}

PreviewRenderer::Letterbox PreviewRenderer::letterboxFor(int cw, int ch, int iw, int ih) {
    Letterbox lb;
    lb.rect = fitSizeInRect({0, 0, iw, ih}, cw, ch);
    const PixelRect &r = lb.rect;
    lb.fullCover = r.x <= 1 && r.y <= 1 && iw - r.width - r.x <= 1 && ih - r.height - r.y <= 1;
    return lb;
}

void PreviewRenderer::scheduleMissingPictureRetry() {
    // The provider wakes the preview for the main slot only: pictures of other
    // slots are looked for again shortly, one pending look at a time.
    EditorSession *session = session_.data();
    if (!session || retryPending_->exchange(true)) return;
    QPointer<EditorSession> guarded(session);
    QMetaObject::invokeMethod(
        session,
        [guarded, pending = retryPending_] {
            if (!guarded) return;
            QTimer::singleShot(kMissingPictureRetryMs, guarded.data(), [guarded, pending] {
                pending->store(false);
                if (guarded) Q_EMIT guarded->previewFrameSourceChanged();
            });
        },
        Qt::QueuedConnection);
}

void PreviewRenderer::postFrameAvailable() {
    if (PreviewViewModel *vm = vm_.data())
        QMetaObject::invokeMethod(vm, &PreviewViewModel::frameAvailable, Qt::QueuedConnection);
}

// --- synchronize ----------------------------------------------------------------

void PreviewRenderer::synchronize(QQuickFramebufferObject *item) {
    SPDLOG_TRACE("[PR-TRACE] synchronize: enter calls={}", syncCount_ + 1);
    const int64_t now = steadyUs();
    if (lastSyncUs_ > 0 && (now - lastSyncUs_) / 1000 > 50)
        SPDLOG_DEBUG("[{}] sync-gap gapMs={} calls={}", "synchronize", (now - lastSyncUs_) / 1000, syncCount_ + 1);
    lastSyncUs_ = now;

    auto *fbo = qobject_cast<PreviewFboItem *>(item);
    if (fbo) {
        vm_ = fbo->vm();
        letterboxColor_ = fbo->letterboxColor();
        if (PreviewViewModel *vm = vm_.data()) {
            vm->setHasGlsl420(glCapability_ == kGlOk);
            vm->setGlUnsupported(glCapability_ == kGlUnsupported);
        }
        fbo->setSyncedVm(vm_.data());
    } else {
        vm_ = nullptr;
    }
    ++syncCount_;
    syncSessionState(vm_ ? vm_->session() : nullptr);
    if (frameProvider_ && fresh_) postVideoFrameRequests(session_.data());
    SPDLOG_TRACE("[RENDER-SYNC] cached fields hasProject={} canvas={}x{} playheadUs={} layers={}", hasProject_,
                 projectCanvas_.width(), projectCanvas_.height(), frame_.timeUs, frame_.layers.size());
    if (fbo) fbo->setPendingFrameStamp(presentedPtsUs_);
    SPDLOG_TRACE("[RENDER-SYNC] sync exit ok=true");
}

void PreviewRenderer::syncSessionState(EditorSession *session) {
    session_ = session;
    IMediaSourceCache *cache = session ? session->mediaSourceCache() : nullptr;
    if (cache != mediaSourceCache_) slotPool_.invalidateAll();
    mediaSourceCache_ = cache;
    frameProvider_ = session ? session->previewFrameProvider() : nullptr;
    stillFrame_ = session && !session->playing();

    if (session) {
        QPointer<EditorSession> guarded(session);
        requestRepaint_ = [guarded] {
            if (EditorSession *s = guarded.data())
                QMetaObject::invokeMethod(s, &EditorSession::previewFrameSourceChanged, Qt::QueuedConnection);
        };
    } else {
        requestRepaint_ = nullptr;
    }
    if (frameProvider_ && frameProvider_->consumeSlotsStale()) slotPool_.invalidateAll();

    PhotoPreviewCache *photos = session ? session->photoPreviewCache() : nullptr;
    if (photos != photoCache_) {
        // Another session: its pictures are decoded anew.
        photoYuv_.clear();
        animated_.reset();
        animatedTextures_.clear();
    }
    photoCache_ = photos;
    if (photoCache_) photoCache_->applyPendingColorVariantDrops();

    if (session) {
        frame_ = session->compositionFrameAtUs(session->effectivePreviewUs());
        fresh_ = true;
    } else {
        frame_ = CompositionFrame{};
        fresh_ = false;
    }
    matteState_.nextGeneration();

    if (session && session->hasProject()) {
        hasProject_ = true;
        const QSize c = session->projectCanvasSize();
        projectCanvas_ = (c.width() < 1 || c.height() < 1) ? QSize(1920, 1080) : c;
        foreignPreview_ = session->foreignPreviewActive();
    } else {
        hasProject_ = false;
        projectCanvas_ = QSize(1920, 1080);
        foreignPreview_ = session && session->foreignPreviewActive();
    }
    uhdContent_ = hasUhdVideoOrPhotoLayer(frame_) || isUhdSize(projectCanvas_.width(), projectCanvas_.height());
    editingTextUuid_ = vm_ ? vm_->editingTextSliceUuid().toStdString() : std::string();
}

void PreviewRenderer::postVideoFrameRequests(EditorSession *session) {
    FrameRequestInputs in;
    const bool play = session && session->playing();
    const bool overrideOn = session && session->hasPreviewOverride();
    in.intent = (play || overrideOn) ? kIntentPlay : kIntentScrub;
    in.canvasHeight = projectCanvas_.height();
    in.transitionDrawable = frameTransitionKnown;
    if (session) in.allLayers = session->compositionLayers();
    frameProvider_->setStill(in.intent == kIntentScrub);
    const auto requests = buildFrameRequests(frame_, in);
    if (requests.empty()) return;
    // A decode that lands after this frame was drawn wakes the preview once.
    if (requestRepaint_) frameProvider_->setFrameReadyCallback(requestRepaint_);
    frameProvider_->requestFrames(requests.data(), requests.size());
}

bool PreviewRenderer::fetchSlotFrame(uint64_t slot, const CompositionLayer &layer, int64_t timelineUs, bool base) {
    if (!frameProvider_) return false;
    slotPool_.ensure(slot + 1);
    const int64_t wantUs = layer.sourceUsAt(timelineUs);
    VideoFrameYuv420 picture;
    std::string path;
    int64_t ptsUs = 0;
    if (!frameProvider_->peekFrameFor(slot, wantUs, &picture, &path, &ptsUs, layer.sourcePath)) return false;
    if (path != layer.sourcePath) {
        if (slotPool_.hasFrameFor(slot, layer.sourcePath)) slotPool_.clearSlot(slot);
        return false;
    }
    if (ptsUs > wantUs + kAcceptAheadUs) return false;
    PreviewMatteState::HoldQuery hold;
    hold.stillFrame = stillFrame_;
    hold.cutoutOn = layer.cutoutEnabled;
    hold.hasUuid = !layer.sliceUuid.empty();
    hold.slotShowsPicture = base ? (VideoSlotPool::isValid(slotPool_.frames[slot]) && !slotPool_.pathAt(slot).empty())
                                 : slotPool_.hasFrameFor(slot, layer.sourcePath);
    if (matteState_.holdFrameForMatte(slot, hold, matteSource_)) return false;
    slotPool_.frames[slot] = std::move(picture);
    slotPool_.recordFrameSource(slot, path, ptsUs);
    presentedPtsUs_ = ptsUs;
    return true;
}

// --- GL set-up -------------------------------------------------------------------

void PreviewRenderer::ensureGlInitialized() {
    if (backendReady_ || glUnsupported_) return;
    const auto now = SteadyClock::now();
    if (initFailures_ > 0 && now < nextInitAttempt_) return;  // backing off after a failed set-up

    const EntryPoints points = loadEntryPointsOnce();
    if (!points.ok()) {
        SPDLOG_ERROR("PreviewRenderer: core GL entry points unresolved (getString={}, createShader={}, "
                     "createProgram={}, genVertexArrays={})",
                     points.getString, points.createShader, points.createProgram, points.genVertexArrays);
        glCapability_ = kGlUnsupported;
    } else {
        glCapability_ = glCapabilityFromVersion(reinterpret_cast<const char *>(glGetString(GL_VERSION)));
    }
    if (glCapability_ == kGlUnsupported) {
        glUnsupported_ = true;
        notifyGlUnsupported();
        return;
    }

    const std::string shaderDir = shaderDirectory();
    const std::filesystem::path cacheDir = dataRootDir() / "cache" / "shaders";
    std::error_code ec;
    std::filesystem::create_directories(cacheDir, ec);
    if (backend_->init(shaderDir, cacheDir) != 0) {
        // Retrying every frame would rebuild every program and log each time.
        ++initFailures_;
        const auto delay = std::min<std::chrono::milliseconds>(kInitRetryMax,
                                                               kInitRetryFirst * (1 << std::min(initFailures_ - 1, 7)));
        nextInitAttempt_ = now + delay;
        SPDLOG_ERROR("PreviewRenderer: QuickCompositorBackend::init failed (dir={}); retry in {} ms", shaderDir,
                     delay.count());
        return;
    }
    backendReady_ = true;
    initFailures_ = 0;
    postFrameAvailable();
    if (glCapability_ == kGlLimitedEffects)
        SPDLOG_WARN("PreviewRenderer: GL capability={} (GL_VERSION='{}', GL_RENDERER='{}')",
                    glCapabilityName(glCapability_), glString(GL_VERSION), glString(GL_RENDERER));
    SPDLOG_INFO("PreviewRenderer: initialized (shaderDir={}, GL_VENDOR='{}', GL_RENDERER='{}', GL_VERSION='{}')",
                shaderDir, glString(GL_VENDOR), glString(GL_RENDERER), glString(GL_VERSION));
}

void PreviewRenderer::notifyGlUnsupported() {
    SPDLOG_ERROR("PreviewRenderer: GL context unsupported, refusing to init GpuRasterPrimitive (GL_VERSION='{}', "
                 "GL_RENDERER='{}')",
                 glString(GL_VERSION), glString(GL_RENDERER));
}

QOpenGLFramebufferObject *PreviewRenderer::createFramebufferObject(const QSize &size) {
    const QSize previous = itemSize_;
    itemSize_ = size;
    if (size.width() >= kMinItemSide && size.height() >= kMinItemSide) itemSizeKnown_ = true;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    auto *fbo = new QOpenGLFramebufferObject(size, format);
    if (size.width() >= kMinItemSide && size.height() >= kMinItemSide && vm_) {
        const bool grewFromStub = previous.width() <= 1 && size.width() > 1;
        const bool changed = size != previous;
        if (grewFromStub || changed) {
            postFrameAvailable();
            SPDLOG_DEBUG("[RENDER-FBO] createFramebufferObject notify-frameAvailable prev={}x{} new={}x{} "
                         "grewFromStub={}",
                         previous.width(), previous.height(), size.width(), size.height(), grewFromStub);
        }
    }
    return fbo;
}

// --- render ------------------------------------------------------------------------

void PreviewRenderer::render() {
    SPDLOG_TRACE("[RENDER-STEP] frame begin layers={} fresh={} fbo={}x{}", frame_.layers.size(), fresh_,
                 itemSize_.width(), itemSize_.height());
    telemetry_.frameStart = PreviewFrameTelemetry::nowNs();
    ensureGlInitialized();
    if (backendReady_ && !gpuProbe_.probed) gpuProbe_.probeOnce(glString(GL_RENDERER), 0);
    if (!backendReady_) {
        const int64_t nowMs = steadyUs() / 1000;
        if (blackFrameLog_.shouldLog(nowMs)) {
            blackFrameLog_.mark(nowMs);
            SPDLOG_ERROR("PreviewRenderer: render() called but backend not initialized -- clearing to black");
        }
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        QQuickOpenGLUtils::resetOpenGLState();
        return;
    }
    const bool usableItem = itemSizeKnown_ && itemSize_.width() >= kMinItemSide && itemSize_.height() >= kMinItemSide;
    if (usableItem) viewSize_ = itemSize_;
    if (viewSize_.width() <= 0 || viewSize_.height() <= 0) return;

    QSize canvas = foreignPreview_ ? viewSize_ : (hasProject_ ? projectCanvas_ : QSize(1920, 1080));
    if (canvas.width() <= 0 || canvas.height() <= 0) canvas = QSize(1920, 1080);
    const int canvasW = makeEvenAtLeast2(canvas.width()), canvasH = makeEvenAtLeast2(canvas.height());

    const int tier = previewResolutionTier(previewResolutionSetting_, uhdContent_);
    const QSize viewport = usableItem ? viewSize_ : kFallbackViewport;
    const PreviewGpuProbe *probe = (tier == 1 && usableItem) ? &gpuProbe_ : nullptr;
    const PreviewScale scale = computePreviewSize(canvasW, canvasH, viewport.width(), viewport.height(), tier, probe);
    previewMaxEdge_ = previewMaxEdgeForViewport(canvasW, canvasH, viewport.width(), viewport.height(),
                                                previewResolutionSetting_, uhdContent_, probe);
    const int rw = scale.previewWidth, rh = scale.previewHeight;
    if (!offscreenFbo_ || offscreenFbo_->size() != QSize(rw, rh)) {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        offscreenFbo_ = std::make_unique<QOpenGLFramebufferObject>(QSize(rw, rh), format);
    }
    if (scratchFrame_.width != rw || scratchFrame_.height != rh) initBlackYuv420(&scratchFrame_, rw, rh);
    backend_->setTarget(offscreenFbo_->handle(), rw, rh);

    // The frame is built at the render size: the preview is an export at the
    // size it is shown, drawn by the same builder.
    LayerStack stack;
    frameImages_.clear();
    frameYuv_.clear();
    pruneAnimatedTextures();
    pictureMissing_ = false;
    if (!frames_) frames_ = std::make_unique<FrameBuilder>(FrameDescription{}, static_cast<IFrameSources *>(this));
    frames_->describe(previewFrameDescription(rw, rh, canvasW));
    FrameLists lists;
    frames_->prepare(frame_.timeUs, &lists);
    // Layer slots count from 0; the hidden side of a cross asks the next one.
    hiddenSideSlot_ = std::max<size_t>(lists.videos.size(), 1);
    // The decode requests keep slot 0 for the main track even when a still
    // stands on it; the builder's overlays then start at 0.
    const bool baseIsVideo = !lists.videos.empty() && frames_->working()[lists.videos.front()].zOrder == 0;
    overlaySlotOffset_ = baseIsVideo ? 0 : firstOverlaySlot(frame_);
    slotPool_.ensure(hiddenSideSlot_ + overlaySlotOffset_ + 1);
    frames_->build(frame_.timeUs, lists, &stack);
    // A recoloured photo that left the frame forgets its last good picture.
    std::erase_if(lastGoodVariants_, [&](const auto &kv) {
        return std::none_of(frame_.layers.begin(), frame_.layers.end(),
                            [&](const CompositionLayer &l) { return l.sliceUuid == kv.first; });
    });
    appendTemplateTexts(stack, rw, rh);
    telemetry_.prepEnd = PreviewFrameTelemetry::nowNs();
    composeAndBlit(stack, rw, rh, viewSize_.width(), viewSize_.height(), scale);
    if (pictureMissing_) scheduleMissingPictureRetry();
    QQuickOpenGLUtils::resetOpenGLState();
}

std::shared_ptr<const RgbaPremulImage> PreviewRenderer::ensurePhotoRgba(const std::string &path,
                                                                        const SvgColorMap &colorMap) {
    if (path.empty()) return nullptr;
    const int edge = previewMaxEdge_ > 0 ? previewMaxEdge_ : kFallbackPhotoEdge;
    if (photoCache_) {
        photoCache_->request(path, edge, colorMap);
        auto img = photoCache_->lookup(path, edge, colorMap);
        if (!img) {
            SPDLOG_DEBUG("[RENDER-PHOTO] ensurePhotoRgba: no ready raster path='{}' edge={} recoloured={}", path, edge,
                         !colorMap.empty());
            if (requestRepaint_) photoCache_->setReadyCallback(path, requestRepaint_);
        }
        return img;
    }
    // Without a session's cache (no project), decode here once per thread.
    thread_local std::unordered_map<std::string, std::shared_ptr<const RgbaPremulImage>> fallback;
    const std::string key = photoCacheKey(photoVariantPath(path, colorMap), edge, {});
    auto &slot = fallback[key];
    if (!slot) {
        auto img = std::make_shared<RgbaPremulImage>();
        if (!loadPhotoToRgbaPremul(path, img.get(), edge, &colorMap)) img = std::make_shared<RgbaPremulImage>();
        slot = std::move(img);
    }
    return slot->isValid() ? slot : nullptr;
}

void PreviewRenderer::appendTemplateText(LayerStack &stack, const CompositionLayer &l, int canvasW, int canvasH) {
    const TextRaster composed =
        textRaster_.composeTemplate(l, canvasW, canvasH, frame_.timeUs - l.startUs);
    if (!composed.image || !composed.image->isValid()) {
        SPDLOG_WARN("[RENDER-TEXT] template compose empty uuid='{}' -- skipping", l.sliceUuid);
        return;
    }
    const PixelRect r = placeTemplate(l, composed.image->width, composed.image->height, canvasW, canvasH).frame;
    if (r.width < 1 || r.height < 1) {
        SPDLOG_WARN("[RENDER-TEXT] template degenerate dst rect uuid='{}' rect={}x{} -- skipping", l.sliceUuid,
                    r.width, r.height);
        return;
    }
    frameImages_.push_back(composed.image);
    stack.texts.push_back(textRecord(l, *composed.image, r));
}

bool PreviewRenderer::fetchTransitionSideFrame(const CompositionLayer &side, uint64_t slot, int64_t sourceUs,
                                               VideoFrameYuv420 *out) {
    if (!frameProvider_) return false;
    VideoFrameYuv420 picture;
    std::string path;
    int64_t ptsUs = 0;
    if (frameProvider_->peekFrameFor(slot, sourceUs, &picture, &path, &ptsUs, side.sourcePath) &&
        VideoSlotPool::isValid(picture) && path == side.sourcePath && std::llabs(ptsUs - sourceUs) <= 80'000) {
        *out = std::move(picture);
        return true;
    }
    // A cold side slot: the clip's own layer slot may hold its picture.
    uint64_t layerSlot = 0;
    bool found = false;
    for (const CompositionLayer *l : frame_.visibleLayers()) {
        if (!l || l->kind != kLayerKindVideo || l->sourcePath.empty()) continue;
        if (l->sliceUuid == side.sliceUuid && l->sourcePath == side.sourcePath) {
            found = true;
            break;
        }
        ++layerSlot;
    }
    if (!found || !frameProvider_->peekFrameFor(layerSlot, side.sourceUsAt(frame_.timeUs), &picture, &path, &ptsUs,
                                                side.sourcePath))
        return false;
    if (!VideoSlotPool::isValid(picture) || path != side.sourcePath) return false;
    SPDLOG_DEBUG("PreviewRenderer: transition slot {} cold; using layer slot {} for cross side", slot, layerSlot);
    *out = std::move(picture);
    return true;
}

FrameDescription PreviewRenderer::previewFrameDescription(int width, int height, int canvasWidth) const {
    FrameDescription d;
    d.width = width;
    d.height = height;
    if (!fresh_) return d;
    d.layers.reserve(frame_.layers.size() + 2);
    for (const CompositionLayer &l : frame_.layers) {
        // A text edited in place is drawn by its editor, not by the frame.
        if (l.kind == kLayerKindText && !editingTextUuid_.empty() && l.sliceUuid == editingTextUuid_) continue;
        d.layers.push_back(l);
    }
    const TransitionState &t = frame_.transition;
    if (t.active && frameTransitionKnown(t.type)) {
        TransitionWindow w;
        w.startUs = t.startUs;
        w.endUs = t.endUs;
        w.type = t.type;
        w.kind = t.kind;
        w.fromSliceUuid = t.fromSliceUuid;
        w.toSliceUuid = t.toSliceUuid;
        d.transitions = {w};
        // A side that is not among the frame's layers (the outgoing clip once
        // its own range ended) is still drawn by the transition.
        const auto present = [&](const std::string &uuid) {
            return uuid.empty() || std::any_of(d.layers.begin(), d.layers.end(),
                                               [&](const CompositionLayer &l) { return l.sliceUuid == uuid; });
        };
        for (const CompositionLayer *side : {&t.fromLayer, &t.toLayer})
            if (!side->sourcePath.empty() && !present(side->sliceUuid)) d.layers.push_back(*side);
    }
    // The frame is built at the render size.
    scaleBordersToFrameWidth(d, canvasWidth);
    return d;
}

void PreviewRenderer::appendTemplateTexts(LayerStack &stack, int canvasW, int canvasH) {
    if (!fresh_) return;
    for (const CompositionLayer &l : frame_.layers) {
        if (l.kind != kLayerKindText || l.titleTemplateMd5.empty()) continue;
        if (!editingTextUuid_.empty() && l.sliceUuid == editingTextUuid_) continue;
        appendTemplateText(stack, l, canvasW, canvasH);
    }
}

const VideoFrameYuv420 *PreviewRenderer::videoFrame(size_t slot, const CompositionLayer &layer, int64_t) {
    const TransitionState &t = frame_.transition;
    if (slot == hiddenSideSlot_ && t.active && (layer.sliceUuid == t.fromSliceUuid || layer.sliceUuid == t.toSliceUuid)) {
        // The side of a cross that is not on screen decodes on its own provider slot.
        const bool outgoing = layer.sliceUuid == t.fromSliceUuid;
        TransitionSide &side = outgoing ? transitionA_ : transitionB_;
        const int64_t us = transitionSideSourceUs(layer, frame_.timeUs, outgoing, nullptr);
        VideoFrameYuv420 picture;
        if (fetchTransitionSideFrame(layer, outgoing ? kSlotTransitionFrom : kSlotTransitionTo, us, &picture))
            side = {std::move(picture), layer.sourcePath, t.startUs};
        else if (!(VideoSlotPool::isValid(side.frame) && side.path == layer.sourcePath &&
                   side.windowStartUs == t.startUs)) {
            pictureMissing_ = true;
            return nullptr;
        }
        return &side.frame;
    }
    const bool base = slot == 0 && overlaySlotOffset_ == 0;
    slot += overlaySlotOffset_;
    slotPool_.ensure(slot + 1);
    const bool fresh = fetchSlotFrame(slot, layer, frame_.timeUs, base);
    if (base) {
        // The base holds its last picture while the next one decodes.
        const BaseFrameChoice choice = chooseBaseFrame(fresh, slotPool_, layer.sourcePath, layer.sourceUsAt(frame_.timeUs));
        if (choice == BaseFrameChoice::Scratch) {
            pictureMissing_ = true;
            return nullptr;
        }
        return &slotPool_.frames[0];
    }
    if (!holdsOverlayPicture(slotPool_, slot, fresh, layer.sourcePath, layer.sourceUsAt(frame_.timeUs))) {
        pictureMissing_ = true;
        return nullptr;
    }
    return &slotPool_.frames[slot];
}

std::shared_ptr<const RgbaPremulImage> PreviewRenderer::ensureAnimatedPhotoRgba(const CompositionLayer &layer,
                                                                                int64_t tUs) {
    const int edge = previewMaxEdge_ > 0 ? previewMaxEdge_ : kFallbackPhotoEdge;
    if (!animated_ || animatedEdge_ != edge) {
        // Frames are held at the preview's edge: a new edge decodes them anew.
        animated_ = std::make_unique<AnimatedImageCache>(AnimatedImageCache::Limits{edge});
        animatedEdge_ = edge;
        animatedTextures_.clear();
    }
    int index = -1;
    const QImage frame =
        animated_->tryFrameAt(layer.sourcePath, std::max<int64_t>(0, tUs - layer.startUs), true, &index);
    if (frame.isNull()) {
        if (requestRepaint_) animated_->setReadyCallback(requestRepaint_);
        return nullptr;
    }
    AnimatedTexture &texture = animatedTextures_[layer.sourcePath];
    texture.used = true;
    if (texture.frameIndex != index || !texture.image) {
        auto image = std::make_shared<RgbaPremulImage>(rgbaPremulImageFromQImage(frame));
        if (!image->isValid()) {
            SPDLOG_WARN("[RENDER-PHOTO] animated photo frame {} unusable path='{}'", index, layer.sourcePath);
            return nullptr;
        }
        texture.image = std::move(image);
        texture.frameIndex = index;
    }
    return texture.image;
}

PreviewPhotoYuvCache::EntryPtr PreviewRenderer::animatedPhotoYuv(const CompositionLayer &layer, int64_t tUs) {
    if (!ensureAnimatedPhotoRgba(layer, tUs)) return nullptr;
    AnimatedTexture &texture = animatedTextures_[layer.sourcePath];
    if (texture.yuvIndex != texture.frameIndex || !texture.yuv) {
        bool ok = false;
        texture.yuv = PreviewPhotoYuvCache::convert(*texture.image, 0, &ok);
        texture.yuvIndex = texture.frameIndex;
        if (!ok) {
            SPDLOG_WARN("[RENDER-PHOTO] animated photo frame {} not convertible path='{}'", texture.frameIndex,
                        layer.sourcePath);
            texture.yuv = nullptr;
        }
    }
    return texture.yuv;
}

void PreviewRenderer::pruneAnimatedTextures() {
    for (auto it = animatedTextures_.begin(); it != animatedTextures_.end();) {
        if (!it->second.used) {
            it = animatedTextures_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

const RgbaPremulImage *PreviewRenderer::photoImage(int32_t, const CompositionLayer &layer, int64_t tUs) {
    std::shared_ptr<const RgbaPremulImage> image;
    // An animated photo shows its still (the first frame) until its frames are decoded.
    if (layer.isAnimated) image = ensureAnimatedPhotoRgba(layer, tUs);
    if (!image) image = ensurePhotoRgba(layer.sourcePath, layer.svgColorMap);
    const bool recoloured = !layer.svgColorMap.empty();
    if (image && image->isValid()) {
        if (recoloured) lastGoodVariants_[layer.sliceUuid] = image;
    } else if (auto held = lastGoodVariants_.find(layer.sliceUuid); recoloured && held != lastGoodVariants_.end()) {
        // A recoloured variant still decoding: the last good picture of the clip stands in.
        image = held->second;
    }
    if (!image || !image->isValid()) {
        pictureMissing_ = true;
        return nullptr;
    }
    frameImages_.push_back(image);
    return image.get();
}

const VideoFrameYuv420 *PreviewRenderer::photoYuv(int32_t, const CompositionLayer &layer, int64_t tUs) {
    if (layer.isAnimated) {
        if (auto entry = animatedPhotoYuv(layer, tUs)) {
            frameYuv_.push_back(entry);
            return &entry->frame;
        }
    }
    // Needed in this very frame (transition sides, effects): converted here.
    auto entry = photoYuv_.ensure(photoVariantPath(layer.sourcePath, layer.svgColorMap), previewMaxEdge_, true,
                                  [&] { return ensurePhotoRgba(layer.sourcePath, layer.svgColorMap); });
    if (!entry) {
        pictureMissing_ = true;
        return nullptr;
    }
    frameYuv_.push_back(entry);
    return &entry->frame;
}

const VideoFrameYuv420 *PreviewRenderer::photoAlpha(int32_t, const CompositionLayer &layer, int64_t tUs) {
    if (layer.isAnimated) {
        if (auto entry = animatedPhotoYuv(layer, tUs)) {
            if (!entry->alpha.usable()) return nullptr;
            frameYuv_.push_back(entry);
            return &entry->alpha;
        }
    }
    // Asked right after photoYuv for the same photo: its entry carries the alpha.
    auto entry = photoYuv_.ensure(photoVariantPath(layer.sourcePath, layer.svgColorMap), previewMaxEdge_, true,
                                  [&] { return ensurePhotoRgba(layer.sourcePath, layer.svgColorMap); });
    if (!entry || !entry->alpha.usable()) return nullptr;
    frameYuv_.push_back(entry);
    return &entry->alpha;
}

void PreviewRenderer::composeAndBlit(LayerStack &stack, int cw, int ch, int iw, int ih, const PreviewScale &scale) {
    telemetry_.platePrepEnd = PreviewFrameTelemetry::nowNs();
    // The plates the builder asked for: transition sides, effects, blend modes.
    fxPlates_.paint(backend_->primitive(), stack, frames_->plates(), cw, ch);
    telemetry_.plateBakeEnd = PreviewFrameTelemetry::nowNs();
    SPDLOG_TRACE("[RENDER-STEP] compose videos={} photos={} texts={} compose={}x{}", stack.videos.size(),
                 stack.photos.size(), stack.texts.size(), cw, ch);
    if (const int rc = backend_->compose(stack); rc != 0)
        SPDLOG_WARN("PreviewRenderer::render: compositor.compose failed rc={}", rc);
    fxPlates_.releaseFrame();
    SPDLOG_TRACE("[RENDER-STEP] compose done");

    QOpenGLFramebufferObject *target = framebufferObject();
    if (target && target->handle() != 0 && offscreenFbo_) {
        const Letterbox lb = letterboxFor(cw, ch, iw, ih);
        const PixelRect &r = lb.rect;
        glBindFramebuffer(GL_FRAMEBUFFER, target->handle());
        glViewport(0, 0, iw, ih);
        glDisable(GL_SCISSOR_TEST);
        if (!lb.fullCover) {
            glClearColor(float(letterboxColor_.redF()), float(letterboxColor_.greenF()),
                         float(letterboxColor_.blueF()), 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, offscreenFbo_->handle());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->handle());
        if (lb.fullCover)
            glBlitFramebuffer(0, 0, cw, ch, 0, 0, iw, ih, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        else
            glBlitFramebuffer(0, 0, cw, ch, r.x, ih - r.y - r.height, r.x + r.width, ih - r.y, GL_COLOR_BUFFER_BIT,
                              GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (!firstFrameLogged_ && !stack.videos.empty() && stack.videos.front().yuv &&
        stack.videos.front().yuv != &scratchFrame_) {
        SPDLOG_INFO("PreviewRenderer::render: FIRST composed frame logical={}x{} compose={}x{} widget={}x{} "
                    "videos={} photos={} texts={}",
                    scale.canvasWidth, scale.canvasHeight, cw, ch, iw, ih, stack.videos.size(), stack.photos.size(),
                    stack.texts.size());
        firstFrameLogged_ = true;
    }
    telemetry_.recordFrame();
    SPDLOG_TRACE("[RENDER-STEP] frame end");
    SPDLOG_DEBUG("[RENDER-TIME] total={}us", (PreviewFrameTelemetry::nowNs() - telemetry_.frameStart) / 1000);
}

} // namespace jx
