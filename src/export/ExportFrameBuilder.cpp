#include "export/ExportFrameBuilder.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/IMediaSourceCache.h"
#include "export/ExportInternal.h"
#include "export/ExportTextRaster.h"
#include "export/ExportTimings.h"
#include "render/CanvasBackground.h"
#include "render/LayerGeometry.h"
#include "export/ExportTransitionTypes.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int64_t kSlotToleranceUs = 1000;
constexpr double kPi = 3.14159265358979323846;

int quarterStep(int step) { return ((step % 4) + 4) % 4; }

bool isVisual(const ExportSegment &s) { return s.kind == ExportSegmentKind::Video || s.kind == ExportSegmentKind::Photo; }

int fitFlag(int scaleMode) { return scaleMode != kScaleModeFit ? kScaleFill : kScaleFit; }

double motionRotation(const ExportSegment &s) { return s.motion.rotationDeg; }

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
PixelRect finalRect(PixelRect placed, const ExportSegment &s, int canvasW, int canvasH, DrawTransform *g)
{
    PixelRect dst = placed;
    const double rotation = s.transform.rotationDeg + motionRotation(s);
    if (rotation != 0.0) {
        dst = detail::rotatedBoundingBox(placed, rotation);
        const double ms = s.motion.scale > 0.0 ? s.motion.scale : 1.0;
        g->unrotatedWidth = int(std::lround(placed.width * ms));
        g->unrotatedHeight = int(std::lround(placed.height * ms));
    }
    return motionRect(dst, s.motion, canvasW, canvasH);
}

} // namespace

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

ExportFrameBuilder::ExportFrameBuilder(const ExportConfig &config, IMediaSourceCache *cache)
    : config_(config), cache_(cache), work_(config.segments), text_(std::make_unique<ExportTextRaster>()),
      backgrounds_(std::make_unique<CanvasBackgroundCache>())
{
    if (!config.audioOnly) initBlackYuv420(&black_, config.width, config.height);
}

ExportFrameBuilder::~ExportFrameBuilder() = default;

void ExportFrameBuilder::release()
{
    slots_.clear();
    stills_.clear();
    stillYuv_.clear();
    photoAlpha_.clear();
    animatedNow_.clear();
    animatedYuv_.clear();
    animated_.clear();
    text_->clearCache();
    textPixels_.clear();
    *backgrounds_ = CanvasBackgroundCache{};
}

void ExportFrameBuilder::animate(int32_t i, int64_t t)
{
    const ExportSegment &src = config_.segments[i];
    ExportSegment &w = work_[i];
    if (!src.hasAnimation()) return;
    // Reset the animated fields, then evaluate them at t.
    w.opacity = src.opacity;
    w.volume = src.volume;
    w.transform = src.transform;
    w.borderWidth = src.borderWidth;
    w.borderColor = src.borderColor;
    w.blur = src.blur;
    static_cast<SubtitleTextStyle &>(w) = static_cast<const SubtitleTextStyle &>(src);
    w.mask = src.mask;
    w.mask2 = src.mask2;
    w.motion = src.motion;
    if (src.textAnimation.type != 0) w.textContent = src.textContent;
    if (src.zoomType != 1000) w.crop = src.crop;

    CompositionLayer layer = segmentToLayer(w);
    if (!w.keyframes.empty() && t >= w.timelineStartUs) layer.applyKeyframesAt(t);
    if (!w.animations.isEmpty()) layer.applyAnimatorsAt(t);
    if (w.textAnimation.type != 0 && w.titleTemplate.empty()) layer.applySubtitleAnimationAt(t);
    if (w.zoomType != 1000) layer.applyZoomAt(t);

    w.opacity = layer.opacity;
    w.volume = layer.volume;
    w.transform = layer.transform;
    w.borderWidth = layer.borderWidth;
    w.borderColor = static_cast<int32_t>(layer.borderColor);
    w.blur = layer.blur;
    static_cast<SubtitleTextStyle &>(w) = static_cast<const SubtitleTextStyle &>(layer);
    w.mask = layer.mask;
    w.mask2 = layer.revealMask;
    w.motion = layer.animationState;
    w.textContent = layer.text;
    w.textRuns = layer.captionAnimUnits;
    w.textAnimationRecord = layer.captionAnimState;
    w.crop = layer.cropRect;
}

