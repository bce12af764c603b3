#include "session/EffectsController.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "editor/ProjectSetCommands.h"
#include "project/MediaInfo.h"
#include "project/MusicItem.h"
#include "project/Project.h"
#include "project/SubtitleItem.h"
#include "project/VideoSlice.h"
#include "session/EditorSession.h"
#include "session/MacroScope.h"
#include "utils/Log.h"

namespace jx {

namespace {

QVariantMap transformMap(const TransformModel &t) {
    return {{QStringLiteral("posXNorm"), t.posXNorm}, {QStringLiteral("posYNorm"), t.posYNorm},
            {QStringLiteral("scale"), t.scale},       {QStringLiteral("rotationDeg"), t.rotationDeg},
            {QStringLiteral("scaleX"), t.scaleX},     {QStringLiteral("scaleY"), t.scaleY}};
}

bool hasKeyframes(const KeyframeContext &context) { return !context.keyframeArray.empty(); }

bool endsWithSvg(const std::string &path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".svg";
}

} // namespace

EffectsController::EffectsController(EditorSession *session, QObject *parent)
    : QObject(parent), session_(session) {
    // The session undoes and ends a macro its closing project leaves open.
    if (session)
        connect(session, &EditorSession::projectChanged, this, [this] {
            if (creation_)
                creation_->release();
            creation_.reset();
        });
}

// --- Helpers ---------------------------------------------------------------------

bool EffectsController::sliceWritable(const char *op, const std::string &uuid) const {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("{}: no project", op);
        return false;
    }
    const VideoSlice *slice = session_->findVideoSlice(uuid);
    if (!slice) {
        SPDLOG_WARN("{}: slice uuid '{}' not found", op, uuid);
        return false;
    }
    if (slice->lockedInEditor) {
        SPDLOG_WARN("{}: clip '{}' is locked", op, uuid);
        return false;
    }
    if (hasKeyframes(slice->keyframeContext)) {
        SPDLOG_WARN("{}: clip '{}' has keyframes; keyframe writes are not available", op, uuid);
        return false;
    }
    return true;
}

bool EffectsController::subtitleWritable(const char *op, const std::string &uuid, bool keyframesAllowed) const {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("{}: no project", op);
        return false;
    }
    const SubtitleItem *item = session_->findSubtitleItem(uuid);
    if (!item) {
        SPDLOG_WARN("{}: uuid '{}' not found", op, uuid);
        return false;
    }
    if (item->locked) {
        SPDLOG_WARN("{}: subtitle '{}' is locked", op, uuid);
        return false;
    }
    if (!keyframesAllowed && hasKeyframes(item->keyframeContext)) {
        SPDLOG_WARN("{}: subtitle '{}' has keyframes; keyframe writes are not available", op, uuid);
        return false;
    }
    return true;
}

void EffectsController::announceSlice(const std::string &uuid) {
    if (!session_) return;
    const QString pageId = session_->currentPageId();
    for (const VideoTrack &track : session_->project().page().videoTracks)
        for (size_t row = 0; row < track.items.size(); ++row)
            if (track.items[row].uuid == uuid) {
                Q_EMIT session_->clipChanged(pageId, static_cast<int>(row), -1, QString::fromStdString(track.uuid));
                return;
            }
}

void EffectsController::announceSubtitles() {
    if (session_) Q_EMIT session_->subtitlesChanged();
}

bool EffectsController::pushCommand(std::unique_ptr<UndoCommand> command) {
    if (!session_) return false;
    const bool ok = session_->commandStack().push(std::move(command));
    session_->notifyUndoStateChanged();
    return ok;
}

// --- Slices -----------------------------------------------------------------------

QVariantMap EffectsController::sliceTransform(const QString &uuid) const try {
    if (session_ && session_->hasProject() && !uuid.isEmpty()) {
        const std::string id = uuid.toStdString();
        if (const VideoSlice *s = session_->findVideoSlice(id)) return transformMap(s->transform);
        if (const SubtitleItem *t = session_->findSubtitleItem(id)) return transformMap(t->transform);
    }
    return transformMap(TransformModel{});
} catch (...) {
    reportEntryFailure("EffectsController::sliceTransform");
    return {};
}

