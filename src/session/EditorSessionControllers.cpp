// The session's timeline editing controllers and the drag state it mirrors
// for QML.

#include "session/ClipEditController.h"
#include "session/CutoutController.h"
#include "session/KeyframeController.h"
#include "session/EditorSession.h"
#include "session/RecordVoiceController.h"
#include "session/TimelineDragController.h"

namespace jx {

void EditorSession::createEditingControllers() {
    drag_ = new TimelineDragController(this);
    clipEdit_ = new ClipEditController(this);
    recordVoice_ = new RecordVoiceController(this);
    keyframes_ = new KeyframeController(this, this);
    cutout_ = new CutoutController(this, this);
}

QObject *EditorSession::keyframesObject() const { return keyframes_; }

QObject *EditorSession::cutoutObject() const { return cutout_; }

QObject *EditorSession::recordVoiceObject() const { return recordVoice_; }

QObject *EditorSession::dragObject() const { return drag_; }

QObject *EditorSession::clipEditObject() const { return clipEdit_; }

QString EditorSession::movingSliceId() const { return drag_->movingSliceId(); }

double EditorSession::movingSliceDxPx() const { return drag_->movingSliceDxPx(); }

QString EditorSession::movingSliceKind() const { return drag_->movingSliceKind(); }

int EditorSession::movingSliceSourceRow() const { return drag_->movingSliceSourceRow(); }

QString EditorSession::movingSliceTrackUuid() const { return drag_->movingSliceTrackUuid(); }

double EditorSession::absorbGuideMs() const {
    const int64_t us = drag_->absorbGuideUs();
    return us >= 0 ? static_cast<double>(us) / 1000.0 : -1.0;
}

} // namespace jx
