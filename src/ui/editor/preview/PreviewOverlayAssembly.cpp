#include "ui/editor/preview/PreviewOverlayAssembly.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "project/CompositionLayer.h"
#include "render/LayerGeometry.h"
#include "ui/editor/preview/PreviewLayerAssembly.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kHoldWindowUs = 2'000'000;

int turns(int q) { return ((q % 4) + 4) % 4; }

std::string shortId(const std::string &uuid) { return uuid.substr(0, 8); }

// Placement shared by overlay videos and photos.
void place(DrawTransform &t, const CompositionLayer &l, double rotation) {
    const bool odd = turns(l.rotation) % 2 == 1;
    t.flipX = odd ? l.isFlip : l.isMirror;
    t.flipY = odd ? l.isMirror : l.isFlip;
    t.rotationDeg = float(l.rotation * 90 + rotation);
}

} // namespace

void croppedSize(const CropRectF &c, int w, int h, int *outW, int *outH) {
    *outW = std::max(1, int(std::lround(std::max(c.right - c.left, 1e-6) * w)));
    *outH = std::max(1, int(std::lround(std::max(c.bottom - c.top, 1e-6) * h)));
}

namespace {

// Turns and moves the transformed rect: the bounds that are drawn into and
// the frame that is turned inside them.
void finishPlacement(PlacedRect &out, const CompositionLayer &l, int W, int H) {
    const PixelRect turned = out.rotation != 0.0 ? rotatedBoundingRect(out.transformed, out.rotation) : out.transformed;
    out.rect = transformLayerRect(turned, l.animationState, W, H);
    out.frame = transformLayerRect(out.transformed, l.animationState, W, H);
    // Both are centred on one point; rounding may put them half a pixel apart.
    out.frame.x = out.rect.x + (out.rect.width - out.frame.width) / 2;
    out.frame.y = out.rect.y + (out.rect.height - out.frame.height) / 2;
}

} // namespace

PlacedRect placeOverlayVideo(const CompositionLayer &l, int picW, int picH, int W, int H, int cascadeIndex) {
    const PixelRect canvas{0, 0, W, H};
    int cw = 0, ch = 0;
    if (picW >= 1 && picH >= 1) croppedSize(l.cropRect, picW, picH, &cw, &ch);
    else if (l.sourceWidth >= 1 && l.sourceHeight >= 1)
        croppedSize(l.cropRect, l.sourceWidth, l.sourceHeight, &cw, &ch);
    if (turns(l.rotation) % 2 == 1) std::swap(cw, ch);
    PixelRect autoRect;
    if (l.transform.pipBaseRectVersion >= 2 && cw > 0 && ch > 0) {
        autoRect = scaleModeRect(canvas, cw, ch, l.scaleMode == kScaleModeFill ? kScaleModeFill : kScaleModeFit);
    } else {
        autoRect = cornerSquareRect(canvas, cascadeIndex);
        if (cw > 0 && ch > 0) autoRect = fitSizeInRect(autoRect, cw, ch);
    }
    PlacedRect out;
    out.transformed = applyTransformToRect(canvas, autoRect, l.transform);
    out.rotation = l.animationState.rotationDeg + l.transform.rotationDeg;
    finishPlacement(out, l, W, H);
    return out;
}

PlacedRect placePhoto(const CompositionLayer &l, int imgW, int imgH, int W, int H, int *cascade) {
    const PixelRect canvas{0, 0, W, H};
    const bool regionItem = l.isMosaic || l.isMagnifier;
    const int sw = regionItem ? l.sourceWidth : (imgW > 0 ? imgW : l.sourceWidth);
    const int sh = regionItem ? l.sourceHeight : (imgH > 0 ? imgH : l.sourceHeight);
    PlacedRect out;
    if (sw < 1 || sh < 1) return out;
    int cw = 0, ch = 0;
    croppedSize(l.cropRect, sw, sh, &cw, &ch);
    const CropRectF &c = l.cropRect;
    double aspect = std::max(std::max(c.right - c.left, 1e-6) * sw, 1e-6) /
                    std::max(std::max(c.bottom - c.top, 1e-6) * sh, 1e-6);
    if (turns(l.rotation) % 2 == 1) {
        std::swap(cw, ch);
        aspect = 1.0 / aspect;
    }
    PixelRect autoRect;
    if (l.isMainTrackPhoto || l.transform.pipBaseRectVersion < 2 || cw <= 0 || ch <= 0)
        autoRect = defaultOverlayRect(l.isMainTrackPhoto, l.scaleMode, W, H, aspect, cascade);
    else
        autoRect = scaleModeRect(canvas, cw, ch, l.scaleMode);
    out.transformed = applyTransformToRect(canvas, autoRect, l.transform);
    if (!regionItem) out.transformed = scaleModeRectForAspect(out.transformed, l.scaleMode, aspect);
    out.rotation = l.animationState.rotationDeg + l.transform.rotationDeg;
    finishPlacement(out, l, W, H);
    return out;
}