bool EffectsController::setSliceTransform(const QString &uuid, double posXNorm, double posYNorm, double scale,
                                          double rotationDeg, double scaleX, double scaleY) try {
    const std::string id = uuid.toStdString();
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("setSliceTransform: no project");
        return false;
    }
    const bool isSlice = session_->findVideoSlice(id) != nullptr;
    if (isSlice ? !sliceWritable("setSliceTransform", id) : !subtitleWritable("setSliceTransform", id)) return false;
    const TransformModel old =
        isSlice ? session_->findVideoSlice(id)->transform : session_->findSubtitleItem(id)->transform;
    if (old.posXNorm == posXNorm && old.posYNorm == posYNorm && old.scale == scale &&
        old.rotationDeg == rotationDeg && old.scaleX == scaleX && old.scaleY == scaleY)
        return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session, isSlice, base = old](const std::string &target, double x, double y, double s,
                                                      double r, double sx, double sy) {
        if (!session) return false;
        TransformModel t = base;
        t.posXNorm = x;
        t.posYNorm = y;
        t.scale = s;
        t.rotationDeg = r;
        t.scaleX = sx;
        t.scaleY = sy;
        if (!session->project().setSliceTransform(target, t)) return false;
        if (isSlice) announceSlice(target);
        else announceSubtitles();
        return true;
    };
    return pushCommand(std::make_unique<SetTransformCommand>(id, old.posXNorm, old.posYNorm, old.scale,
                                                             old.rotationDeg, posXNorm, posYNorm, scale,
                                                             rotationDeg, apply, old.scaleX, old.scaleY, scaleX,
                                                             scaleY));
} catch (...) {
    reportEntryFailure("EffectsController::setSliceTransform");
    return {};
}

QVariantMap EffectsController::sliceAudio(const QString &uuid) const try {
    QVariantMap map{{QStringLiteral("audioMuted"), false}, {QStringLiteral("volume"), 1.0}};
    if (session_ && session_->hasProject() && !uuid.isEmpty())
        if (const VideoSlice *s = session_->findVideoSlice(uuid.toStdString())) {
            map[QStringLiteral("audioMuted")] = s->audioMuted;
            map[QStringLiteral("volume")] = s->volume;
        }
    return map;
} catch (...) {
    reportEntryFailure("EffectsController::sliceAudio");
    return {};
}

namespace {
// Both audio writes go through one command so muting and volume merge apart
// from other settings but undo together with their own drags.
auto audioApplier(QPointer<EditorSession> session, EffectsController *self,
                  void (EffectsController::*announce)(const std::string &)) {
    return [session, self, announce](const std::string &target, bool muted, double volume) {
        if (!session || !session->project().setSliceAudio(target, muted, volume)) return false;
        (self->*announce)(target);
        return true;
    };
}
} // namespace

bool EffectsController::setSliceAudioMuted(const QString &uuid, bool muted) try {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("setSliceAudioMuted", id)) return false;
    SPDLOG_INFO("EditorSession::setSliceAudioMuted: uuid={} muted={}", id, muted);
    const VideoSlice *s = session_->findVideoSlice(id);
    if (s->audioMuted == muted) return true;
    return pushCommand(std::make_unique<SetSliceAudioCommand>(id, s->audioMuted, s->volume, muted, s->volume,
                                                              audioApplier(session_, this,
                                                                           &EffectsController::announceSlice)));
} catch (...) {
    reportEntryFailure("EffectsController::setSliceAudioMuted");
    return {};
}

bool EffectsController::setSliceVolume(const QString &uuid, double volume) try {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("setSliceVolume", id)) return false;
    volume = std::clamp(std::isfinite(volume) ? volume : 1.0, 0.0, 10.0);
    const VideoSlice *s = session_->findVideoSlice(id);
    if (s->volume == volume) return true;
    return pushCommand(std::make_unique<SetSliceAudioCommand>(id, s->audioMuted, s->volume, s->audioMuted, volume,
                                                              audioApplier(session_, this,
                                                                           &EffectsController::announceSlice)));
} catch (...) {
    reportEntryFailure("EffectsController::setSliceVolume");
    return {};
}

QVariantMap EffectsController::sliceBorder(const QString &uuid) const try {
    QVariantMap map{{QStringLiteral("width"), 0}, {QStringLiteral("color"), QColor(Qt::white)}};
    if (session_ && session_->hasProject() && !uuid.isEmpty())
        if (const VideoSlice *s = session_->findVideoSlice(uuid.toStdString())) {
            map[QStringLiteral("width")] = s->borderWidth;
            map[QStringLiteral("color")] = QColor::fromRgba(s->borderColor);
        }
    return map;
} catch (...) {
    reportEntryFailure("EffectsController::sliceBorder");
    return {};
}

