#include "render/FrameBuilder.h"

#include <algorithm>
#include <cmath>

#include "render/CanvasBackground.h"
#include "render/FrameTimeline.h"
#include "render/LayerGeometry.h"
#include "render/TextRasterizer.h"
#include "render/TransitionShaderRegistry.h"
#include "utils/Log.h"

namespace jx {

namespace {
// The level of a missing picture's log line (see picturesMayArriveLate).
spdlog::level::level_enum missingPictureLevel(const IFrameSources *sources) {
    return sources && sources->picturesMayArriveLate() ? spdlog::level::debug : spdlog::level::warn;
}
} // namespace

namespace {

constexpr double kPi = 3.14159265358979323846;

int quarterStep(int step) { return ((step % 4) + 4) % 4; }

bool isVisual(const CompositionLayer &s) { return s.kind == kLayerKindVideo || s.kind == kLayerKindPhoto; }

int fitFlag(int scaleMode) { return scaleMode != kScaleModeFit ? kScaleFill : kScaleFit; }

double motionRotation(const CompositionLayer &s) { return s.animationState.rotationDeg; }

// Moves and scales a placed rectangle by the motion animation's result about
// its centre; translations are fractions of the canvas, y upward.
PixelRect motionRect(PixelRect r, const AnimationState &m, int canvasW, int canvasH)
{
    if (m.scale == 1.0 && m.translateX == 0.0 && m.translateY == 0.0) return r;
    const double scale = std::isfinite(m.scale) && m.scale > 0.0 ? m.scale : 1.0;
    const double cx = r.x + r.width / 2.0 + m.translateX * canvasW;
    const double cy = r.y + r.height / 2.0 - m.translateY * canvasH;
    const int w = std::max(1, int(std::lround(r.width * scale)));
    const int h = std::max(1, int(std::lround(r.height * scale)));
    return {int(std::lround(cx - w / 2.0)), int(std::lround(cy - h / 2.0)), w, h};
}

// The destination of a placed photo or text: the rotated picture's bounding
// box (its unrotated size, motion-scaled, into g), moved by the motion.
PixelRect finalRect(PixelRect placed, const CompositionLayer &s, int canvasW, int canvasH, DrawTransform *g)
{
    PixelRect dst = placed;
    const double rotation = s.transform.rotationDeg + motionRotation(s);
    if (rotation != 0.0) {
        dst = detail::rotatedBoundingBox(placed, rotation);
        const double ms = s.animationState.scale > 0.0 ? s.animationState.scale : 1.0;
        g->unrotatedWidth = int(std::lround(placed.width * ms));
        g->unrotatedHeight = int(std::lround(placed.height * ms));
    }
    return motionRect(dst, s.animationState, canvasW, canvasH);
}

// Premultiplied RGBA bytes of a 0xAARRGGBB colour.
std::array<uint8_t, 4> premultipliedBytes(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    auto channel = [a](uint32_t c) { return uint8_t((c * a + 127) / 255); };
    return {channel((argb >> 16) & 0xFFu), channel((argb >> 8) & 0xFFu), channel(argb & 0xFFu), uint8_t(a)};
}

// A plate costs a canvas-sized pass per layer on a software rasteriser, so a
// layer gets one only for what the direct draws cannot do: blending with
// the picture below, mockup pictures and cutouts.
bool needsOwnPlate(const CompositionLayer &s)
{
    return s.blendMode != 0 || !s.mockupOverlayPath.empty() || !s.mockupUnderlayPath.empty() || s.cutoutEnabled;
}

// The look video and photo records share: opacity, blend, border, blur,
// masks, colour filter, chroma key, crop angle and order.
template <class Record>
void fillLook(const CompositionLayer &s, Record *l)
{
    l->opacity = s.opacity;
    l->blendMode = s.blendMode;
    l->borderWidth = s.borderWidth;
    l->borderColor = s.borderColor;
    l->blurType = s.blur.type;
    l->blurStrength = s.blur.radius;
    l->blurCenterX = s.blur.centerX;
    l->blurCenterY = s.blur.centerY;
    l->mask = s.mask;
    l->animMask = s.revealMask;
    l->filterEnabled = s.hasFilter;
    l->filterId = s.filterId;
    l->lutIntensity = s.filterIntensity;
    l->lutPath = s.filterPath;
    l->adjust = s.adjustments;
    l->hsl = s.hslBands;
    l->chromaEnabled = s.chromaEnabled;
    l->chroma = {s.chromaColor[0], s.chromaColor[1], s.chromaColor[2], s.chromaIntensity, s.chromaSpill};
    l->cropAngleRad = float(s.cropRect.angle * kPi / 180.0);
    l->zIndex = s.zOrder;
}

bool needsPlate(const CompositionLayer &s) { return needsClipPlate(s.transform, s.cropRect, s.borderWidth, s.blur.type); }

} // namespace

void scaleBordersToFrameWidth(FrameDescription &description, int canvasWidth) {
    if (canvasWidth <= 0 || description.width == canvasWidth) return;
    for (CompositionLayer &l : description.layers)
        if (l.borderWidth > 0)
            l.borderWidth = std::max(1, int(std::lround(double(l.borderWidth) * description.width / canvasWidth)));
}

bool frameTransitionKnown(int type) { return TransitionShaderRegistry::instance().contains(type); }

bool frameTransitionIsOverlay(int type) { return TransitionShaderRegistry::instance().familyOf(type) == kFamilyOverlay; }

namespace detail {

std::array<float, 4> cropForQuarterTurns(const CropRectF &c, int step)
{
    const float l = float(c.left), t = float(c.top), r = float(c.right), b = float(c.bottom);
    switch (quarterStep(step)) {
    case 1: return {t, 1.0f - r, b, 1.0f - l};
    case 3: return {1.0f - b, l, 1.0f - t, r};
    default: return {l, t, r, b};
    }
}

PixelRect rotatedBoundingBox(PixelRect r, double degrees)
{
    const double a = degrees * kPi / 180.0;
    const double w = std::fabs(r.width * std::cos(a)) + std::fabs(r.height * std::sin(a));
    const double h = std::fabs(r.height * std::cos(a)) + std::fabs(r.width * std::sin(a));
    const int bw = int(std::lround(w)), bh = int(std::lround(h));
    const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
    return {int(std::lround(cx - bw / 2.0)), int(std::lround(cy - bh / 2.0)), bw, bh};
}

} // namespace detail

FrameBuilder::FrameBuilder(FrameDescription description, IFrameSources *sources)
    : d_(std::move(description)), sources_(sources), work_(d_.layers), text_(std::make_unique<TextRasterizer>()),
      backgrounds_(std::make_unique<CanvasBackgroundCache>())
{
    if (d_.width > 0 && d_.height > 0) initBlackYuv420(&black_, d_.width, d_.height);
}

FrameBuilder::~FrameBuilder() = default;

void FrameBuilder::describe(FrameDescription description)
{
    const bool resized = description.width != d_.width || description.height != d_.height;
    d_ = std::move(description);
    work_ = d_.layers;
    cross_ = nullptr;
    if (resized) {
        black_ = VideoFrameYuv420{};
        if (d_.width > 0 && d_.height > 0) initBlackYuv420(&black_, d_.width, d_.height);
    }
}

void FrameBuilder::release()
{
    text_->clearCache();
    textPixels_.clear();
    *backgrounds_ = CanvasBackgroundCache{};
}

const CompositionLayer *FrameBuilder::findVisual(const std::string &id, int32_t *index) const
{
    if (id.empty()) return nullptr;
    for (size_t i = 0; i < work_.size(); ++i) {
        if (isVisual(work_[i]) && work_[i].sliceUuid == id) {
            if (index) *index = int32_t(i);
            return &work_[i];
        }
    }
    return nullptr;
}

void FrameBuilder::prepare(int64_t t, FrameLists *lists)
{
    lists->active = activeLayersAt(d_.layers, t);
    for (int32_t i : lists->active) animateLayerAt(d_.layers[i], t, &work_[i]);

    cross_ = nullptr;
    for (const auto &w : d_.transitions) {
        if (w.startUs <= t && t < w.endUs && w.kind == static_cast<int>(TransitionWindowKind::Cross) &&
            frameTransitionKnown(w.type)) {
            cross_ = &w;
            break;
        }
    }
    lists->videos.clear();
    lists->photos.clear();
    lists->texts.clear();
    for (int32_t i : lists->active) {
        const CompositionLayer &s = work_[i];
        const bool inCross = cross_ && (s.sliceUuid == cross_->fromSliceUuid || s.sliceUuid == cross_->toSliceUuid);
        switch (s.kind) {
        case kLayerKindVideo:
            if (inCross) {
                const bool firstHalf = t < (cross_->startUs + cross_->endUs) / 2;
                const std::string &onScreen = firstHalf ? cross_->fromSliceUuid : cross_->toSliceUuid;
                if (s.sliceUuid != onScreen) break;
            }
            lists->videos.push_back(i);
            break;
        case kLayerKindPhoto:
            if (!inCross) lists->photos.push_back(i);
            break;
        case kLayerKindText: lists->texts.push_back(i); break;
        default: break;
        }
    }
}

const VideoFrameYuv420 *FrameBuilder::videoFrame(size_t slot, const CompositionLayer &s, int64_t sourceUs)
{
    if (s.isBlank || !sources_) return nullptr;
    const VideoFrameYuv420 *frame = sources_->videoFrame(slot, s, sourceUs);
    return isFrameValid(frame) ? frame : nullptr;
}

DrawTransform FrameBuilder::geometryOf(const CompositionLayer &s) const
{
    DrawTransform g;
    const int step = quarterStep(s.rotation);
    g.flipX = (step % 2) ? s.isFlip : s.isMirror;
    g.flipY = (step % 2) ? s.isMirror : s.isFlip;
    g.rotationDeg = float(step * 90 + s.transform.rotationDeg + motionRotation(s));
    return g;
}

void FrameBuilder::fillVideoCommon(const CompositionLayer &s, VideoLayer *l) const
{
    l->scaleMode = fitFlag(s.scaleMode);
    l->transform = geometryOf(s);
    fillLook(s, l);
    l->cropRect = detail::cropForQuarterTurns(s.cropRect, s.rotation);
}

void FrameBuilder::buildAt(int64_t tUs, LayerStack *stack)
{
    FrameLists lists;
    prepare(tUs, &lists);
    build(tUs, lists, stack);
}

void FrameBuilder::build(int64_t t, const FrameLists &lists, LayerStack *stack)
{
    nowUs_ = t;
    *stack = LayerStack{};
    textPixels_.clear();

    photoBase_ = !lists.photos.empty() && work_[lists.photos.front()].isMainTrackPhoto;
    if (!photoBase_ && cross_) {
        const bool firstHalf = t < (cross_->startUs + cross_->endUs) / 2;
        const CompositionLayer *side = findVisual(firstHalf ? cross_->fromSliceUuid : cross_->toSliceUuid, nullptr);
        photoBase_ = side && side->kind == kLayerKindPhoto && side->isMainTrackPhoto;
    }
    videoOffMain_ = !photoBase_ && !lists.videos.empty() && work_[lists.videos.front()].zOrder != 0;

    buildVideoLayers(t, lists, stack);
    buildPhotoLayers(lists, stack);
    buildTextLayers(lists, stack);
    buildTransition(t, lists, stack);
    buildBackground(t, lists, stack);
    plates_.layers.clear();
    if (!stack->transition.active) requestLayerPlates(*stack);
}

FrameBuilder::ClipPlacement FrameBuilder::placeClip(const CompositionLayer &s, const VideoFrameYuv420 &frame) const
{
    const int W = d_.width, H = d_.height;
    const PixelRect canvas{0, 0, W, H};
    ClipPlacement p;
    p.rect = canvas;
    const int step = quarterStep(s.rotation);
    const AnimationState &m = s.animationState;
    // An untransformed clip is fitted or filled by the compositor itself.
    const bool fast = applyTransformToRect(canvas, canvas, s.transform) == canvas && s.transform.rotationDeg == 0.0 &&
                      step == 0 && isFullCrop(s.cropRect) && s.borderWidth <= 0 && !s.cutoutEnabled &&
                      motionRotation(s) == 0.0 && m.scale == 1.0 && m.translateX == 0.0 && m.translateY == 0.0;
    if (fast) return p;
    int sw = frame.width, sh = frame.height;
    if (step % 2) std::swap(sw, sh);
    const LayerBounds b = layerBoundsPx(W, H, sw, sh, s.transform, s.cropRect, fitFlag(s.scaleMode) == kScaleFill);
    p.placed = true;
    p.rect = motionRect(b.bounds, m, W, H);
    if (b.rotatedOrCropped) {
        p.unrotatedWidth = (step % 2) ? b.unrotatedHeight : b.unrotatedWidth;
        p.unrotatedHeight = (step % 2) ? b.unrotatedWidth : b.unrotatedHeight;
    } else if (step % 2) {
        p.unrotatedWidth = p.rect.height;
        p.unrotatedHeight = p.rect.width;
    }
    return p;
}

void FrameBuilder::buildVideoLayers(int64_t t, const FrameLists &lists, LayerStack *stack)
{
    videoLayerIndexes_.clear();
    const int W = d_.width, H = d_.height;
    const PixelRect canvas{0, 0, W, H};
    const bool baseIsVideo = !photoBase_ && !lists.videos.empty() && !videoOffMain_;
    if (!photoBase_) {
        VideoLayer base;
        if (!baseIsVideo) {
            base.yuv = &black_;
            base.scaleMode = d_.fitMode;
        } else {
            const CompositionLayer &s = work_[lists.videos.front()];
            fillVideoCommon(s, &base);
            const VideoFrameYuv420 *frame = videoFrame(0, s, s.sourceUsAt(t));
            base.yuv = frame ? frame : &black_;
            if (frame) {
                const ClipPlacement p = placeClip(s, *frame);
                if (p.placed) {
                    base.x = p.rect.x;
                    base.y = p.rect.y;
                    base.width = p.rect.width;
                    base.height = p.rect.height;
                    base.transform.unrotatedWidth = p.unrotatedWidth;
                    base.transform.unrotatedHeight = p.unrotatedHeight;
                }
                if (!s.fxParameters.empty()) {
                    // The effect needs a rect even where the compositor fits the picture itself.
                    VideoLayer placed = base;
                    if (placed.width < 1 || placed.height < 1) {
                        const PixelRect b = layerBoundsPx(W, H, frame->width, frame->height, s.transform,
                                                          s.cropRect, base.scaleMode == kScaleFill)
                                                .bounds;
                        placed.x = b.x;
                        placed.y = b.y;
                        placed.width = b.width;
                        placed.height = b.height;
                    }
                    buildLayerFxParams(s.fxParameters, placed, t, s.startUs, &base.fx);
                }
            }
        }
        stack->videos.push_back(base);
        videoLayerIndexes_.push_back(baseIsVideo && base.yuv != &black_ ? lists.videos.front() : -1);
    } else if (!lists.videos.empty()) {
        VideoLayer placeholder;
        placeholder.yuv = &black_;
        stack->videos.push_back(placeholder);
        videoLayerIndexes_.push_back(-1);
    }

    const size_t first = baseIsVideo ? 1 : 0;
    for (size_t j = first; j < lists.videos.size(); ++j) {
        const int32_t index = lists.videos[j];
        const CompositionLayer &s = work_[index];
        const VideoFrameYuv420 *frame = videoFrame(j, s, s.sourceUsAt(t));
        if (!frame) {
            SPDLOG_TRACE("FrameBuilder: skip PiP layer[{}] @ t={}", index, t);
            continue;
        }
        const int step = quarterStep(s.rotation);
        const CropRectF &crop = s.cropRect;
        int cw = std::max(1, int(std::lround(frame->width * std::max(1e-6, crop.right - crop.left))));
        int ch = std::max(1, int(std::lround(frame->height * std::max(1e-6, crop.bottom - crop.top))));
        if (step % 2) std::swap(cw, ch);
        PixelRect baseRect;
        if (s.transform.pipBaseRectVersion < 2) {
            baseRect = fitSizeInRect(cornerSquareRect(canvas, int(j - first)), cw, ch);
        } else {
            baseRect = scaleModeRect(canvas, cw, ch, s.scaleMode);
        }
        const PixelRect placed = applyTransformToRect(canvas, baseRect, s.transform);
        PixelRect dst = placed;
        const double rotation = s.transform.rotationDeg + motionRotation(s);
        if (rotation != 0.0) dst = detail::rotatedBoundingBox(placed, rotation);
        dst = motionRect(dst, s.animationState, W, H);
        VideoLayer layer;
        fillVideoCommon(s, &layer);
        layer.yuv = frame;
        layer.x = dst.x;
        layer.y = dst.y;
        layer.width = dst.width;
        layer.height = dst.height;
        if (rotation != 0.0 || !isFullCrop(crop) || step % 2) {
            const double ms = s.animationState.scale > 0.0 ? s.animationState.scale : 1.0;
            int uw = placed.width, uh = placed.height;
            if (step % 2) std::swap(uw, uh);
            layer.transform.unrotatedWidth = int(std::lround(uw * ms));
            layer.transform.unrotatedHeight = int(std::lround(uh * ms));
        }
        if (!s.fxParameters.empty()) buildLayerFxParams(s.fxParameters, layer, t, s.startUs, &layer.fx);
        stack->videos.push_back(layer);
        videoLayerIndexes_.push_back(index);
    }
}

const RgbaPremulImage *FrameBuilder::photoImage(int32_t index)
{
    if (!sources_ || index < 0 || size_t(index) >= work_.size() || work_[index].kind != kLayerKindPhoto)
        return nullptr;
    const RgbaPremulImage *image = sources_->photoImage(index, work_[index], nowUs_);
    return image && image->isValid() ? image : nullptr;
}

const VideoFrameYuv420 *FrameBuilder::photoYuv(int32_t index)
{
    if (!sources_ || index < 0 || size_t(index) >= work_.size() || work_[index].kind != kLayerKindPhoto)
        return nullptr;
    const VideoFrameYuv420 *yuv = sources_->photoYuv(index, work_[index], nowUs_);
    return yuv && yuv->usable() ? yuv : nullptr;
}

void FrameBuilder::buildPhotoLayers(const FrameLists &lists, LayerStack *stack)
{
    const int W = d_.width, H = d_.height;
    const PixelRect canvas{0, 0, W, H};
    int counter = 0;
    photoLayerIndexes_.clear();
    for (int32_t index : lists.photos) {
        const CompositionLayer &s = work_[index];
        const RgbaPremulImage *image = photoImage(index);
        if (!image) continue;
        const CropRectF &crop = s.cropRect;
        const double fw = std::max(1e-6, crop.right - crop.left);
        const double fh = std::max(1e-6, crop.bottom - crop.top);
        const int cw = std::max(1, int(std::lround(image->width * fw)));
        const int ch = std::max(1, int(std::lround(image->height * fh)));
        const double aspect = double(image->width * fw) / double(image->height * fh);
        PixelRect baseRect = (s.isMainTrackPhoto || s.transform.pipBaseRectVersion < 2)
                                 ? defaultOverlayRect(s.isMainTrackPhoto, s.scaleMode, W, H, aspect, &counter)
                                 : scaleModeRect(canvas, cw, ch, s.scaleMode);
        PixelRect placed = applyTransformToRect(canvas, baseRect, s.transform);
        if (!s.isMosaic && !s.isMagnifier) placed = scaleModeRectForAspect(placed, s.scaleMode, aspect);
        PhotoLayer l;
        l.transform = geometryOf(s);
        const PixelRect dst = finalRect(placed, s, W, H, &l.transform);
        l.pixels = image->bytes.data();
        l.imgW = image->width;
        l.imgH = image->height;
        l.x = dst.x;
        l.y = dst.y;
        l.width = dst.width;
        l.height = dst.height;
        fillLook(s, &l);
        l.mosaicEnabled = s.isMosaic;
        l.mosaicStyle = s.mosaic.type;
        l.mosaicSize = s.mosaic.size;
        l.mosaicShape = s.mosaic.maskSvgContent;
        l.magnifierEnabled = s.isMagnifier;
        l.magnifier = s.magnifier;
        l.cropRect = {float(crop.left), float(crop.top), float(crop.right), float(crop.bottom)};
        l.isCanvasBase = photoBase_ && stack->photos.empty();
        if (!s.fxParameters.empty()) resolvePhotoFx(index, &l);
        stack->photos.push_back(l);
        photoLayerIndexes_.push_back(index);
    }
}

void FrameBuilder::resolvePhotoFx(int32_t index, PhotoLayer *l)
{
    const CompositionLayer &s = work_[index];
    const VideoFrameYuv420 *yuv = photoYuv(index);
    if (!yuv) return;
    // The effect draws the photo like a video frame filling the photo's rect.
    VideoLayer record;
    record.yuv = yuv;
    record.scaleMode = fitFlag(s.scaleMode);
    record.x = l->x;
    record.y = l->y;
    record.width = l->width;
    record.height = l->height;
    record.transform = l->transform;
    if (!buildLayerFxParams(s.fxParameters, record, nowUs_, s.startUs, &l->fx)) return;
    const VideoFrameYuv420 *alpha = sources_->photoAlpha(index, s, nowUs_);
    if (alpha && alpha->usable()) l->fx.alphaFrame = alpha;
}

void FrameBuilder::buildTextLayers(const FrameLists &lists, LayerStack *stack)
{
    const int W = d_.width, H = d_.height;
    const PixelRect canvas{0, 0, W, H};
    std::vector<TextLayer> underlays;
    for (int32_t index : lists.texts) {
        const CompositionLayer &s = work_[index];
        if (!s.titleTemplateMd5.empty()) {
            // No title-template compositor is linked into this build.
            SPDLOG_WARN("FrameBuilder: template layer[{}] compose empty (skipping)", index);
            continue;
        }
        const TextRaster text = text_->rasterize(s, W);
        if (!text.image || !text.image->isValid()) {
            SPDLOG_WARN("FrameBuilder: text layer[{}] rasterise empty (skipping)", index);
            continue;
        }
        const RgbaPremulImage &raster = *text.image;
        const TransformModel &tr = s.transform;
        TextAnchor anchor{s.anchorBox, s.posXNorm, s.posYNorm, tr.anchorPointX01, tr.anchorPointY01};
        PixelRect rect = textLayerRectPx(W, H, raster.width, raster.height, anchor, raster.width, raster.height,
                                         tr.offsetXBase375 * W / 375.0, tr.offsetYBase375 * W / 375.0);
        const PixelRect placed = applyTransformToRect(canvas, rect, tr);
        TextLayer l;
        l.transform = geometryOf(s);
        const PixelRect dst = finalRect(placed, s, W, H, &l.transform);
        l.opacity = s.opacity;
        l.mask = s.mask;
        l.animMask = s.revealMask;
        l.blendMode = s.blendMode;

        // Decorations cover the whole canvas in the background colour.
        auto canvasLayer = [&](RgbaPremulImage image) {
            textPixels_.push_back(std::move(image.bytes));
            TextLayer d = l;
            d.pixels = textPixels_.back().data();
            d.imgW = W;
            d.imgH = H;
            d.x = 0;
            d.y = 0;
            d.width = W;
            d.height = H;
            d.transform = DrawTransform{};
            return d;
        };
        if (s.titleType == 18 && s.backgroundEnabled) {
            // The knockout replaces the text: the text is the hole.
            stack->texts.push_back(canvasLayer(paintKnockoutTextCanvas(raster, s.backgroundColor, W, H, dst.x, dst.y,
                                                                       dst.width, dst.height, tr.rotationDeg)));
            continue;
        }
        if (s.titleType == 19) underlays.push_back(canvasLayer(paintFrameBorderCanvas(s.backgroundColor, W, H)));
        if (s.titleType == 20) underlays.push_back(canvasLayer(paintLetterboxBarsCanvas(s.backgroundColor, W, H)));

        textPixels_.push_back(raster.bytes);
        l.pixels = textPixels_.back().data();
        l.imgW = raster.width;
        l.imgH = raster.height;
        l.x = dst.x;
        l.y = dst.y;
        l.width = dst.width;
        l.height = dst.height;
        stack->texts.push_back(l);
    }
    // Frames and bars lie below every text.
    stack->texts.insert(stack->texts.begin(), underlays.begin(), underlays.end());
}

void FrameBuilder::requestPlate(const CompositionLayer &s, int32_t index, const VideoFrameYuv420 &frame,
                                PlateRequest *r)
{
    *r = PlateRequest{};
    r->scaleMode = fitFlag(s.scaleMode);
    r->look.transform = geometryOf(s);
    r->look.opacity = s.opacity;
    r->look.blurType = s.blur.type;
    r->look.blurStrength = s.blur.radius;
    r->look.blurCenterX = s.blur.centerX;
    r->look.blurCenterY = s.blur.centerY;
    r->look.borderWidth = s.borderWidth;
    r->look.borderColor = s.borderColor;
    r->filter.enabled = s.hasFilter;
    r->filter.filterId = s.filterId;
    r->filter.lutIntensity = s.filterIntensity;
    r->filter.adjust = s.adjustments;
    r->filter.hsl = s.hslBands;
    r->filter.lutPath = s.filterPath.c_str();
    r->chroma = {s.chromaEnabled, s.chromaColor[0], s.chromaColor[1], s.chromaColor[2], s.chromaIntensity,
                 s.chromaSpill};
    r->mask = s.mask;
    r->animMask = s.revealMask;
    if (s.kind == kLayerKindPhoto) {
        // A photo plate is its RGBA picture, placed like a video clip of its size.
        if (const RgbaPremulImage *image = photoImage(index)) {
            r->rgba = image->bytes.data();
            r->rgbaWidth = image->width;
            r->rgbaHeight = image->height;
        }
    } else {
        r->frame = &frame;
        r->look.crop.srcRect = detail::cropForQuarterTurns(s.cropRect, s.rotation);
        r->look.crop.cropAngleRad = float(s.cropRect.angle * kPi / 180.0);
    }
    const ClipPlacement p = placeClip(s, frame);
    r->look.plateRect = p.rect;
    r->look.transform.unrotatedWidth = p.unrotatedWidth;
    r->look.transform.unrotatedHeight = p.unrotatedHeight;
}

void FrameBuilder::requestLayerPlates(const LayerStack &stack)
{
    auto request = [this](LayerPlate::Layer kind, size_t i, const auto &layer) -> PlateRequest & {
        LayerPlate &plate = plates_.layers.emplace_back();
        plate.layer = kind;
        plate.index = i;
        PlateRequest &r = plate.request;
        r.look.transform = layer.transform;
        r.look.plateRect = {layer.x, layer.y, layer.width, layer.height};
        r.look.opacity = layer.opacity;
        r.mask = layer.mask;
        r.animMask = layer.animMask;
        return r;
    };
    // Placed videos (the base when it has a destination, and the overlays).
    for (size_t i = 0; i < stack.videos.size() && i < videoLayerIndexes_.size(); ++i) {
        const VideoLayer &v = stack.videos[i];
        const int32_t index = videoLayerIndexes_[i];
        const bool fx = hasActiveFx(v.fx);
        if (index < 0 || !isFrameValid(v.yuv) || (!fx && (v.width <= 0 || v.height <= 0)) ||
            !(fx || needsOwnPlate(work_[index])))
            continue;
        PlateRequest look;
        requestPlate(work_[index], index, *v.yuv, &look);
        PlateRequest &r = request(LayerPlate::Layer::Video, i, v);
        r.frame = v.yuv;
        r.scaleMode = v.scaleMode;
        r.look.blurType = look.look.blurType;
        r.look.blurStrength = look.look.blurStrength;
        r.look.blurCenterX = look.look.blurCenterX;
        r.look.blurCenterY = look.look.blurCenterY;
        r.look.borderWidth = look.look.borderWidth;
        r.look.borderColor = look.look.borderColor;
        r.filter = look.filter;
        r.chroma = look.chroma;
        r.look.crop.srcRect = v.cropRect;
        r.look.crop.cropAngleRad = v.cropAngleRad;
        if (fx) {
            r.fx = v.fx;
            r.look.plateRect = {v.fx.contentRect[0], v.fx.contentRect[1], v.fx.contentRect[2], v.fx.contentRect[3]};
        }
    }
    // Photos other than the canvas base, mosaics and magnifiers.
    for (size_t i = 0; i < stack.photos.size(); ++i) {
        const PhotoLayer &p = stack.photos[i];
        const bool fx = hasActiveFx(p.fx);
        if (!p.pixels || p.width <= 0 || p.height <= 0 || p.mosaicEnabled || p.magnifierEnabled ||
            i >= photoLayerIndexes_.size() ||
            !(fx || (!p.isCanvasBase && needsOwnPlate(work_[photoLayerIndexes_[i]]))))
            continue;
        PlateRequest &r = request(LayerPlate::Layer::Photo, i, p);
        r.rgba = p.pixels;
        r.rgbaWidth = p.imgW;
        r.rgbaHeight = p.imgH;
        r.look.blurType = p.blurType;
        r.look.blurStrength = p.blurStrength;
        r.look.blurCenterX = p.blurCenterX;
        r.look.blurCenterY = p.blurCenterY;
        r.look.borderWidth = p.borderWidth;
        r.look.borderColor = p.borderColor;
        r.filter = {p.filterEnabled, p.filterId, p.lutIntensity, p.adjust, p.hsl, p.lutPath.c_str()};
        r.chroma = {p.chromaEnabled, p.chroma[0], p.chroma[1], p.chroma[2], p.chroma[3], p.chroma[4]};
        r.look.crop.srcRect = p.cropRect;
        r.look.crop.cropAngleRad = p.cropAngleRad;
        if (fx) {
            // Drawn from its 4:2:0 frame, which the effect fills into the photo's rect.
            r.fx = p.fx;
            r.frame = p.fx.frame;
            r.scaleMode = kScaleFill;
        }
    }
    // Texts drawn with a blend mode.
    for (size_t i = 0; i < stack.texts.size(); ++i) {
        const TextLayer &t = stack.texts[i];
        if (t.blendMode == 0 || !t.pixels || t.width <= 0 || t.height <= 0) continue;
        PlateRequest &r = request(LayerPlate::Layer::Text, i, t);
        r.rgba = t.pixels;
        r.rgbaWidth = t.imgW;
        r.rgbaHeight = t.imgH;
    }
}

void FrameBuilder::buildTransition(int64_t t, const FrameLists &lists, LayerStack *stack)
{
    plates_.wanted = false;
    DualClipTransition &tr = stack->transition;
    const TransitionWindow *window = nullptr;
    for (const auto &w : d_.transitions)
        if (w.startUs <= t && t < w.endUs) {
            window = &w;
            break;
        }
    if (!window) return;
    const double p = progressInWindow(t, window->startUs, window->endUs);
    const bool cross = window->kind == static_cast<int>(TransitionWindowKind::Cross);
    const bool overlay = frameTransitionIsOverlay(window->type);
    // The overlay family's colour wash; a cross of that family leaves the
    // colour to its own shader.
    if (!(overlay && cross)) stack->transitionColor = premultipliedBytes(overlayTransitionColorAt(window->type, p, window->kind));
    if (!frameTransitionKnown(window->type) || (overlay && !cross)) return;

    // The frame of a side: a photo's own picture, the video on screen, or the
    // hidden side decoded into the slot after the layers'.
    auto frameOf = [&](const CompositionLayer *s, int32_t index, bool onScreen,
                       DrawTransform *g) -> const VideoFrameYuv420 * {
        if (!s) return nullptr;
        *g = geometryOf(*s);
        if (s->kind == kLayerKindPhoto) return photoYuv(index);
        if (onScreen) {
            const VideoFrameYuv420 *base = stack->videos.empty() ? nullptr : stack->videos.front().yuv;
            return base == &black_ ? nullptr : base;
        }
        const size_t last = std::max<size_t>(lists.videos.size(), 1);
        if (const VideoFrameYuv420 *frame = videoFrame(last, *s, sourceTimeLinearAt(*s, t))) return frame;
        SPDLOG_LOGGER_CALL(spdlog::default_logger_raw(), missingPictureLevel(sources_), "[{}] decoded-eof-fallback EXHAUSTED outUs={} path={}",
                           "run", t, s->sourcePath);
        return nullptr;
    };

    auto activate = [&](float progress, const VideoFrameYuv420 *a, const DrawTransform &ga,
                        const VideoFrameYuv420 *b, const DrawTransform &gb, int scaleMode) {
        tr.active = true;
        tr.type = uint32_t(window->type);
        tr.progress = progress;
        tr.frameA = a;
        tr.frameB = b;
        tr.transformA = ga;
        tr.transformB = gb;
        tr.scaleMode = scaleMode;
    };

    if (cross && overlay) {
        // One clip under a colour: the side that owns the frame time.
        const bool firstHalf = t < (window->startUs + window->endUs) / 2;
        int32_t index = -1;
        const CompositionLayer *clip = findVisual(firstHalf ? window->fromSliceUuid : window->toSliceUuid, &index);
        DrawTransform g;
        const VideoFrameYuv420 *frame = frameOf(clip, index, true, &g);
        if (!clip || !isFrameValid(frame)) return;
        activate(float(p), frame, g, frame, g, fitFlag(clip->scaleMode));
        tr.legacyYuvAllowed = !needsPlate(*clip);
        requestPlate(*clip, index, *frame, &plates_.a);
        plates_.b = plates_.a;
        plates_.wanted = true;
        return;
    }
    if (cross) {
        const CrossfadeSides sides = crossfadeSidesAt(*window, t);
        int32_t outIndex = -1, inIndex = -1;
        const CompositionLayer *out = findVisual(window->fromSliceUuid, &outIndex);
        const CompositionLayer *in = findVisual(window->toSliceUuid, &inIndex);
        if (!sides.active || !out || !in) return;
        DrawTransform ga, gb;
        const VideoFrameYuv420 *a = frameOf(out, outIndex, !sides.pastMiddle, &ga);
        const VideoFrameYuv420 *b = frameOf(in, inIndex, sides.pastMiddle, &gb);
        if (!isFrameValid(a) || !isFrameValid(b)) {
            SPDLOG_LOGGER_CALL(spdlog::default_logger_raw(), missingPictureLevel(sources_),
                               "[{}] xfade dcf-invalid BLACK outUs={} videos={} photos={} xfadeA='{}' xfadeB='{}'", "run", t,
                        stack->videos.size(), stack->photos.size(), window->fromSliceUuid.substr(0, 8),
                        window->toSliceUuid.substr(0, 8));
            return;
        }
        activate(float(p), a, ga, b, gb, fitFlag((sides.pastMiddle ? in : out)->scaleMode));
        // Without clip plates the two raw pictures are blended full-canvas,
        // which is right only for two untransformed cuts of one source.
        const bool sameSource = out->kind == in->kind &&
                                (out->sourcePath == in->sourcePath || out->sourcePath.empty() ||
                                 in->sourcePath.empty()) &&
                                a->width == b->width && a->height == b->height;
        tr.legacyYuvAllowed = sameSource && !needsPlate(*out) && !needsPlate(*in);
        plates_.wanted = true;
        requestPlate(*out, outIndex, *a, &plates_.a);
        requestPlate(*in, inIndex, *b, &plates_.b);
        return;
    }
    // Head or tail against black.
    const bool head = window->kind == static_cast<int>(TransitionWindowKind::Head);
    int32_t index = -1;
    const CompositionLayer *clip = findVisual(head ? window->toSliceUuid : window->fromSliceUuid, &index);
    DrawTransform g;
    const VideoFrameYuv420 *frame = clip ? frameOf(clip, index, true, &g)
                                         : (stack->videos.empty() ? nullptr : stack->videos.front().yuv);
    if (!isFrameValid(frame) || frame == &black_) return;
    float progress = float(p);
    if (window->type == 9 || window->type == 10) progress = float(p / 2.0 + (head ? 0.5 : 0.0));
    const DrawTransform none;
    activate(progress, head ? &black_ : frame, head ? none : g, head ? frame : &black_, head ? g : none,
             clip ? fitFlag(clip->scaleMode) : kScaleFill);
    tr.legacyYuvAllowed = !clip || !needsPlate(*clip);
    if (!clip) return;
    // The clip with its whole look against a black plate stretched over the canvas.
    PlateRequest &clipPlate = head ? plates_.b : plates_.a;
    PlateRequest &blackPlate = head ? plates_.a : plates_.b;
    requestPlate(*clip, index, *frame, &clipPlate);
    blackPlate = PlateRequest{};
    blackPlate.frame = &black_;
    blackPlate.scaleMode = kScaleStretch;
    blackPlate.look.plateRect = {0, 0, d_.width, d_.height};
    plates_.wanted = true;
}

void FrameBuilder::buildBackground(int64_t tUs, const FrameLists &lists, LayerStack *stack)
{
    const CompositionLayer *baseClip = nullptr;
    const RgbaPremulImage *picture = nullptr;
    const VideoFrameYuv420 *frame = nullptr;
    DrawTransform geometry;
    if (photoBase_ && !lists.photos.empty()) {
        baseClip = &work_[lists.photos.front()];
        if (!stack->photos.empty() && stack->photos.front().isCanvasBase) {
            picture = photoImage(lists.photos.front());
            geometry = stack->photos.front().transform;
        }
    } else if (!lists.videos.empty()) {
        baseClip = &work_[lists.videos.front()];
        geometry = geometryOf(*baseClip);
        if (!stack->videos.empty() && stack->videos.front().yuv != &black_) frame = stack->videos.front().yuv;
    }
    CanvasBackgroundDesc &bg = stack->background;
    if (!baseClip) {
        bg.type = 0;
        bg.color = 0xFF000000u;
        return;
    }
    const LayerBackground &b = baseClip->background;
    resolveCanvasBackground(*backgrounds_, bg, b.type, b.color, b.blurRadius, b.imagePath, b.gradientId, frame,
                            picture ? picture->bytes.data() : nullptr, picture ? picture->width : 0,
                            picture ? picture->height : 0, tUs, &baseClip->sourcePath);
    bg.transform = geometry;
    bg.filterEnabled = baseClip->hasFilter;
    bg.filterId = baseClip->filterId;
    bg.filterIntensity = baseClip->filterIntensity;
    bg.adjustValues = baseClip->adjustments;
    bg.hslValues = baseClip->hslBands;
    bg.lutPath = baseClip->filterPath.c_str();
}

} // namespace jx