const ExportSegment *ExportFrameBuilder::findVisual(const std::string &id, int32_t *index) const
{
    if (id.empty()) return nullptr;
    for (size_t i = 0; i < work_.size(); ++i) {
        if (isVisual(work_[i]) && work_[i].sliceId == id) {
            if (index) *index = int32_t(i);
            return &work_[i];
        }
    }
    return nullptr;
}

void ExportFrameBuilder::prepare(int64_t t, ExportFrameLists *lists)
{
    lists->active = activeSegmentsAt(config_.segments, t);
    for (int32_t i : lists->active) animate(i, t);

    cross_ = nullptr;
    for (const auto &w : config_.transitions) {
        if (w.startUs <= t && t < w.endUs && w.kind == static_cast<int>(TransitionWindowKind::Cross) &&
            exportTransitionKnown(w.type)) {
            cross_ = &w;
            break;
        }
    }
    lists->videos.clear();
    lists->photos.clear();
    lists->texts.clear();
    for (int32_t i : lists->active) {
        const ExportSegment &s = work_[i];
        const bool inCross = cross_ && (s.sliceId == cross_->fromSliceUuid || s.sliceId == cross_->toSliceUuid);
        switch (s.kind) {
        case ExportSegmentKind::Video:
            if (inCross) {
                const bool firstHalf = t < (cross_->startUs + cross_->endUs) / 2;
                const std::string &onScreen = firstHalf ? cross_->fromSliceUuid : cross_->toSliceUuid;
                if (s.sliceId != onScreen) break;
            }
            lists->videos.push_back(i);
            break;
        case ExportSegmentKind::Photo:
            if (!inCross) lists->photos.push_back(i);
            break;
        case ExportSegmentKind::Text: lists->texts.push_back(i); break;
        case ExportSegmentKind::Audio: break;
        }
    }
}

bool ExportFrameBuilder::decodeInto(size_t slot, const ExportSegment &s, int64_t sourceUs)
{
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = slots_.hasFrameNear(slot, cache_, s.sourcePath, sourceUs, kSlotToleranceUs);
    decodeNs_ += elapsedNs(t0);
    return ok || slots_.hasFrameFor(slot, s.sourcePath);
}

DrawTransform ExportFrameBuilder::geometryOf(const ExportSegment &s) const
{
    DrawTransform g;
    const int step = quarterStep(s.rotation90Step);
    g.flipX = (step % 2) ? s.flip : s.mirror;
    g.flipY = (step % 2) ? s.mirror : s.flip;
    g.rotationDeg = float(step * 90 + s.transform.rotationDeg + motionRotation(s));
    return g;
}

void ExportFrameBuilder::fillVideoCommon(const ExportSegment &s, VideoLayer *l) const
{
    l->scaleMode = fitFlag(s.scaleMode);
    l->transform = geometryOf(s);
    l->opacity = s.opacity;
    l->blendMode = s.blendMode;
    l->borderWidth = s.borderWidth;
    l->borderColor = static_cast<uint32_t>(s.borderColor);
    l->blurType = s.blur.type;
    l->blurStrength = s.blur.radius;
    l->blurCenterX = s.blur.centerX;
    l->blurCenterY = s.blur.centerY;
    l->mask = s.mask;
    l->animMask = s.mask2;
    l->filterEnabled = s.filterEnabled;
    l->filterId = static_cast<int64_t>(s.filterId);
    l->lutIntensity = s.intensity;
    l->lutPath = s.lutPath;
    l->adjust = s.adjustments;
    l->hsl = s.hsl;
    l->chromaEnabled = s.chromaEnabled;
    l->chroma = {s.chromaColor[0], s.chromaColor[1], s.chromaColor[2], s.chromaIntensity, s.chromaSpill};
    l->cropRect = detail::cropForQuarterTurns(s.crop, s.rotation90Step);
    l->cropAngleRad = float(s.crop.angle * kPi / 180.0);
    l->zIndex = s.z;
}