bool EffectsController::setSliceBorder(const QString &uuid, int width, const QColor &color) try {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("setSliceBorder", id)) return false;
    width = std::clamp(width, 0, 50);
    const uint32_t argb = color.isValid() ? color.rgba() : 0xFFFFFFFFu;
    const VideoSlice *s = session_->findVideoSlice(id);
    if (s->borderWidth == width && s->borderColor == argb) return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, int32_t w, uint32_t c) {
        if (!session || !session->project().setSliceBorder(target, w, c)) return false;
        announceSlice(target);
        return true;
    };
    return pushCommand(std::make_unique<SetSliceBorderCommand>(id, s->borderWidth, s->borderColor, width, argb, apply));
} catch (...) {
    reportEntryFailure("EffectsController::setSliceBorder");
    return {};
}

QVariantMap EffectsController::sliceBlur(const QString &uuid) const try {
    BlurState blur;
    if (session_ && session_->hasProject() && !uuid.isEmpty())
        if (const VideoSlice *s = session_->findVideoSlice(uuid.toStdString())) blur = s->blurModel;
    return {{QStringLiteral("type"), blur.type},
            {QStringLiteral("radius"), blur.radius},
            {QStringLiteral("centerX"), blur.centerX},
            {QStringLiteral("centerY"), blur.centerY}};
} catch (...) {
    reportEntryFailure("EffectsController::sliceBlur");
    return {};
}

bool EffectsController::setSliceBlur(const QString &uuid, int type, double radius) try {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("setSliceBlur", id)) return false;
    const VideoSlice *s = session_->findVideoSlice(id);
    BlurState next = s->blurModel;
    next.type = std::clamp(type, 0, 4);
    next.radius = std::clamp(std::isfinite(radius) ? radius : next.radius, 0.0, 100.0);
    if (next == s->blurModel) return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, const BlurState &b) {
        if (!session || !session->project().setSliceBlur(target, b.type, b.radius, b.centerX, b.centerY))
            return false;
        announceSlice(target);
        return true;
    };
    return pushCommand(std::make_unique<SetSliceBlurCommand>(id, s->blurModel, next, apply));
} catch (...) {
    reportEntryFailure("EffectsController::setSliceBlur");
    return {};
}

double EffectsController::sliceSpeed(const QString &uuid) const try {
    if (session_ && session_->hasProject() && !uuid.isEmpty())
        if (const VideoSlice *s = session_->findVideoSlice(uuid.toStdString())) return s->mSpeed;
    return 1.0;
} catch (...) {
    reportEntryFailure("EffectsController::sliceSpeed");
    return {};
}

bool EffectsController::setSliceSpeed(const QString &uuid, double speed) try {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("setSliceSpeed", id)) return false;
    const VideoSlice *s = session_->findVideoSlice(id);
    if (s->mediaInfo.type == kMediaTypeMosaic || s->mediaInfo.type == kMediaTypeMagnifier) {
        SPDLOG_WARN("setSliceSpeed: slice '{}' is a Mosaic/Magnifier, speed not applicable", id);
        return false;
    }
    speed = std::clamp(std::isfinite(speed) ? speed : 1.0, 0.1, 100.0);
    const double old = s->mSpeed;
    if (old == speed) return true;
    QPointer<EditorSession> session = session_;
    auto set = [this, session, id](double value) {
        if (!session || !session->project().setSliceSpeed(id, value)) return false;
        session->refreshDurationAndClampPlayhead();
        announceSlice(id);
        return true;
    };
    auto command = std::make_unique<LambdaCommand>(
        "Set Slice Speed", [set, speed] { return set(speed); }, [set, old] { set(old); });
    if (s->fxParametersArray.empty()) return pushCommand(std::move(command));
    // The clip's new length may cut its effect window: both share one entry.
    bool ok = false;
    runInMacro(QStringLiteral("Set Slice Speed"), [&] {
        ok = pushCommand(std::move(command));
        if (const VideoSlice *changed = ok ? session_->findVideoSlice(id) : nullptr)
            clampSliceFxForTrim(uuid, 0, changed->displayDurationUs);
    });
    return ok;
} catch (...) {
    reportEntryFailure("EffectsController::setSliceSpeed");
    return {};
}

