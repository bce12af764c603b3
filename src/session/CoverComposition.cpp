#include "session/CoverComposition.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "project/CompositionLayer.h"
#include "project/EffectStates.h"
#include "render/LayerGeometry.h"
#include "session/CoverFrames.h"
#include "utils/Log.h"

namespace jx::cover {

namespace {
constexpr int kScaleModeFit = 1000;
constexpr int kComponentBlendFirst = 12;
constexpr int kComponentBlendLast = 15;
constexpr double kNoRotationDeg = 0.5;

QColor argbColor(uint32_t argb) {
    return QColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int((argb >> 24) & 0xFF));
}

QImage loadMockupDecoration(const std::string &path) {
    if (path.empty())
        return {};
    const QImage image(QString::fromStdString(path));
    if (image.isNull())
        SPDLOG_WARN("cover: mockup decoration '{}' failed to load", path);
    return image;
}

// The axis-aligned box around rect turned by degrees about its centre.
PixelRect rotatedBoundingRect(const PixelRect &rect, double degrees) {
    const double rad = degrees * M_PI / 180.0;
    const double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    const double w = rect.width * c + rect.height * s, h = rect.width * s + rect.height * c;
    const double cx = rect.x + rect.width / 2.0, cy = rect.y + rect.height / 2.0;
    return {int32_t(std::lround(cx - w / 2)), int32_t(std::lround(cy - h / 2)), int32_t(std::lround(w)),
            int32_t(std::lround(h))};
}

void drawLayerBackground(QPainter &painter, const LayerBackground &background, const QSize &out,
                         const QImage &layerImage) {
    painter.setOpacity(1.0);
    const QRect whole(QPoint(0, 0), out);
    switch (static_cast<BackgroundType>(background.type)) {
    case BackgroundType::SolidColor:
        painter.fillRect(whole, argbColor(background.color));
        break;
    case BackgroundType::Blur:
    case BackgroundType::LiveFrame: {
        const QImage stretched = layerImage.scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(whole, blurByDownscale(stretched, std::max(background.blurRadius * 0.25, 4.0))
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        break;
    }
    case BackgroundType::Image: {
        if (background.imagePath.empty())
            break;
        const QImage image(QString::fromStdString(background.imagePath));
        if (!image.isNull())
            painter.drawImage(whole, image.scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                         .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        break;
    }
    default: // gradients join with the gradient table
        break;
    }
}

struct Composer {
    QImage &canvas;
    QPainter &painter;
    int64_t timeUs;
    int cw, ch;
    double sx, sy;
    int photoCounter = 0;
    int videoCounter = 0;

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
        const int q = ((layer.rotation % 4) + 4) % 4;
        const bool odd = q % 2 == 1;
        const bool horizontal = odd ? layer.isFlip : layer.isMirror;
        const bool vertical = odd ? layer.isMirror : layer.isFlip;
        if (horizontal || vertical)
            image = image.mirrored(horizontal, vertical);
        if (layer.blur.type > 0 && layer.blur.radius >= 1.0)
            image = blurByDownscale(image, std::max(layer.blur.radius / 6.0, 2.0));
        SPDLOG_DEBUG("[composeCover] drawing layer kind={} isBase={} src={}x{}", layer.kind, isBase, image.width(),
                     image.height());
        const int effW = odd ? image.height() : image.width();
        const int effH = odd ? image.width() : image.height();

        const PixelRect canvasRect{0, 0, cw, ch};
        PixelRect rect;
        if (isBase) {
            const PixelRect autoRect = layer.scaleMode == kScaleModeFit ? fitSizeInRect(canvasRect, effW, effH)
                                                                        : fillSizeInRect(canvasRect, effW, effH);
            rect = applyTransformToRect(canvasRect, autoRect, layer.transform);
        } else if (layer.kind == kLayerKindPhoto) {
            const double aspect = effW > 0 && effH > 0 ? double(effW) / effH : 0.0;
            PixelRect base;
            if (layer.isMainTrackPhoto || layer.transform.pipBaseRectVersion <= 1 || effW <= 0 || effH <= 0)
                base = defaultOverlayRect(layer.isMainTrackPhoto, layer.scaleMode, cw, ch, aspect, &photoCounter);
            else
                base = scaleModeRect(canvasRect, effW, effH, layer.scaleMode);
            rect = applyTransformToRect(canvasRect, base, layer.transform);
            if (!layer.isMosaic && !layer.isMagnifier)
                rect = scaleModeRectForAspect(rect, layer.scaleMode, aspect);
        } else {
            PixelRect base;
            if (layer.transform.pipBaseRectVersion < 2 || effW <= 0 || effH <= 0) {
                base = cornerSquareRect(canvasRect, videoCounter++);
                if (effW > 0 && effH > 0)
                    base = fitSizeInRect(base, effW, effH);
            } else {
                base = scaleModeRect(canvasRect, effW, effH, layer.scaleMode);
            }
            rect = applyTransformToRect(canvasRect, base, layer.transform);
        }
        const double freeRotation = layer.transform.rotationDeg;
        const double totalRotation = layer.animationState.rotationDeg + freeRotation;
        if (totalRotation != 0.0)
            rect = rotatedBoundingRect(rect, totalRotation);
        const QRectF dst(rect.x * sx, rect.y * sy, rect.width * sx, rect.height * sy);

        if (!layer.mockupUnderlayPath.empty() || !layer.mockupOverlayPath.empty()) {
            const QImage under = loadMockupDecoration(layer.mockupUnderlayPath);
            const QImage over = loadMockupDecoration(layer.mockupOverlayPath);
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
            image = decorated;
        }
        if (isBase)
            drawLayerBackground(painter, layer.background, canvas.size(), image);

        painter.setOpacity(layer.opacity);
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const double d = q * 90.0 + freeRotation;
        const bool rotate = std::fabs(d) > kNoRotationDeg;
        QSizeF local = dst.size();
        if (odd && freeRotation == 0.0)
            local.transpose();
        painter.setCompositionMode(isBase ? QPainter::CompositionMode_SourceOver
                                          : coverCompositionMode(layer.blendMode));
        if (!rotate) {
            painter.drawImage(dst, image);
        } else {
            painter.save();
            painter.translate(dst.center());
            painter.rotate(d);
            painter.drawImage(QRectF(-local.width() / 2, -local.height() / 2, local.width(), local.height()), image);
            painter.restore();
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        if (layer.borderWidth > 0) {
            painter.setOpacity(1.0);
            const double k = layer.borderWidth * sx;
            QPen pen(argbColor(layer.borderColor), k, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(dst.adjusted(k / 2, k / 2, -k / 2, -k / 2));
        }
    }
};
} // namespace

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

QImage composeCoverFrame(const CompositionFrame &frame, int canvasWidth, int canvasHeight, int width, int height) {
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
    Composer composer{canvas, painter, frame.timeUs, cw, ch, double(width) / cw, double(height) / ch};

    std::vector<const CompositionLayer *> videos, photos;
    for (const CompositionLayer *layer : visual) {
        if (layer->kind == kLayerKindVideo)
            videos.push_back(layer);
        else if (layer->kind == kLayerKindPhoto)
            photos.push_back(layer);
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
    std::vector<const CompositionLayer *> rest;
    for (const auto *list : {&videos, &photos})
        for (const CompositionLayer *layer : *list)
            if (layer != base)
                rest.push_back(layer);
    std::stable_sort(rest.begin(), rest.end(),
                     [](const CompositionLayer *a, const CompositionLayer *b) { return a->zOrder < b->zOrder; });
    for (const CompositionLayer *layer : rest)
        composer.drawLayer(*layer, false);
    painter.end();
    return canvas;
}

} // namespace jx::cover