void ExportFrameBuilder::build(int64_t frameIndex, int64_t t, const ExportFrameLists &lists, LayerStack *stack)
{
    nowUs_ = t;
    *stack = LayerStack{};
    textPixels_.clear();
    slots_.ensure(std::max<size_t>(lists.videos.size(), 1) + 1);

    photoBase_ = !lists.photos.empty() && work_[lists.photos.front()].isMainTrack;
    if (!photoBase_ && cross_) {
        const bool firstHalf = t < (cross_->startUs + cross_->endUs) / 2;
        const ExportSegment *side = findVisual(firstHalf ? cross_->fromSliceUuid : cross_->toSliceUuid, nullptr);
        photoBase_ = side && side->kind == ExportSegmentKind::Photo && side->isMainTrack;
    }
    videoOffMain_ = !photoBase_ && !lists.videos.empty() && work_[lists.videos.front()].z != 0;

    buildVideoLayers(t, lists, stack);
    buildPhotoLayers(lists, stack);
    buildTextLayers(lists, stack);
    buildTransition(t, lists, stack);
    buildBackground(t, lists, stack);
    plates_.layers.clear();
    if (!stack->transition.active) requestLayerPlates(*stack);
    (void)frameIndex;
}

ExportFrameBuilder::ClipPlacement ExportFrameBuilder::placeClip(const ExportSegment &s,
                                                                const VideoFrameYuv420 &frame) const
{
    const int W = config_.width, H = config_.height;
    const PixelRect canvas{0, 0, W, H};
    ClipPlacement p;
    p.rect = canvas;
    const int step = quarterStep(s.rotation90Step);
    // An untransformed clip is fitted or filled by the compositor itself.
    const bool fast = applyTransformToRect(canvas, canvas, s.transform) == canvas && s.transform.rotationDeg == 0.0 &&
                      step == 0 && isFullCrop(s.crop) && s.borderWidth <= 0 && !s.cutoutEnabled &&
                      motionRotation(s) == 0.0 && s.motion.scale == 1.0 && s.motion.translateX == 0.0 &&
                      s.motion.translateY == 0.0;
    if (fast) return p;
    int sw = frame.width, sh = frame.height;
    if (step % 2) std::swap(sw, sh);
    const LayerBounds b = layerBoundsPx(W, H, sw, sh, s.transform, s.crop, fitFlag(s.scaleMode) == kScaleFill);
    p.placed = true;
    p.rect = motionRect(b.bounds, s.motion, W, H);
    if (b.rotatedOrCropped) {
        p.unrotatedWidth = (step % 2) ? b.unrotatedHeight : b.unrotatedWidth;
        p.unrotatedHeight = (step % 2) ? b.unrotatedWidth : b.unrotatedHeight;
    } else if (step % 2) {
        p.unrotatedWidth = p.rect.height;
        p.unrotatedHeight = p.rect.width;
    }
    return p;
}

