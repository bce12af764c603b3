// Undo and macro façade of the session over its command stack, the undo entry
// of an inserted clip, and the time shifts that entry shares with the editing
// controllers.

#include "editor/CommandStack.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

namespace {

bool movesWithMainTrack(int mediaType) {
    return mediaType == kMediaTypeVideo || mediaType == kMediaTypePhoto || mediaType == kMediaTypeBlank ||
           mediaType == kMediaTypeMagnifier || mediaType == kMediaTypeMosaic;
}

bool isPinned(const MainTrackPin &pin) { return pin.pinStartSec != kUnpinnedSection; }

} // namespace

// What an inserted clip's undo entry captured at registration.
struct EditorSession::InsertedClipRecord {
    QString pageId;
    QString trackUuidText;
    std::string trackUuid;
    std::string sliceUuid;
    int row = -1;
    int64_t startUs = 0;
    int64_t durationUs = 0;
    bool onOverlayLane = false;
    bool applyShift = false;
    int64_t shiftFromUs = 0;
    int64_t shiftDeltaUs = 0;
    int64_t shiftWindowUs = 0;
    VideoSlice slice;
};

// --- Undo and redo -----------------------------------------------------------------

bool EditorSession::canUndo() const { return commandStack_->canUndo(); }
bool EditorSession::canRedo() const { return commandStack_->canRedo(); }
std::string EditorSession::undoText() const { return commandStack_->undoText(); }
std::string EditorSession::redoText() const { return commandStack_->redoText(); }

void EditorSession::undo() try {
    SPDLOG_TRACE("[{}] enter canUndo={} desc='{}'", "undo", canUndo(), undoText());
    commandStack_->undo();
    SPDLOG_TRACE("[{}] after stack->undo canUndo={}", "undo", canUndo());
    Q_EMIT undoStateChanged();
    refreshDurationAndClampPlayhead();
    notifyAllSubtitleTracksChanged();
} catch (...) {
    reportEntryFailure("undo");
}

void EditorSession::redo() try {
    commandStack_->redo();
    Q_EMIT undoStateChanged();
    refreshDurationAndClampPlayhead();
    notifyAllSubtitleTracksChanged();
} catch (...) {
    reportEntryFailure("redo");
}

void EditorSession::refreshDurationAndClampPlayhead() {
    if (!project_->isOpen())
        return;
    project_->recalculateDuration();
    Q_EMIT projectDurationMsChanged();
    Q_EMIT durationMsChanged();
    const int64_t mainEnd = project_->page().mainTrackEndUs();
    if (mainEnd > 0 && mainEnd < playheadUs())
        setPlayheadUs(mainEnd);
}

void EditorSession::notifyAllSubtitleTracksChanged() {
    if (!project_->isOpen())
        return;
    // Copy the uuids first: a receiver may change the tracks.
    std::vector<QString> uuids;
    for (const SubtitleTrack &track : project_->page().subtitleTracks)
        uuids.push_back(QString::fromStdString(track.uuid));
    for (const QString &uuid : uuids)
        Q_EMIT subtitleTrackBatchChanged(uuid);
}

// --- Session macro -----------------------------------------------------------------

void EditorSession::beginMacro(const QString &description) try {
    if (sessionMacroOpen_) {
        SPDLOG_ERROR("beginMacro called while already in macro: {}", description);
        return;
    }
    if (!commandStack_->beginMacro(description.toStdString())) {
        SPDLOG_ERROR("beginMacro rejected by stack (macro already active): {}", description);
        return;
    }
    sessionMacroOpen_ = true;
} catch (...) {
    reportEntryFailure("beginMacro");
}

void EditorSession::beginMacroPreservingRedo(const QString &description) try {
    if (sessionMacroOpen_) {
        SPDLOG_ERROR("beginMacroPreservingRedo called while already in macro: {}", description);
        return;
    }
    if (!commandStack_->beginMacroSilent(description.toStdString())) {
        SPDLOG_ERROR("beginMacroPreservingRedo rejected by stack (macro already active): {}", description);
        return;
    }
    sessionMacroOpen_ = true;
} catch (...) {
    reportEntryFailure("beginMacroPreservingRedo");
}

void EditorSession::endMacro() try {
    if (!sessionMacroOpen_) {
        SPDLOG_ERROR("endMacro called without beginMacro");
        return;
    }
    // The effects controller flushes its auto-caption broadcasts into the
    // still-open macro here once it belongs to the session.
    commandStack_->endMacro();
    sessionMacroOpen_ = false;
    Q_EMIT undoStateChanged();
} catch (...) {
    reportEntryFailure("endMacro");
}

