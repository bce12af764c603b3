#include "InspectorViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <cmath>

#include "project/Project.h"
#include "project/VideoSlice.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr double kGridTolerance = 0.00001;

double numberOr(const QVariantMap &map, const char *key, double fallback) {
    const auto it = map.constFind(QLatin1String(key));
    if (it == map.constEnd()) return fallback;
    bool ok = false;
    const double v = it->toDouble(&ok);
    return ok ? v : fallback;
}

int intOr(const QVariantMap &map, const char *key, int fallback) {
    const auto it = map.constFind(QLatin1String(key));
    if (it == map.constEnd()) return fallback;
    bool ok = false;
    const int v = it->toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

InspectorViewModel::InspectorViewModel(EditorSession *session, QObject *parent)
    : QObject(parent), session_(session) {
    if (session) {
        connect(session, &EditorSession::selectedClipIdChanged, this, &InspectorViewModel::onSelectedClipIdChanged);
        connect(session, &EditorSession::subtitlesChanged, this, &InspectorViewModel::onSubtitlesChanged);
        connect(session, &EditorSession::clipChanged, this, &InspectorViewModel::onClipChanged);
        connect(session, &EditorSession::clipLockChanged, this, [this](const QString &clipId) {
            if (!session_ || clipId != session_->selectedClipId()) return;
            const bool now = effects() && effects()->isClipLocked(clipId);
            if (now == locked_) return;
            locked_ = now;
            Q_EMIT lockedChanged();
        });
        // Opening or closing a project is handled as a selection change.
        connect(session, &EditorSession::projectChanged, this, &InspectorViewModel::onSelectedClipIdChanged);
        connect(session, &EditorSession::projectChanged, this, &InspectorViewModel::canvasSizeChanged);
        connect(session, &EditorSession::projectCanvasSizeChanged, this, &InspectorViewModel::canvasSizeChanged);
        // A drag cannot span another page of the project.
        connect(session, &EditorSession::currentPageChanged, this, &InspectorViewModel::endOpacityDrag);
        connect(session, &EditorSession::editTextRequested, this, &InspectorViewModel::requestFocusTextEditor);
        SPDLOG_INFO("InspectorViewModel: wired to session, initial selection='{}'", session->selectedClipId());
    } else {
        SPDLOG_WARN("InspectorViewModel: constructed with null session");
    }
    createColorStyleModel();
    recomputeKind();
}

InspectorViewModel::~InspectorViewModel() {
    endOpacityDrag();
    endFontPreview();
}

EffectsController *InspectorViewModel::effects() const { return session_ ? session_->effects() : nullptr; }

QString InspectorViewModel::selectedClipId() const { return session_ ? session_->selectedClipId() : QString(); }

bool InspectorViewModel::selectedOfKind(std::initializer_list<int> kinds, QString *uuid) const {
    if (!session_ || !effects() || std::find(kinds.begin(), kinds.end(), kind_) == kinds.end()) return false;
    *uuid = session_->selectedClipId();
    return true;
}

// --- Selection -------------------------------------------------------------------

void InspectorViewModel::recomputeKind() {
    const QString uuid = selectedClipId();
    const int next = session_ ? session_->kindOfClip(uuid) : None;
    // The field the style panels follow belongs to the item that was selected.
    activeTitleField_ = 0;
    if (next != kind_) {
        SPDLOG_DEBUG("InspectorViewModel: kind change {} -> {} (uuid='{}')", kind_, next, uuid);
        kind_ = next;
    }
    const bool context = session_ && session_->hasProject() && !uuid.isEmpty();
    EffectsController *fx = effects();
    const auto update = [this](bool &member, bool value, void (InspectorViewModel::*signal)()) {
        if (member == value) return;
        member = value;
        Q_EMIT(this->*signal)();
    };
    update(clipOnPipTrack_, context && (kind_ == Video || kind_ == Photo) && session_->sliceOnPipTrack(uuid),
           &InspectorViewModel::clipOnPipTrackChanged);
    update(clipIsBlank_, context && kind_ == Video && fx && fx->isBlankSlice(uuid),
           &InspectorViewModel::clipIsBlankChanged);
    const VideoSlice *slice = context && kind_ == Video ? session_->findVideoSlice(uuid.toStdString()) : nullptr;
    update(clipReverse_, slice && slice->isReverse, &InspectorViewModel::clipReverseChanged);
    update(clipIsElementSticker_, context && (kind_ == Video || kind_ == Photo) && fx && fx->sliceIsElementSticker(uuid),
           &InspectorViewModel::clipIsElementStickerChanged);
    update(locked_, fx && fx->isClipLocked(uuid), &InspectorViewModel::lockedChanged);
}

void InspectorViewModel::onSelectedClipIdChanged() {
    // The drag belonged to the item that was selected; its macro must not
    // collect edits of the next one. A font preview goes back to its own item.
    endOpacityDrag();
    endFontPreview();
    SPDLOG_DEBUG("[INSP-SEL] onSelectedClipIdChanged uuid='{}' priorKind={}", selectedClipId(), kind_);
    recomputeKind();
    Q_EMIT selectionChanged();
    Q_EMIT subtitleChanged();
    Q_EMIT clipTransformChanged();
    Q_EMIT clipAudioChanged();
    Q_EMIT clipSpeedChanged();
    Q_EMIT clipBorderChanged();
    Q_EMIT clipBlurChanged();
    Q_EMIT clipBackgroundChanged();
}

void InspectorViewModel::onSubtitlesChanged() {
    if (kind_ == Text) Q_EMIT subtitleChanged();
}

void InspectorViewModel::onClipChanged(const QString &, int, int, const QString &) {
    const QString uuid = selectedClipId();
    if (kind_ == Video || kind_ == Photo) {
        SPDLOG_DEBUG("[INSP-SEL] onClipChanged kind={} uuid='{}'", kind_, uuid);
        const bool pip = session_ && session_->sliceOnPipTrack(uuid);
        if (pip != clipOnPipTrack_) {
            clipOnPipTrack_ = pip;
            Q_EMIT clipOnPipTrackChanged();
        }
    }
    if (kind_ == Video) {
        const VideoSlice *slice = session_ ? session_->findVideoSlice(uuid.toStdString()) : nullptr;
        const bool reverse = slice && slice->isReverse;
        if (reverse != clipReverse_) {
            clipReverse_ = reverse;
            Q_EMIT clipReverseChanged();
        }
    }
    if (kind_ == Video || kind_ == Photo) {
        const bool sticker = effects() && effects()->sliceIsElementSticker(uuid);
        if (sticker != clipIsElementSticker_) {
            clipIsElementSticker_ = sticker;
            Q_EMIT clipIsElementStickerChanged();
        }
    }
    if (kind_ == Video || kind_ == Photo || kind_ == Audio) {
        Q_EMIT clipTransformChanged();
        Q_EMIT clipAudioChanged();
        Q_EMIT clipSpeedChanged();
        Q_EMIT clipBorderChanged();
        Q_EMIT clipBackgroundChanged();
        Q_EMIT clipBlurChanged();
    }
    if (kind_ == Text) Q_EMIT subtitleChanged();
}

// --- Clip transform ------------------------------------------------------------------

double InspectorViewModel::clipPosXNorm() const {
    QString uuid;
    return selectedOfKind({Video, Photo}, &uuid) ? numberOr(effects()->sliceTransform(uuid), "posXNorm", 0.5) : 0.5;
}
double InspectorViewModel::clipPosYNorm() const {
    QString uuid;
    return selectedOfKind({Video, Photo}, &uuid) ? numberOr(effects()->sliceTransform(uuid), "posYNorm", 0.5) : 0.5;
}
double InspectorViewModel::clipScale() const {
    QString uuid;
    return selectedOfKind({Video, Photo}, &uuid) ? numberOr(effects()->sliceTransform(uuid), "scale", 1.0) : 1.0;
}

void InspectorViewModel::writeClipTransform(const char *component, double value) {
    QString uuid;
    if (!selectedOfKind({Video, Photo}, &uuid)) return;
    const QVariantMap t = effects()->sliceTransform(uuid);
    double x = numberOr(t, "posXNorm", 0.5), y = numberOr(t, "posYNorm", 0.5), s = numberOr(t, "scale", 1.0);
    const double r = numberOr(t, "rotationDeg", 0.0);
    // The stretch factors pass through: an edit of position or scale keeps
    // a non-uniform stretch the user set elsewhere.
    const double sx = numberOr(t, "scaleX", 1.0), sy = numberOr(t, "scaleY", 1.0);
    double *target = qstrcmp(component, "posXNorm") == 0 ? &x : qstrcmp(component, "posYNorm") == 0 ? &y : &s;
    const double prev = *target;
    *target = value;
    if (target == &x) JX_OPLOG("InspectorViewModel::setClipPosXNorm: uuid={} prev={:.3f} new={:.3f}", uuid, prev, value);
    else if (target == &y) JX_OPLOG("InspectorViewModel::setClipPosYNorm: uuid={} prev={:.3f} new={:.3f}", uuid, prev, value);
    else JX_OPLOG("InspectorViewModel::setClipScale: uuid={} prev={:.3f} new={:.3f}", uuid, prev, value);
    effects()->setSliceTransform(uuid, x, y, s, r, sx, sy);
}

void InspectorViewModel::setClipPosXNorm(double v) { writeClipTransform("posXNorm", v); }
void InspectorViewModel::setClipPosYNorm(double v) { writeClipTransform("posYNorm", v); }
void InspectorViewModel::setClipScale(double v) { writeClipTransform("scale", v); }

// --- Clip audio ------------------------------------------------------------------------

bool InspectorViewModel::clipAudioMuted() const {
    QString uuid;
    return selectedOfKind({Video, Photo}, &uuid) && effects()->sliceAudio(uuid).value(QStringLiteral("audioMuted")).toBool();
}

void InspectorViewModel::setClipAudioMuted(bool muted) {
    QString uuid;
    if (!selectedOfKind({Video, Photo}, &uuid)) return;
    JX_OPLOG("InspectorViewModel::setClipAudioMuted: uuid={} muted={}", uuid, muted);
    effects()->setSliceAudioMuted(uuid, muted);
}

double InspectorViewModel::clipVolume() const {
    QString uuid;
    return selectedOfKind({Video, Photo}, &uuid) ? numberOr(effects()->sliceAudio(uuid), "volume", 1.0) : 1.0;
}

void InspectorViewModel::setClipVolume(double v) {
    QString uuid;
    if (!selectedOfKind({Video, Photo}, &uuid)) return;
    JX_OPLOG("InspectorViewModel::setClipVolume: uuid={} prev={:.2f} new={:.2f}", uuid, clipVolume(), v);
    effects()->setSliceVolume(uuid, v);
}

bool InspectorViewModel::clipHasAudioStream() const {
    QString uuid;
    if (!selectedOfKind({Video}, &uuid)) return false;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    return s && s->mediaInfo.hasAudio;
}

bool InspectorViewModel::clipAudioExtracted() const {
    QString uuid;
    if (!selectedOfKind({Video}, &uuid)) return false;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    return s && !s->extractedAudioUuid.empty();
}

bool InspectorViewModel::clipCanFade() const {
    if (kind_ == Audio) return session_ != nullptr;
    return clipHasAudioStream();
}

bool InspectorViewModel::clipCanVoiceEffect() const {
    if (kind_ == Audio) return session_ != nullptr;
    QString uuid;
    if (!selectedOfKind({Video}, &uuid)) return false;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    return s && s->mediaInfo.hasAudio && !s->isReverse && !(!s->extractedAudioUuid.empty() && s->audioMuted);
}

// --- Border, blur, speed -------------------------------------------------------------------

int InspectorViewModel::clipBorderWidth() const {
    QString uuid;
    return selectedOfKind({Video, Photo}, &uuid) ? intOr(effects()->sliceBorder(uuid), "width", 0) : 0;
}

QColor InspectorViewModel::clipBorderColor() const {
    QString uuid;
    if (!selectedOfKind({Video, Photo}, &uuid)) return QColor(Qt::white);
    const QColor c = effects()->sliceBorder(uuid).value(QStringLiteral("color")).value<QColor>();
    return c.isValid() ? c : QColor(Qt::white);
}

void InspectorViewModel::setClipBorderWidth(int width) {
    QString uuid;
    if (!selectedOfKind({Video, Photo}, &uuid)) return;
    JX_OPLOG("InspectorViewModel::setClipBorderWidth: uuid={} prev={} new={}", uuid, clipBorderWidth(), width);
    effects()->setSliceBorder(uuid, width, clipBorderColor());
}

void InspectorViewModel::setClipBorderColor(const QColor &color) {
    QString uuid;
    if (!selectedOfKind({Video, Photo}, &uuid)) return;
    JX_OPLOG("InspectorViewModel::setClipBorderColor: uuid={} color={}", uuid, color.name(QColor::HexArgb));
    effects()->setSliceBorder(uuid, clipBorderWidth(), color);
}

int InspectorViewModel::clipBlurType() const {
    QString uuid;
    return selectedOfKind({Video, Photo}, &uuid) ? intOr(effects()->sliceBlur(uuid), "type", 0) : 0;
}

double InspectorViewModel::clipBlurRadius() const {
    QString uuid;
    return selectedOfKind({Video, Photo}, &uuid) ? numberOr(effects()->sliceBlur(uuid), "radius", 30.0) : 30.0;
}

void InspectorViewModel::setClipBlurType(int type) {
    QString uuid;
    if (!selectedOfKind({Video, Photo}, &uuid)) return;
    JX_OPLOG("InspectorViewModel::setClipBlurType: uuid={} prev={} new={}", uuid, clipBlurType(), type);
    effects()->setSliceBlur(uuid, type, clipBlurRadius());
}

void InspectorViewModel::setClipBlurRadius(double radius) {
    QString uuid;
    if (!selectedOfKind({Video, Photo}, &uuid)) return;
    JX_OPLOG("InspectorViewModel::setClipBlurRadius: uuid={} prev={:.1f} new={:.1f}", uuid, clipBlurRadius(), radius);
    effects()->setSliceBlur(uuid, clipBlurType(), radius);
}

double InspectorViewModel::clipSpeed() const {
    QString uuid;
    return selectedOfKind({Video, Photo}, &uuid) ? effects()->sliceSpeed(uuid) : 1.0;
}

void InspectorViewModel::setClipSpeed(double speed) {
    QString uuid;
    if (!selectedOfKind({Video, Photo}, &uuid)) return;
    JX_OPLOG("InspectorViewModel::setClipSpeed: uuid={} prev={:.2f} new={:.2f}", uuid, clipSpeed(), speed);
    effects()->setSliceSpeed(uuid, speed);
}

double InspectorViewModel::clipSourceDurationSec() const {
    QString uuid;
    return selectedOfKind({Video, Photo}, &uuid) ? double(effects()->sliceSourceDurationUs(uuid)) / 1'000'000.0
                                                 : 0.0;
}

// --- Text position, opacity and grid ------------------------------------------------------

double InspectorViewModel::posXNorm() const {
    QString uuid;
    return selectedOfKind({Text}, &uuid) ? numberOr(effects()->subtitleItemStyle(uuid), "posXNorm", 0.5) : 0.5;
}

double InspectorViewModel::posYNorm() const {
    QString uuid;
    return selectedOfKind({Text}, &uuid) ? numberOr(effects()->subtitleItemStyle(uuid), "posYNorm", 0.85) : 0.85;
}

void InspectorViewModel::writeTextPosition(double x, double y) {
    QString uuid;
    if (!selectedOfKind({Text}, &uuid)) return;
    effects()->setSubtitlePosition(uuid, x, y);
    // Keep a scaled or moved transform of the text in step with its position.
    const QVariantMap t = effects()->sliceTransform(uuid);
    const double scale = numberOr(t, "scale", 1.0);
    const double tx = numberOr(t, "posXNorm", 0.5), ty = numberOr(t, "posYNorm", 0.5);
    const bool inUse = (std::isfinite(scale) && std::abs(scale - 1.0) > 1e-6) || std::abs(tx - 0.5) > 1e-6 ||
                       std::abs(ty - 0.5) > 1e-6;
    if (!inUse) return;
    const double s = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    effects()->setSliceTransform(uuid, x, y, s, numberOr(t, "rotationDeg", 0.0), numberOr(t, "scaleX", 1.0),
                                 numberOr(t, "scaleY", 1.0));
}

void InspectorViewModel::setPosXNorm(double x) { writeTextPosition(x, posYNorm()); }
void InspectorViewModel::setPosYNorm(double y) { writeTextPosition(posXNorm(), y); }

double InspectorViewModel::opacity() const {
    QString uuid;
    return selectedOfKind({Text}, &uuid) ? effects()->subtitleOpacity(uuid) : 1.0;
}

void InspectorViewModel::setOpacity(double v) {
    QString uuid;
    if (!selectedOfKind({Text}, &uuid)) return;
    effects()->setSubtitleOpacity(uuid, v);
}

int InspectorViewModel::gridPosition() const {
    QString uuid;
    if (!selectedOfKind({Text}, &uuid)) return -1;
    const QVariantMap m = effects()->subtitleItemStyle(uuid);
    const double px = numberOr(m, "posXNorm", 0.5), py = numberOr(m, "posYNorm", 0.85);
    const double ax = numberOr(m, "anchorPointX01", 0.5), ay = numberOr(m, "anchorPointY01", 0.5);
    const double ox = numberOr(m, "offsetXBase375", 0.0), oy = numberOr(m, "offsetYBase375", 0.0);
    if (std::abs(ox) > kGridTolerance || std::abs(oy) > kGridTolerance) return -1;
    if (std::abs(ax - px) > kGridTolerance || std::abs(ay - py) > kGridTolerance) return -1;
    const auto axis = [](double v) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(v - 0.5 * i) <= kGridTolerance) return i;
        return -1;
    };
    const int col = axis(px), row = axis(py);
    return col < 0 || row < 0 ? -1 : col + 3 * row;
}