void ExportFrameBuilder::buildVideoLayers(int64_t t, const ExportFrameLists &lists, LayerStack *stack)
{
    videoLayerSegments_.clear();
    const int W = config_.width, H = config_.height;
    const PixelRect canvas{0, 0, W, H};
    const bool baseIsVideo = !photoBase_ && !lists.videos.empty() && !videoOffMain_;
    if (!photoBase_) {
        VideoLayer base;
        if (!baseIsVideo) {
            base.yuv = &black_;
            base.scaleMode = config_.fitMode;
        } else {
            const ExportSegment &s = work_[lists.videos.front()];
            fillVideoCommon(s, &base);
            base.yuv = &black_;
            if (!s.isPlaceholder && decodeInto(0, s, sourceTimeAt(s, t))) base.yuv = &slots_.frames[0];
            if (base.yuv != &black_) {
                const ClipPlacement p = placeClip(s, *base.yuv);
                if (p.placed) {
                    base.x = p.rect.x;
                    base.y = p.rect.y;
                    base.width = p.rect.width;
                    base.height = p.rect.height;
                    base.transform.unrotatedWidth = p.unrotatedWidth;
                    base.transform.unrotatedHeight = p.unrotatedHeight;
                }
                if (!s.fx.empty()) {
                    // The effect needs a rect even where the compositor fits the picture itself.
                    VideoLayer placed = base;
                    if (placed.width < 1 || placed.height < 1) {
                        const PixelRect b = layerBoundsPx(W, H, base.yuv->width, base.yuv->height, s.transform,
                                                          s.crop, base.scaleMode == kScaleFill)
                                                .bounds;
                        placed.x = b.x;
                        placed.y = b.y;
                        placed.width = b.width;
                        placed.height = b.height;
                    }
                    buildLayerFxParams(s.fx, placed, t, s.timelineStartUs, &base.fx);
                }
            }
        }
        stack->videos.push_back(base);
        videoLayerSegments_.push_back(baseIsVideo && base.yuv != &black_ ? lists.videos.front() : -1);
    } else if (!lists.videos.empty()) {
        VideoLayer placeholder;
        placeholder.yuv = &black_;
        stack->videos.push_back(placeholder);
        videoLayerSegments_.push_back(-1);
    }

    const size_t first = baseIsVideo ? 1 : 0;
    for (size_t j = first; j < lists.videos.size(); ++j) {
        const int32_t index = lists.videos[j];
        const ExportSegment &s = work_[index];
        if (s.isPlaceholder || !decodeInto(j, s, sourceTimeAt(s, t))) {
            SPDLOG_TRACE("ExportPipeline: skip PiP seg[{}] @ t={}", index, t);
            continue;
        }
        const VideoFrameYuv420 &frame = slots_.frames[j];
        const int step = quarterStep(s.rotation90Step);
        int cw = std::max(1, int(std::lround(frame.width * std::max(1e-6, s.crop.right - s.crop.left))));
        int ch = std::max(1, int(std::lround(frame.height * std::max(1e-6, s.crop.bottom - s.crop.top))));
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
        dst = motionRect(dst, s.motion, W, H);
        VideoLayer layer;
        fillVideoCommon(s, &layer);
        layer.yuv = &frame;
        layer.x = dst.x;
        layer.y = dst.y;
        layer.width = dst.width;
        layer.height = dst.height;
        if (rotation != 0.0 || !isFullCrop(s.crop) || step % 2) {
            const double ms = s.motion.scale > 0.0 ? s.motion.scale : 1.0;
            int uw = placed.width, uh = placed.height;
            if (step % 2) std::swap(uw, uh);
            layer.transform.unrotatedWidth = int(std::lround(uw * ms));
            layer.transform.unrotatedHeight = int(std::lround(uh * ms));
        }
        if (!s.fx.empty()) buildLayerFxParams(s.fx, layer, t, s.timelineStartUs, &layer.fx);
        stack->videos.push_back(layer);
        videoLayerSegments_.push_back(index);
    }
}

const RgbaPremulImage *ExportFrameBuilder::photoImage(int32_t index)
{
    if (index < 0 || size_t(index) >= work_.size() || work_[index].kind != ExportSegmentKind::Photo) return nullptr;
    if (work_[index].isAnimated) {
        const ExportSegment &s = work_[index];
        const int64_t local = std::max<int64_t>(0, nowUs_ - s.timelineStartUs);
        const QImage frame = animated_.frameAt(s.sourcePath, local, true);
        if (frame.isNull()) {
            SPDLOG_ERROR("ExportPipeline: animated photo seg[{}] frame decode failed: {}", index, s.sourcePath);
            return nullptr;
        }
        RgbaPremulImage image = rgbaPremulImageFromQImage(frame);
        if (!image.isValid()) {
            SPDLOG_ERROR("ExportPipeline: animated photo seg[{}] invalid frame: {}", index, s.sourcePath);
            return nullptr;
        }
        RgbaPremulImage &slot = animatedNow_[index];
        slot = std::move(image);
        return &slot;
    }
    auto it = stills_.find(index);
    if (it == stills_.end()) {
        const ExportSegment &s = work_[index];
        RgbaPremulImage image;
        const SvgColorMap *colors = s.svgColorMap.empty() ? nullptr : &s.svgColorMap;
        if (loadPhotoToRgbaPremul(s.sourcePath, &image, std::max(config_.width, config_.height), colors) &&
            image.isValid()) {
            SPDLOG_INFO("ExportPipeline: cached seg[{}] photo {} {}x{}", index, s.sourcePath, image.width,
                        image.height);
        } else {
            SPDLOG_ERROR("ExportPipeline: photo seg[{}] load failed: {} (caching as bad)", index, s.sourcePath);
            image = RgbaPremulImage{};
        }
        it = stills_.emplace(index, std::move(image)).first;
    }
    return it->second.isValid() ? &it->second : nullptr;
}

