#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

#include <algorithm>
#include <cmath>

#include "render/LayerGeometry.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr double kReferenceWidth = 375.0;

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

QPointF PreviewViewModel::previewPxToCanvasNorm(QPointF itemPx) const {
    const QSize c = canvasSize();
    return jx::previewPxToCanvasNorm(itemPx.x(), itemPx.y(), previewItemSize_.width(), previewItemSize_.height(),
                                     c.width(), c.height());
}

QPointF PreviewViewModel::canvasNormToPreviewPx(QPointF norm) const {
    const QSize c = canvasSize();
    return jx::canvasNormToPreviewPx(norm.x(), norm.y(), previewItemSize_.width(), previewItemSize_.height(),
                                     c.width(), c.height());
}

QRectF PreviewViewModel::canvasRectPxToPreviewPx(QRectF r) const {
    const QSize c = canvasSize();
    const PixelRect rounded{int32_t(std::lround(r.x())), int32_t(std::lround(r.y())),
                            int32_t(std::lround(r.width())), int32_t(std::lround(r.height()))};
    if (rounded.width < 1 || rounded.height < 1) return {};
    return canvasRectToPreviewPx(rounded, previewItemSize_.width(), previewItemSize_.height(), c.width(),
                                 c.height());
}

double PreviewViewModel::scaledRasterFontPt(double stored) const {
    const int w = canvasSize().width();
    if (w <= 0) return 0.0;
    return double(std::clamp<long>(std::lround(stored * w / kReferenceWidth), 1, 1000));
}

} // namespace jx
