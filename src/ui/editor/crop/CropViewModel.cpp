#include "CropViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <cmath>

#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "ui/editor/viewmodel/EditorPorts.h"
#include "utils/Log.h"

namespace jx {

namespace {
constexpr double kMinCropSide = 0.05;
constexpr double kAspectTolerance = 0.005;
constexpr double kPi = 3.14159265358979323846;

// Upper bound first, then lower bound, as the window's clamps do.
double clampUpperFirst(double v, double lo, double hi) { return v > hi ? hi : (v < lo ? lo : v); }

int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }
} // namespace

QRectF centeredAspectRect(double w, double h, double W, double H) {
    const double r = (w / h) / (W / H);
    const double width = r >= 1.0 ? 1.0 : r;
    const double height = r >= 1.0 ? 1.0 / r : 1.0;
    return {(1.0 - width) / 2.0, (1.0 - height) / 2.0, width, height};
}

QRectF mirrorFlipRect(const QRectF &r, bool mirror, bool flip) {
    QRectF out = r;
    if (mirror)
        out.moveLeft(1.0 - (r.x() + r.width()));
    if (flip)
        out.moveTop(1.0 - (r.y() + r.height()));
    return out;
}

QRectF fitCropToStraighten(const QRectF &r, double angleDeg, double W, double H) {
    if (W <= 0 || H <= 0)
        return r;
    const double t = angleDeg * kPi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    double w = r.width() * W, h = r.height() * H;
    double bw = std::abs(s) * h + std::abs(c) * w;
    double bh = std::abs(c) * h + std::abs(s) * w;
    const double k = std::max({bw / W, bh / H, 1.0});
    w /= k;
    h /= k;
    bw /= k;
    bh /= k;
    const double cx = (r.x() + r.width() / 2.0) * W - W / 2.0;
    const double cy = (r.y() + r.height() / 2.0) * H - H / 2.0;
    double u = cx * c + cy * s;
    double v = cy * c - cx * s;
    const double ul = std::max(0.0, (W - bw) / 2.0), vl = std::max(0.0, (H - bh) / 2.0);
    u = u > ul ? ul : (u < -ul ? -ul : u);
    v = v > vl ? vl : (v < -vl ? -vl : v);
    const double X = u * c - v * s;
    const double Y = v * c + u * s;
    return {(X + W / 2.0 - w / 2.0) / W, (Y + H / 2.0 - h / 2.0) / H, w / W, h / H};
}

CropViewModel::CropViewModel(EditorSession *session, QObject *parent) : QObject(parent), session_(session) {
    if (!session) {
        SPDLOG_WARN("CropViewModel: constructed with null session");
        return;
    }
    connect(session, &EditorSession::projectChanged, this, &CropViewModel::close);
    connect(session, &EditorSession::clipChanged, this, &CropViewModel::onClipChanged);
}

double CropViewModel::straightenFitScale() const {
    const double W = sourceSize_.width(), H = sourceSize_.height();
    if (W <= 0 || H <= 0)
        return 1.0;
    const double t = straightenAngle_ * kPi / 180.0;
    const double s = std::abs(std::sin(t)), c = std::abs(std::cos(t));
    return std::min({1.0, W / (s * H + c * W), H / (s * W + c * H)});
}

QRectF CropViewModel::normalizeCropRect(const QRectF &r, double angleDeg) const {
    if (sourceSize_.width() <= 0 || sourceSize_.height() <= 0) {
        const double w = clampUpperFirst(r.width(), kMinCropSide, 1.0);
        const double h = clampUpperFirst(r.height(), kMinCropSide, 1.0);
        return {clampUpperFirst(r.x(), 0.0, 1.0 - w), clampUpperFirst(r.y(), 0.0, 1.0 - h), w, h};
    }
    QRectF f = fitCropToStraighten(r, angleDeg, sourceSize_.width(), sourceSize_.height());
    f.setWidth(clampUpperFirst(f.width(), kMinCropSide, 1.0));
    f.setHeight(clampUpperFirst(f.height(), kMinCropSide, 1.0));
    return f;
}