qlonglong EffectsController::sliceSourceDurationUs(const QString &uuid) const try {
    if (session_ && session_->hasProject() && !uuid.isEmpty())
        if (const VideoSlice *s = session_->findVideoSlice(uuid.toStdString())) return s->mediaInfo.durationUs;
    return 0;
} catch (...) {
    reportEntryFailure("EffectsController::sliceSourceDurationUs");
    return {};
}

bool EffectsController::sliceIsElementSticker(const QString &uuid) const try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty()) return false;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s) return false;
    return !s->opaqueIosStickerGroup.empty() ||
           (s->mediaInfo.type == kMediaTypePhoto && endsWithSvg(s->mediaInfo.imagePath));
} catch (...) {
    reportEntryFailure("EffectsController::sliceIsElementSticker");
    return {};
}

// --- Text items -------------------------------------------------------------------

QVariantMap EffectsController::subtitleItemStyle(const QString &uuid) const try {
    SubtitleItem defaults;
    const SubtitleItem *item = &defaults;
    if (session_ && session_->hasProject() && !uuid.isEmpty())
        if (const SubtitleItem *found = session_->findSubtitleItem(uuid.toStdString())) item = found;
    return {{QStringLiteral("content"), QString::fromStdString(item->content)},
            {QStringLiteral("placeholder"), QString::fromStdString(item->placeholder)},
            {QStringLiteral("titleType"), item->titleType},
            {QStringLiteral("posXNorm"), item->posXNorm},
            {QStringLiteral("posYNorm"), item->posYNorm},
            {QStringLiteral("anchorPointX01"), item->anchorPointX01},
            {QStringLiteral("anchorPointY01"), item->anchorPointY01},
            {QStringLiteral("offsetXBase375"), item->offsetXBase375},
            {QStringLiteral("offsetYBase375"), item->offsetYBase375}};
} catch (...) {
    reportEntryFailure("EffectsController::subtitleItemStyle");
    return {};
}

double EffectsController::subtitleOpacity(const QString &uuid) const try {
    if (session_ && session_->hasProject() && !uuid.isEmpty())
        if (const SubtitleItem *item = session_->findSubtitleItem(uuid.toStdString())) return item->opacity;
    return 1.0;
} catch (...) {
    reportEntryFailure("EffectsController::subtitleOpacity");
    return {};
}

bool EffectsController::setSubtitleOpacity(const QString &uuid, double opacity) try {
    const std::string id = uuid.toStdString();
    if (!subtitleWritable("setSubtitleOpacity", id)) return false;
    opacity = std::clamp(std::isfinite(opacity) ? opacity : 1.0, 0.0, 1.0);
    const double old = session_->findSubtitleItem(id)->opacity;
    if (old == opacity) return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, double value) {
        if (!session || !session->project().setSubtitleOpacity(target, value)) return false;
        announceSubtitles();
        return true;
    };
    return pushCommand(std::make_unique<SetSubtitleOpacityCommand>(id, old, opacity, apply));
} catch (...) {
    reportEntryFailure("EffectsController::setSubtitleOpacity");
    return {};
}

namespace {
auto subtitlePositionApplier(QPointer<EditorSession> session, std::function<void()> announce) {
    return [session, announce](const std::string &target, double x, double y) {
        if (!session || !session->project().setSubtitlePosition(target, x, y)) return false;
        announce();
        return true;
    };
}
auto subtitleGridApplier(QPointer<EditorSession> session, std::function<void()> announce) {
    return [session, announce](const std::string &target, double ax, double ay, double ox, double oy, int32_t cell) {
        if (!session || !session->project().setSubtitleGridState(target, ax, ay, ox, oy, cell)) return false;
        announce();
        return true;
    };
}
} // namespace

bool EffectsController::setSubtitlePosition(const QString &uuid, double posXNorm, double posYNorm) try {
    const std::string id = uuid.toStdString();
    if (!subtitleWritable("setSubtitlePosition", id)) return false;
    const SubtitleItem old = *session_->findSubtitleItem(id);
    const bool wasSnapped = old.gridPosition >= 0;
    SPDLOG_INFO("setSubtitlePosition: uuid={} posXNorm={:.3f} posYNorm={:.3f} free={}", id, posXNorm, posYNorm,
                wasSnapped);
    if (old.posXNorm == posXNorm && old.posYNorm == posYNorm && !wasSnapped) return true;
    QPointer<EditorSession> session = session_;
    const bool ownMacro = wasSnapped && !session_->isMacroOpen();
    if (ownMacro) session_->beginMacro(QStringLiteral("SetSubtitlePosition"));
    bool ok = pushCommand(std::make_unique<SetSubtitlePositionCommand>(
        id, old.posXNorm, old.posYNorm, posXNorm, posYNorm,
        subtitlePositionApplier(session, [this] { announceSubtitles(); })));
    if (ok && wasSnapped) {
        ok = pushCommand(std::make_unique<SetSubtitleGridStateCommand>(
            id, old.anchorPointX01, old.anchorPointY01, old.offsetXBase375, old.offsetYBase375, old.gridPosition, 0.5,
            0.5, 0.0, 0.0, -1, subtitleGridApplier(session, [this] { announceSubtitles(); })));
    }
    if (ownMacro) session_->endMacro();
    return ok;
} catch (...) {
    reportEntryFailure("EffectsController::setSubtitlePosition");
    return {};
}

