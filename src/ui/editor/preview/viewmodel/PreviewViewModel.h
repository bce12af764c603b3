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

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace jx {

class EditorSession;

class PreviewViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(QSize previewItemSize READ previewItemSize WRITE setPreviewItemSize NOTIFY previewItemSizeChanged)
    Q_PROPERTY(QSize canvasSize READ canvasSize NOTIFY canvasSizeChanged)
    Q_PROPERTY(QString selectedClipId READ selectedClipId NOTIFY selectedOverlayRectPxChanged)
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

    Q_INVOKABLE QPointF previewPxToCanvasNorm(QPointF itemPx) const;
    Q_INVOKABLE QPointF canvasNormToPreviewPx(QPointF norm) const;
    Q_INVOKABLE QRectF canvasRectPxToPreviewPx(QRectF canvasRectPx) const;
    Q_INVOKABLE double scaledRasterFontPt(double storedFontPointSize) const;

Q_SIGNALS:
    void frameAvailable();
    void previewItemSizeChanged();
    void canvasSizeChanged();
    void selectedOverlayRectPxChanged();
    void editingTextSliceUuidChanged();
    void hasGlsl420Changed();
    void glUnsupportedChanged();

private:
    EditorSession *session_ = nullptr;
    QSize previewItemSize_;
    QString editingTextSliceUuid_;
    bool hasGlsl420_ = true;
    bool glUnsupported_ = false;
};

} // namespace jx
