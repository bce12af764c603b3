#include "ui/editor/inspector/viewmodel/ZoomPanelViewModel.h"

#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "utils/Log.h"

namespace jx {

ZoomPanelViewModel::ZoomPanelViewModel(EditorSession *session, ControlBarViewModel *controlBar, QObject *parent)
    : QObject(parent), session_(session), controlBar_(controlBar) {
    if (!session) {
        SPDLOG_WARN("ZoomPanelViewModel: constructed with null session");
        return;
    }
    connect(session, &EditorSession::clipChanged, this, &ZoomPanelViewModel::onClipChanged);
    connect(session, &EditorSession::projectChanged, this, &ZoomPanelViewModel::close);
    connect(session, &EditorSession::clipLockChanged, this, &ZoomPanelViewModel::onClipLockChanged);
}

void ZoomPanelViewModel::openForUuid(const QString &uuid) {
    if (uuid.isEmpty()) {
        SPDLOG_WARN("ZoomPanelViewModel::openForUuid: empty uuid");
        return;
    }
    EffectsController *effects = session_ ? session_->effects() : nullptr;
    clipUuid_ = uuid;
    isOpen_ = true;
    selectedType_ = effects ? effects->sliceZoomType(uuid) : kTypeNone;
    intensity_ = effects ? effects->sliceZoomIntensity(uuid) : 1.0;
    Q_EMIT stateChanged();
}

void ZoomPanelViewModel::openForSelection() {
    if (!session_)
        return;
    QString target = session_->selectedClipId();
    if (target.isEmpty())
        target = session_->playingVideoSliceUuid();
    if (target.isEmpty()) {
        SPDLOG_WARN("ZoomPanelViewModel::openForSelection: no target clip");
        return;
    }
    openForUuid(target);
}

void ZoomPanelViewModel::close() {
    if (!isOpen_)
        return;
    isOpen_ = false;
    clipUuid_.clear();
    selectedType_ = kTypeNone;
    intensity_ = 1.0;
    Q_EMIT stateChanged();
    Q_EMIT closeRequested();
}

bool ZoomPanelViewModel::canWrite() const {
    return session_ && session_->effects() && isOpen_ && !clipUuid_.isEmpty();
}

void ZoomPanelViewModel::pausePlayback() {
    if (controlBar_)
        controlBar_->pauseIfPlaying();
}

void ZoomPanelViewModel::refreshFromSession() {
    if (!session_ || !session_->effects() || clipUuid_.isEmpty())
        return;
    const int type = session_->effects()->sliceZoomType(clipUuid_);
    const double intensity = session_->effects()->sliceZoomIntensity(clipUuid_);
    if (type == selectedType_ && intensity == intensity_)
        return;
    selectedType_ = type;
    intensity_ = intensity;
    Q_EMIT stateChanged();
}

void ZoomPanelViewModel::setSelected(int zoomTypeInt) {
    if (!canWrite())
        return;
    JX_OPLOG("ZoomPanelViewModel::setSelected: uuid={} type={}", clipUuid_.toStdString(), zoomTypeInt);
    pausePlayback();
    if (session_->effects()->setSliceZoom(clipUuid_, zoomTypeInt))
        refreshFromSession();
}

void ZoomPanelViewModel::setIntensity(double value) {
    if (!canWriteIntensity())
        return;
    pausePlayback();
    if (session_->effects()->setSliceZoomIntensity(clipUuid_, value))
        refreshFromSession();
}

void ZoomPanelViewModel::previewIntensity(double value) {
    if (!canWriteIntensity())
        return;
    pausePlayback();
    if (session_->effects()->previewZoomIntensity(clipUuid_, value))
        refreshFromSession();
}

void ZoomPanelViewModel::commitIntensityDrag(double fromIntensity, double toIntensity) {
    if (!canWriteIntensity())
        return;
    if (session_->effects()->commitZoomIntensityDrag(clipUuid_, fromIntensity, toIntensity))
        refreshFromSession();
}

void ZoomPanelViewModel::applyToAll() {
    if (!canWrite())
        return;
    JX_OPLOG("ZoomPanelViewModel::applyToAll: ref={} type={}", clipUuid_.toStdString(), selectedType_);
    pausePlayback();
    session_->effects()->applyZoomToAllVideoSlices(clipUuid_, selectedType_);
    refreshFromSession();
}

void ZoomPanelViewModel::onClipChanged(const QString &, int, int, const QString &) {
    if (isOpen_)
        refreshFromSession();
}

void ZoomPanelViewModel::onClipLockChanged(const QString &clipId) {
    if (isOpen_ && clipId == clipUuid_)
        close();
}

} // namespace jx