PlacedRect placeMainVideo(const CompositionLayer &l, int picW, int picH, int W, int H) {
    int sw = picW >= 1 && picH >= 1 ? picW : (l.sourceWidth >= 1 ? l.sourceWidth : W);
    int sh = picW >= 1 && picH >= 1 ? picH : (l.sourceHeight >= 1 ? l.sourceHeight : H);
    const bool fill = l.scaleMode != kScaleModeFit;
    PlacedRect out;
    if (isIdentityPlacement(l)) {
        out.rect = fill ? PixelRect{0, 0, W, H} : fitRectInCanvas(W, H, sw, sh);
        out.transformed = out.frame = out.rect;
        return out;
    }
    if (turns(l.rotation) % 2 == 1) std::swap(sw, sh);
    const LayerBounds b = layerBoundsPx(W, H, sw, sh, l.transform, l.cropRect, fill);
    out.rect = b.bounds;
    out.frame = b.bounds;
    if (b.rotatedOrCropped) {
        out.frame.width = b.unrotatedWidth;
        out.frame.height = b.unrotatedHeight;
        // The bounds were centred on the unrotated rect with truncating halves.
        out.frame.x = b.bounds.x + b.bounds.width / 2 - b.unrotatedWidth / 2;
        out.frame.y = b.bounds.y + b.bounds.height / 2 - b.unrotatedHeight / 2;
    }
    out.transformed = out.frame;
    out.rotation = l.transform.rotationDeg + l.animationState.rotationDeg;
    return out;
}

PlacedRect placeText(const CompositionLayer &l, int rasterW, int rasterH, int W, int H) {
    PlacedRect out;
    if (rasterW < 1 || rasterH < 1 || W < 1 || H < 1) return out;
    const double s = std::isfinite(l.transform.scale) && l.transform.scale > 0.0 ? l.transform.scale : 1.0;
    const int w = std::max(1, int(std::lround(rasterW * s))), h = std::max(1, int(std::lround(rasterH * s)));
    const double unit = W / 375.0;
    const PixelRect anchored =
        textLayerRectPx(W, H, w, h, textAnchorOf(l), 0, 0, -l.offsetXBase375 * unit, -l.offsetYBase375 * unit);
    // The scale is in the raster's size; an engaged transform (moved, or
    // offset) places the text by its own position instead of the style's.
    TransformModel t = l.transform;
    t.scale = 1.0;
    out.transformed = out.frame = applyTransformToRect({0, 0, W, H}, anchored, t);
    out.rotation = std::isfinite(l.transform.rotationDeg) ? l.transform.rotationDeg : 0.0;
    out.rect = out.rotation != 0.0 ? rotatedBoundingRect(out.frame, out.rotation) : out.frame;
    return out;
}

PlacedRect placeTemplate(const CompositionLayer &l, int imageW, int imageH, int W, int H) {
    PlacedRect out;
    if (imageW < 1 || imageH < 1 || W < 1 || H < 1) return out;
    const double px = std::isfinite(l.posXNorm) ? l.posXNorm : 0.5, py = std::isfinite(l.posYNorm) ? l.posYNorm : 0.5;
    const PixelRect base{int(std::lround(W * px - imageW * 0.5)), int(std::lround(H * py - imageH * 0.5)), imageW,
                         imageH};
    out.transformed = out.frame = applyTransformToRect({0, 0, W, H}, base, l.transform);
    out.rotation = std::isfinite(l.transform.rotationDeg) ? l.transform.rotationDeg : 0.0;
    out.rect = out.rotation != 0.0 ? rotatedBoundingRect(out.frame, out.rotation) : out.frame;
    return out;
}