void CropViewModel::openForUuid(const QString &uuid) try {
    if (!session_)
        return;
    if (uuid.isEmpty()) {
        close();
        return;
    }
    EffectsController *fx = session_->effects();
    const QVariantMap media = fx->sliceMediaInfo(uuid);
    const int kind = media.value(QStringLiteral("kind"), 0).toInt();
    if (kind != 1 && kind != 2) {
        SPDLOG_WARN("CropViewModel::openForUuid: uuid '{}' not a video/photo slice (kind={})", uuid, kind);
        return;
    }
    // Every write of the crop would be refused on a locked clip; opening the
    // window would only let the user stage changes that cannot land.
    if (fx->isClipLocked(uuid)) {
        SPDLOG_WARN("CropViewModel::openForUuid: clip '{}' is locked", uuid);
        return;
    }
    if (playback_ && session_->playing())
        playback_->pause();

    targetUuid_ = uuid;
    targetKind_ = kind;
    sourcePath_ = media.value(QStringLiteral("path")).toString();
    sourceSize_ = QSize(media.value(QStringLiteral("sourceWidth")).toInt(),
                        media.value(QStringLiteral("sourceHeight")).toInt());
    currentMirror_ = media.value(QStringLiteral("isMirror")).toBool();
    currentFlip_ = media.value(QStringLiteral("isFlip")).toBool();

    const QVariantMap t = fx->sliceTransform(uuid);
    savedScale_ = t.value(QStringLiteral("scale"), 1.0).toDouble();
    savedPosXNorm_ = t.value(QStringLiteral("posXNorm"), 0.5).toDouble();
    savedPosYNorm_ = t.value(QStringLiteral("posYNorm"), 0.5).toDouble();
    savedRotationDeg_ = t.value(QStringLiteral("rotationDeg"), 0.0).toDouble();
    initialMirror_ = currentMirror_;
    initialFlip_ = currentFlip_;
    rotationResetStaged_ = false;

    const QVariantMap crop = fx->sliceCropRect(uuid);
    const double left = crop.value(QStringLiteral("left"), 0.0).toDouble();
    const double top = crop.value(QStringLiteral("top"), 0.0).toDouble();
    const double right = crop.value(QStringLiteral("right"), 1.0).toDouble();
    const double bottom = crop.value(QStringLiteral("bottom"), 1.0).toDouble();
    const QRectF stored(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
    cropRectNorm_ = mirrorFlipRect(stored, currentMirror_, currentFlip_);
    lockedAspect_ = QSize(std::max(1, roundHalfAway(stored.width() * sourceSize_.width())),
                          std::max(1, roundHalfAway(stored.height() * sourceSize_.height())));
    aspectFree_ = false;

    frameCoverAspect_ = QSize(0, 0);
    frameCoverCropNorm_ = QRectF(0, 0, 1, 1);
    const QVariantMap cover = fx->frameCoverCrop(uuid);
    if (!cover.isEmpty()) {
        frameCoverAspect_ = QSize(cover.value(QStringLiteral("ratioWidth")).toInt(),
                                  cover.value(QStringLiteral("ratioHeight")).toInt());
        const double l = cover.value(QStringLiteral("left")).toDouble();
        const double tp = cover.value(QStringLiteral("top")).toDouble();
        frameCoverCropNorm_ = QRectF(l, tp, cover.value(QStringLiteral("right")).toDouble() - l,
                                     cover.value(QStringLiteral("bottom")).toDouble() - tp);
    }
    straightenAngle_ = crop.value(QStringLiteral("angle"), 0.0).toDouble();
    rotate90Steps_ = 0;
    isOpen_ = true;
    seedAspectDefaultFromCanvas(stored);
    SPDLOG_INFO("CropViewModel::openForUuid uuid={} kind={} src={}x{} storedCrop=({},{},{},{}) lockedAspect={}x{} "
                "rotDeg={}",
                uuid, kind, sourceSize_.width(), sourceSize_.height(), left, top, right, bottom,
                lockedAspect_.width(), lockedAspect_.height(), savedRotationDeg_);
    Q_EMIT stateChanged();
    Q_EMIT isOpenChanged();
} catch (...) {
    reportEntryFailure("CropViewModel::openForUuid");
}

void CropViewModel::seedAspectDefaultFromCanvas(const QRectF &stored) {
    if (!session_ || hasFrameCover())
        return;
    if (!(stored.x() <= 0.0001 && stored.y() <= 0.0001 && stored.width() >= 0.9999 && stored.height() >= 0.9999))
        return;
    const QSize canvas = session_->projectCanvasSize();
    if (canvas.width() <= 0 || canvas.height() <= 0 || sourceSize_.width() <= 0 || sourceSize_.height() <= 0)
        return;
    const double canvasAspect = double(canvas.width()) / canvas.height();
    const double sourceAspect = double(sourceSize_.width()) / sourceSize_.height();
    if (std::abs(sourceAspect - canvasAspect) / canvasAspect <= kAspectTolerance)
        return;
    lockedAspect_ = canvas;
    cropRectNorm_ = centeredAspectRect(canvas.width(), canvas.height(), sourceSize_.width(), sourceSize_.height());
    SPDLOG_INFO("CropViewModel: unmodified slice defaulted to project canvas aspect {}x{} (source {}x{})",
                canvas.width(), canvas.height(), sourceSize_.width(), sourceSize_.height());
}

void CropViewModel::setCropRectNorm(const QRectF &r) try {
    const QRectF n = normalizeCropRect(r, straightenAngle_);
    if (n == cropRectNorm_)
        return;
    cropRectNorm_ = n;
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CropViewModel::setCropRectNorm");
}

void CropViewModel::setStraightenAngle(double deg) try {
    if (!std::isfinite(deg))
        return;
    const double a = std::clamp(deg, -45.0, 45.0);
    const QRectF n = normalizeCropRect(cropRectNorm_, a);
    if (a == straightenAngle_ && n == cropRectNorm_)
        return;
    straightenAngle_ = a;
    cropRectNorm_ = n;
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CropViewModel::setStraightenAngle");
}

void CropViewModel::setLockedAspect(int w, int h) try {
    if (!isOpen_ || sourceSize_.width() < 1 || sourceSize_.height() < 1)
        return;
    if (w < 1 || h < 1 || QSize(w, h) == sourceSize_) {
        cropRectNorm_ = normalizeCropRect(hasFrameCover() ? frameCoverCropNorm_ : QRectF(0, 0, 1, 1), straightenAngle_);
        lockedAspect_ = hasFrameCover() ? frameCoverAspect_ : sourceSize_;
        aspectFree_ = false;
    } else {
        lockedAspect_ = QSize(w, h);
        aspectFree_ = false;
        cropRectNorm_ = normalizeCropRect(
            centeredAspectRect(w, h, sourceSize_.width(), sourceSize_.height()), straightenAngle_);
        SPDLOG_INFO("CropViewModel::setLockedAspect: uuid={} w={} h={}", targetUuid_, w, h);
        SPDLOG_DEBUG("CropViewModel::setLockedAspect locked={}x{} cropRect=({},{},{},{})", w, h, cropRectNorm_.x(),
                     cropRectNorm_.y(), cropRectNorm_.width(), cropRectNorm_.height());
    }
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CropViewModel::setLockedAspect");
}

void CropViewModel::markAspectFree() try {
    if (!isOpen_ || aspectFree_)
        return;
    SPDLOG_INFO("CropViewModel::markAspectFree: uuid={}", targetUuid_);
    aspectFree_ = true;
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CropViewModel::markAspectFree");
}

bool CropViewModel::isPresetActive(int w, int h, bool original) const try {
    if (aspectFree_)
        return false;
    const bool lockIsSource = sourceSize_.width() > 0 && lockedAspect_ == sourceSize_;
    if (original)
        return lockIsSource;
    if (lockIsSource)
        return false;
    if (lockedAspect_.width() <= 0 || lockedAspect_.height() <= 0 || w <= 0 || h <= 0)
        return false;
    const double preset = double(w) / h;
    const double lock = double(lockedAspect_.width()) / lockedAspect_.height();
    return std::abs(lock - preset) / preset <= kAspectTolerance;
} catch (...) {
    reportEntryFailure("CropViewModel::isPresetActive");
    return {};
}

void CropViewModel::rotateNative90() try {
    if (!isOpen_)
        return;
    rotate90Steps_ = (rotate90Steps_ + 1) % 4;
    SPDLOG_INFO("CropViewModel::rotateNative90: uuid={} steps={}", targetUuid_, rotate90Steps_);
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CropViewModel::rotateNative90");
}

void CropViewModel::toggleMirrorLocal() try {
    if (!isOpen_)
        return;
    currentMirror_ = !currentMirror_;
    SPDLOG_INFO("CropViewModel::toggleMirrorLocal: uuid={} mirror={}", targetUuid_, currentMirror_);
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CropViewModel::toggleMirrorLocal");
}

void CropViewModel::toggleFlipLocal() try {
    if (!isOpen_)
        return;
    currentFlip_ = !currentFlip_;
    SPDLOG_INFO("CropViewModel::toggleFlipLocal: uuid={} flip={}", targetUuid_, currentFlip_);
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CropViewModel::toggleFlipLocal");
}

void CropViewModel::reset() try {
    // The rotation is restored on apply, with the rest of the crop, so a
    // cancel after Restore has nothing to undo.
    if (savedRotationDeg_ != 0.0)
        rotationResetStaged_ = true;
    cropRectNorm_ = hasFrameCover() ? frameCoverCropNorm_ : QRectF(0, 0, 1, 1);
    lockedAspect_ = hasFrameCover() ? frameCoverAspect_ : sourceSize_;
    aspectFree_ = false;
    straightenAngle_ = 0.0;
    rotate90Steps_ = 0;
    currentMirror_ = false;
    currentFlip_ = false;
    SPDLOG_INFO("CropViewModel::reset uuid={} -> local identity crop staged", targetUuid_);
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CropViewModel::reset");
}

void CropViewModel::apply() try {
    if (!session_ || !isOpen_)
        return;
    if (!targetUuid_.isEmpty()) {
        EffectsController *fx = session_->effects();
        const QRectF src = mirrorFlipRect(cropRectNorm_, currentMirror_, currentFlip_);
        SPDLOG_INFO("CropViewModel::apply uuid={} nativeCrop=({},{},{},{}) sourceCrop=({},{},{},{}) mirror={} flip={} "
                    "(pre-crop transform preserved)",
                    targetUuid_, cropRectNorm_.x(), cropRectNorm_.y(), cropRectNorm_.width(), cropRectNorm_.height(),
                    src.x(), src.y(), src.width(), src.height(), currentMirror_, currentFlip_);
        // One undo entry for the whole crop; a refused step rolls back the
        // steps before it. Inside a macro someone else opened, the writes
        // join that one.
        const bool ownMacro = !session_->isMacroOpen();
        if (ownMacro)
            session_->beginMacro(QStringLiteral("Crop"));
        bool ok = true;
        if (rotationResetStaged_)
            ok = fx->setSliceTransform(targetUuid_, savedPosXNorm_, savedPosYNorm_, savedScale_, 0.0, 1.0, 1.0);
        ok = ok && fx->setSliceCropRect(targetUuid_, src.x(), src.y(), src.x() + src.width(),
                                        src.y() + src.height(), straightenAngle_);
        for (int i = 0; ok && i < rotate90Steps_; ++i)
            ok = fx->rotateSliceCcw90(targetUuid_);
        if (ok && currentMirror_ != initialMirror_)
            ok = fx->toggleSliceMirror(targetUuid_);
        if (ok && currentFlip_ != initialFlip_)
            ok = fx->toggleSliceFlip(targetUuid_);
        if (ownMacro) {
            if (ok)
                session_->endMacro();
            else
                session_->cancelMacro();
        }
        if (!ok)
            SPDLOG_WARN("CropViewModel::apply: uuid={} refused; nothing written", targetUuid_);
    }
    close();
} catch (...) {
    reportEntryFailure("CropViewModel::apply");
}

void CropViewModel::cancel() try {
    SPDLOG_DEBUG("CropViewModel::cancel uuid={}", targetUuid_);
    close();
} catch (...) {
    reportEntryFailure("CropViewModel::cancel");
}

void CropViewModel::close() {
    if (!isOpen_)
        return;
    isOpen_ = false;
    targetUuid_.clear();
    targetKind_ = 0;
    sourcePath_.clear();
    sourceSize_ = QSize(0, 0);
    cropRectNorm_ = QRectF(0, 0, 1, 1);
    savedRotationDeg_ = 0.0;
    currentMirror_ = currentFlip_ = false;
    lockedAspect_ = QSize(0, 0);
    aspectFree_ = false;
    straightenAngle_ = 0.0;
    rotate90Steps_ = 0;
    savedScale_ = 1.0;
    savedPosXNorm_ = savedPosYNorm_ = 0.5;
    initialMirror_ = initialFlip_ = false;
    frameCoverAspect_ = QSize(0, 0);
    frameCoverCropNorm_ = QRectF(0, 0, 1, 1);
    rotationResetStaged_ = false;
    Q_EMIT isOpenChanged();
    Q_EMIT stateChanged();
}

void CropViewModel::onClipChanged(const QString &, int, int, const QString &) {
    if (!isOpen_ || !session_ || targetUuid_.isEmpty())
        return;
    savedRotationDeg_ = session_->effects()->sliceTransform(targetUuid_).value(QStringLiteral("rotationDeg"), 0.0).toDouble();
    Q_EMIT stateChanged();
}

} // namespace jx