const VideoFrameYuv420 *ExportFrameBuilder::photoYuv(int32_t index)
{
    if (index >= 0 && size_t(index) < work_.size() && work_[index].isAnimated) {
        const RgbaPremulImage *image = photoImage(index);
        VideoFrameYuv420 &yuv = animatedYuv_[index];
        if (!image || !convertRgbaPremulToYuv420(*image, &yuv)) return nullptr;
        return yuv.usable() ? &yuv : nullptr;
    }
    auto it = stillYuv_.find(index);
    if (it == stillYuv_.end()) {
        VideoFrameYuv420 yuv;
        const RgbaPremulImage *image = photoImage(index);
        if (!image || !convertRgbaPremulToYuv420(*image, &yuv)) yuv = VideoFrameYuv420{};
        it = stillYuv_.emplace(index, std::move(yuv)).first;
    }
    return it->second.usable() ? &it->second : nullptr;
}

void ExportFrameBuilder::buildPhotoLayers(const ExportFrameLists &lists, LayerStack *stack)
{
    const int W = config_.width, H = config_.height;
    const PixelRect canvas{0, 0, W, H};
    int counter = 0;
    photoLayerSegments_.clear();
    for (int32_t index : lists.photos) {
        const ExportSegment &s = work_[index];
        const RgbaPremulImage *image = photoImage(index);
        if (!image) continue;
        const double fw = std::max(1e-6, s.crop.right - s.crop.left);
        const double fh = std::max(1e-6, s.crop.bottom - s.crop.top);
        const int cw = std::max(1, int(std::lround(image->width * fw)));
        const int ch = std::max(1, int(std::lround(image->height * fh)));
        const double aspect = double(image->width * fw) / double(image->height * fh);
        PixelRect baseRect = (s.isMainTrack || s.transform.pipBaseRectVersion < 2)
                                 ? defaultOverlayRect(s.isMainTrack, s.scaleMode, W, H, aspect, &counter)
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
        l.opacity = s.opacity;
        l.blendMode = s.blendMode;
        l.borderWidth = s.borderWidth;
        l.borderColor = static_cast<uint32_t>(s.borderColor);
        l.blurType = s.blur.type;
        l.blurStrength = s.blur.radius;
        l.blurCenterX = s.blur.centerX;
        l.blurCenterY = s.blur.centerY;
        l.mask = s.mask;
        l.animMask = s.mask2;
        l.mosaicEnabled = s.isMosaic;
        l.mosaicStyle = s.mosaic.type;
        l.mosaicSize = s.mosaic.size;
        l.mosaicShape = s.mosaic.maskSvgContent;
        l.magnifierEnabled = s.isMagnifier;
        l.magnifier = s.magnifier;
        l.filterEnabled = s.filterEnabled;
        l.filterId = static_cast<int64_t>(s.filterId);
        l.lutIntensity = s.intensity;
        l.lutPath = s.lutPath;
        l.adjust = s.adjustments;
        l.hsl = s.hsl;
        l.chromaEnabled = s.chromaEnabled;
        l.chroma = {s.chromaColor[0], s.chromaColor[1], s.chromaColor[2], s.chromaIntensity, s.chromaSpill};
        l.cropRect = {float(s.crop.left), float(s.crop.top), float(s.crop.right), float(s.crop.bottom)};
        l.cropAngleRad = float(s.crop.angle * kPi / 180.0);
        l.isCanvasBase = photoBase_ && stack->photos.empty();
        l.zIndex = s.z;
        if (!s.fx.empty()) resolvePhotoFx(index, &l);
        stack->photos.push_back(l);
        photoLayerSegments_.push_back(index);
    }
}