void EditorSession::cancelMacro() try {
    if (!sessionMacroOpen_) {
        SPDLOG_ERROR("cancelMacro called without beginMacro");
        return;
    }
    commandStack_->abortMacro();
    sessionMacroOpen_ = false;
    Q_EMIT undoStateChanged();
} catch (...) {
    reportEntryFailure("cancelMacro");
}

void EditorSession::notifyUndoStateChanged() {
    if (!sessionMacroOpen_)
        Q_EMIT undoStateChanged();
}

// --- Inserted clips ------------------------------------------------------------------

void EditorSession::registerInsertedClipUndo(const VideoSlice &slice, const std::string &trackUuid, int row,
                                             bool joinOpenMacro, int64_t shiftFromUs, int64_t shiftDeltaUs,
                                             int64_t shiftWindowUs) {
    if (!project_->isOpen() || row < 0)
        return;
    const PageState &page = project_->page();
    auto record = std::make_shared<InsertedClipRecord>();
    record->pageId = QString::fromStdString(project_->pageId());
    record->trackUuid = trackUuid;
    record->trackUuidText = QString::fromStdString(trackUuid);
    record->sliceUuid = slice.uuid;
    record->row = row;
    record->startUs = slice.startTimeUs;
    record->durationUs = slice.displayDurationUs;
    record->onOverlayLane = !page.videoTracks.empty() && trackUuid != page.videoTracks.front().uuid;
    record->applyShift = record->onOverlayLane && shiftFromUs > 0 && shiftDeltaUs > 0;
    record->shiftFromUs = shiftFromUs;
    record->shiftDeltaUs = shiftDeltaUs;
    record->shiftWindowUs = shiftWindowUs;
    record->slice = slice;

    auto entry = std::make_unique<AddClipCommand>(
        slice.uuid, [this, record] { return reinsertInsertedClip(*record); },
        [this, record] { return removeInsertedClip(*record); });
    if (!commandStack_->isMacroOpen() || joinOpenMacro) {
        commandStack_->push(std::move(entry));
    } else {
        SPDLOG_WARN("registerInsertedClipUndo: active macro open; recording import as top-level undo (uuid={})",
                    slice.uuid);
        commandStack_->pushNoMerge(std::move(entry));
    }
    notifyUndoStateChanged();
}

bool EditorSession::removeInsertedClip(const InsertedClipRecord &record) {
    if (!project_->isOpen())
        return false;
    const std::optional<jx::ItemLocation<VideoSlice>> found = project_->locateVideoSlice(record.sliceUuid);
    if (!found) {
        SPDLOG_WARN("registerInsertedClipUndo: slice {} already absent", record.sliceUuid);
        return false;
    }
    const int64_t start = found->item().startTimeUs;
    const int64_t duration = found->item().displayDurationUs;
    project_->removeVideoSlice(record.sliceUuid);
    const QString uuidText = QString::fromStdString(record.sliceUuid);
    if (selectedClipId_ == uuidText)
        setSelectedClipIdInternal(QString());

    PageState &page = project_->page();
    if (!record.onOverlayLane) {
        page.shiftSlicesFrom(record.trackUuid, start + duration, -duration);
        if (linkLayersEnabled() && !page.videoTracks.empty() &&
            (record.trackUuid.empty() || record.trackUuid == page.videoTracks.front().uuid))
            shiftOverlayLayersFrom(start, -duration);
    }
    project_->recalculateDuration();
    rebuildCompositionSnapshot();
    rebuildUuidIndex();
    if (!record.onOverlayLane) {
        int64_t playhead = playheadUs();
        if (playhead >= start)
            playhead = playhead < start + duration ? start : playhead - duration;
        setPlayheadUs(std::max<int64_t>(playhead, 0));
    }
    if (trimClipId_ == uuidText)
        setTrimClipIdInternal(QString());
    Q_EMIT clipRemoved(record.pageId, record.row, record.trackUuidText);
    Q_EMIT projectDurationMsChanged();
    Q_EMIT durationMsChanged();
    Q_EMIT playheadMsChanged();
    return true;
}