void InspectorViewModel::setGridPosition(int gridEnum) try {
    QString uuid;
    if (!selectedOfKind({Text}, &uuid)) return;
    JX_OPLOG("InspectorViewModel::setGridPosition: uuid={} grid={}", uuid, gridEnum);
    effects()->setSubtitleGridSnap(uuid, gridEnum);
} catch (...) {
    reportEntryFailure("InspectorViewModel::setGridPosition");
}

void InspectorViewModel::nudgePosX(double v) try {
    QString uuid;
    if (!selectedOfKind({Text}, &uuid)) return;
    effects()->nudgeSubtitlePosition(uuid, std::clamp(v, -0.1, 1.1), posYNorm());
} catch (...) {
    reportEntryFailure("InspectorViewModel::nudgePosX");
}

void InspectorViewModel::nudgePosY(double v) try {
    QString uuid;
    if (!selectedOfKind({Text}, &uuid)) return;
    effects()->nudgeSubtitlePosition(uuid, posXNorm(), std::clamp(v, -0.1, 1.1));
} catch (...) {
    reportEntryFailure("InspectorViewModel::nudgePosY");
}

void InspectorViewModel::beginOpacityDrag() try {
    if (!session_ || kind_ != Text || opacityDragOpen_ || session_->isMacroOpen()) return;
    session_->beginMacro(QStringLiteral("Set Subtitle Opacity"));
    opacityDragOpen_ = session_->isMacroOpen();
} catch (...) {
    reportEntryFailure("InspectorViewModel::beginOpacityDrag");
}

void InspectorViewModel::endOpacityDrag() try {
    if (!opacityDragOpen_) return;
    opacityDragOpen_ = false;
    if (session_) session_->endMacro();
} catch (...) {
    reportEntryFailure("InspectorViewModel::endOpacityDrag");
}

} // namespace jx
