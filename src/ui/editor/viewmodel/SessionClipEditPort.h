#pragma once
// The clip edit port over the session's clip edit controller. Without a
// session (or controller) every operation declines.

#include <QPointer>

#include "ui/editor/viewmodel/EditorPorts.h"

namespace jx {

class ClipEditController;
class EditorSession;

class SessionClipEditPort : public ClipEditPort {
public:
    explicit SessionClipEditPort(EditorSession *session);

    bool insertBeforeClip(const QString &clipUuid, const QString &path) override;
    bool insertAfterClip(const QString &clipUuid, const QString &path) override;
    bool insertAtCursorSplit(const QString &clipUuid, const QString &path) override;
    bool insertAtCursorSplit(const QString &clipUuid, const QStringList &paths) override;
    bool insertBeforeAfterBatch(const QString &clipUuid, const QStringList &paths, bool isBefore) override;
    QString dropOverAsPip(const QString &clipUuid, const QString &path) override;
    bool replaceClip(const QString &clipUuid, const QString &path, qlonglong sourceInUs,
                     qlonglong sourceLengthUs) override;
    bool replaceFromCursorSplit(const QString &clipUuid, const QString &path) override;
    QList<bool> dropDestinationAvailability(const QString &clipUuid, const QStringList &paths) override;
    QString resolveDropTargetClipUuid() override;
    bool pinVideoSliceLane(const QString &sliceUuid, int lane) override;
    bool duplicateClip(const QString &uuid) override;
    bool removeClip(const QString &uuid) override;
    bool freezeFrameAtPlayhead(const QString &uuid) override;
    bool convertSliceToPip(const QString &uuid) override;
    bool convertSliceToMain(const QString &uuid) override;
    QString extractAudio(const QString &uuid) override;

private:
    ClipEditController *controller() const;

    QPointer<EditorSession> session_;
};

} // namespace jx
