// The slice reads and writes of the crop window: media facts, the crop
// rectangle, the cover crop of a frame's aspect, quarter turns, mirror and flip.

#include <cmath>

#include "editor/CommandStack.h"
#include "editor/ProjectSetCommands.h"
#include "project/MediaInfo.h"
#include "project/Project.h"
#include "render/PhotoProbe.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "session/EntryGuard.h"
#include "utils/Log.h"

namespace jx {

QVariantMap EffectsController::sliceMediaInfo(const QString &uuid) const try {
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
} catch (...) {
    reportEntryFailure("EffectsController::sliceMediaInfo");
    return {};
}

QVariantMap EffectsController::sliceCropRect(const QString &uuid) const try {
    CropRectF r;
    if (session_ && session_->hasProject() && !uuid.isEmpty())
        if (const VideoSlice *s = session_->findVideoSlice(uuid.toStdString()))
            r = s->mCropRectF;
    return {{QStringLiteral("left"), r.left},
            {QStringLiteral("top"), r.top},
            {QStringLiteral("right"), r.right},
            {QStringLiteral("bottom"), r.bottom},
            {QStringLiteral("angle"), r.angle}};
} catch (...) {
    reportEntryFailure("EffectsController::sliceCropRect");
    return {};
}

CropRectF EffectsController::coverCropRect(int sourceWidth, int sourceHeight, int quarterTurns,
                                           double targetAspect) {
    const CropRectF full;
    if (sourceWidth <= 0 || sourceHeight <= 0 || !std::isfinite(targetAspect) || targetAspect <= 0)
        return full;
    // The stored picture is shown turned; the window is chosen on the shown
    // picture and then expressed in the stored one's fractions.
    const bool sideways = ((quarterTurns % 4) + 4) % 4 % 2 == 1;
    const double shown = sideways ? double(sourceHeight) / sourceWidth : double(sourceWidth) / sourceHeight;
    double w = 1.0;
    double h = 1.0;
    if (shown > targetAspect)
        w = targetAspect / shown;
    else
        h = shown / targetAspect;
    if (sideways)
        std::swap(w, h);
    CropRectF r;
    r.left = (1.0 - w) * 0.5;
    r.top = (1.0 - h) * 0.5;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

QVariantMap EffectsController::frameCoverCrop(const QString &uuid) const try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty())
        return {};
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s)
        return {};
    const FrameSvgInfo &frame = s->frameSVGInfo;
    const int w = s->mediaInfo.imageWidth;
    const int h = s->mediaInfo.imageHeight;
    if (!frame.valid || frame.ratioWidth <= 0 || frame.ratioHeight <= 0 || w <= 0 || h <= 0)
        return {};
    const CropRectF r = coverCropRect(w, h, s->rotation, double(frame.ratioWidth) / frame.ratioHeight);
    return {{QStringLiteral("ratioWidth"), frame.ratioWidth}, {QStringLiteral("ratioHeight"), frame.ratioHeight},
            {QStringLiteral("left"), r.left},                 {QStringLiteral("top"), r.top},
            {QStringLiteral("right"), r.right},               {QStringLiteral("bottom"), r.bottom}};
} catch (...) {
    reportEntryFailure("EffectsController::frameCoverCrop");
    return {};
}

bool EffectsController::coverCropSliceToAspect(const QString &uuid, double targetAspect) try {
    if (!session_ || !session_->hasProject())
        return false;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s) {
        SPDLOG_WARN("coverCropSliceToAspect: slice uuid '{}' not found", uuid.toStdString());
        return false;
    }
    int w = s->mediaInfo.imageWidth;
    int h = s->mediaInfo.imageHeight;
    if (w < 1 || h < 1) {
        // Photos imported without a probe: the file's own size, as shown
        // after its orientation tag.
        const PhotoProbe probe = probePhoto(s->mediaInfo.imagePath);
        if (probe.ok()) {
            w = probe.width;
            h = probe.height;
        }
    }
    if (w < 1 || h < 1) {
        SPDLOG_WARN("coverCropSliceToAspect: slice '{}' has no source dims and '{}' has no readable size",
                    uuid.toStdString(), s->mediaInfo.imagePath);
        return false;
    }
    const CropRectF r = coverCropRect(w, h, s->rotation, targetAspect);
    return setSliceCropRect(uuid, r.left, r.top, r.right, r.bottom, r.angle);
} catch (...) {
    reportEntryFailure("EffectsController::coverCropSliceToAspect");
    return {};
}

bool EffectsController::setSliceCropRect(const QString &uuid, double left, double top, double right, double bottom,
                                         double angle) try {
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
    return pushCommand(std::make_unique<SetSliceCropRectCommand>(id, s->mCropRectF, next, apply));
} catch (...) {
    reportEntryFailure("EffectsController::setSliceCropRect");
    return {};
}

bool EffectsController::rotateSliceCcw90(const QString &uuid) try {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("rotateSliceCcw90", id))
        return false;
    const TransformModel t = session_->findVideoSlice(id)->transform;
    double rotation = std::fmod(t.rotationDeg - 90.0, 360.0);
    if (rotation < 0)
        rotation += 360.0;
    return setSliceTransform(uuid, t.posXNorm, t.posYNorm, t.scale, rotation, 1.0, 1.0);
} catch (...) {
    reportEntryFailure("EffectsController::rotateSliceCcw90");
    return {};
}

bool EffectsController::toggleSliceMirror(const QString &uuid) try {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("toggleSliceMirror", id))
        return false;
    const bool mirrored = session_->findVideoSlice(id)->isMirror;
    return pushSliceFlagCommand(id, static_cast<int>(SetSliceFlagCommand::Kind::Mirror), mirrored, !mirrored);
} catch (...) {
    reportEntryFailure("EffectsController::toggleSliceMirror");
    return {};
}

bool EffectsController::toggleSliceFlip(const QString &uuid) try {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("toggleSliceFlip", id))
        return false;
    const bool flipped = session_->findVideoSlice(id)->isFlip;
    return pushSliceFlagCommand(id, static_cast<int>(SetSliceFlagCommand::Kind::Flip), flipped, !flipped);
} catch (...) {
    reportEntryFailure("EffectsController::toggleSliceFlip");
    return {};
}

bool EffectsController::toggleSliceReverse(const QString &uuid) try {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("toggleSliceReverse", id))
        return false;
    if (session_->findVideoSlice(id)->mediaInfo.type != kMediaTypeVideo) {
        SPDLOG_DEBUG("toggleSliceReverse: refusing non-video slice '{}'", id);
        return false;
    }
    SPDLOG_INFO("toggleSliceReverse: uuid='{}' refused: reversed playback is not available yet", id);
    Q_EMIT operationNotAvailable(QStringLiteral("toggleSliceReverse"));
    return false;
} catch (...) {
    reportEntryFailure("EffectsController::toggleSliceReverse");
    return {};
}

} // namespace jx
