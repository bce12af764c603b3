#pragma once
// The renderer behind PreviewFboItem. Qt Quick creates it on the scene-graph
// render thread, calls synchronize once per frame with the GUI thread blocked
// (it copies the session's composition frame at the preview time and posts
// the decode requests), then render with the item's GL context current: it
// fills a layer stack from the decoded pictures, lets the compositor draw it
// into the renderer's own framebuffer at the preview render size, and blits
// that, aspect-fitted and letterboxed, into the item's framebuffer.
//
// Threads: every member is touched on the render thread only; synchronize may
// read the item, the view model and the session because the GUI thread waits.
// Late decodes reach the GUI thread as a queued previewFrameSourceChanged.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "render/AnimatedImageCache.h"
#include "render/gl/GlApi.h"  // before any Qt OpenGL header

#include <QColor>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QSize>

#include "core/VideoSlotPool.h"
#include "project/CompositionLayer.h"
#include "render/FrameBuilder.h"
#include "render/LayerStack.h"
#include "ui/editor/preview/PreviewFrameTelemetry.h"
#include "ui/editor/preview/PreviewFxPlates.h"
#include "ui/editor/preview/PreviewLayerAssembly.h"
#include "ui/editor/preview/PreviewMatteState.h"
#include "ui/editor/preview/PreviewPhotoYuvCache.h"
#include "ui/editor/preview/PreviewSizing.h"
#include "ui/editor/preview/PreviewTextRaster.h"

class QOpenGLFramebufferObject;

namespace jx {

class EditorSession;
class IMediaSourceCache;
class PhotoPreviewCache;
class PreviewFrameProvider;
class PreviewViewModel;
class QuickCompositorBackend;
struct CanvasBackgroundCache;

class PreviewRenderer : public QQuickFramebufferObject::Renderer, private IFrameSources {
public:
    PreviewRenderer();
    ~PreviewRenderer() override;

    void synchronize(QQuickFramebufferObject *item) override;
    void render() override;
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;

    // The letterbox rectangle of a compose image cw x ch in an item iw x ih
    // (top-left origin), and whether it covers the item within 1 pixel.
    struct Letterbox {
        PixelRect rect;
        bool fullCover = false;
    };
    static Letterbox letterboxFor(int cw, int ch, int iw, int ih);

    const PreviewFrameTelemetry &telemetry() const { return telemetry_; }
    // Where renderers created from now on read their shaders; empty: the
    // "shaders" folder beside the executable. For tests of a broken install.
    static void setShaderDirOverride(const std::string &dir);

private:
    void syncSessionState(EditorSession *session);
    void postVideoFrameRequests(EditorSession *session);
    bool fetchSlotFrame(uint64_t slot, const CompositionLayer &layer, int64_t timelineUs, bool base);
    // The frame builder's description of the copied frame at the render size
    // (width x height) of a canvas canvasWidth wide.
    FrameDescription previewFrameDescription(int width, int height, int canvasWidth) const;
    // Title-template layers (the frame builder draws plain texts).
    void appendTemplateTexts(LayerStack &stack, int canvasW, int canvasH);
    void appendTemplateText(LayerStack &stack, const CompositionLayer &l, int canvasW, int canvasH);
    // Pictures for the frame builder: slot frames from the frame provider,
    // photos from the photo caches; a missing one asks for a repaint.
    const VideoFrameYuv420 *videoFrame(size_t slot, const CompositionLayer &layer, int64_t sourceUs) override;
    const RgbaPremulImage *photoImage(int32_t index, const CompositionLayer &layer, int64_t tUs) override;
    const VideoFrameYuv420 *photoYuv(int32_t index, const CompositionLayer &layer, int64_t tUs) override;
    const VideoFrameYuv420 *photoAlpha(int32_t index, const CompositionLayer &layer, int64_t tUs) override;
    // The frame provider's decoders catch up while the preview draws.
    bool picturesMayArriveLate() const override { return true; }
    // The photo's premultiplied image at the preview's long edge, or null while it decodes.
    std::shared_ptr<const RgbaPremulImage> ensurePhotoRgba(const std::string &path, const SvgColorMap &colorMap);
    // An animated photo's frame at timeline time tUs, or null while its frames decode.
    std::shared_ptr<const RgbaPremulImage> ensureAnimatedPhotoRgba(const CompositionLayer &layer, int64_t tUs);
    // The same frame as 4:2:0 (effects, transition sides), converted once per frame change.
    PreviewPhotoYuvCache::EntryPtr animatedPhotoYuv(const CompositionLayer &layer, int64_t tUs);
    void pruneAnimatedTextures();
    bool fetchTransitionSideFrame(const CompositionLayer &side, uint64_t slot, int64_t sourceUs,
                                  VideoFrameYuv420 *out);
    void ensureGlInitialized();
    void notifyGlUnsupported();
    void composeAndBlit(LayerStack &stack, int cw, int ch, int iw, int ih, const PreviewScale &scale);
    void postFrameAvailable();
    void scheduleMissingPictureRetry();