bool textTransformEngaged(const TransformModel &t) {
    TransformModel rest = t;
    rest.scale = 1.0;
    rest.rotationDeg = 0.0;
    rest.gridPosition = -1;
    rest.pipBaseRectVersion = TransformModel{}.pipBaseRectVersion;
    return !(rest == TransformModel{});
}

QPointF textPositionForCentre(const CompositionLayer &l, int rasterW, int rasterH, int W, int H, QPointF centre,
                              bool transformPosition) {
    CompositionLayer probe = l;
    // Placement is a translation in either position: place once at 0 and
    // measure how far the centre must travel.
    if (transformPosition) probe.transform.posXNorm = probe.transform.posYNorm = 0.0;
    else probe.posXNorm = probe.posYNorm = 0.0;
    const PixelRect at0 = placeText(probe, rasterW, rasterH, W, H).frame;
    return {(centre.x() - (at0.x + at0.width / 2.0)) / W, (centre.y() - (at0.y + at0.height / 2.0)) / H};
}

void appendPipVideos(LayerStack &stack, const std::vector<const CompositionLayer *> &videoLys,
                     const OverlayInputs &in) {
    if (!in.slots) return;
    const size_t start = (in.mainIsPhoto || in.noMainVideo) ? 0 : 1;
    // Overlays log their first placement once per process; render threads share the set.
    static std::mutex loggedMutex;
    static std::set<std::string> logged;
    for (size_t i = start; i < videoLys.size(); ++i) {
        const uint64_t slot = i + (in.mainIsPhoto ? 1 : 0);
        const CompositionLayer *lp = videoLys[i];
        if (!lp) {
            SPDLOG_WARN("[RENDER-VIDEO] null PiP video layer at slot={} -- skipping", i);
            continue;
        }
        const CompositionLayer &l = *lp;
        SPDLOG_TRACE("[RENDER-STEP] video pip i={} uuid={} step=enter path='{}'", i, shortId(l.sliceUuid),
                     l.sourcePath);
        if (l.sourcePath.empty()) {
            SPDLOG_WARN("[RENDER-VIDEO] PiP video layer sliceUuid='{}' has empty sourcePath -- skipping",
                        shortId(l.sliceUuid));
            continue;
        }
        in.slots->ensure(slot + 1);
        const bool fresh = in.fetch && in.fetch(slot, l);
        if (!fresh) {
            const bool own = in.slots->hasFrameFor(slot, l.sourcePath);
            const auto pts = in.slots->framePtsUs(slot);
            const bool near = !pts || std::llabs(*pts - l.sourceUsAt(in.frameUs)) <= kHoldWindowUs;
            if (!own || !near) {
                // Never another clip's picture, never black.
                if (own) in.slots->clearSlot(slot);
                SPDLOG_TRACE("[RENDER-STEP] video pip i={} uuid={} step=skipNoFrame", i, shortId(l.sliceUuid));
                continue;
            }
        }
        const VideoFrameYuv420 &frame = in.slots->frames[slot];
        const int q = turns(l.rotation);
        const bool picture = VideoSlotPool::isValid(frame);
        const PlacedRect placed = placeOverlayVideo(l, picture ? frame.width : 0, picture ? frame.height : 0,
                                                    in.canvasWidth, in.canvasHeight, int(i - start));
        const PixelRect &transformed = placed.transformed;
        const double rotation = placed.rotation;
        const PixelRect dst = placed.rect;
        {
            std::lock_guard lock(loggedMutex);
            if (logged.insert(l.sliceUuid).second)
                SPDLOG_INFO("[RENDER-VIDEO] pip first-render uuid={} canvas={}x{} placed=({},{},{}x{}) T(scale={:.3f} "
                            "pos=({:.3f},{:.3f}) rot={:.1f}) dst=({},{},{}x{})",
                            shortId(l.sliceUuid), in.canvasWidth, in.canvasHeight, transformed.x, transformed.y,
                            transformed.width, transformed.height, l.transform.scale, l.transform.posXNorm,
                            l.transform.posYNorm, l.transform.rotationDeg, dst.x, dst.y, dst.width, dst.height);
        }
        if (dst.width < 1 || dst.height < 1) {
            SPDLOG_WARN("[RENDER-VIDEO] degenerate dst rect path='{}' rect={}x{} -- skipping", l.sourcePath,
                        dst.width, dst.height);
            continue;
        }
        if (!VideoSlotPool::isValid(frame)) {
            SPDLOG_WARN("[RENDER-VIDEO] PiP slot={} YUV invalid (w={} h={}) path='{}' -- skipping", slot,
                        frame.width, frame.height, l.sourcePath);
            continue;
        }
        VideoLayer v;
        v.yuv = &frame;
        v.scaleMode = l.scaleMode != kScaleModeFit ? kScaleFill : kScaleFit;
        v.x = dst.x;
        v.y = dst.y;
        v.width = dst.width;
        v.height = dst.height;
        place(v.transform, l, rotation);
        if (!(rotation == 0.0 && isFullCrop(l.cropRect) && q % 2 == 0)) {
            const double s = l.animationState.scale;
            int a = transformed.width, b = transformed.height;
            if (q % 2 == 1) std::swap(a, b);
            v.transform.unrotatedWidth = int32_t(std::lround(a * s));
            v.transform.unrotatedHeight = int32_t(std::lround(b * s));
        }
        v.opacity = l.opacity;
        v.blendMode = l.blendMode;
        v.borderWidth = l.borderWidth;
        v.borderColor = l.borderColor;
        v.blurType = l.blur.type;
        v.blurStrength = l.blur.radius;
        v.blurCenterX = l.blur.centerX;
        v.blurCenterY = l.blur.centerY;
        v.mask = l.mask;
        v.animMask = l.revealMask;
        v.filterEnabled = l.hasFilter;
        v.filterId = l.filterId;
        v.lutIntensity = l.filterIntensity;
        v.lutPath = l.filterPath;
        v.adjust = l.adjustments;
        v.hsl = l.hslBands;
        v.chromaEnabled = l.chromaEnabled;
        v.chroma = {l.chromaColor[0], l.chromaColor[1], l.chromaColor[2], l.chromaIntensity, l.chromaSpill};
        v.cropRect = {float(l.cropRect.left), float(l.cropRect.top), float(l.cropRect.right),
                      float(l.cropRect.bottom)};
        v.cropAngleRad = float(l.cropRect.angle * kPi / 180.0);
        v.zIndex = l.zOrder;
        if (!l.fxParameters.empty()) buildLayerFxParams(l.fxParameters, v, in.frameUs, l.startUs, &v.fx);
        stack.videos.push_back(v);
        SPDLOG_TRACE("[RENDER-STEP] video pip i={} uuid={} step=pushed yuvW={} yuvH={}", i, shortId(l.sliceUuid),
                     frame.width, frame.height);
    }
}

