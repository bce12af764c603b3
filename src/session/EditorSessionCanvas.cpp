// The project canvas: undoable aspect presets with overlay fit, and the
// canvas that follows the first main-track clip.

#include "editor/CommandStack.h"

#include "session/EntryGuard.h"
#include "editor/LambdaCommand.h"
#include "editor/StructuralCommands.h"
#include "project/CanvasSizing.h"
#include "project/Project.h"
#include "session/CanvasFit.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

namespace {

} // namespace

void EditorSession::emitClipChangedForSlice(const std::string &uuid) {
    const QString pageId = currentPageId();
    for (const VideoTrack &track : project_->page().videoTracks)
        for (size_t row = 0; row < track.items.size(); ++row)
            if (track.items[row].uuid == uuid) {
                Q_EMIT clipChanged(pageId, static_cast<int>(row), 0, QString::fromStdString(track.uuid));
                return;
            }
}

bool EditorSession::setProjectCanvasSize(int width, int height) try { return setProjectCanvasSize(width, height, -1); } catch (...) {
    reportEntryFailure("setProjectCanvasSize");
    return {};
}

bool EditorSession::setProjectCanvasSize(int width, int height, int frameType) try {
    if (!project_->isOpen()) {
        SPDLOG_WARN("setProjectCanvasSize: no project");
        return false;
    }
    if (width <= 0 || height <= 0) {
        SPDLOG_WARN("setProjectCanvasSize: bad dimensions {}x{}", width, height);
        return false;
    }
    const QSize current = projectCanvasSize();
    const int oldType = project_->page().mFrameType;
    if (current == QSize(width, height) && (frameType < 0 || frameType == oldType))
        return true;

    auto applier = [this](int32_t w, int32_t h, int32_t type) -> bool {
        if (!project_->isOpen())
            return false;
        const bool ok = project_->setCanvasSize(w, h, type >= 0 ? std::optional<int>(type) : std::nullopt);
        if (ok)
            Q_EMIT projectCanvasSizeChanged();
        return ok;
    };

    // Join a macro that is already open (a panel's) rather than closing it.
    const bool ownMacro = commandStack_->beginMacro("Set canvas size");
    commandStack_->push(std::make_unique<SetCanvasSizeCommand>(current.width(), current.height(), width, height,
                                                               applier, oldType, frameType));

    struct Overflow {
        std::string uuid;
        TransformModel transform;
        int scaleMode;
    };
    std::vector<Overflow> overflowing;
    const auto &tracks = project_->page().videoTracks;
    for (size_t t = 1; t < tracks.size(); ++t) {
        for (const VideoSlice &s : tracks[t].items) {
            const QRect r = canvasfit::overlayBoundsOnCanvas(s, width, height);
            if (r.x() < 0 || r.y() < 0 || r.x() + r.width() > width || r.y() + r.height() > height)
                overflowing.push_back({s.uuid, s.transform, s.scaleMode});
        }
    }
    for (const Overflow &o : overflowing) {
        auto exec = [this, o]() -> bool {
            if (!project_->isOpen())
                return false;
            if (!findVideoSlice(o.uuid))
                return false;
            project_->setSliceScaleMode(o.uuid, kScaleModeFit);
            project_->setSliceTransform(o.uuid, canvasfit::fitTransformKeepingRotation(o.transform));
            emitClipChangedForSlice(o.uuid);
            return true;
        };
        auto undo = [this, o]() {
            if (!project_->isOpen())
                return;
            if (!findVideoSlice(o.uuid))
                return;
            project_->setSliceScaleMode(o.uuid, o.scaleMode);
            project_->setSliceTransform(o.uuid, o.transform);
            emitClipChangedForSlice(o.uuid);
        };
        commandStack_->push(std::make_unique<LambdaCommand>("Fit PiP to canvas", exec, undo));
        SPDLOG_INFO("setProjectCanvasSize: PiP slice {} overflows {}x{} -> reset to Fit v2", o.uuid, width, height);
    }
    if (ownMacro)
        commandStack_->endMacro();
    notifyUndoStateChanged();
    SPDLOG_INFO("setProjectCanvasSize: {}x{} -> {}x{} (fit {} PiP clips)", current.width(), current.height(), width,
                height, overflowing.size());
    return true;
} catch (...) {
    reportEntryFailure("setProjectCanvasSize");
    return false;
}

QSize EditorSession::originalProjectCanvasSize() const {
    if (!project_->isOpen())
        return {};
    const auto original = originalCanvasSizeOf(project_->page());
    if (!original)
        return {kNoOriginalCanvasSide, kNoOriginalCanvasSide};
    return {original->first, original->second};
}

void EditorSession::syncCanvasToFirstMainClip() {
    if (!project_->isOpen())
        return;
    Q_EMIT originalProjectCanvasSizeChanged();
    if (project_->page().mFrameType != static_cast<int>(FrameType::Original))
        return;
    const auto original = originalCanvasSizeOf(project_->page());
    const auto [w, h] = original ? followedCanvasSize(original->first, original->second)
                                 : followedCanvasSize(kNoOriginalCanvasSide, kNoOriginalCanvasSide);
    const PageState &page = project_->page();
    const bool changed = page.renderRatioWidth != w || page.renderRatioHeight != h;
    if (project_->setCanvasSize(w, h, static_cast<int>(FrameType::Original)) && changed)
        Q_EMIT projectCanvasSizeChanged();
}

void EditorSession::syncCanvasIfFollowingOriginal() { syncCanvasToFirstMainClip(); }

} // namespace jx
