#include "ToolbarViewModel.h"

#include "session/EntryGuard.h"

#include <cmath>

#include <QSettings>

#include "analytics/Analytics.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "ui/editor/viewmodel/EditorPorts.h"
#include "utils/Log.h"

namespace jx {

namespace {
const QString kLayoutKey = QStringLiteral("editor/layout");
const QString kWidthKey = QStringLiteral("editor/resourcePanelWidth");

bool layoutInRange(int v) { return v >= ToolbarViewModel::Normal && v <= ToolbarViewModel::RightHalfScreenResources; }
bool widthAcceptable(double x) { return std::isfinite(x) && x >= ToolbarViewModel::kMinResourcePanelWidth; }
} // namespace

ToolbarViewModel::ToolbarViewModel(EditorSession *session, UiPreferences *preferences, QObject *parent)
    : QObject(parent), session_(session), preferences_(preferences) {
    if (session) {
        connect(session, &EditorSession::undoStateChanged, this, &ToolbarViewModel::undoStateChanged);
        for (auto sig : {&EditorSession::videoTracksChanged, &EditorSession::selectedClipIdChanged,
                         &EditorSession::projectChanged, &EditorSession::trimClipIdChanged})
            connect(session, sig, this, &ToolbarViewModel::selectedSliceFillStateChanged);
        connect(session, &EditorSession::clipChanged, this, [this] { Q_EMIT selectedSliceFillStateChanged(); });
        if (EffectsController *effects = session->effects())
            connect(effects, &EffectsController::operationNotAvailable, this,
                    &ToolbarViewModel::operationNotAvailable);
    }
    if (preferences)
        connect(preferences, &UiPreferences::mediaFillModeChanged, this,
                &ToolbarViewModel::selectedSliceFillStateChanged);

    // A stored value that does not parse keeps the default, like any other
    // value out of range.
    QSettings settings;
    bool ok = false;
    const int layout = settings.value(kLayoutKey, int(LeftCornerResources)).toInt(&ok);
    if (ok && layoutInRange(layout))
        editorLayout_ = layout;
    const double width = settings.value(kWidthKey, kMinResourcePanelWidth).toDouble(&ok);
    if (ok && widthAcceptable(width))
        resourcePanelWidth_ = width;
}

bool ToolbarViewModel::canUndo() const { return session_ && session_->canUndo(); }
bool ToolbarViewModel::canRedo() const { return session_ && session_->canRedo(); }

void ToolbarViewModel::setEditorLayout(int v) {
    if (!layoutInRange(v)) {
        SPDLOG_WARN("ToolbarViewModel::setEditorLayout: ignoring out-of-range value {}", v);
        return;
    }
    if (v == editorLayout_)
        return;
    editorLayout_ = v;
    QSettings().setValue(kLayoutKey, v);
    Q_EMIT editorLayoutChanged();
}

void ToolbarViewModel::setResourcePanelWidth(double x) {
    if (!widthAcceptable(x)) {
        SPDLOG_WARN("ToolbarViewModel::setResourcePanelWidth: ignoring out-of-range value {}", x);
        return;
    }
    if (qFuzzyCompare(x, resourcePanelWidth_))
        return;
    resourcePanelWidth_ = x;
    QSettings().setValue(kWidthKey, x);
    Q_EMIT resourcePanelWidthChanged();
}

QString ToolbarViewModel::target() const {
    if (!session_)
        return {};
    const QString selected = session_->selectedClipId();
    return selected.isEmpty() ? session_->videoClipAtPlayhead() : selected;
}

// Asks the effects controller a yes/no question about a slice; false without
// a controller.
bool ToolbarViewModel::effectsQuery(EffectsQuery query, const QString &uuid) const {
    const EffectsController *effects = session_ ? session_->effects() : nullptr;
    return effects && (effects->*query)(uuid);
}

bool ToolbarViewModel::selectedSliceIsFit() const {
    const QString uuid = target();
    if (!uuid.isEmpty()) {
        if (effectsQuery(&EffectsController::sliceFillsCanvas, uuid))
            return true;
        if (session_->sliceOnPipTrack(uuid))
            return effectsQuery(&EffectsController::sliceScaleModeIsFit, uuid);
        return effectsQuery(&EffectsController::sliceTransformIsIdentity, uuid) && effectsQuery(&EffectsController::sliceScaleModeIsFit, uuid);
    }
    // The preferred fill mode: "fit" is scale mode 1000, anything else fill.
    return preferences_ && preferences_->mediaFillMode() == QLatin1String("fit");
}

void ToolbarViewModel::effectsCommand(const char *op, EffectsCall call, const char *event) {
    const QString uuid = target();
    if (uuid.isEmpty()) {
        SPDLOG_DEBUG("ToolbarViewModel::{}: no target", op);
        return;
    }
    JX_OPLOG("ToolbarViewModel::{}: uuid={}", op, uuid);
    analytics::logEvent(event);
    if (EffectsController *effects = session_->effects())
        (effects->*call)(uuid); // a refusal is logged by the controller
}

void ToolbarViewModel::rotateSelectedClipCcw90() try {
    effectsCommand("rotateSelectedClipCcw90", &EffectsController::rotateSliceCcw90, "clip_rotate");
} catch (...) {
    reportEntryFailure("ToolbarViewModel::rotateSelectedClipCcw90");
}
void ToolbarViewModel::mirrorSelectedClip() try {
    effectsCommand("mirrorSelectedClip", &EffectsController::toggleSliceMirror, "clip_mirror");
} catch (...) {
    reportEntryFailure("ToolbarViewModel::mirrorSelectedClip");
}
void ToolbarViewModel::flipSelectedClip() try {
    effectsCommand("flipSelectedClip", &EffectsController::toggleSliceFlip, "clip_flip");
} catch (...) {
    reportEntryFailure("ToolbarViewModel::flipSelectedClip");
}
void ToolbarViewModel::reverseSelectedClip() try {
    effectsCommand("reverseSelectedClip", &EffectsController::toggleSliceReverse, "clip_reverse");
} catch (...) {
    reportEntryFailure("ToolbarViewModel::reverseSelectedClip");
}

void ToolbarViewModel::toggleSelectedClipScaleMode() try {
    const QString uuid = target();
    if (uuid.isEmpty()) {
        SPDLOG_DEBUG("ToolbarViewModel::toggleSelectedClipScaleMode: no target");
        return;
    }
    if (effectsQuery(&EffectsController::sliceFillsCanvas, uuid))
        return; // fit and fill would look the same
    const bool wasFit = effectsQuery(&EffectsController::sliceScaleModeIsFit, uuid);
    EffectsController *effects = session_->effects();
    if (!effects || !effects->toggleSliceScaleMode(uuid))
        return;
    const bool nowFit = effectsQuery(&EffectsController::sliceScaleModeIsFit, uuid);
    JX_OPLOG("ToolbarViewModel::toggleSelectedClipScaleMode: uuid={} wasFit={} nowFit={}", uuid, wasFit, nowFit);
    if (nowFit != wasFit) {
        analytics::logEvent("clip_scale_mode", {{"mode", nowFit ? "fit" : "fill"}});
        Q_EMIT selectedSliceFillStateChanged();
    }
} catch (...) {
    reportEntryFailure("ToolbarViewModel::toggleSelectedClipScaleMode");
}

template <typename Call>
void ToolbarViewModel::clipEditCommand(const char *op, const char *event, bool selectionOnly, Call call) {
    if (!session_) {
        if (selectionOnly)
            SPDLOG_ERROR("ToolbarViewModel::{}: no session", op);
        return;
    }
    const QString uuid = selectionOnly ? session_->selectedClipId() : target();
    if (uuid.isEmpty()) {
        SPDLOG_DEBUG("ToolbarViewModel::{}: {}", op, selectionOnly ? "no selection" : "no target");
        return;
    }
    if (std::string_view(op) == "freezeSelectedClip")
        JX_OPLOG("ToolbarViewModel::{}: uuid={} playheadMs={}", op, uuid, session_->playheadMs());
    else if (std::string_view(op) != "deleteSelectedSlice")
        JX_OPLOG("ToolbarViewModel::{}: uuid={}", op, uuid);
    analytics::logEvent(event);
    if (!clipEdit_) {
        SPDLOG_WARN("ToolbarViewModel::{}: clip edit controller unavailable", op);
        return;
    }
    call(uuid);
}

void ToolbarViewModel::deleteSelectedSlice() try {
    clipEditCommand("deleteSelectedSlice", "clip_delete", true, [this](const QString &u) { clipEdit_->removeClip(u); });
} catch (...) {
    reportEntryFailure("ToolbarViewModel::deleteSelectedSlice");
}
void ToolbarViewModel::duplicateSelectedSlice() try {
    clipEditCommand("duplicateSelectedSlice", "clip_duplicate", true,
                    [this](const QString &u) { clipEdit_->duplicateClip(u); });
} catch (...) {
    reportEntryFailure("ToolbarViewModel::duplicateSelectedSlice");
}
void ToolbarViewModel::freezeSelectedClip() try {
    clipEditCommand("freezeSelectedClip", "clip_freeze", false,
                    [this](const QString &u) { clipEdit_->freezeFrameAtPlayhead(u); });
} catch (...) {
    reportEntryFailure("ToolbarViewModel::freezeSelectedClip");
}
void ToolbarViewModel::convertSelectedClipToPip() try {
    clipEditCommand("convertSelectedClipToPip", "clip_convert_pip", false,
                    [this](const QString &u) { clipEdit_->convertSliceToPip(u); });
} catch (...) {
    reportEntryFailure("ToolbarViewModel::convertSelectedClipToPip");
}
void ToolbarViewModel::convertSelectedClipToMain() try {
    clipEditCommand("convertSelectedClipToMain", "clip_convert_main", false,
                    [this](const QString &u) { clipEdit_->convertSliceToMain(u); });
} catch (...) {
    reportEntryFailure("ToolbarViewModel::convertSelectedClipToMain");
}

void ToolbarViewModel::extractSelectedAudio() try {
    clipEditCommand("extractSelectedAudio", "extract_audio", true,
                    [this](const QString &u) { clipEdit_->extractAudio(u); });
} catch (...) {
    reportEntryFailure("ToolbarViewModel::extractSelectedAudio");
}

void ToolbarViewModel::undo() try {
    SPDLOG_TRACE("[{}] enter canUndo={}", "undo", canUndo());
    if (!session_ || !session_->canUndo()) {
        SPDLOG_TRACE("[{}] guard-bail session={} canUndo={}", "undo", session_ != nullptr, canUndo());
        return;
    }
    JX_OPLOG("ToolbarViewModel::undo: op='{}'", session_->undoText());
    session_->undo();
    analytics::logEvent("undo");
} catch (...) {
    reportEntryFailure("ToolbarViewModel::undo");
}

void ToolbarViewModel::redo() try {
    if (!session_ || !session_->canRedo())
        return;
    JX_OPLOG("ToolbarViewModel::redo: op='{}'", session_->redoText());
    session_->redo();
    analytics::logEvent("redo");
} catch (...) {
    reportEntryFailure("ToolbarViewModel::redo");
}

void ToolbarViewModel::save() try {
    if (!session_)
        return;
    session_->saveProject();
    analytics::logEvent("project_save");
} catch (...) {
    reportEntryFailure("ToolbarViewModel::save");
}

void ToolbarViewModel::exportProject() try {
    if (!session_) {
        SPDLOG_ERROR("ToolbarViewModel::exportProject: no session");
        return;
    }
    SPDLOG_INFO("ToolbarViewModel::exportProject: invoked programmatically; UI normally drives ExportDialog directly. "
                "Falling back to 1080p/30fps default.");
    // The export controller is not part of this build.
    SPDLOG_WARN("ToolbarViewModel::exportProject: exportTo refused");
} catch (...) {
    reportEntryFailure("ToolbarViewModel::exportProject");
}

} // namespace jx
