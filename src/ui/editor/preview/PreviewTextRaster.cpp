#include "ui/editor/preview/PreviewTextRaster.h"

#include <algorithm>

#include "project/CompositionLayer.h"

namespace jx {

TextRaster PreviewTextRaster::composeTemplate(const CompositionLayer &layer, int canvasWidth, int canvasHeight,
                                              int64_t localUs, const tpl::TemplateImageLoader &imageLoader) {
    TextRaster out;
    const auto composed = templates_.compose(layer.titleTemplateMd5, canvasWidth, canvasHeight, std::max<int64_t>(0, localUs),
                                             imageLoader, layer.titleTemplateTexts, layer.titleTemplateJSON);
    if (!composed || !composed->image.isValid()) return out;
    // The image lives as long as its composition does; no content key, as a
    // composed template is drawn from its pixels, never from a pooled texture.
    out.image = std::shared_ptr<const RgbaPremulImage>(composed, &composed->image);
    return out;
}

std::vector<tpl::TitleFieldRect> PreviewTextRaster::templateFieldRects(const CompositionLayer &layer, int canvasWidth,
                                                                       int canvasHeight) {
    return templates_.titleFieldRects(layer.titleTemplateMd5, layer.titleTemplateJSON, canvasWidth, canvasHeight,
                                      layer.titleTemplateTexts);
}

} // namespace jx