void appendPhotos(LayerStack &stack, const std::vector<const CompositionLayer *> &photoLys, const PhotoInputs &in) {
    stack.photos.reserve(photoLys.size());
    std::set<std::string> recoloured;
    int cascade = 0;
    for (size_t i = 0; i < photoLys.size(); ++i) {
        const CompositionLayer *lp = photoLys[i];
        if (!lp) {
            SPDLOG_WARN("[RENDER-PHOTO] null layer pointer in photoLys -- skipping");
            continue;
        }
        const CompositionLayer &l = *lp;
        if (l.sourcePath.empty()) {
            SPDLOG_WARN("[RENDER-PHOTO] photo layer sliceUuid='{}' has empty sourcePath -- skipping",
                        shortId(l.sliceUuid));
            continue;
        }
        const bool hasMap = !l.svgColorMap.empty();
        if (hasMap) recoloured.insert(l.sliceUuid);
        std::shared_ptr<const RgbaPremulImage> img = in.image ? in.image(l) : nullptr;
        const bool valid = img && img->isValid();
        if (!valid && hasMap && in.lastGoodVariants) {
            // A new colour variant still decoding: keep showing the last one.
            const auto it = in.lastGoodVariants->find(l.sliceUuid);
            if (it != in.lastGoodVariants->end() && it->second && it->second->isValid()) img = it->second;
        } else if (valid && hasMap && in.lastGoodVariants) {
            (*in.lastGoodVariants)[l.sliceUuid] = img;
        }
        if (!img) continue;  // still decoding: the ready callback repaints
        if (!img->isValid()) {
            SPDLOG_WARN("[RENDER-PHOTO] cached image invalid path='{}' w={} h={} bytes={} -- skipping",
                        l.sourcePath, img->width, img->height, img->bytes.size());
            continue;
        }
        const bool regionItem = l.isMosaic || l.isMagnifier;
        const int W = regionItem ? l.sourceWidth : (img->width > 0 ? img->width : l.sourceWidth);
        const int H = regionItem ? l.sourceHeight : (img->height > 0 ? img->height : l.sourceHeight);
        if (W < 1 || H < 1) {
            SPDLOG_WARN("[RENDER-PHOTO] no usable src dims path='{}' imgWxH={}x{} layerWxH={}x{} -- skipping",
                        l.sourcePath, img->width, img->height, l.sourceWidth, l.sourceHeight);
            continue;
        }
        const CropRectF &c = l.cropRect;
        const int q = turns(l.rotation);
        const PlacedRect placed = placePhoto(l, img->width, img->height, in.canvasWidth, in.canvasHeight, &cascade);
        const PixelRect &transformed = placed.transformed;
        const double rotation = placed.rotation;
        const PixelRect dst = placed.rect;
        if (dst.width < 1 || dst.height < 1) {
            SPDLOG_WARN("[RENDER-PHOTO] degenerate dst rect path='{}' rect={}x{} -- skipping", l.sourcePath,
                        dst.width, dst.height);
            continue;
        }
        PhotoLayer p;
        p.pixels = img->bytes.data();
        p.imgW = img->width;
        p.imgH = img->height;
        p.x = dst.x;
        p.y = dst.y;
        p.width = dst.width;
        p.height = dst.height;
        place(p.transform, l, rotation);
        if (rotation != 0.0 || q % 2 == 1) {
            int a = transformed.width, b = transformed.height;
            if (q % 2 == 1) std::swap(a, b);
            p.transform.unrotatedWidth = int32_t(std::lround(a * l.animationState.scale));
            p.transform.unrotatedHeight = int32_t(std::lround(b * l.animationState.scale));
        }
        p.opacity = l.opacity;
        p.blendMode = l.blendMode;
        p.borderWidth = l.borderWidth;
        p.borderColor = l.borderColor;
        p.blurType = l.blur.type;
        p.blurStrength = l.blur.radius;
        p.blurCenterX = l.blur.centerX;
        p.blurCenterY = l.blur.centerY;
        p.mask = l.mask;
        p.animMask = l.revealMask;
        p.mosaicEnabled = l.isMosaic;
        p.mosaicStyle = l.mosaic.type;
        p.mosaicSize = l.mosaic.size;
        p.mosaicShape = l.mosaic.maskSvgContent;
        p.magnifierEnabled = l.isMagnifier;
        p.magnifier = l.magnifier;
        p.filterEnabled = l.hasFilter;
        p.filterId = l.filterId;
        p.lutIntensity = l.filterIntensity;
        p.lutPath = l.filterPath;
        p.adjust = l.adjustments;
        p.hsl = l.hslBands;
        p.chromaEnabled = l.chromaEnabled;
        p.chroma = {l.chromaColor[0], l.chromaColor[1], l.chromaColor[2], l.chromaIntensity, l.chromaSpill};
        p.cropRect = {float(c.left), float(c.top), float(c.right), float(c.bottom)};
        p.cropAngleRad = float(c.angle * kPi / 180.0);
        p.isCanvasBase = i == 0 && in.mainIsPhoto && l.isMainTrackPhoto;
        p.zIndex = l.zOrder;
        if (!l.fxParameters.empty() && in.yuv) {
            // The effect draws the photo like a video frame filling the photo's rect.
            if (PreviewPhotoYuvCache::EntryPtr entry = in.yuv(l); entry && !entry->negative()) {
                VideoLayer record;
                record.yuv = &entry->frame;
                record.scaleMode = kScaleFill;
                record.x = p.x;
                record.y = p.y;
                record.width = p.width;
                record.height = p.height;
                record.transform = p.transform;
                if (buildLayerFxParams(l.fxParameters, record, in.frameUs, l.startUs, &p.fx)) {
                    if (entry->alpha.usable()) p.fx.alphaFrame = &entry->alpha;
                    if (in.heldYuv) in.heldYuv->push_back(std::move(entry));
                }
            }
        }
        if (in.held) in.held->push_back(img);
        stack.photos.push_back(std::move(p));
    }
    if (in.lastGoodVariants)
        std::erase_if(*in.lastGoodVariants, [&](const auto &kv) { return !recoloured.count(kv.first); });
}

} // namespace jx
