// The slice reads and writes of the crop window: media facts, the crop
// rectangle, quarter turns, mirror and flip.

#include <cmath>

#include "editor/CommandStack.h"
#include "editor/PropertyCommands.h"
#include "editor/RecordPropertyCommands.h"
#include "project/MediaInfo.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {

QVariantMap EffectsController::sliceMediaInfo(const QString &uuid) const {
    QVariantMap map{{QStringLiteral("kind"), 0},           {QStringLiteral("path"), QString()},
                    {QStringLiteral("sourceWidth"), 0},    {QStringLiteral("sourceHeight"), 0},
                    {QStringLiteral("isFlip"), false},     {QStringLiteral("isMirror"), false}};
    if (!session_ || !session_->hasProject() || uuid.isEmpty())
        return map;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s)
        return map;
    map[QStringLiteral("kind")] = s->mediaInfo.type == kMediaTypeVideo ? 1 : 2;
    map[QStringLiteral("path")] = QString::fromStdString(s->mediaInfo.imagePath);
    map[QStringLiteral("sourceWidth")] = s->mediaInfo.imageWidth;
    map[QStringLiteral("sourceHeight")] = s->mediaInfo.imageHeight;
    map[QStringLiteral("isFlip")] = s->isFlip;
    map[QStringLiteral("isMirror")] = s->isMirror;
    return map;
}

QVariantMap EffectsController::sliceCropRect(const QString &uuid) const {
    CropRectF r;
    if (session_ && session_->hasProject() && !uuid.isEmpty())
        if (const VideoSlice *s = session_->findVideoSlice(uuid.toStdString()))
            r = s->mCropRectF;
    return {{QStringLiteral("left"), r.left},
            {QStringLiteral("top"), r.top},
            {QStringLiteral("right"), r.right},
            {QStringLiteral("bottom"), r.bottom},
            {QStringLiteral("angle"), r.angle}};
}

QVariantMap EffectsController::frameCoverCrop(const QString &) const { return {}; }

bool EffectsController::setSliceCropRect(const QString &uuid, double left, double top, double right, double bottom,
                                         double angle) {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("setSliceCropRect", id))
        return false;
    const VideoSlice *s = session_->findVideoSlice(id);
    const CropRectF next{left, top, right, bottom, angle};
    if (next == s->mCropRectF)
        return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, const CropRectF &r) {
        if (!session || !session->project().setSliceCropRect(target, r))
            return false;
        announceSlice(target);
        return true;
    };
    return pushCommand(std::make_unique<BasicSetSliceCropRectCommand<CropRectF>>(id, s->mCropRectF, next, apply));
}

bool EffectsController::rotateSliceCcw90(const QString &uuid) {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("rotateSliceCcw90", id))
        return false;
    const TransformModel t = session_->findVideoSlice(id)->transform;
    double rotation = std::fmod(t.rotationDeg - 90.0, 360.0);
    if (rotation < 0)
        rotation += 360.0;
    return setSliceTransform(uuid, t.posXNorm, t.posYNorm, t.scale, rotation, 1.0, 1.0);
}

namespace {
using FlagKind = SetSliceFlagCommand::Kind;

// One undoable inversion of the slice's mirror or flip flag.
bool toggleFlag(EditorSession *session, const std::string &id, FlagKind kind,
                const std::function<bool(const std::string &, std::int32_t)> &write,
                const std::function<bool(std::unique_ptr<UndoCommand>)> &push) {
    const VideoSlice *s = session->findVideoSlice(id);
    const bool old = kind == FlagKind::Mirror ? s->isMirror : s->isFlip;
    auto apply = [write](const std::string &target, FlagKind, std::int32_t v) { return write(target, v); };
    return push(std::make_unique<SetSliceFlagCommand>(id, kind, old ? 1 : 0, old ? 0 : 1, apply));
}
} // namespace

bool EffectsController::toggleSliceMirror(const QString &uuid) {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("toggleSliceMirror", id))
        return false;
    QPointer<EditorSession> session = session_;
    return toggleFlag(
        session_, id, FlagKind::Mirror,
        [this, session](const std::string &target, std::int32_t v) {
            if (!session || !session->project().setSliceMirror(target, v != 0))
                return false;
            announceSlice(target);
            return true;
        },
        [this](std::unique_ptr<UndoCommand> c) { return pushCommand(std::move(c)); });
}

bool EffectsController::toggleSliceFlip(const QString &uuid) {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("toggleSliceFlip", id))
        return false;
    QPointer<EditorSession> session = session_;
    return toggleFlag(
        session_, id, FlagKind::Flip,
        [this, session](const std::string &target, std::int32_t v) {
            if (!session || !session->project().setSliceFlip(target, v != 0))
                return false;
            announceSlice(target);
            return true;
        },
        [this](std::unique_ptr<UndoCommand> c) { return pushCommand(std::move(c)); });
}

} // namespace jx
