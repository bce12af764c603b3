#pragma once
// Where an overlay clip lands on a canvas, for deciding whether a new canvas
// cuts it off. These are the least forms of the compositor's placement
// helpers that the canvas change needs: the clip's base rectangle by scale
// mode and the rectangle its transform places that base at.

#include <QRect>

#include "project/VideoSlice.h"

namespace jx::canvasfit {

// The content (contentW x contentH) centred in rect, covering it for scale
// mode 1001 (fill) and fitting inside it otherwise; sides at least 1.
QRect scaleModeRect(const QRect &rect, int contentW, int contentH, int scaleMode);

// The rectangle the transform places base at on the canvas: scale about the
// anchor point, position relative to the canvas centre, offsets in units of
// canvas width / 375. The identity transform returns base; sides at least 1.
// Rotation is not applied.
QRect applyTransformToRect(const QRect &canvas, const QRect &base, const TransformModel &t);

// Bounds of an overlay slice on a canvas of that size: the base is the scale
// mode rectangle of its picture when its base-rectangle version is 2 or more
// and its picture size is known, else the whole canvas.
QRect overlayBoundsOnCanvas(const VideoSlice &slice, int canvasW, int canvasH);

// The transform that fits an overlay clip on any canvas (rotation kept).
TransformModel fitTransformKeepingRotation(const TransformModel &t);

} // namespace jx::canvasfit
