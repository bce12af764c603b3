#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QVariantMap>

#include "project/CompositionLayer.h"
#include "render/Compositor.h"
#include "render/LayerGeometry.h"
#include "ui/editor/preview/PreviewOverlayAssembly.h"
#include "ui/editor/preview/PreviewTextRaster.h"
#include "ui/editor/preview/SliceUvMapping.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {

namespace {

// One placed clip of the frame at the playhead.
struct PlacedClip {
    const CompositionLayer *layer = nullptr;
    PixelRect rect;    // axis-aligned bounds, border included
    PixelRect frame;   // the clip's own box, border included, before the turn
    PixelRect picture; // the same box without the border
    double rotationDeg = 0.0;
    bool isBase = false;
};

PixelRect grown(PixelRect r, int b) { return b > 0 ? PixelRect{r.x - b, r.y - b, r.width + 2 * b, r.height + 2 * b} : r; }

// Every visible video, photo and plain text of the frame, placed by the
// renderer's own rules (media sizes stand in for decoded ones: only their
// shape matters) and grown by the border the compositor draws around it.
std::vector<PlacedClip> placeClips(const CompositionFrame &frame, int W, int H, PreviewTextRaster *texts) {
    std::vector<PlacedClip> out;
    int overlayIndex = 0, photoCascade = 0;
    for (const CompositionLayer *l : frame.visibleLayers()) {
        if (!l) continue;
        PlacedClip clip;
        clip.layer = l;
        PlacedRect placed;
        if (l->kind == kLayerKindVideo && l->zOrder == 0) {
            placed = placeMainVideo(*l, 0, 0, W, H);
            clip.isBase = true;
        } else if (l->kind == kLayerKindVideo) {
            placed = placeOverlayVideo(*l, 0, 0, W, H, overlayIndex++);
        } else if (l->kind == kLayerKindPhoto) {
            placed = placePhoto(*l, 0, 0, W, H, &photoCascade);
            clip.isBase = l->isMainTrackPhoto;
        } else if (l->kind == kLayerKindText && texts && !l->titleTemplateMd5.empty()) {
            const TextRaster composed =
                texts->composeTemplate(*l, W, H, frame.timeUs - l->startUs);
            if (!composed.image || !composed.image->isValid()) continue;
            placed = placeTemplate(*l, composed.image->width, composed.image->height, W, H);
        } else if (l->kind == kLayerKindText && texts && !l->text.empty() && l->titleTemplateJSON.empty()) {
            const TextRaster raster = texts->rasterize(*l, W);
            if (!raster.image || !raster.image->isValid()) continue;
            placed = placeText(*l, raster.image->width, raster.image->height, W, H);
        } else {
            continue;
        }
        const int b = l->kind == kLayerKindText ? 0 : borderThicknessPx(l->borderWidth, placed.frame.width,
                                                                         placed.frame.height);
        clip.picture = placed.frame;
        clip.frame = grown(placed.frame, b);
        clip.rotationDeg = std::isfinite(placed.rotation) ? placed.rotation : 0.0;
        clip.rect = clip.rotationDeg != 0.0 ? rotatedBoundingRect(clip.frame, clip.rotationDeg) : clip.frame;
        out.push_back(clip);
    }
    return out;
}

// True when (x, y) lies in the clip's frame as it is turned on the canvas.
bool hits(const PlacedClip &clip, double x, double y) {
    const PixelRect &r = clip.frame;
    if (r.width <= 0 || r.height <= 0) return false;
    if (clip.rotationDeg != 0.0) {
        // Turn the point back about the frame's centre into the frame's own axes.
        const double a = -clip.rotationDeg * 3.14159265358979323846 / 180.0;
        const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
        const double dx = x - cx, dy = y - cy;
        x = cx + dx * std::cos(a) - dy * std::sin(a);
        y = cy + dx * std::sin(a) + dy * std::cos(a);
    }
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

} // namespace

PreviewViewModel::PreviewViewModel(EditorSession *session, QObject *parent) : QObject(parent), session_(session) {
    if (!session_) {
        SPDLOG_WARN("PreviewViewModel: constructed with null session");
        return;
    }
    connect(session_, &EditorSession::playheadMsChanged, this, &PreviewViewModel::frameAvailable);
    connect(session_, &EditorSession::previewFrameSourceChanged, this, &PreviewViewModel::frameAvailable);
    connect(session_, &EditorSession::selectedClipIdChanged, this, &PreviewViewModel::selectedOverlayRectPxChanged);
    connect(session_, &EditorSession::previewSelectionFrameVisibleChanged, this,
            &PreviewViewModel::selectedOverlayRectPxChanged);
    const auto selectionAndFrame = [this] {
        Q_EMIT selectedOverlayRectPxChanged();
        Q_EMIT frameAvailable();
    };
    connect(session_, &EditorSession::compositionSnapshotRebuilt, this, selectionAndFrame);
    connect(session_, &EditorSession::clipChanged, this, selectionAndFrame);
    connect(session_, &EditorSession::clipInserted, this, selectionAndFrame);
    connect(session_, &EditorSession::subtitlesChanged, this, selectionAndFrame);
    connect(session_, &EditorSession::projectChanged, this, &PreviewViewModel::canvasSizeChanged);
    connect(session_, &EditorSession::projectCanvasSizeChanged, this, &PreviewViewModel::canvasSizeChanged);
    connect(session_, &EditorSession::projectChanged, this, &PreviewViewModel::selectedOverlayRectPxChanged);
    connect(session_, &EditorSession::playheadMsChanged, this, &PreviewViewModel::selectedOverlayRectPxChanged);
    // Playback moves the picture too; the transport flips this at start and stop.
    connect(session_, &EditorSession::playingChanged, this, &PreviewViewModel::frameAvailable);
    SPDLOG_INFO("PreviewViewModel: connected playheadMsChanged -> frameAvailable");
}

PreviewViewModel::~PreviewViewModel() = default;

void PreviewViewModel::setPreviewItemSize(QSize size) {
    if (size.width() == previewItemSize_.width() && size.height() == previewItemSize_.height()) return;
    previewItemSize_ = size;
    SPDLOG_TRACE("[{}] previewItemSize={}x{}", "setPreviewItemSize", size.width(), size.height());
    Q_EMIT previewItemSizeChanged();
    Q_EMIT selectedOverlayRectPxChanged();
}

QSize PreviewViewModel::canvasSize() const {
    if (session_ && session_->hasProject()) return session_->projectCanvasSize();
    return {1920, 1080};
}

QString PreviewViewModel::selectedClipId() const { return session_ ? session_->selectedClipId() : QString(); }

bool PreviewViewModel::previewSelectionFrameVisible() const {
    return session_ && session_->previewSelectionFrameVisible();
}

void PreviewViewModel::setEditingTextSliceUuid(const QString &uuid) {
    if (uuid == editingTextSliceUuid_) return;
    editingTextSliceUuid_ = uuid;
    Q_EMIT editingTextSliceUuidChanged();
    Q_EMIT frameAvailable();
}

void PreviewViewModel::setHasGlsl420(bool on) {
    if (on == hasGlsl420_) return;
    hasGlsl420_ = on;
    Q_EMIT hasGlsl420Changed();
}

void PreviewViewModel::setGlUnsupported(bool on) {
    if (on == glUnsupported_) return;
    glUnsupported_ = on;
    Q_EMIT glUnsupportedChanged();
}

bool PreviewViewModel::clipCanvasRect(const std::string &uuid, QRect *out, int *kind, bool *mosaic) const {
    ClipPlacementPx p;
    if (!placeClip(uuid, &p)) return false;
    *out = p.bounds;
    if (kind) *kind = p.kind;
    if (mosaic) *mosaic = p.mosaic;
    return true;
}

bool PreviewViewModel::placeClip(const std::string &uuid, ClipPlacementPx *out) const {
    if (!session_ || uuid.empty()) return false;
    const QSize c = canvasSize();
    if (c.width() <= 0 || c.height() <= 0) return false;
    const CompositionFrame frame = session_->compositionFrameAtUs(session_->playheadUs());
    for (const PlacedClip &clip : placeClips(frame, c.width(), c.height(), textRaster())) {
        if (clip.layer->sliceUuid != uuid) continue;
        out->bounds = QRect(clip.rect.x, clip.rect.y, clip.rect.width, clip.rect.height);
        out->frame = QRect(clip.frame.x, clip.frame.y, clip.frame.width, clip.frame.height);
        out->picture = QRect(clip.picture.x, clip.picture.y, clip.picture.width, clip.picture.height);
        out->rotationDeg = clip.rotationDeg;
        out->kind = clip.layer->kind;
        out->mosaic = clip.layer->isMosaic;
        out->quarterTurns = ((clip.layer->rotation % 4) + 4) % 4;
        return true;
    }
    return false;
}

PreviewTextRaster *PreviewViewModel::textRaster() const {
    if (!textRaster_) textRaster_ = std::make_unique<PreviewTextRaster>();
    return textRaster_.get();
}

QRectF PreviewViewModel::selectedOverlayRectCanvasPx() const {
    ClipPlacementPx p;
    if (!session_ || !placeClip(session_->selectedClipId().toStdString(), &p)) return {};
    return QRectF(p.frame);
}

QRectF PreviewViewModel::selectedOverlayRectPx() const {
    ClipPlacementPx p;
    if (!session_ || !placeClip(session_->selectedClipId().toStdString(), &p)) return {};
    if (previewItemSize_.width() <= 0 || previewItemSize_.height() <= 0) return {};
    const QSize c = canvasSize();
    return canvasRectToPreviewPx({p.frame.x(), p.frame.y(), p.frame.width(), p.frame.height()},
                                 previewItemSize_.width(), previewItemSize_.height(), c.width(), c.height());
}

int PreviewViewModel::selectedSliceKindInt() const {
    if (!session_) return -1;
    const std::string id = session_->selectedClipId().toStdString();
    if (id.empty()) return -1;
    const CompositionFrame frame = session_->compositionFrameAtUs(session_->playheadUs());
    for (const CompositionLayer &l : frame.layers)
        if (l.sliceUuid == id) return l.kind;
    return -1;
}

bool PreviewViewModel::selectionIsTransformable() const {
    const int kind = selectedSliceKindInt();
    return kind == kLayerKindVideo || kind == kLayerKindPhoto || kind == kLayerKindText;
}

bool PreviewViewModel::isSelectedSliceMosaic() const {
    if (!session_) return false;
    const std::string id = session_->selectedClipId().toStdString();
    if (id.empty()) return false;
    const CompositionFrame frame = session_->compositionFrameAtUs(session_->playheadUs());
    for (const CompositionLayer &l : frame.layers)
        if (l.sliceUuid == id) return l.isMosaic;
    return false;
}

QString PreviewViewModel::clipIdAtPreviewPx(QPointF itemPx) const try {
    if (!session_) return {};
    const QSize c = canvasSize();
    const int iw = previewItemSize_.width(), ih = previewItemSize_.height();
    if (iw <= 0 || ih <= 0 || c.width() <= 0 || c.height() <= 0) return {};
    const QRectF shown = letterboxCanvasRect(iw, ih, c.width(), c.height());
    if (shown.width() <= 0 || shown.height() <= 0) return {};
    const double cx = (itemPx.x() - shown.x()) * c.width() / shown.width();
    const double cy = (itemPx.y() - shown.y()) * c.height() / shown.height();
    const CompositionFrame frame = session_->compositionFrameAtUs(session_->playheadUs());
    const auto clips = placeClips(frame, c.width(), c.height(), textRaster());
    // Overlays first, from the top down; main-track clips only where no overlay is.
    for (bool base : {false, true}) {
        for (auto it = clips.rbegin(); it != clips.rend(); ++it) {
            if (it->isBase != base || !hits(*it, cx, cy)) continue;
            SPDLOG_INFO("PreviewViewModel::clipIdAtPreviewPx: hit uuid={} (isBase={}) at canvasPx=({:.1f},{:.1f})",
                        it->layer->sliceUuid, base, cx, cy);
            return QString::fromStdString(it->layer->sliceUuid);
        }
    }
    return {};
} catch (...) {
    reportEntryFailure("PreviewViewModel::clipIdAtPreviewPx");
    return {};
}

bool PreviewViewModel::selectClipAtPreviewPx(QPointF itemPx) try {
    if (!session_) return false;
    const QString uuid = clipIdAtPreviewPx(itemPx);
    if (uuid.isEmpty()) return false;
    SPDLOG_INFO("PreviewViewModel::selectClipAtPreviewPx: select uuid={} (itemPx=({:.1f},{:.1f}))",
                uuid.toStdString(), itemPx.x(), itemPx.y());
    session_->setSelectedClipIdFromUserClick(uuid);
    session_->setTrimClipId(uuid);
    session_->notifyPreviewClipSelected(uuid);
    return true;
} catch (...) {
    reportEntryFailure("PreviewViewModel::selectClipAtPreviewPx");
    return {};
}

void PreviewViewModel::clearSelectionFromPreview() try {
    if (!session_) return;
    session_->onEmptyAreaClicked();
    session_->notifyPreviewClipSelected(QString());
} catch (...) {
    reportEntryFailure("PreviewViewModel::clearSelectionFromPreview");
}

QRectF PreviewViewModel::sliceRectPxForUuid(const QString &uuid) const try {
    QRect r;
    if (!clipCanvasRect(uuid.toStdString(), &r)) return {};
    const QSize c = canvasSize();
    return canvasRectToPreviewPx({r.x(), r.y(), r.width(), r.height()}, previewItemSize_.width(),
                                 previewItemSize_.height(), c.width(), c.height());
} catch (...) {
    reportEntryFailure("PreviewViewModel::sliceRectPxForUuid");
    return {};
}

bool PreviewViewModel::slicePlacementInPreview(const QString &uuid, QRectF *item, SlicePlacement *placement) const {
    ClipPlacementPx p;
    if (!placeClip(uuid.toStdString(), &p)) return false;
    const QSize c = canvasSize();
    *item = canvasRectToPreviewPx({p.bounds.x(), p.bounds.y(), p.bounds.width(), p.bounds.height()},
                                  previewItemSize_.width(), previewItemSize_.height(), c.width(), c.height());
    if (item->width() <= 0 || item->height() <= 0) return false;
    const CompositionFrame frame = session_->compositionFrameAtUs(session_->playheadUs());
    for (const CompositionLayer &l : frame.layers) {
        if (l.sliceUuid != uuid.toStdString()) continue;
        const bool odd = p.quarterTurns % 2 == 1;
        placement->canvasRect = QRectF(p.bounds);
        placement->flipH = odd ? l.isFlip : l.isMirror;
        placement->flipV = odd ? l.isMirror : l.isFlip;
        placement->rotationDeg = 90.0 * p.quarterTurns + p.rotationDeg;
        // The picture before any turn: the frame carries the quarter turns in its size.
        placement->contentWidth = odd ? p.frame.height() : p.frame.width();
        placement->contentHeight = odd ? p.frame.width() : p.frame.height();
        return true;
    }
    return false;
}

QPointF PreviewViewModel::sliceUvToPreviewPx(const QString &uuid, QPointF uv) const try {
    QRectF item;
    SlicePlacement p;
    if (!slicePlacementInPreview(uuid, &item, &p))
        return {previewItemSize_.width() * 0.5, previewItemSize_.height() * 0.5};
    return sliceUvToItemPx(item, uv);
} catch (...) {
    reportEntryFailure("PreviewViewModel::sliceUvToPreviewPx");
    return {};
}

QPointF PreviewViewModel::previewPxToSliceUv(const QString &uuid, QPointF itemPx) const try {
    QRectF item;
    SlicePlacement p;
    if (!slicePlacementInPreview(uuid, &item, &p)) return {0.5, 0.5};
    return itemPxToSliceUv(item, itemPx);
} catch (...) {
    reportEntryFailure("PreviewViewModel::previewPxToSliceUv");
    return {};
}

QPointF PreviewViewModel::sliceContentUvToPreviewPx(const QString &uuid, QPointF uv) const try {
    QRectF item;
    SlicePlacement p;
    if (!slicePlacementInPreview(uuid, &item, &p))
        return {previewItemSize_.width() * 0.5, previewItemSize_.height() * 0.5};
    return contentUvToItemPx(p, item, uv);
} catch (...) {
    reportEntryFailure("PreviewViewModel::sliceContentUvToPreviewPx");
    return {};
}

QPointF PreviewViewModel::previewPxToSliceContentUv(const QString &uuid, QPointF itemPx) const try {
    QRectF item;
    SlicePlacement p;
    if (!slicePlacementInPreview(uuid, &item, &p)) return {0.5, 0.5};
    return itemPxToContentUv(p, item, itemPx);
} catch (...) {
    reportEntryFailure("PreviewViewModel::previewPxToSliceContentUv");
    return {};
}

QVariantList PreviewViewModel::activeOverlayRectsCanvasPx() const try {
    QVariantList out;
    if (!session_) return out;
    const QSize c = canvasSize();
    if (c.width() <= 0 || c.height() <= 0) return out;
    const std::string selected = session_->selectedClipId().toStdString();
    const CompositionFrame frame = session_->compositionFrameAtUs(session_->playheadUs());
    for (const PlacedClip &clip : placeClips(frame, c.width(), c.height(), textRaster())) {
        const CompositionLayer &l = *clip.layer;
        if ((l.kind == kLayerKindVideo && l.zOrder == 0) || l.sliceUuid == selected) continue;
        if (clip.rect.width <= 0 || clip.rect.height <= 0) continue;
        out.append(QVariantMap{{QStringLiteral("x"), clip.rect.x},
                               {QStringLiteral("y"), clip.rect.y},
                               {QStringLiteral("w"), clip.rect.width},
                               {QStringLiteral("h"), clip.rect.height}});
    }
    return out;
} catch (...) {
    reportEntryFailure("PreviewViewModel::activeOverlayRectsCanvasPx");
    return {};
}

double PreviewViewModel::sanitised(const QVariantMap &m, const char *key) {
    const double v = m.value(QString::fromLatin1(key), 1.0).toDouble();
    return std::isfinite(v) && v > 0.0 ? v : 1.0;
}

void PreviewViewModel::setSlicePositionOnly(const QString &id, double x, double y) {
    const QVariantMap t = session_->effects()->sliceTransform(id);
    session_->effects()->setSliceTransform(id, x, y, sanitised(t, "scale"),
                                           t.value(QStringLiteral("rotationDeg"), 0.0).toDouble(),
                                           sanitised(t, "scaleX"), sanitised(t, "scaleY"));
}

void PreviewViewModel::commitMoveByPreviewPxCenter(QPointF itemPx) try {
    if (!session_ || !session_->effects()) return;
    const QString id = session_->selectedClipId();
    if (id.isEmpty()) return;
    const QPointF n = previewPxToCanvasNorm(itemPx);
    EffectsController *fx = session_->effects();
    const std::string uuid = id.toStdString();
    const CompositionFrame frame = session_->compositionFrameAtUs(session_->playheadUs());
    const CompositionLayer *text = nullptr;
    for (const CompositionLayer &l : frame.layers)
        if (l.sliceUuid == uuid) {
            if (l.kind == kLayerKindText) text = &l;
            break;
        }
    if (!text) {
        setSlicePositionOnly(id, n.x(), n.y());
        return;
    }
    // A text is placed by its style's anchor, or by its transform once that
    // is engaged: write the position that puts its frame's centre here.
    const QSize c = canvasSize();
    const TextRaster raster = textRaster()->rasterize(*text, c.width());
    if (!raster.image || !raster.image->isValid() || c.width() <= 0 || c.height() <= 0) return;
    const bool engaged = textTransformEngaged(text->transform);
    const QPointF pos = textPositionForCentre(*text, raster.image->width, raster.image->height, c.width(), c.height(),
                                              QPointF(n.x() * c.width(), n.y() * c.height()), engaged);
    if (engaged)
        setSlicePositionOnly(id, pos.x(), pos.y());
    else
        fx->setSubtitlePosition(id, pos.x(), pos.y());
} catch (...) {
    reportEntryFailure("PreviewViewModel::commitMoveByPreviewPxCenter");
}

void PreviewViewModel::beginTextResize() try {
    resizeBase_ = {};
    ClipPlacementPx p;
    if (!session_ || !session_->effects() || !placeClip(session_->selectedClipId().toStdString(), &p)) return;
    if (p.frame.width() <= 0 || p.frame.height() <= 0) return;
    const QVariantMap t = session_->effects()->sliceTransform(session_->selectedClipId());
    resizeBase_.uuid = session_->selectedClipId();
    resizeBase_.frame = p.frame;
    resizeBase_.scale = sanitised(t, "scale");
    resizeBase_.scaleX = sanitised(t, "scaleX");
    resizeBase_.scaleY = sanitised(t, "scaleY");
} catch (...) {
    reportEntryFailure("PreviewViewModel::beginTextResize");
}

void PreviewViewModel::endTextResize() try { resizeBase_ = {}; } catch (...) {
    reportEntryFailure("PreviewViewModel::endTextResize");
}

void PreviewViewModel::commitResizeToPreviewPxRect(QRectF rectPx, bool keepAspect) try {
    if (!session_ || !session_->effects()) return;
    const QString id = session_->selectedClipId();
    ClipPlacementPx placed;
    if (id.isEmpty() || !placeClip(id.toStdString(), &placed)) return;
    const QSize c = canvasSize();
    if (previewItemSize_.width() <= 0 || previewItemSize_.height() <= 0) return;
    const QPointF tl = previewPxToCanvasNorm(rectPx.topLeft()), br = previewPxToCanvasNorm(rectPx.bottomRight());
    const double wPx = std::max(1.0, (br.x() - tl.x()) * c.width());
    const double hPx = std::max(1.0, (br.y() - tl.y()) * c.height());
    const double cx = (tl.x() + br.x()) / 2, cy = (tl.y() + br.y()) / 2;
    const QVariantMap t = session_->effects()->sliceTransform(id);
    const double rotation = t.value(QStringLiteral("rotationDeg"), 0.0).toDouble();
    // Sizes are measured against the clip as it was at the press: the
    // picture is rebuilt after the event loop turns, so the current one may
    // already hold this drag's earlier writes, and factors taken from it
    // would compound.
    ResizeBase base = resizeBase_;
    if (base.uuid != id) {
        base.frame = placed.frame;
        base.scale = sanitised(t, "scale");
        base.scaleX = sanitised(t, "scaleX");
        base.scaleY = sanitised(t, "scaleY");
    }
    if (base.frame.width() <= 0 || base.frame.height() <= 0) return;
    if (placed.kind == kLayerKindText) {
        if (!keepAspect) {
            resizeSubtitleWidth(id, wPx, cx);
            return;
        }
        commitTextScale(id, base, (wPx / base.frame.width() + hPx / base.frame.height()) * 0.5,
                        QPointF(cx * c.width(), cy * c.height()));
        return;
    }
    if (keepAspect) {
        // A corner drag scales both axes alike; the overall scale stays.
        double k = (hPx / base.frame.height() + wPx / base.frame.width()) * 0.5;
        if (!std::isfinite(k) || k <= 0.0) k = 1.0;
        session_->effects()->setSliceTransform(id, cx, cy, base.scale, rotation, k * base.scaleX, k * base.scaleY);
        return;
    }
    // A side drag sets each axis from the size it has at scale 1.
    const double baseW = base.frame.width() / (base.scale * base.scaleX);
    const double baseH = base.frame.height() / (base.scale * base.scaleY);
    double nsx = wPx / std::max(base.scale * baseW, 1.0), nsy = hPx / std::max(base.scale * baseH, 1.0);
    if (!std::isfinite(nsx) || nsx <= 0.0) nsx = 1.0;
    if (!std::isfinite(nsy) || nsy <= 0.0) nsy = 1.0;
    session_->effects()->setSliceTransform(id, cx, cy, base.scale, rotation, nsx, nsy);
} catch (...) {
    reportEntryFailure("PreviewViewModel::commitResizeToPreviewPxRect");
}

void PreviewViewModel::commitRotationDeg(double rotationDeg) try {
    if (!session_ || !session_->effects() || !std::isfinite(rotationDeg)) return;
    const QString id = session_->selectedClipId();
    if (id.isEmpty()) return;
    const QVariantMap t = session_->effects()->sliceTransform(id);
    session_->effects()->setSliceTransform(id, t.value(QStringLiteral("posXNorm"), 0.5).toDouble(),
                                           t.value(QStringLiteral("posYNorm"), 0.5).toDouble(), sanitised(t, "scale"),
                                           rotationDeg, sanitised(t, "scaleX"), sanitised(t, "scaleY"));
} catch (...) {
    reportEntryFailure("PreviewViewModel::commitRotationDeg");
}

QPointF PreviewViewModel::previewPxToCanvasNorm(QPointF itemPx) const try {
    const QSize c = canvasSize();
    return jx::previewPxToCanvasNorm(itemPx.x(), itemPx.y(), previewItemSize_.width(), previewItemSize_.height(),
                                     c.width(), c.height());
} catch (...) {
    reportEntryFailure("PreviewViewModel::previewPxToCanvasNorm");
    return {};
}

QPointF PreviewViewModel::canvasNormToPreviewPx(QPointF norm) const try {
    const QSize c = canvasSize();
    return jx::canvasNormToPreviewPx(norm.x(), norm.y(), previewItemSize_.width(), previewItemSize_.height(),
                                     c.width(), c.height());
} catch (...) {
    reportEntryFailure("PreviewViewModel::canvasNormToPreviewPx");
    return {};
}

QRectF PreviewViewModel::canvasRectPxToPreviewPx(QRectF r) const try {
    const QSize c = canvasSize();
    const PixelRect rounded{int32_t(std::lround(r.x())), int32_t(std::lround(r.y())),
                            int32_t(std::lround(r.width())), int32_t(std::lround(r.height()))};
    if (rounded.width < 1 || rounded.height < 1) return {};
    return canvasRectToPreviewPx(rounded, previewItemSize_.width(), previewItemSize_.height(), c.width(),
                                 c.height());
} catch (...) {
    reportEntryFailure("PreviewViewModel::canvasRectPxToPreviewPx");
    return {};
}

double PreviewViewModel::scaledRasterFontPt(double stored) const try {
    const int w = canvasSize().width();
    if (w <= 0) return 0.0;
    return double(scaledFontPointSize(stored, w));
} catch (...) {
    reportEntryFailure("PreviewViewModel::scaledRasterFontPt");
    return {};
}

} // namespace jx
