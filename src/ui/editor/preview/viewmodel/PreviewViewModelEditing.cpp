// The preview view model's entries for direct editing on the canvas: the
// selection's rotation, the override-cursor stack of the drags, selection by
// click with edit mode, title-field boxes and the gesture macro.

#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

#include "session/EntryGuard.h"

#include <cmath>

#include <QGuiApplication>
#include <QPixmap>
#include <QUrl>
#include <QVariantMap>

#include "project/CompositionLayer.h"
#include "ui/editor/preview/PreviewTextRaster.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

double PreviewViewModel::selectedSliceRotationDeg() const {
    // The turn the clip is drawn with, so the frame lies on the picture.
    ClipPlacementPx p;
    if (!session_ || !placeClip(session_->selectedClipId().toStdString(), &p)) return 0.0;
    return p.rotationDeg;
}

void PreviewViewModel::pushOverrideCursor(int shape) try {
    if (shape < 0 || shape > Qt::LastCursor) shape = Qt::ArrowCursor;
    QGuiApplication::setOverrideCursor(QCursor(Qt::CursorShape(shape)));
    ++overrideCursorDepth_;
    Q_EMIT overrideCursorDepthChanged();
} catch (...) {
    reportEntryFailure("PreviewViewModel::pushOverrideCursor");
}

namespace {

// "qrc:/a" and ":/a" are resources, "file:" URLs local files, anything else a path.
QString cursorImagePath(const QString &url) {
    const QUrl u(url);
    if (u.scheme() == QLatin1String("qrc")) {
        const QString path = u.path();
        return path.startsWith('/') ? QLatin1Char(':') + path : QStringLiteral(":/") + path;
    }
    if (u.isLocalFile()) return u.toLocalFile();
    return url;
}

} // namespace

bool PreviewViewModel::pushOverrideCursorImage(const QString &imageUrl, int hotX, int hotY) try {
    auto it = cursorImages_.find(imageUrl);
    if (it == cursorImages_.end()) {
        const QPixmap pm(cursorImagePath(imageUrl));
        if (pm.isNull()) {
            SPDLOG_WARN("PreviewViewModel::pushOverrideCursorImage: failed to load '{}'", imageUrl.toStdString());
            pushOverrideCursor(Qt::OpenHandCursor);
            return false;
        }
        it = cursorImages_.insert(imageUrl, QCursor(pm, hotX, hotY));
    }
    QGuiApplication::setOverrideCursor(*it);
    ++overrideCursorDepth_;
    Q_EMIT overrideCursorDepthChanged();
    return true;
} catch (...) {
    reportEntryFailure("PreviewViewModel::pushOverrideCursorImage");
    return {};
}

void PreviewViewModel::popOverrideCursor() try {
    // Never pops an override that another part of the program pushed.
    if (overrideCursorDepth_ <= 0) {
        SPDLOG_WARN("PreviewViewModel::popOverrideCursor: nothing pushed");
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    --overrideCursorDepth_;
    Q_EMIT overrideCursorDepthChanged();
} catch (...) {
    reportEntryFailure("PreviewViewModel::popOverrideCursor");
}

bool PreviewViewModel::selectClipAtPreviewPxAndOpenEditor(QPointF itemPx) try {
    if (!selectClipAtPreviewPx(itemPx)) return false;
    if (selectedSliceKindInt() == kLayerKindText) session_->requestEditText(session_->selectedClipId());
    return true;
} catch (...) {
    reportEntryFailure("PreviewViewModel::selectClipAtPreviewPxAndOpenEditor");
    return {};
}

QVariantList PreviewViewModel::titleFieldRectsNorm() const try {
    // The field boxes of the selected title template, as fractions of its
    // composed image (the selection frame): {index, nx, ny, nw, nh}.
    QVariantList out;
    if (!session_) return out;
    const std::string uuid = session_->selectedClipId().toStdString();
    const QSize c = canvasSize();
    if (uuid.empty() || c.width() <= 0 || c.height() <= 0) return out;
    const CompositionFrame frame = session_->compositionFrameAtUs(session_->playheadUs());
    for (const CompositionLayer &l : frame.layers) {
        if (l.sliceUuid != uuid || l.kind != kLayerKindText || l.titleTemplateMd5.empty()) continue;
        const TextRaster composed =
            textRaster()->composeTemplate(l, c.width(), c.height(), frame.timeUs - l.startUs);
        if (!composed.image || !composed.image->isValid()) return out;
        const double w = composed.image->width, h = composed.image->height;
        for (const tpl::TitleFieldRect &r : textRaster()->templateFieldRects(l, c.width(), c.height())) {
            QVariantMap field;
            field.insert(QStringLiteral("index"), r.titleIndex);
            field.insert(QStringLiteral("nx"), r.x / w);
            field.insert(QStringLiteral("ny"), r.y / h);
            field.insert(QStringLiteral("nw"), r.w / w);
            field.insert(QStringLiteral("nh"), r.h / h);
            out.push_back(field);
        }
        break;
    }
    return out;
} catch (...) {
    reportEntryFailure("PreviewViewModel::titleFieldRectsNorm");
    return {};
}

bool PreviewViewModel::openGestureMacro(const QString &description) try {
    if (!session_) return false;
    if (session_->isMacroOpen()) {
        SPDLOG_INFO("PreviewViewModel::openGestureMacro: '{}' joins the macro already open",
                    description.toStdString());
        return false;
    }
    session_->beginMacro(description);
    return session_->isMacroOpen();
} catch (...) {
    reportEntryFailure("PreviewViewModel::openGestureMacro");
    return {};
}

void PreviewViewModel::closeGestureMacro(bool opened) try {
    if (opened && session_ && session_->isMacroOpen()) session_->endMacro();
} catch (...) {
    reportEntryFailure("PreviewViewModel::closeGestureMacro");
}

bool PreviewViewModel::sliceOnPipTrack(const QString &uuid) const try {
    return session_ && !uuid.isEmpty() && session_->sliceOnPipTrack(uuid);
} catch (...) {
    reportEntryFailure("PreviewViewModel::sliceOnPipTrack");
    return {};
}

bool PreviewViewModel::isClipLocked(const QString &uuid) const try {
    return session_ && !uuid.isEmpty() && session_->clipEdit() && session_->clipEdit()->isClipLocked(uuid);
} catch (...) {
    reportEntryFailure("PreviewViewModel::isClipLocked");
    return {};
}

} // namespace jx
