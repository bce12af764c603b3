#pragma once
// The object behind the interactive preview: announces when the preview must
// draw a new frame (playhead, late decodes, snapshot, clip and subtitle
// changes), carries the preview item's size and the GL grade the renderer
// found, and maps between the three coordinate spaces (item pixels, canvas
// pixels, normalised canvas). It owns no project data: every answer comes
// from the session when asked.
//
// Threads: GUI thread, except the renderer's synchronize step (render thread,
// GUI thread blocked), which reads the session and the editing uuid and calls
// setHasGlsl420/setGlUnsupported; their signals reach QML queued.

#include <QCursor>
#include <memory>
#include <string>

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "ui/editor/preview/FilterThumbProvider.h"
#include "ui/editor/preview/HoverFramePreviewProvider.h"

namespace jx {

class EditorSession;
class HoverFramePreviewProvider;
class FilterThumbProvider;
class PreviewTextRaster;
struct VideoFrameYuv420;
struct ForeignHoverState;
struct SlicePlacement;

class PreviewViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(QSize previewItemSize READ previewItemSize WRITE setPreviewItemSize NOTIFY previewItemSizeChanged)
    Q_PROPERTY(QSize canvasSize READ canvasSize NOTIFY canvasSizeChanged)
    Q_PROPERTY(QString selectedClipId READ selectedClipId NOTIFY selectedOverlayRectPxChanged)
    Q_PROPERTY(QRectF selectedOverlayRectPx READ selectedOverlayRectPx NOTIFY selectedOverlayRectPxChanged)
    Q_PROPERTY(QRectF selectedOverlayRectCanvasPx READ selectedOverlayRectCanvasPx NOTIFY
                   selectedOverlayRectPxChanged)
    Q_PROPERTY(bool selectionIsTransformable READ selectionIsTransformable NOTIFY selectedOverlayRectPxChanged)
    Q_PROPERTY(int selectedSliceKindInt READ selectedSliceKindInt NOTIFY selectedOverlayRectPxChanged)
    Q_PROPERTY(bool isSelectedSliceMosaic READ isSelectedSliceMosaic NOTIFY selectedOverlayRectPxChanged)
    Q_PROPERTY(bool previewSelectionFrameVisible READ previewSelectionFrameVisible NOTIFY
                   selectedOverlayRectPxChanged)
    Q_PROPERTY(QString editingTextSliceUuid READ editingTextSliceUuid WRITE setEditingTextSliceUuid NOTIFY
                   editingTextSliceUuidChanged)
    Q_PROPERTY(bool hasGlsl420 READ hasGlsl420 NOTIFY hasGlsl420Changed)
    Q_PROPERTY(bool glUnsupported READ glUnsupported NOTIFY glUnsupportedChanged)

public:
    explicit PreviewViewModel(EditorSession *session, QObject *parent = nullptr);
    ~PreviewViewModel() override;

    EditorSession *session() const { return session_; }

    QSize previewItemSize() const { return previewItemSize_; }
    void setPreviewItemSize(QSize size);
    QSize canvasSize() const;
    QString selectedClipId() const;
    bool previewSelectionFrameVisible() const;
    QString editingTextSliceUuid() const { return editingTextSliceUuid_; }
    void setEditingTextSliceUuid(const QString &uuid);
    bool hasGlsl420() const { return hasGlsl420_; }
    bool glUnsupported() const { return glUnsupported_; }
    // Written by the renderer; each emits only on change.
    void setHasGlsl420(bool on);
    void setGlUnsupported(bool on);

    QRectF selectedOverlayRectPx() const;
    QRectF selectedOverlayRectCanvasPx() const;
    bool selectionIsTransformable() const;
    int selectedSliceKindInt() const;
    bool isSelectedSliceMosaic() const;

    // The clip under a point of the item: overlays, photos and texts above
    // main-track clips, later layers above earlier ones; empty when none.
    Q_INVOKABLE QString clipIdAtPreviewPx(QPointF itemPx) const;
    Q_INVOKABLE bool selectClipAtPreviewPx(QPointF itemPx);
    Q_INVOKABLE void clearSelectionFromPreview();
    // The placed rectangle of a visible clip in item pixels, or a null rect.
    Q_INVOKABLE QRectF sliceRectPxForUuid(const QString &uuid) const;
    // Rectangles (canvas pixels, maps of x, y, w, h) of the other visible
    // videos and photos, which a dragged clip snaps to.
    Q_INVOKABLE QVariantList activeOverlayRectsCanvasPx() const;

    // Direct manipulation of the selected clip or text, called on every
    // pointer move; the view brackets a drag with openGestureMacro and
    // closeGestureMacro so one drag is one undo entry.
    Q_INVOKABLE void commitMoveByPreviewPxCenter(QPointF itemPx);
    Q_INVOKABLE void commitResizeToPreviewPxRect(QRectF rectPx, bool keepAspect);
    Q_INVOKABLE void commitRotationDeg(double rotationDeg);
    // Brackets a corner or side drag: the sizes of every commit in between are
    // measured against the clip as it was here.
    Q_INVOKABLE void beginTextResize();
    Q_INVOKABLE void endTextResize();
    // After a text was put on a grid cell by its style: an engaged transform,
    // which would otherwise keep placing it, follows it there.
    Q_INVOKABLE void syncGridTransform();

