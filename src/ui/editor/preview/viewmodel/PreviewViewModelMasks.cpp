// The preview view model's mask geometry: where a clip's mask centre, radius
// and shape lie in the preview item. Everything is measured in the clip's
// picture box before its turn, the box the renderer turns the picture in, so
// the outline drawn around a turned clip is no larger than the clip and a
// dragged handle stays under the pointer.

#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <cmath>

#include "project/EffectStates.h"
#include "render/GpuRasterPrimitive.h"
#include "render/LayerGeometry.h"
#include "render/MaskGeometry.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

bool PreviewViewModel::maskBoxInPreview(const QString &uuid, QRectF *box, double *rotationDeg) const {
    ClipPlacementPx p;
    if (!placeClip(uuid.toStdString(), &p) || p.picture.width() < 1 || p.picture.height() < 1) return false;
    const QSize c = canvasSize();
    if (previewItemSize_.width() <= 0 || previewItemSize_.height() <= 0) return false;
    *box = canvasRectToPreviewPx({p.picture.x(), p.picture.y(), p.picture.width(), p.picture.height()},
                                 previewItemSize_.width(), previewItemSize_.height(), c.width(), c.height());
    *rotationDeg = p.rotationDeg;
    return box->width() > 0 && box->height() > 0;
}

QPointF PreviewViewModel::maskCenterUvToPreviewPx(const QString &uuid, QPointF uv) const try {
    QRectF s;
    double turn = 0.0;
    if (!maskBoxInPreview(uuid, &s, &turn))
        return {previewItemSize_.width() * 0.5, previewItemSize_.height() * 0.5};
    return {s.x() + s.width() * uv.x(), s.y() + s.height() * uv.y()};
} catch (...) {
    reportEntryFailure("PreviewViewModel::maskCenterUvToPreviewPx");
    return {};
}

QPointF PreviewViewModel::previewPxToMaskCenterUv(const QString &uuid, QPointF p) const try {
    QRectF s;
    double turn = 0.0;
    if (!maskBoxInPreview(uuid, &s, &turn)) return {0.5, 0.5};
    const QPointF c = s.center();
    if (turn != 0.0) {
        // Back into the box's own axes, about the centre the view turns it by.
        const double b = -turn * 3.14159265358979323846 / 180.0;
        const double dx = p.x() - c.x(), dy = p.y() - c.y();
        p = {c.x() + dx * std::cos(b) - dy * std::sin(b), c.y() + dx * std::sin(b) + dy * std::cos(b)};
    }
    return {std::clamp((p.x() - s.x()) / s.width(), -0.5, 1.5), std::clamp((p.y() - s.y()) / s.height(), -0.5, 1.5)};
} catch (...) {
    reportEntryFailure("PreviewViewModel::previewPxToMaskCenterUv");
    return {};
}

double PreviewViewModel::maskRadiusPx(const QString &uuid, double maskRadius) const try {
    QRectF s;
    double turn = 0.0;
    if (!(maskRadius > 0.0) || !maskBoxInPreview(uuid, &s, &turn)) return 0.0;
    // A fraction of half the picture's diagonal, as the mask program measures it.
    return maskRadius * 0.5 * std::hypot(s.width(), s.height());
} catch (...) {
    reportEntryFailure("PreviewViewModel::maskRadiusPx");
    return {};
}

QPointF PreviewViewModel::maskShapeHalfExtentPx(const QString &uuid, double maskRadius, int maskType,
                                                double areaWidth, double areaHeight) const try {
    ClipPlacementPx p;
    QRectF s;
    double turn = 0.0;
    if (!maskBoxInPreview(uuid, &s, &turn) || !placeClip(uuid.toStdString(), &p)) return {0.0, 0.0};
    MaskModel mask;
    mask.type = maskType;
    mask.radius = maskRadius;
    mask.areaWidth = areaWidth;
    mask.areaHight = areaHeight;
    const auto f = maskHalfExtentPx(mask, p.picture.width(), p.picture.height(), p.picture.width(),
                                    p.picture.height());
    return {s.width() * f[0], s.height() * f[1]};
} catch (...) {
    reportEntryFailure("PreviewViewModel::maskShapeHalfExtentPx");
    return {};
}

QString PreviewViewModel::maskShapePathData(int maskType) const try {
    return QString::fromStdString(jx::maskShapePathData(maskType));
} catch (...) {
    reportEntryFailure("PreviewViewModel::maskShapePathData");
    return {};
}

QRectF PreviewViewModel::maskSliceRectPxForUuid(const QString &uuid) const try {
    QRectF s;
    double turn = 0.0;
    if (!maskBoxInPreview(uuid, &s, &turn)) return {};
    SPDLOG_TRACE("[MASKTRACE] maskSliceRectPxForUuid uuid={} rectPx=({:.2f},{:.2f},{:.2f}x{:.2f})",
                 uuid.toStdString(), s.x(), s.y(), s.width(), s.height());
    return s;
} catch (...) {
    reportEntryFailure("PreviewViewModel::maskSliceRectPxForUuid");
    return {};
}

} // namespace jx