void ExportFrameBuilder::resolvePhotoFx(int32_t index, PhotoLayer *l)
{
    const ExportSegment &s = work_[index];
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
    if (!buildLayerFxParams(s.fx, record, nowUs_, s.timelineStartUs, &l->fx)) return;
    // Stills are checked once (an opaque one keeps an empty entry); animated
    // photos change their picture every frame.
    auto it = photoAlpha_.find(index);
    if (it == photoAlpha_.end() || s.isAnimated) {
        VideoFrameYuv420 alpha;
        if (const RgbaPremulImage *image = photoImage(index)) alphaPlaneToYuv420(*image, &alpha);
        it = photoAlpha_.insert_or_assign(index, std::move(alpha)).first;
    }
    if (it->second.usable()) l->fx.alphaFrame = &it->second;
}

void ExportFrameBuilder::buildTextLayers(const ExportFrameLists &lists, LayerStack *stack)
{
    const int W = config_.width, H = config_.height;
    const PixelRect canvas{0, 0, W, H};
    std::vector<TextLayer> underlays;
    for (int32_t index : lists.texts) {
        const ExportSegment &s = work_[index];
        if (!s.titleTemplate.empty()) {
            // No title-template compositor is linked into this build.
            SPDLOG_WARN("ExportPipeline: template seg[{}] compose empty (skipping)", index);
            continue;
        }
        const RgbaPremulImage &raster = text_->rasterize(s, W);
        if (!raster.isValid()) {
            SPDLOG_WARN("ExportPipeline: text seg[{}] rasterise empty (skipping)", index);
            continue;
        }
        TextAnchor anchor{s.anchorBox, s.posX, s.posY, s.transform.anchorPointX01, s.transform.anchorPointY01};
        PixelRect rect = textLayerRectPx(W, H, raster.width, raster.height, anchor, raster.width, raster.height,
                                         s.transform.offsetXBase375 * W / 375.0, s.transform.offsetYBase375 * W / 375.0);
        const PixelRect placed = applyTransformToRect(canvas, rect, s.transform);
        TextLayer l;
        l.transform = geometryOf(s);
        const PixelRect dst = finalRect(placed, s, W, H, &l.transform);
        l.opacity = s.opacity;
        l.mask = s.mask;
        l.animMask = s.mask2;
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
                                                                       dst.width, dst.height,
                                                                       s.transform.rotationDeg)));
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

void ExportFrameBuilder::requestPlate(const ExportSegment &s, int32_t index, const VideoFrameYuv420 &frame,
                                      ExportPlateRequest *r)
{
    *r = ExportPlateRequest{};
    r->scaleMode = fitFlag(s.scaleMode);
    r->look.transform = geometryOf(s);
    r->look.opacity = s.opacity;
    r->look.blurType = s.blur.type;
    r->look.blurStrength = s.blur.radius;
    r->look.blurCenterX = s.blur.centerX;
    r->look.blurCenterY = s.blur.centerY;
    r->look.borderWidth = s.borderWidth;
    r->look.borderColor = static_cast<uint32_t>(s.borderColor);
    r->filter.enabled = s.filterEnabled;
    r->filter.filterId = static_cast<int64_t>(s.filterId);
    r->filter.lutIntensity = s.intensity;
    r->filter.adjust = s.adjustments;
    r->filter.hsl = s.hsl;
    r->filter.lutPath = s.lutPath.c_str();
    r->chroma = {s.chromaEnabled, s.chromaColor[0], s.chromaColor[1], s.chromaColor[2], s.chromaIntensity,
                 s.chromaSpill};
    r->mask = s.mask;
    r->animMask = s.mask2;
    if (s.kind == ExportSegmentKind::Photo) {
        // A photo plate is its RGBA picture, placed like a video clip of its size.
        if (const RgbaPremulImage *image = photoImage(index)) {
            r->rgba = image->bytes.data();
            r->rgbaWidth = image->width;
            r->rgbaHeight = image->height;
        }
    } else {
        r->frame = &frame;
        r->look.crop.srcRect = detail::cropForQuarterTurns(s.crop, s.rotation90Step);
        r->look.crop.cropAngleRad = float(s.crop.angle * kPi / 180.0);
    }
    const ClipPlacement p = placeClip(s, frame);
    r->look.plateRect = p.rect;
    r->look.transform.unrotatedWidth = p.unrotatedWidth;
    r->look.transform.unrotatedHeight = p.unrotatedHeight;
}