    Q_INVOKABLE QPointF previewPxToCanvasNorm(QPointF itemPx) const;
    Q_INVOKABLE QPointF canvasNormToPreviewPx(QPointF norm) const;
    Q_INVOKABLE QRectF canvasRectPxToPreviewPx(QRectF canvasRectPx) const;
    Q_INVOKABLE double scaledRasterFontPt(double storedFontPointSize) const;

    // ---- Direct editing in the preview view (PreviewViewModelEditing.cpp) ----
    Q_PROPERTY(double selectedSliceRotationDeg READ selectedSliceRotationDeg NOTIFY selectedOverlayRectPxChanged)
    Q_PROPERTY(int overrideCursorDepth READ overrideCursorDepth NOTIFY overrideCursorDepthChanged)
public:
    // The selected clip's rotation in degrees, clockwise positive; 0 without one.
    double selectedSliceRotationDeg() const;
    // How many overrides this view model has pushed and not yet popped.
    int overrideCursorDepth() const { return overrideCursorDepth_; }
    // Application-wide override cursors for drags: one pop for every push.
    Q_INVOKABLE void pushOverrideCursor(int shape);
    // An image cursor; when the image cannot be read the open hand is pushed
    // instead and false returned. Either way exactly one override is pushed.
    Q_INVOKABLE bool pushOverrideCursorImage(const QString &imageUrl, int hotX, int hotY);
    Q_INVOKABLE void popOverrideCursor();
    // Selects the clip under the point, enters edit mode for it and, for a
    // text, asks the session to open it for editing. False when none is there.
    Q_INVOKABLE bool selectClipAtPreviewPxAndOpenEditor(QPointF itemPx);
    // Field boxes of the selected title template (maps of index, nx, ny, nw,
    // nh as fractions of the selection rectangle); empty for other clips.
    Q_INVOKABLE QVariantList titleFieldRectsNorm() const;
    // Opens the gesture's undo macro unless one is already open (a drop's
    // import or a panel may hold one); true when this call opened it, and only
    // then may the gesture close it.
    Q_INVOKABLE bool openGestureMacro(const QString &description);
    // Lane and lock of a clip, for the chrome and the lock gate.
    Q_INVOKABLE bool sliceOnPipTrack(const QString &uuid) const;
    Q_INVOKABLE bool isClipLocked(const QString &uuid) const;
    Q_INVOKABLE void closeGestureMacro(bool opened);
Q_SIGNALS:
    void overrideCursorDepthChanged();
private:
    int overrideCursorDepth_ = 0;
    QHash<QString, QCursor> cursorImages_;
    // ---- end of direct editing ----
public:
    // --- Points on a clip ----------------------------------------------------
    // Slice UV is normalised over the placed rectangle; content UV over the
    // unrotated, unmirrored picture. Without a placement the forward maps give
    // the item centre and the inverse maps (0.5, 0.5).
    Q_INVOKABLE QPointF sliceUvToPreviewPx(const QString &uuid, QPointF uv) const;
    Q_INVOKABLE QPointF previewPxToSliceUv(const QString &uuid, QPointF itemPx) const;
    Q_INVOKABLE QPointF sliceContentUvToPreviewPx(const QString &uuid, QPointF uv) const;
    Q_INVOKABLE QPointF previewPxToSliceContentUv(const QString &uuid, QPointF itemPx) const;

    // --- Mask geometry (PreviewViewModelMasks.cpp) -----------------------------
    // A mask lives in the clip's picture box before its turn (the box S, in
    // item pixels, centred where the clip is drawn); the view turns the mask
    // overlay by selectedSliceRotationDeg about S's centre. Every mask answer
    // uses S, so outline, handles and drags agree with each other.
    // Mask-centre UV over S to item pixels, before the view's turn.
    Q_INVOKABLE QPointF maskCenterUvToPreviewPx(const QString &uuid, QPointF uv) const;
    // An item point (after the turn) to mask-centre UV, clamped to -0.5..1.5.
    Q_INVOKABLE QPointF previewPxToMaskCenterUv(const QString &uuid, QPointF itemPx) const;
    // A stored radius (a fraction of half the picture's diagonal) in item pixels.
    Q_INVOKABLE double maskRadiusPx(const QString &uuid, double maskRadius) const;
    // Half width and half height of the mask's shape in item pixels.
    Q_INVOKABLE QPointF maskShapeHalfExtentPx(const QString &uuid, double maskRadius, int maskType = 0,
                                              double areaWidth = 0.5, double areaHeight = 0.5) const;
    // SVG path data of the shape in a 512 x 512 box, or empty.
    Q_INVOKABLE QString maskShapePathData(int maskType) const;
    // S itself, or a null rect.
    Q_INVOKABLE QRectF maskSliceRectPxForUuid(const QString &uuid) const;