    // --- GL targets -----------------------------------------------------------
    std::unique_ptr<QOpenGLFramebufferObject> offscreenFbo_;
    QSize itemSize_;
    bool itemSizeKnown_ = false;
    QSize viewSize_;
    bool backendReady_ = false;
    bool glUnsupported_ = false;
    int glCapability_ = 2;
    // A failed backend set-up waits before it is tried again (doubling, capped).
    int initFailures_ = 0;
    std::chrono::steady_clock::time_point nextInitAttempt_{};
    std::unique_ptr<QuickCompositorBackend> backend_;
    LogRateLimiter blackFrameLog_;  // one line per 5 s while the preview stays black

    // --- Copied by synchronize ------------------------------------------------
    QPointer<PreviewViewModel> vm_;
    QPointer<EditorSession> session_;
    QColor letterboxColor_{28, 30, 33, 255};
    CompositionFrame frame_;
    bool fresh_ = false;
    bool hasProject_ = false;
    QSize projectCanvas_{1920, 1080};
    bool foreignPreview_ = false;
    int previewResolutionSetting_ = 0;
    bool uhdContent_ = false;
    IMediaSourceCache *mediaSourceCache_ = nullptr;
    PreviewFrameProvider *frameProvider_ = nullptr;
    PhotoPreviewCache *photoCache_ = nullptr;
    bool stillFrame_ = false;
    std::function<void()> requestRepaint_;
    std::string editingTextUuid_;
    int64_t syncCount_ = 0;
    int64_t lastSyncUs_ = 0;

    // --- Per-frame state ------------------------------------------------------
    PreviewGpuProbe gpuProbe_;
    VideoSlotPool slotPool_;
    int64_t presentedPtsUs_ = -1;
    PreviewMatteState matteState_;
    IPreviewMatteSource *matteSource_ = nullptr;  // no cutout matte provider in this build
    PreviewPhotoYuvCache photoYuv_;
    std::vector<PreviewPhotoYuvCache::EntryPtr> frameYuv_;  // photo frames drawn with effects this frame
    PreviewFxPlates fxPlates_;
    VideoFrameYuv420 scratchFrame_;
    PreviewTextRaster textRaster_;  // title templates
    std::unique_ptr<FrameBuilder> frames_;  // decides the frame; keeps text rasters and backgrounds
    size_t hiddenSideSlot_ = 1;             // the builder's slot of a cross's hidden side
    size_t overlaySlotOffset_ = 0;          // builder slot + offset = decode slot
    std::vector<std::shared_ptr<const RgbaPremulImage>> frameImages_;  // alive until the compose returns
    std::map<std::string, std::shared_ptr<const RgbaPremulImage>> lastGoodVariants_;
    int previewMaxEdge_ = 0;
    // Animated photos: frames decoded off this thread, capped at the preview
    // edge; the frame on screen of each file, converted once per frame change
    // and dropped when a frame no longer draws the file.
    std::unique_ptr<AnimatedImageCache> animated_;
    int animatedEdge_ = 0;
    struct AnimatedTexture {
        int frameIndex = -1;
        std::shared_ptr<const RgbaPremulImage> image;
        PreviewPhotoYuvCache::EntryPtr yuv;
        int yuvIndex = -1;
        bool used = false;
    };
    std::map<std::string, AnimatedTexture> animatedTextures_;
    bool firstFrameLogged_ = false;
    PreviewFrameTelemetry telemetry_;
    // The last side pictures of the transition in progress, kept while a side's
    // slot has nothing newer; valid for the path and window they were taken for.
    struct TransitionSide {
        VideoFrameYuv420 frame;
        std::string path;
        int64_t windowStartUs = -1;
    };
    TransitionSide transitionA_, transitionB_;
    bool pictureMissing_ = false;  // a layer of this frame still waits for its picture
    std::shared_ptr<std::atomic<bool>> retryPending_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace jx
