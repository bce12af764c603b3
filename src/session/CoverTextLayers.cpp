#include "session/CoverTextLayers.h"

#include <algorithm>
#include <cmath>

#include "export/ExportConfig.h"
#include "render/TextRasterizer.h"
#include "project/CompositionLayer.h"
#include "render/LayerGeometry.h"
#include "render/TitleTemplateCompositor.h"
#include "session/CoverBlendCpu.h"
#include "session/CoverComposition.h"
#include "utils/Log.h"

namespace jx::cover {

namespace {
// Canvas offsets of a text are counted in a 375-unit reference width.
constexpr double kOffsetReferenceWidth = 375.0;

// The text's rectangle on the canvas, or an empty one when it has no area.
PixelRect placeText(const CompositionLayer &layer, int rasterWidth, int rasterHeight, const CoverTextPlacement &at) {
    const int cw = at.canvasWidth, ch = at.canvasHeight;
    const double unit = cw / kOffsetReferenceWidth;
    PixelRect rect = textLayerRectPx(cw, ch, rasterWidth, rasterHeight, textAnchorOf(layer), 0, 0,
                                     -layer.offsetXBase375 * unit, -layer.offsetYBase375 * unit);
    // The transform's scale is already in the raster.
    TransformModel unscaled = layer.transform;
    unscaled.scale = 1.0;
    rect = applyTransformToRect(PixelRect{0, 0, cw, ch}, rect, unscaled);
    if (rect.width <= 0 || rect.height <= 0)
        return {};
    rect = alignSubtitleRectY(rect, layer.anchorBox, layer.posYNorm, ch, rasterHeight, -layer.offsetYBase375 * unit,
                              layer.anchorPointY01);
    const double rotation = layer.animationState.rotationDeg + layer.transform.rotationDeg;
    if (rotation != 0.0)
        rect = rotatedBoundingRect(rect, rotation);
    return transformLayerRect(rect, layer.animationState, cw, ch);
}

// A composed title template: centred on its style's normalised position, then
// moved, scaled and turned by its transform.
PixelRect placeTemplate(const CompositionLayer &layer, int imageWidth, int imageHeight, const CoverTextPlacement &at) {
    const int cw = at.canvasWidth, ch = at.canvasHeight;
    const PixelRect base{int(std::lround(cw * layer.posXNorm - imageWidth * 0.5)),
                         int(std::lround(ch * layer.posYNorm - imageHeight * 0.5)), imageWidth, imageHeight};
    PixelRect rect = applyTransformToRect(PixelRect{0, 0, cw, ch}, base, layer.transform);
    if (rect.width <= 0 || rect.height <= 0)
        return {};
    const double rotation = layer.animationState.rotationDeg + layer.transform.rotationDeg;
    if (rotation != 0.0)
        rect = rotatedBoundingRect(rect, rotation);
    return transformLayerRect(rect, layer.animationState, cw, ch);
}
} // namespace

void drawCoverTexts(QPainter &painter, QImage &canvas, const std::vector<const CompositionLayer *> &texts,
                    const CoverTextPlacement &at) {
    if (texts.empty())
        return;
    TextRasterizer rasterizer; // private to this picture: 64 rasters at most
    tpl::TitleTemplateCompositor templates(8);
    for (const CompositionLayer *layer : texts) {
        const RgbaPremulImage *source = nullptr;
        PixelRect rect;
        std::shared_ptr<const tpl::ComposedTemplateImage> composed;
        TextRaster text;
        if (!layer->titleTemplateMd5.empty()) {
            composed = templates.compose(layer->titleTemplateMd5, at.canvasWidth, at.canvasHeight,
                                         std::max<int64_t>(0, at.timeUs - layer->startUs), {},
                                         layer->titleTemplateTexts, layer->titleTemplateJSON);
            if (!composed || !composed->image.isValid()) {
                SPDLOG_WARN("[composeCover] title template '{}' could not be composed", layer->titleTemplateMd5);
                continue;
            }
            source = &composed->image;
            rect = placeTemplate(*layer, source->width, source->height, at);
        } else if (!layer->titleTemplateJSON.empty()) {
            continue;
        } else {
            const double s = std::isfinite(layer->transform.scale) && layer->transform.scale > 0.0
                                 ? layer->transform.scale
                                 : 1.0;
            // Rasterised at the output's resolution, then measured in canvas px.
            const int rasterCanvas = std::max(1, int(std::lround(at.canvasWidth * s)));
            const int rasterWidth = std::max(1, int(std::lround(rasterCanvas * at.sx)));
            text = rasterizer.rasterize(*layer, rasterWidth);
            if (!text.image || !text.image->isValid())
                continue;
            const RgbaPremulImage &raster = *text.image;
            const double toCanvas = double(rasterCanvas) / rasterWidth;
            rect = placeText(*layer, std::max(1, int(std::lround(raster.width * toCanvas))),
                             std::max(1, int(std::lround(raster.height * toCanvas))), at);
            source = &raster;
        }
        if (rect.width <= 0 || rect.height <= 0)
            continue;
        const RgbaPremulImage &raster = *source;
        const QRectF dst(rect.x * at.sx, rect.y * at.sy, rect.width * at.sx, rect.height * at.sy);
        QImage image = QImage(raster.bytes.data(), raster.width, raster.height, raster.width * 4,
                              QImage::Format_RGBA8888_Premultiplied)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (coverBlendNeedsCpu(layer->blendMode)) {
            if (layer->opacity < 1.0f) {
                QPainter fade(&image);
                fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                fade.fillRect(image.rect(), QColor(0, 0, 0, std::clamp(int(std::lround(layer->opacity * 255.0f)), 0, 255)));
            }
            blendComponentsOntoCanvas(painter, canvas, dst, image, layer->blendMode);
        } else {
            painter.setOpacity(layer->opacity);
            painter.setCompositionMode(coverCompositionMode(layer->blendMode));
            painter.drawImage(dst, image);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    painter.setOpacity(1.0);
}

} // namespace jx::cover