    // --- Frame pictures, hover frames, eyedropper and cursors ------------------
    // Frames are decoded already scaled (both target sides given), so a 4K
    // clip never costs a full-size decode on the GUI thread.
    // A still of a clip at the effective playhead: a file URL for a photo, a
    // PNG data URL (long side 240) for a video; empty when there is none.
    Q_INVOKABLE QUrl sliceFrameUrl(const QString &uuid);
    // The same for the first video or photo shown at the effective playhead.
    Q_INVOKABLE QUrl mainVideoFrameUrl();
    // Decodes the library asset under the pointer on the worker thread and
    // announces it with foreignAssetFrameReady; a later call makes every
    // earlier one stale. assetType 0 is a still image, anything else a video.
    Q_INVOKABLE void requestForeignAssetFrame(const QString &path, int assetType, qlonglong atUs);
    // The source colour under a content point of a clip, or an invalid colour.
    Q_INVOKABLE QColor sampleSliceColorAtUv(const QString &uuid, QPointF uv);
    void setHoverFrameProvider(HoverFramePreviewProvider *provider);
    // The clip's current still (long side 240) becomes the source picture of
    // its filter thumbnails; returns the asset hash that keys them, or empty.
    Q_INVOKABLE QString updateFilterThumbFrame(const QString &uuid);
    Q_INVOKABLE void clearFilterThumbFrame(const QString &assetHash);
    void setFilterThumbProvider(FilterThumbProvider *provider);

Q_SIGNALS:
    void foreignAssetFrameReady(QUrl url);

Q_SIGNALS:
    void frameAvailable();
    void previewItemSizeChanged();
    void canvasSizeChanged();
    void selectedOverlayRectPxChanged();
    void editingTextSliceUuidChanged();
    void hasGlsl420Changed();
    void glUnsupportedChanged();

private:
    // The canvas rectangle of a clip at the playhead as the renderer places
    // it (border included); false when it is not a visible video or photo.
    bool clipCanvasRect(const std::string &uuid, QRect *out, int *kind = nullptr, bool *mosaic = nullptr) const;
    // A clip at the playhead as drawn: its axis-aligned bounds, and its own
    // box (the frame) which is turned by rotationDeg about its centre.
    struct ClipPlacementPx {
        QRect bounds;
        QRect frame;
        QRect picture;             // the frame without the drawn border
        double rotationDeg = 0.0;  // besides the quarter turns, which are in the frame's size
        int quarterTurns = 0;
        int kind = -1;
        bool mosaic = false;
    };
    bool placeClip(const std::string &uuid, ClipPlacementPx *out) const;
    // The picture box S of a clip in item pixels and its turn; false when not shown.
    bool maskBoxInPreview(const QString &uuid, QRectF *box, double *rotationDeg) const;
    // The selected clip as a corner or side drag found it at its press.
    struct ResizeBase {
        QString uuid;
        QRect frame;
        double scale = 1.0, scaleX = 1.0, scaleY = 1.0;
    };
    ResizeBase resizeBase_;
    // A text scaled k times from its size at the press, centred on centre (canvas pixels).
    void commitTextScale(const QString &id, const ResizeBase &base, double k, QPointF centre);
    // A text side drag: the wrapping width that gives a box wPx wide, centred on cx.
    void resizeSubtitleWidth(const QString &id, double wPx, double cx);
    // A positive factor of a transform map; 1 when missing or unusable.
    static double sanitised(const QVariantMap &m, const char *key);
    // Writes the transform's position, keeping its scales and rotation.
    void setSlicePositionOnly(const QString &id, double x, double y);
    // Text rasters for placing texts, made on first use (GUI thread).
    PreviewTextRaster *textRaster() const;
    mutable std::unique_ptr<PreviewTextRaster> textRaster_;

    // The placed rectangle in item pixels and the clip's turn and flips; false when not shown.
    bool slicePlacementInPreview(const QString &uuid, QRectF *item, SlicePlacement *placement) const;
    // --- Frame pictures, hover frames, eyedropper and cursors ------------------
    // Reads the clip's frame at the effective playhead fitted inside box x box.
    bool decodeSliceFrameAtPlayhead(const QString &uuid, VideoFrameYuv420 *frame, int box);
    void deliverForeignFrame(const QImage &image, int seq);

    QPointer<HoverFramePreviewProvider> hoverFrameProvider_;  // owned by the QML engine
    QPointer<FilterThumbProvider> filterThumbProvider_;        // owned by the QML engine
    std::shared_ptr<ForeignHoverState> foreign_;               // shared with the worker's jobs
    std::unique_ptr<QThreadPool> workerPool_;                  // one thread; waited for before foreign_ goes
    std::string sampleKey_;                                    // GUI thread only, like the two below
    std::shared_ptr<VideoFrameYuv420> sampleFrame_;
    QImage sampleImage_;

    EditorSession *session_ = nullptr;
    QSize previewItemSize_;
    QString editingTextSliceUuid_;
    bool hasGlsl420_ = true;
    bool glUnsupported_ = false;
};

} // namespace jx
