// The preview view model's edits of a selected text: scaling from a corner,
// the wrapping width from a side, and a transform that follows a grid cell.
// A text is placed by its style's anchor until its transform is engaged
// (moved or offset), then by the transform; every write here puts the text
// where the placement the renderer draws with will show it.

#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <cmath>

#include <QVariantMap>

#include "project/CompositionLayer.h"
#include "ui/editor/preview/PreviewOverlayAssembly.h"
#include "ui/editor/preview/PreviewTextRaster.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {

namespace {

// The text layer of uuid at the playhead, copied; false when there is none.
bool textLayerAt(EditorSession *session, const QString &uuid, CompositionLayer *out) {
    const std::string id = uuid.toStdString();
    const CompositionFrame frame = session->compositionFrameAtUs(session->playheadUs());
    for (const CompositionLayer &l : frame.layers)
        if (l.sliceUuid == id) {
            if (l.kind != kLayerKindText) return false;
            *out = l;
            return true;
        }
    return false;
}

} // namespace

void PreviewViewModel::commitTextScale(const QString &id, const ResizeBase &base, double k, QPointF centre) {
    const QSize c = canvasSize();
    CompositionLayer text;
    if (c.width() <= 0 || c.height() <= 0 || !textLayerAt(session_, id, &text)) return;
    double scale = k * base.scale;
    if (!std::isfinite(scale) || scale <= 0.0) scale = base.scale;
    scale = std::min(scale, double(std::max(c.width(), c.height())));
    const TextRaster raster = textRaster()->rasterize(text, c.width());
    if (!raster.image || !raster.image->isValid()) return;
    text.transform.scale = scale;
    const bool engaged = textTransformEngaged(text.transform);
    const QPointF pos =
        textPositionForCentre(text, raster.image->width, raster.image->height, c.width(), c.height(), centre, engaged);
    EffectsController *fx = session_->effects();
    const QVariantMap t = fx->sliceTransform(id);
    const double rotation = t.value(QStringLiteral("rotationDeg"), 0.0).toDouble();
    SPDLOG_DEBUG("commitResizeToPreviewPxRect[text/corner]: uuid={} scale {:.3f}->{:.3f}", id.toStdString(),
                 base.scale, scale);
    if (engaged) {
        fx->setSliceTransform(id, pos.x(), pos.y(), scale, rotation, sanitised(t, "scaleX"), sanitised(t, "scaleY"));
        return;
    }
    fx->setSliceTransform(id, t.value(QStringLiteral("posXNorm"), 0.5).toDouble(),
                          t.value(QStringLiteral("posYNorm"), 0.5).toDouble(), scale, rotation, sanitised(t, "scaleX"),
                          sanitised(t, "scaleY"));
    fx->setSubtitlePosition(id, pos.x(), pos.y());
}

void PreviewViewModel::resizeSubtitleWidth(const QString &id, double wPx, double cx) {
    const QSize c = canvasSize();
    CompositionLayer text;
    if (c.width() <= 0 || c.height() <= 0 || !textLayerAt(session_, id, &text)) return;
    EffectsController *fx = session_->effects();
    SubtitleTextStyle style = fx->subtitleTextStyle(id);
    const QVariantMap t = fx->sliceTransform(id);
    const double s = std::max(t.value(QStringLiteral("scale"), 1.0).toDouble(), 0.01);
    const double W = std::max(c.width(), 1);
    const double u = W / 375.0;
    // The background box around the text is not part of the wrapping width.
    const double inner = wPx - 2.0 * (std::fabs(style.backgroundOffsetX) * u * s +
                                      u * style.backgroundPaddingX * (style.fontPointSize / 20.0) * s);
    double widthNorm = std::clamp(std::max(inner, 1.0) / (W * s), 0.01, 1.0);
    if (!std::isfinite(widthNorm)) widthNorm = style.widthNorm;
    if (style.widthBehavior != 1 || std::fabs(widthNorm - style.widthNorm) >= 1e-4) {
        SPDLOG_INFO("commitResizeToPreviewPxRect[text/side]: uuid={} widthNorm {:.4f}->{:.4f} behavior {}->1",
                    id.toStdString(), style.widthNorm, widthNorm, style.widthBehavior);
        style.widthBehavior = 1;
        style.widthNorm = widthNorm;
        fx->setSubtitleStyle(id, style);
    }
    // The box stays centred where the pointer put it; its anchor edge stays.
    static_cast<SubtitleTextStyle &>(text).widthBehavior = 1;
    static_cast<SubtitleTextStyle &>(text).widthNorm = widthNorm;
    const TextRaster raster = textRaster()->rasterize(text, c.width());
    if (!raster.image || !raster.image->isValid()) return;
    const bool engaged = textTransformEngaged(text.transform);
    const QPointF pos = textPositionForCentre(text, raster.image->width, raster.image->height, c.width(), c.height(),
                                              QPointF(cx * c.width(), 0.0), engaged);
    if (engaged)
        setSlicePositionOnly(id, pos.x(), t.value(QStringLiteral("posYNorm"), 0.5).toDouble());
    else
        fx->setSubtitlePosition(id, pos.x(), text.posYNorm);
}

void PreviewViewModel::syncGridTransform() try {
    if (!session_ || !session_->effects()) return;
    const QString id = session_->selectedClipId();
    const QSize c = canvasSize();
    CompositionLayer text;
    if (id.isEmpty() || c.width() <= 0 || c.height() <= 0 || !textLayerAt(session_, id, &text)) return;
    if (!textTransformEngaged(text.transform)) return;  // the style alone places it
    const TextRaster raster = textRaster()->rasterize(text, c.width());
    if (!raster.image || !raster.image->isValid()) return;
    // Where the style's cell puts the text, at its current scale and turn.
    CompositionLayer byStyle = text;
    byStyle.transform = TransformModel{};
    byStyle.transform.scale = text.transform.scale;
    byStyle.transform.rotationDeg = text.transform.rotationDeg;
    const PixelRect cell = placeText(byStyle, raster.image->width, raster.image->height, c.width(), c.height()).frame;
    const QPointF centre(cell.x + cell.width / 2.0, cell.y + cell.height / 2.0);
    const QPointF pos =
        textPositionForCentre(text, raster.image->width, raster.image->height, c.width(), c.height(), centre, true);
    setSlicePositionOnly(id, pos.x(), pos.y());
} catch (...) {
    reportEntryFailure("PreviewViewModel::syncGridTransform");
}

} // namespace jx
