#include "ui/editor/inspector/viewmodel/ZoomPanelViewModel.h"

#include "session/EntryGuard.h"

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

void ZoomPanelViewModel::openForUuid(const QString &uuid) try {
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
} catch (...) {
    reportEntryFailure("ZoomPanelViewModel::openForUuid");
}

void ZoomPanelViewModel::openForSelection() try {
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
} catch (...) {
    reportEntryFailure("ZoomPanelViewModel::openForSelection");
}

void ZoomPanelViewModel::close() try {
    if (!isOpen_)
        return;
    isOpen_ = false;
    clipUuid_.clear();
    selectedType_ = kTypeNone;
    intensity_ = 1.0;
    Q_EMIT stateChanged();
    Q_EMIT closeRequested();
} catch (...) {
    reportEntryFailure("ZoomPanelViewModel::close");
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

void ZoomPanelViewModel::setSelected(int zoomTypeInt) try {
    if (!canWrite())
        return;
    JX_OPLOG("ZoomPanelViewModel::setSelected: uuid={} type={}", clipUuid_.toStdString(), zoomTypeInt);
    pausePlayback();
    if (session_->effects()->setSliceZoom(clipUuid_, zoomTypeInt))
        refreshFromSession();
} catch (...) {
    reportEntryFailure("ZoomPanelViewModel::setSelected");
}

void ZoomPanelViewModel::setIntensity(double value) try {
    if (!canWriteIntensity())
        return;
    pausePlayback();
    if (session_->effects()->setSliceZoomIntensity(clipUuid_, value))
        refreshFromSession();
} catch (...) {
    reportEntryFailure("ZoomPanelViewModel::setIntensity");
}

void ZoomPanelViewModel::previewIntensity(double value) try {
    if (!canWriteIntensity())
        return;
    pausePlayback();
    if (session_->effects()->previewZoomIntensity(clipUuid_, value))
        refreshFromSession();
} catch (...) {
    reportEntryFailure("ZoomPanelViewModel::previewIntensity");
}

void ZoomPanelViewModel::commitIntensityDrag(double fromIntensity, double toIntensity) try {
    if (!canWriteIntensity())
        return;
    if (session_->effects()->commitZoomIntensityDrag(clipUuid_, fromIntensity, toIntensity))
        refreshFromSession();
} catch (...) {
    reportEntryFailure("ZoomPanelViewModel::commitIntensityDrag");
}

void ZoomPanelViewModel::applyToAll() try {
    if (!canWrite())
        return;
    JX_OPLOG("ZoomPanelViewModel::applyToAll: ref={} type={}", clipUuid_.toStdString(), selectedType_);
    pausePlayback();
    session_->effects()->applyZoomToAllVideoSlices(clipUuid_, selectedType_);
    refreshFromSession();
} catch (...) {
    reportEntryFailure("ZoomPanelViewModel::applyToAll");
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