bool EffectsController::setSubtitleGridSnap(const QString &uuid, int gridEnum) try {
    const std::string id = uuid.toStdString();
    if (!subtitleWritable("setSubtitleGridSnap", id)) return false;
    const SubtitleItem old = *session_->findSubtitleItem(id);
    const GridAnchor a = gridPositionAnchor(gridEnum);
    const int cell = (gridEnum >= 0 && gridEnum <= 8) ? gridEnum : 4;
    SPDLOG_INFO("setSubtitleGridSnap: uuid={} grid={} pos=({:.3f},{:.3f}) anchor=({:.3f},{:.3f}) "
                "offset=({:.1f},{:.1f})",
                id, gridEnum, a.posXNorm, a.posYNorm, a.anchorPointX01, a.anchorPointY01, a.offsetXBase375,
                a.offsetYBase375);
    QPointer<EditorSession> session = session_;
    const bool ownMacro = !session_->isMacroOpen();
    if (ownMacro) session_->beginMacro(QStringLiteral("SetSubtitleGridSnap"));
    bool ok = pushCommand(std::make_unique<SetSubtitlePositionCommand>(
        id, old.posXNorm, old.posYNorm, a.posXNorm, a.posYNorm,
        subtitlePositionApplier(session, [this] { announceSubtitles(); })));
    if (ok) {
        ok = pushCommand(std::make_unique<SetSubtitleGridStateCommand>(
            id, old.anchorPointX01, old.anchorPointY01, old.offsetXBase375, old.offsetYBase375, old.gridPosition,
            a.anchorPointX01, a.anchorPointY01, a.offsetXBase375, a.offsetYBase375, cell,
            subtitleGridApplier(session, [this] { announceSubtitles(); })));
    }
    if (ownMacro) session_->endMacro();
    return ok;
} catch (...) {
    reportEntryFailure("EffectsController::setSubtitleGridSnap");
    return {};
}

bool EffectsController::nudgeSubtitlePosition(const QString &uuid, double posXNorm, double posYNorm) try {
    const std::string id = uuid.toStdString();
    if (!subtitleWritable("nudgeSubtitlePosition", id)) return false;
    const SubtitleItem *item = session_->findSubtitleItem(id);
    SPDLOG_INFO("nudgeSubtitlePosition: uuid={} pos=({:.4f},{:.4f}) trSync={}", id, posXNorm, posYNorm, false);
    if (item->posXNorm == posXNorm && item->posYNorm == posYNorm) return true;
    return pushCommand(std::make_unique<SetSubtitlePositionCommand>(
        id, item->posXNorm, item->posYNorm, posXNorm, posYNorm,
        subtitlePositionApplier(session_, [this] { announceSubtitles(); })));
} catch (...) {
    reportEntryFailure("EffectsController::nudgeSubtitlePosition");
    return {};
}

bool EffectsController::isClipLocked(const QString &uuid) const try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty()) return false;
    const std::string id = uuid.toStdString();
    if (const VideoSlice *s = session_->findVideoSlice(id)) return s->lockedInEditor;
    if (const MusicItem *m = session_->findMusicItem(id)) return m->locked;
    if (const SubtitleItem *t = session_->findSubtitleItem(id)) return t->locked;
    return false;
} catch (...) {
    reportEntryFailure("EffectsController::isClipLocked");
    return {};
}

bool EffectsController::isBlankSlice(const QString &uuid) const try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty()) return false;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    return s && s->mediaInfo.type == kMediaTypeBlank;
} catch (...) {
    reportEntryFailure("EffectsController::isBlankSlice");
    return {};
}

} // namespace jx
