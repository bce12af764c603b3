#include "SessionClipEditPort.h"

#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

namespace {
// Clip kinds as the session reports them.
constexpr int kKindVideo = 1, kKindPhoto = 2, kKindAudio = 3, kKindText = 4;
} // namespace

SessionClipEditPort::SessionClipEditPort(EditorSession *session) : session_(session) {}

bool SessionClipEditPort::unavailable(const char *op) const {
    SPDLOG_WARN("{}: not available in this version", op);
    return false;
}

bool SessionClipEditPort::insertBeforeClip(const QString &, const QString &) { return unavailable("insertBeforeClip"); }
bool SessionClipEditPort::insertAfterClip(const QString &, const QString &) { return unavailable("insertAfterClip"); }
bool SessionClipEditPort::insertAtCursorSplit(const QString &, const QString &) {
    return unavailable("insertAtCursorSplit");
}
bool SessionClipEditPort::insertAtCursorSplit(const QString &, const QStringList &) {
    return unavailable("insertAtCursorSplit");
}
bool SessionClipEditPort::insertBeforeAfterBatch(const QString &, const QStringList &, bool) {
    return unavailable("insertBeforeAfterBatch");
}
QString SessionClipEditPort::dropOverAsPip(const QString &, const QString &) {
    unavailable("dropOverAsPip");
    return {};
}
bool SessionClipEditPort::replaceClip(const QString &, const QString &, qlonglong, qlonglong) {
    return unavailable("replaceClip");
}
bool SessionClipEditPort::replaceFromCursorSplit(const QString &, const QString &) {
    return unavailable("replaceFromCursorSplit");
}
QList<bool> SessionClipEditPort::dropDestinationAvailability(const QString &, const QStringList &) {
    return QList<bool>(6, false);
}
QString SessionClipEditPort::resolveDropTargetClipUuid() {
    return session_ ? session_->selectedClipId() : QString();
}
bool SessionClipEditPort::pinVideoSliceLane(const QString &, int) { return unavailable("pinVideoSliceLane"); }
bool SessionClipEditPort::freezeFrameAtPlayhead(const QString &) { return unavailable("freezeFrameAtPlayhead"); }

bool SessionClipEditPort::duplicateClip(const QString &uuid) {
    if (!session_ || !session_->clipEdit())
        return false;
    switch (session_->kindOfClip(uuid)) {
    case kKindVideo:
    case kKindPhoto: return !session_->clipEdit()->duplicateVideoSlice(uuid).isEmpty();
    case kKindAudio: return !session_->clipEdit()->duplicateMusicClip(uuid).isEmpty();
    case kKindText: return !session_->clipEdit()->duplicateSubtitleClip(uuid).isEmpty();
    default: return false;
    }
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

} // namespace jx
