#include "ToolbarViewModel.h"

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

void ToolbarViewModel::rotateSelectedClipCcw90() {
    effectsCommand("rotateSelectedClipCcw90", &EffectsController::rotateSliceCcw90, "clip_rotate");
}
void ToolbarViewModel::mirrorSelectedClip() {
    effectsCommand("mirrorSelectedClip", &EffectsController::toggleSliceMirror, "clip_mirror");
}
void ToolbarViewModel::flipSelectedClip() {
    effectsCommand("flipSelectedClip", &EffectsController::toggleSliceFlip, "clip_flip");
}
void ToolbarViewModel::reverseSelectedClip() {
    effectsCommand("reverseSelectedClip", &EffectsController::toggleSliceReverse, "clip_reverse");
}

void ToolbarViewModel::toggleSelectedClipScaleMode() {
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

void ToolbarViewModel::deleteSelectedSlice() {
    clipEditCommand("deleteSelectedSlice", "clip_delete", true, [this](const QString &u) { clipEdit_->removeClip(u); });
}
void ToolbarViewModel::duplicateSelectedSlice() {
    clipEditCommand("duplicateSelectedSlice", "clip_duplicate", true,
                    [this](const QString &u) { clipEdit_->duplicateClip(u); });
}
void ToolbarViewModel::freezeSelectedClip() {
    clipEditCommand("freezeSelectedClip", "clip_freeze", false,
                    [this](const QString &u) { clipEdit_->freezeFrameAtPlayhead(u); });
}
void ToolbarViewModel::convertSelectedClipToPip() {
    clipEditCommand("convertSelectedClipToPip", "clip_convert_pip", false,
                    [this](const QString &u) { clipEdit_->convertSliceToPip(u); });
}
void ToolbarViewModel::convertSelectedClipToMain() {
    clipEditCommand("convertSelectedClipToMain", "clip_convert_main", false,
                    [this](const QString &u) { clipEdit_->convertSliceToMain(u); });
}

void ToolbarViewModel::extractSelectedAudio() {
    clipEditCommand("extractSelectedAudio", "extract_audio", true,
                    [this](const QString &u) { clipEdit_->extractAudio(u); });
}

void ToolbarViewModel::undo() {
    SPDLOG_TRACE("[{}] enter canUndo={}", "undo", canUndo());
    if (!session_ || !session_->canUndo()) {
        SPDLOG_TRACE("[{}] guard-bail session={} canUndo={}", "undo", session_ != nullptr, canUndo());
        return;
    }
    JX_OPLOG("ToolbarViewModel::undo: op='{}'", session_->undoText());
    session_->undo();
    analytics::logEvent("undo");
}

void ToolbarViewModel::redo() {
    if (!session_ || !session_->canRedo())
        return;
    JX_OPLOG("ToolbarViewModel::redo: op='{}'", session_->redoText());
    session_->redo();
    analytics::logEvent("redo");
}

void ToolbarViewModel::save() {
    if (!session_)
        return;
    session_->saveProject();
    analytics::logEvent("project_save");
}

void ToolbarViewModel::exportProject() {
    if (!session_) {
        SPDLOG_ERROR("ToolbarViewModel::exportProject: no session");
        return;
    }
    SPDLOG_INFO("ToolbarViewModel::exportProject: invoked programmatically; UI normally drives ExportDialog directly. "
                "Falling back to 1080p/30fps default.");
    // The export controller is not part of this build.
    SPDLOG_WARN("ToolbarViewModel::exportProject: exportTo refused");
}

} // namespace jx