namespace {
// A plate costs a canvas-sized pass per layer on a software rasteriser, so a
// layer gets one only for what the direct draws cannot do: blending with
// the picture below, mockup pictures and cutouts.
bool needsOwnPlate(const ExportSegment &s)
{
    return s.blendMode != 0 || !s.mockupOverlayPath.empty() || !s.mockupUnderlayPath.empty() || s.cutoutEnabled;
}
} // namespace

void ExportFrameBuilder::requestLayerPlates(const LayerStack &stack)
{
    auto request = [this](ExportLayerPlate::Layer kind, size_t i, const auto &layer) -> ExportPlateRequest & {
        ExportLayerPlate &plate = plates_.layers.emplace_back();
        plate.layer = kind;
        plate.index = i;
        ExportPlateRequest &r = plate.request;
        r.look.transform = layer.transform;
        r.look.plateRect = {layer.x, layer.y, layer.width, layer.height};
        r.look.opacity = layer.opacity;
        r.mask = layer.mask;
        r.animMask = layer.animMask;
        return r;
    };
    // Placed videos (the base when it has a destination, and the overlays).
    for (size_t i = 0; i < stack.videos.size() && i < videoLayerSegments_.size(); ++i) {
        const VideoLayer &v = stack.videos[i];
        const int32_t index = videoLayerSegments_[i];
        const bool fx = hasActiveFx(v.fx);
        if (index < 0 || !isFrameValid(v.yuv) || (!fx && (v.width <= 0 || v.height <= 0)) ||
            !(fx || needsOwnPlate(work_[index])))
            continue;
        ExportPlateRequest look;
        requestPlate(work_[index], index, *v.yuv, &look);
        ExportPlateRequest &r = request(ExportLayerPlate::Layer::Video, i, v);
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
            i >= photoLayerSegments_.size() ||
            !(fx || (!p.isCanvasBase && needsOwnPlate(work_[photoLayerSegments_[i]]))))
            continue;
        ExportPlateRequest &r = request(ExportLayerPlate::Layer::Photo, i, p);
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
        ExportPlateRequest &r = request(ExportLayerPlate::Layer::Text, i, t);
        r.rgba = t.pixels;
        r.rgbaWidth = t.imgW;
        r.rgbaHeight = t.imgH;
    }
}

