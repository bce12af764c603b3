#include "SessionClipEditPort.h"

#include "session/ClipEditController.h"
#include "session/EditorSession.h"

namespace jx {

SessionClipEditPort::SessionClipEditPort(EditorSession *session) : session_(session) {}

ClipEditController *SessionClipEditPort::controller() const {
    return session_ ? session_->clipEdit() : nullptr;
}

bool SessionClipEditPort::insertBeforeClip(const QString &clipUuid, const QString &path) {
    return controller() && controller()->insertBeforeClip(clipUuid, path);
}
bool SessionClipEditPort::insertAfterClip(const QString &clipUuid, const QString &path) {
    return controller() && controller()->insertAfterClip(clipUuid, path);
}
bool SessionClipEditPort::insertAtCursorSplit(const QString &clipUuid, const QString &path) {
    return controller() && controller()->insertAtCursorSplit(clipUuid, path);
}
bool SessionClipEditPort::insertAtCursorSplit(const QString &clipUuid, const QStringList &paths) {
    return controller() && controller()->insertAtCursorSplit(clipUuid, paths);
}
bool SessionClipEditPort::insertBeforeAfterBatch(const QString &clipUuid, const QStringList &paths, bool isBefore) {
    return controller() && controller()->insertBeforeAfterBatch(clipUuid, paths, isBefore);
}
QString SessionClipEditPort::dropOverAsPip(const QString &clipUuid, const QString &path) {
    return controller() ? controller()->dropOverAsPip(clipUuid, path) : QString();
}
bool SessionClipEditPort::replaceClip(const QString &clipUuid, const QString &path, qlonglong sourceInUs,
                                      qlonglong sourceLengthUs) {
    return controller() && controller()->replaceClip(clipUuid, path, sourceInUs, sourceLengthUs);
}
bool SessionClipEditPort::replaceFromCursorSplit(const QString &clipUuid, const QString &path) {
    return controller() && controller()->replaceFromCursorSplit(clipUuid, path);
}
QList<bool> SessionClipEditPort::dropDestinationAvailability(const QString &clipUuid, const QStringList &paths) {
    return controller() ? controller()->dropDestinationAvailability(clipUuid, paths) : QList<bool>(6, false);
}
QString SessionClipEditPort::resolveDropTargetClipUuid() {
    return controller() ? controller()->resolveDropTargetClipUuid() : QString();
}
bool SessionClipEditPort::pinVideoSliceLane(const QString &sliceUuid, int lane) {
    return controller() && controller()->pinVideoSliceLane(sliceUuid, lane);
}
bool SessionClipEditPort::freezeFrameAtPlayhead(const QString &uuid) {
    return controller() && controller()->freezeFrameAtPlayhead(uuid);
}

bool SessionClipEditPort::duplicateClip(const QString &uuid) {
    return controller() && controller()->duplicateClip(uuid);
}

bool SessionClipEditPort::removeClip(const QString &uuid) {
    return session_ && session_->clipEdit() && session_->clipEdit()->removeClip(uuid);
}

bool SessionClipEditPort::convertSliceToPip(const QString &uuid) {
    return session_ && session_->clipEdit() && session_->clipEdit()->convertSliceToPip(uuid);
}

bool SessionClipEditPort::convertSliceToMain(const QString &uuid) {
    return session_ && session_->clipEdit() && session_->clipEdit()->convertSliceToMain(uuid);
}

QString SessionClipEditPort::extractAudio(const QString &uuid) {
    return controller() ? controller()->extractAudio(uuid) : QString();
}

} // namespace jx
