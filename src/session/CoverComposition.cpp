#include "session/CoverComposition.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "project/CompositionLayer.h"
#include "project/EffectStates.h"
#include "render/CanvasBackground.h"
#include "render/LayerGeometry.h"
#include "render/LayerStack.h"
#include "session/CoverBlendCpu.h"
#include "session/CoverChromaCpu.h"
#include "session/CoverFilterCpu.h"
#include "session/CoverMagnifierCpu.h"
#include "session/CoverMaskCpu.h"
#include "session/CoverMosaicCpu.h"
#include "session/CoverStrokeCpu.h"
#include "session/CoverTextLayers.h"
#include "utils/Log.h"

namespace jx::cover {

namespace {
constexpr double kNoRotationDeg = 0.5;
constexpr float kChromaActive = 1e-4f;
constexpr double kMinLayerBlurFactor = 2.0;
constexpr double kMinBackgroundBlurFactor = 4.0;

QColor argbColor(uint32_t argb) {
    return QColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int((argb >> 24) & 0xFF));
}

int quarterTurns(int rotation) { return ((rotation % 4) + 4) % 4; }

// Outline styles the cover cannot draw (2 and 4) and codes beyond the known
// styles count as no outline.
bool coverDrawsOutline(int type) { return type != 2 && type != 4 && type <= 9; }

QImage loadMockupDecoration(const std::string &path) {
    if (path.empty())
        return {};
    const QImage image(QString::fromUtf8(path.c_str()));
    if (image.isNull())
        SPDLOG_WARN("cover: mockup decoration '{}' failed to load", path);
    return image;
}

// The 1 x 64 ramp of a built-in gradient; null for an empty or unknown id.
QImage gradientStrip(const std::string &id) {
    std::vector<uint8_t> bytes;
    int w = 0, h = 0;
    if (id.empty() || !rasterizeGradientPreset(id, bytes, w, h) || w <= 0 || h <= 0)
        return {};
    return QImage(bytes.data(), w, h, w * 4, QImage::Format_RGBA8888_Premultiplied).copy();
}

void drawLayerBackground(QPainter &painter, const LayerBackground &background, const QSize &out,
                         const QImage &layerImage) {
    painter.setOpacity(1.0);
    const QRect whole(QPoint(0, 0), out);
    const auto stretch = [&out](const QImage &image) {
        return image.scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    switch (static_cast<BackgroundType>(background.type)) {
    case BackgroundType::SolidColor:
        painter.fillRect(whole, argbColor(background.color));
        break;
    case BackgroundType::Blur:
    case BackgroundType::LiveFrame:
        painter.drawImage(whole, blurByDownscale(stretch(layerImage),
                                                 std::max(background.blurRadius * 0.25, kMinBackgroundBlurFactor))
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        break;
    case BackgroundType::Image: {
        if (background.imagePath.empty())
            break;
        const QImage image(QString::fromUtf8(background.imagePath.c_str()));
        if (!image.isNull())
            painter.drawImage(whole, stretch(image).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        break;
    }
    case BackgroundType::Gradient: {
        const QImage strip = gradientStrip(background.gradientId);
        if (!strip.isNull())
            painter.drawImage(whole, stretch(strip).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        break;
    }
    default:
        break;
    }
}

// The renderer's effect resolution for the layer's picture placed at rect.
bool defaultResolveFx(const CompositionLayer &layer, int64_t timelineUs, const VideoFrameYuv420 *frame,
                      const PixelRect &rect, ClipFxParams *fx) {
    VideoLayer record;
    record.yuv = frame;
    record.x = rect.x;
    record.y = rect.y;
    record.width = rect.width;
    record.height = rect.height;
    return buildLayerFxParams(layer.fxParameters, record, timelineUs, layer.startUs, fx);
}

struct Composer {
    QImage &canvas;
    QPainter &painter;
    const CoverServices &services;
    int64_t timeUs;
    int cw, ch;
    double sx, sy;
    int photoCounter = 0;
    int videoCounter = 0;

    void restartPainter() {
        painter.begin(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }

    // The layer's rectangle on the canvas (step by step as the preview places it).
    PixelRect placeLayer(const CompositionLayer &layer, bool isBase, int effW, int effH) {
        const PixelRect canvasRect{0, 0, cw, ch};
        const bool sized = effW > 0 && effH > 0;
        PixelRect rect;
        if (isBase) {
            const PixelRect autoRect = layer.scaleMode == kScaleModeFit ? fitSizeInRect(canvasRect, effW, effH)
                                                                        : fillSizeInRect(canvasRect, effW, effH);
            rect = applyTransformToRect(canvasRect, autoRect, layer.transform);
            SPDLOG_DEBUG("[composeCover] base scaleMode={} cvs={}x{} effSrc={}x{} autoRect=({},{},{}x{}) "
                         "dstCanvas=({},{},{}x{})",
                         layer.scaleMode, cw, ch, effW, effH, autoRect.x, autoRect.y, autoRect.width, autoRect.height,
                         rect.x, rect.y, rect.width, rect.height);
        } else if (layer.kind == kLayerKindPhoto) {
            const double aspect = sized ? double(effW) / effH : 0.0;
            PixelRect base;
            if (layer.isMainTrackPhoto || layer.transform.pipBaseRectVersion <= 1 || !sized)
                base = defaultOverlayRect(layer.isMainTrackPhoto, layer.scaleMode, cw, ch, aspect, &photoCounter);
            else
                base = scaleModeRect(canvasRect, effW, effH, layer.scaleMode);
            rect = applyTransformToRect(canvasRect, base, layer.transform);
            if (!layer.isMosaic && !layer.isMagnifier)
                rect = scaleModeRectForAspect(rect, layer.scaleMode, aspect);
        } else {
            PixelRect base;
            if (layer.transform.pipBaseRectVersion < 2 || !sized) {
                base = cornerSquareRect(canvasRect, videoCounter++);
                if (sized)
                    base = fitSizeInRect(base, effW, effH);
            } else {
                base = scaleModeRect(canvasRect, effW, effH, layer.scaleMode);
            }
            rect = applyTransformToRect(canvasRect, base, layer.transform);
        }
        const double totalRotation = layer.animationState.rotationDeg + layer.transform.rotationDeg;
        if (totalRotation != 0.0)
            rect = rotatedBoundingRect(rect, totalRotation);
        return transformLayerRect(rect, layer.animationState, cw, ch);
    }

    // Scripted effects through the GPU bake; true when the layer was drawn.
    bool drawBakedEffects(const CompositionLayer &layer, bool isBase, int64_t t, bool horizontal, bool vertical,
                          const PixelRect &rect) {
        if (!services.bakeFx || layer.kind != kLayerKindVideo || layer.fxParameters.empty() || layer.cutoutEnabled ||
            std::fabs(layer.rotation * 90.0 + layer.transform.rotationDeg) > kNoRotationDeg)
            return false;
        VideoFrameYuv420 frame;
        if (!decodeVideoFrameYuv(layer.sourcePath, t, cw, ch, &frame, "[composeCover] fx bake"))
            return false;
        ClipFxParams fx;
        const bool active = services.resolveFx ? services.resolveFx(layer, timeUs, &frame, &fx)
                                               : defaultResolveFx(layer, timeUs, &frame, rect, &fx);
        if (!active)
            return false;
        fx.frame = &frame;
        CoverFxGpu::BakeRequest request;
        request.frame = &frame;
        request.fill = layer.scaleMode == kScaleModeFill ? 1 : 0;
        request.placement.flipX = horizontal;
        request.placement.flipY = vertical;
        const CropRectF &c = layer.cropRect;
        request.crop.srcRect = {float(c.left), float(c.top), float(c.right), float(c.bottom)};
        request.crop.cropAngleRad = float(c.angle * M_PI / 180.0);
        request.destRect = rect;
        request.opacity = layer.opacity;
        request.blurType = layer.blur.type;
        request.blurRadius = layer.blur.radius;
        const PlateChromaOptions chroma{layer.chromaEnabled, layer.chromaColor[0], layer.chromaColor[1],
                                        layer.chromaColor[2], layer.chromaIntensity, layer.chromaSpill};
        request.chroma = &chroma;
        PlateFilterOptions filter;
        filter.enabled = layer.hasFilter;
        filter.filterId = layer.filterId;
        filter.lutIntensity = layer.filterIntensity;
        filter.adjust = layer.adjustments;
        filter.hsl = layer.hslBands;
        filter.lutPath = layer.filterPath.c_str();
        request.filter = &filter;
        if (layer.mask.type != kMaskTypeNone)
            request.mask = &layer.mask;
        request.fx = &fx;
        QImage baked = services.bakeFx(cw, ch, request);
        if (baked.isNull())
            return false;
        if (baked.size() != canvas.size())
            baked = baked.scaled(canvas.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        baked = baked.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QRectF whole(QPointF(0, 0), QSizeF(canvas.size()));
        painter.setOpacity(1.0);
        if (!isBase && coverBlendNeedsCpu(layer.blendMode)) {
            blendComponentsOntoCanvas(painter, canvas, whole, baked, layer.blendMode);
        } else {
            painter.setCompositionMode(isBase ? QPainter::CompositionMode_SourceOver
                                              : coverCompositionMode(layer.blendMode));
            painter.drawImage(whole, baked);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        return true;
    }

    void drawLayer(const CompositionLayer &layer, bool isBase) {
        if (layer.sourcePath.empty()) {
            SPDLOG_DEBUG("[composeCover] skip: empty sourcePath kind={}", layer.kind);
            return;
        }
        const int64_t t = layer.sourceUsAt(timeUs);
        QImage image = decodeLayerRawFrame(layer, t, cw, ch);
        if (image.isNull()) {
            SPDLOG_WARN("[composeCover] decodeLayerRawFrame returned null kind={} path='{}'", layer.kind,
                        layer.sourcePath);
            return;
        }
        image = applyCropToRaw(image, layer.cropRect);
        if (image.isNull()) {
            SPDLOG_WARN("[composeCover] applyCropToRaw returned null");
            return;
        }
        const int q = quarterTurns(layer.rotation);
        const bool odd = q % 2 == 1;
        const bool horizontal = odd ? layer.isFlip : layer.isMirror;
        const bool vertical = odd ? layer.isMirror : layer.isFlip;
        const auto orient = [&](const QImage &picture) {
            return horizontal || vertical ? picture.mirrored(horizontal, vertical) : picture;
        };
        image = orient(image);

        // Cutout: a matte that cannot be had leaves the layer whole and unoutlined.
        QImage matte;
        if (layer.cutoutEnabled) {
            matte = decodeCutoutMatteFrame(services.mattePath, layer.sliceUuid, t, cw, ch);
            if (!matte.isNull())
                matte = orient(applyCropToRaw(matte, layer.cropRect));
        }
        const bool cutoutActive = layer.cutoutEnabled && !matte.isNull();
        if (cutoutActive)
            image = applyCoverCutoutCpu(image, {true, matte, layer.cutoutFeather, layer.cutoutExpand});
        const bool outlineOn = cutoutActive && coverDrawsOutline(layer.cutoutStrokeType);

        if (layer.chromaEnabled && layer.chromaIntensity > kChromaActive)
            image = applyCoverChromaCpu(image, {true, layer.chromaColor[0], layer.chromaColor[1],
                                                layer.chromaColor[2], layer.chromaIntensity, layer.chromaSpill});
        if (layer.blur.type > 0 && layer.blur.radius >= 1.0)
            image = blurByDownscale(image, std::max(layer.blur.radius / 6.0, kMinLayerBlurFactor));
        CoverFilterParams filter;
        filter.enabled = layer.hasFilter;
        filter.filterId = uint64_t(layer.filterId);
        filter.intensity = layer.filterIntensity;
        filter.adjusts = layer.adjustments;
        filter.hsl = layer.hslBands;
        filter.lutPath = layer.filterPath;
        if (coverFilterIsActive(filter))
            image = applyCoverFilterCpu(image, filter);

        SPDLOG_DEBUG("[composeCover] drawing layer kind={} isBase={} src={}x{}", layer.kind, isBase, image.width(),
                     image.height());
        const int effW = odd ? image.height() : image.width();
        const int effH = odd ? image.width() : image.height();
        const PixelRect rect = placeLayer(layer, isBase, effW, effH);
        const QRectF dst(rect.x * sx, rect.y * sy, rect.width * sx, rect.height * sy);

        if (drawBakedEffects(layer, isBase, t, horizontal, vertical, rect))
            return;

        if (outlineOn) {
            CoverStrokeParams stroke;
            stroke.type = layer.cutoutStrokeType;
            stroke.size = layer.cutoutStrokeSize;
            stroke.distance = layer.cutoutStrokeDistance;
            stroke.color = layer.cutoutStrokeColor;
            stroke.feather = layer.cutoutFeather;
            stroke.expand = layer.cutoutExpand;
            stroke.canvasWidth = float(cw);
            stroke.destWidth = float(rect.width);
            if (stroke.type > 0 && stroke.canvasWidth > 0 && stroke.destWidth > 0)
                image = applyCoverStrokeCpu(image, matte, stroke);
        }

        const double freeRotation = layer.transform.rotationDeg;
        const double d = q * 90.0 + freeRotation;
        if (layer.isMosaic || layer.isMagnifier) {
            // Effect items work on what lies below them, straight in the canvas.
            painter.end();
            if (layer.isMosaic) {
                const MosaicModel mosaic{layer.mosaic.type, layer.mosaic.size,
                                         MosaicMask{layer.mosaic.maskUuid, layer.mosaic.maskSvgContent,
                                                    layer.mosaic.maskWidth, layer.mosaic.maskHeight}};
                applyCoverMosaicCpu(canvas, dst.toAlignedRect(), mosaic, layer.opacity);
            } else {
                applyCoverMagnifierCpu(canvas, dst.toAlignedRect(), layer.magnifier, layer.opacity, float(d));
            }
            restartPainter();
            return;
        }

        if (layer.mask.type != kMaskTypeNone)
            image = applyCoverMaskCpu(image, layer.mask, rect.width, rect.height);
        if (!layer.mockupUnderlayPath.empty() || !layer.mockupOverlayPath.empty())
            image = decorate(image, loadMockupDecoration(layer.mockupUnderlayPath),
                             loadMockupDecoration(layer.mockupOverlayPath));
        if (isBase)
            drawLayerBackground(painter, layer.background, canvas.size(), image);

        painter.setOpacity(layer.opacity);
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const bool rotate = std::fabs(d) > kNoRotationDeg;
        QSizeF local = dst.size();
        if (odd && freeRotation == 0.0)
            local.transpose();
        const QRectF localRect(-local.width() / 2, -local.height() / 2, local.width(), local.height());
        if (isBase || !coverBlendNeedsCpu(layer.blendMode)) {
            painter.setCompositionMode(isBase ? QPainter::CompositionMode_SourceOver
                                              : coverCompositionMode(layer.blendMode));
            if (!rotate) {
                painter.drawImage(dst, image);
            } else {
                painter.save();
                painter.translate(dst.center());
                painter.rotate(d);
                painter.drawImage(localRect, image);
                painter.restore();
            }
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            // The component modes read the canvas below: the layer is painted
            // alone at its opacity first, then blended in.
            QImage alone(std::max(1, int(std::ceil(dst.width()))), std::max(1, int(std::ceil(dst.height()))),
                         QImage::Format_ARGB32_Premultiplied);
            alone.fill(Qt::transparent);
            QPainter p(&alone);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setOpacity(layer.opacity);
            if (!rotate) {
                p.drawImage(QRectF(QPointF(0, 0), QSizeF(alone.size())), image);
            } else {
                p.translate(alone.width() / 2.0, alone.height() / 2.0);
                p.rotate(d);
                p.drawImage(localRect, image);
            }
            p.end();
            blendComponentsOntoCanvas(painter, canvas, dst, alone, layer.blendMode);
        }

        if (layer.borderWidth > 0) {
            painter.setOpacity(1.0);
            const double k = layer.borderWidth * sx;
            painter.setPen(QPen(argbColor(layer.borderColor), k, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(dst.adjusted(k / 2, k / 2, -k / 2, -k / 2));
        }
    }

    // Underlay, layer and overlay, each stretched to the layer's size.
    static QImage decorate(const QImage &image, const QImage &under, const QImage &over) {
        QImage decorated(image.size(), QImage::Format_ARGB32_Premultiplied);
        decorated.fill(Qt::transparent);
        QPainter p(&decorated);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect full(QPoint(0, 0), image.size());
        if (!under.isNull())
            p.drawImage(full, under);
        p.drawImage(full, image);
        if (!over.isNull())
            p.drawImage(full, over);
        p.end();
        return decorated;
    }
};
} // namespace

void blendComponentsOntoCanvas(QPainter &painter, QImage &canvas, const QRectF &rect, const QImage &image,
                               int blendMode) {
    painter.end();
    applyCoverBlendCpu(canvas, rect, image, blendMode);
    painter.begin(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QPainter::CompositionMode coverCompositionMode(int blendMode) {
    static const QPainter::CompositionMode modes[] = {
        QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Darken,
        QPainter::CompositionMode_Multiply,   QPainter::CompositionMode_ColorBurn,
        QPainter::CompositionMode_Lighten,    QPainter::CompositionMode_Screen,
        QPainter::CompositionMode_ColorDodge, QPainter::CompositionMode_Overlay,
        QPainter::CompositionMode_SoftLight,  QPainter::CompositionMode_HardLight,
        QPainter::CompositionMode_Difference, QPainter::CompositionMode_Exclusion};
    if (blendMode < 0 || blendMode >= int(std::size(modes)))
        return QPainter::CompositionMode_SourceOver;
    return modes[blendMode];
}

QImage blurByDownscale(const QImage &image, double factor) {
    if (factor <= 1.0 || image.isNull())
        return image;
    const QSize original = image.size();
    const QSize small(std::max(1, int(std::lround(original.width() / factor))),
                      std::max(1, int(std::lround(original.height() / factor))));
    return image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(original, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage composeCoverFrame(const CompositionFrame &frame, int canvasWidth, int canvasHeight, int width, int height,
                         const CoverServices &services) {
    if (width <= 0 || height <= 0)
        return {};
    const std::vector<const CompositionLayer *> visual = frame.visibleLayers();
    if (visual.empty())
        return {};
    const int cw = std::max(1, canvasWidth), ch = std::max(1, canvasHeight);
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Composer composer{canvas, painter, services, frame.timeUs, cw, ch, double(width) / cw, double(height) / ch};

    std::vector<const CompositionLayer *> videos, photos, texts;
    for (const CompositionLayer *layer : visual) {
        if (layer->kind == kLayerKindVideo)
            videos.push_back(layer);
        else if (layer->kind == kLayerKindPhoto)
            photos.push_back(layer);
        else if (layer->kind == kLayerKindText)
            texts.push_back(layer);
    }
    const CompositionLayer *base = nullptr;
    const bool photoIsCanvasBase = !photos.empty() && photos.front()->isMainTrackPhoto;
    if (photoIsCanvasBase) {
        base = photos.front();
        composer.drawLayer(*base, false);
    } else if (!videos.empty() && videos.front()->zOrder == 0) {
        base = videos.front();
        composer.drawLayer(*base, true);
    }
    SPDLOG_DEBUG("[composeCover] tUs={} videoLys={} photoLys={} photoIsCanvasBase={}", frame.timeUs, videos.size(),
                 photos.size(), photoIsCanvasBase);
    // Videos before photos, so that equal lane orders keep that order.
    std::vector<const CompositionLayer *> rest;
    for (const auto *list : {&videos, &photos})
        for (const CompositionLayer *layer : *list)
            if (layer != base)
                rest.push_back(layer);
    std::stable_sort(rest.begin(), rest.end(),
                     [](const CompositionLayer *a, const CompositionLayer *b) { return a->zOrder < b->zOrder; });
    for (const CompositionLayer *layer : rest)
        composer.drawLayer(*layer, false);
    drawCoverTexts(painter, canvas, texts, {frame.timeUs, cw, ch, composer.sx, composer.sy});
    painter.end();
    return canvas;
}

} // namespace jx::cover