void ExportFrameBuilder::buildTransition(int64_t t, const ExportFrameLists &lists, LayerStack *stack)
{
    plates_.wanted = false;
    DualClipTransition &tr = stack->transition;
    const TransitionWindow *window = nullptr;
    for (const auto &w : config_.transitions)
        if (w.startUs <= t && t < w.endUs) {
            window = &w;
            break;
        }
    if (!window) return;
    const double p = (window->startUs < t && t < window->endUs)
                         ? double(t - window->startUs) / double(window->endUs - window->startUs)
                         : 0.0;
    if (!exportTransitionKnown(window->type) || exportTransitionIsOverlay(window->type)) return;
    auto frameOf = [&](const ExportSegment *s, int32_t index, bool onScreen, DrawTransform *g) -> const VideoFrameYuv420 * {
        if (!s) return nullptr;
        *g = geometryOf(*s);
        if (s->kind == ExportSegmentKind::Photo) return photoYuv(index);
        if (onScreen) return stack->videos.empty() ? nullptr : stack->videos.front().yuv;
        const size_t last = std::max<size_t>(lists.videos.size(), 1);
        slots_.ensure(last + 1);
        if (decodeInto(last, *s, sourceTimeLinearAt(*s, t))) return &slots_.frames[last];
        SPDLOG_WARN("[{}] decoded-eof-fallback EXHAUSTED outUs={} path={}", "run", t, s->sourcePath);
        return nullptr;
    };
    if (window->kind == static_cast<int>(TransitionWindowKind::Cross)) {
        const CrossfadeSides sides = crossfadeSidesAt(*window, t);
        int32_t outIndex = -1, inIndex = -1;
        const ExportSegment *out = findVisual(window->fromSliceUuid, &outIndex);
        const ExportSegment *in = findVisual(window->toSliceUuid, &inIndex);
        if (!sides.active || !out || !in) return;
        DrawTransform ga, gb;
        const VideoFrameYuv420 *a = frameOf(out, outIndex, !sides.pastMiddle, &ga);
        const VideoFrameYuv420 *b = frameOf(in, inIndex, sides.pastMiddle, &gb);
        if (!isFrameValid(a) || !isFrameValid(b)) {
            SPDLOG_WARN("[{}] xfade dcf-invalid BLACK outUs={} videos={} photos={} xfadeA='{}' xfadeB='{}'", "run", t,
                        stack->videos.size(), stack->photos.size(), window->fromSliceUuid.substr(0, 8),
                        window->toSliceUuid.substr(0, 8));
            return;
        }
        tr.active = true;
        tr.type = uint32_t(window->type);
        tr.progress = float(p);
        tr.frameA = a;
        tr.frameB = b;
        tr.transformA = ga;
        tr.transformB = gb;
        tr.scaleMode = fitFlag((sides.pastMiddle ? in : out)->scaleMode);
        // Without clip plates the two raw pictures are blended full-canvas,
        // which is right only for two untransformed cuts of one source.
        const bool sameSource = out->kind == in->kind && (out->sourcePath == in->sourcePath || out->sourcePath.empty() ||
                                                          in->sourcePath.empty()) &&
                                a->width == b->width && a->height == b->height;
        const bool platesRequired = !sameSource ||
                                    needsClipPlate(out->transform, out->crop, out->borderWidth, out->blur.type) ||
                                    needsClipPlate(in->transform, in->crop, in->borderWidth, in->blur.type);
        tr.legacyYuvAllowed = !platesRequired;
        plates_.wanted = true;
        requestPlate(*out, outIndex, *a, &plates_.a);
        requestPlate(*in, inIndex, *b, &plates_.b);
        return;
    }
    // Head or tail against black.
    const bool head = window->kind == static_cast<int>(TransitionWindowKind::Head);
    int32_t index = -1;
    const ExportSegment *clip = findVisual(head ? window->toSliceUuid : window->fromSliceUuid, &index);
    DrawTransform g;
    const VideoFrameYuv420 *frame = clip ? frameOf(clip, index, true, &g)
                                         : (stack->videos.empty() ? nullptr : stack->videos.front().yuv);
    if (!isFrameValid(frame)) return;
    float progress = float(p);
    if (window->type == 9 || window->type == 10) progress = float(p / 2.0 + (head ? 0.5 : 0.0));
    tr.active = true;
    tr.type = uint32_t(window->type);
    tr.progress = progress;
    tr.frameA = head ? &black_ : frame;
    tr.frameB = head ? frame : &black_;
    (head ? tr.transformB : tr.transformA) = g;
    tr.scaleMode = clip ? fitFlag(clip->scaleMode) : kScaleFill;
    tr.legacyYuvAllowed = !clip || !needsClipPlate(clip->transform, clip->crop, clip->borderWidth, clip->blur.type);
    if (!clip) return;
    // The clip with its whole look against a black plate stretched over the canvas.
    ExportPlateRequest &clipPlate = head ? plates_.b : plates_.a;
    ExportPlateRequest &blackPlate = head ? plates_.a : plates_.b;
    requestPlate(*clip, index, *frame, &clipPlate);
    blackPlate = ExportPlateRequest{};
    blackPlate.frame = &black_;
    blackPlate.scaleMode = kScaleStretch;
    blackPlate.look.plateRect = {0, 0, config_.width, config_.height};
    plates_.wanted = true;
}

void ExportFrameBuilder::buildBackground(int64_t tUs, const ExportFrameLists &lists, LayerStack *stack)
{
    const ExportSegment *baseClip = nullptr;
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
    bg.filterEnabled = baseClip->filterEnabled;
    bg.filterId = static_cast<int64_t>(baseClip->filterId);
    bg.filterIntensity = baseClip->intensity;
    bg.adjustValues = baseClip->adjustments;
    bg.hslValues = baseClip->hsl;
    bg.lutPath = baseClip->lutPath.c_str();
}

} // namespace jx