bool EditorSession::reinsertInsertedClip(const InsertedClipRecord &record) {
    if (!project_->isOpen())
        return false;
    PageState &page = project_->page();
    const QString pageId = QString::fromStdString(project_->pageId());

    // Moves the other slices of the overlay lane inside the captured window.
    const auto shiftLane = [&](int64_t from, int64_t delta) {
        for (VideoTrack &track : page.videoTracks) {
            if (track.uuid != record.trackUuid)
                continue;
            for (size_t row = 0; row < track.items.size(); ++row) {
                VideoSlice &other = track.items[row];
                if (other.uuid == record.sliceUuid || other.startTimeUs < from)
                    continue;
                if (record.shiftWindowUs >= 1 && other.startTimeUs >= from + record.shiftWindowUs)
                    continue;
                other.startTimeUs += delta;
                Q_EMIT clipChanged(pageId, static_cast<int>(row), -1, record.trackUuidText);
            }
        }
    };
    const bool linkMain = !record.onOverlayLane && linkLayersEnabled() && page.isMainTrackUuid(record.trackUuid);
    if (!record.onOverlayLane) {
        page.shiftSlicesFrom(record.trackUuid, record.startUs, record.durationUs);
        if (linkMain)
            shiftOverlayLayersFrom(record.startUs, record.durationUs);
    } else if (record.applyShift) {
        shiftLane(record.shiftFromUs, record.shiftDeltaUs);
    }

    if (!project_->restoreVideoSliceAt(record.trackUuid, record.slice, record.row)) {
        SPDLOG_ERROR("registerInsertedClipUndo redo: restoreVideoSliceAt failed at row {} on track '{}'", record.row,
                     record.trackUuid);
        if (!record.onOverlayLane) {
            page.shiftSlicesFrom(record.trackUuid, record.startUs, -record.durationUs);
            if (linkLayersEnabled() && !page.videoTracks.empty() &&
                (record.trackUuid.empty() || record.trackUuid == page.videoTracks.front().uuid))
                shiftOverlayLayersFrom(record.startUs, -record.durationUs);
        } else if (record.applyShift) {
            shiftLane(record.shiftFromUs + record.shiftDeltaUs, -record.shiftDeltaUs);
        }
        return false;
    }
    upsertUuidLocation(record.sliceUuid, ItemLocation::Kind::VideoSlice, record.trackUuid,
                       static_cast<size_t>(record.row));
    project_->recalculateDuration();
    rebuildCompositionSnapshot();
    Q_EMIT clipInserted(pageId, record.row, record.trackUuidText);
    Q_EMIT projectDurationMsChanged();
    Q_EMIT durationMsChanged();
    Q_EMIT playheadMsChanged();
    return true;
}

// --- Time shifts -------------------------------------------------------------------------

void EditorSession::shiftOverlayLayersFrom(int64_t fromUs, int64_t deltaUs) {
    if (!project_->isOpen())
        return;
    PageState &page = project_->page();
    const int64_t mainEnd = page.mainTrackEndUs();
    const auto takesPart = [&](bool pinned, int64_t startUs) { return pinned || (mainEnd > 0 && startUs >= mainEnd); };

    for (size_t t = 1; t < page.videoTracks.size(); ++t) {
        for (VideoSlice &slice : page.videoTracks[t].items) {
            const int type = slice.mediaInfo.type;
            if (!movesWithMainTrack(type) || !takesPart(false, slice.startTimeUs))
                continue;
            if (slice.startTimeUs >= fromUs)
                slice.startTimeUs += deltaUs;
            else if (slice.startTimeUs + slice.displayDurationUs > fromUs && type != kMediaTypeVideo)
                slice.displayDurationUs += deltaUs;
        }
    }
    for (AudioTrack &track : page.audioTracks)
        for (MusicItem &item : track.items)
            if (takesPart(isPinned(item.pin), item.startTimeUs) && item.startTimeUs >= fromUs)
                item.startTimeUs += deltaUs;
    for (SubtitleTrack &track : page.subtitleTracks) {
        for (SubtitleItem &item : track.items) {
            if (!takesPart(isPinned(item.pin), item.startTimeUs))
                continue;
            if (item.startTimeUs >= fromUs) {
                item.startTimeUs += deltaUs;
                item.endTimeUs += deltaUs;
            } else if (item.endTimeUs > fromUs) {
                item.endTimeUs += deltaUs;
            }
        }
    }
}

void EditorSession::shiftSlicesFrom(const std::string &trackUuid, int64_t fromUs, int64_t deltaUs) {
    if (project_->isOpen())
        project_->page().shiftSlicesFrom(trackUuid, fromUs, deltaUs);
}

} // namespace jx
