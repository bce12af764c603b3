// Subtitle files and recognised captions turned into subtitle items.

#include <QTimer>
#include <QUuid>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "editor/MacroCommand.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "project/SrtImport.h"
#include "project/SrtImportJob.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int kSrtBatchSize = 8;
// How long a waiting import gives another edit's open macro before it looks again.
constexpr int kSrtMacroRetryMs = 50;

std::string freshUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The caption look shared by imported cues and recognised captions.
void applyCaptionStyle(SubtitleItem &item) {
    item.uuid = freshUuid();
    item.fontPointSize = 18.0;
    item.bold = true;
    item.borderEnabled = true;
    item.strokeWidth = 10.0;
    item.widthBehavior = 1;
    item.widthNorm = 0.8;
}

SubtitleItem styledSrtCue(SubtitleItem cue, const std::string &importId) {
    applyCaptionStyle(cue);
    cue.titleType = kTitleTypeSrtCue;
    cue.srtImported = true;
    cue.srtImportId = importId;
    return cue;
}

SubtitleItem makeAutoCaptionItem(const CaptionSegment &segment, const std::string &sourceUuid,
                                 const std::string &sourceMediaIdentifier) {
    SubtitleItem item;
    item.startTimeUs = segment.startUs;
    item.endTimeUs = segment.endUs;
    item.content = segment.text.toStdString();
    applyCaptionStyle(item);
    item.titleType = kTitleTypeAutoCaption;
    item.autoCaptionGenerated = true;
    item.sourceUUID = sourceUuid;
    item.sourceMediaIdentifier = sourceMediaIdentifier;
    return item;
}

// An entry whose edit has already been applied piece by piece (the cues of an
// SRT import): recording it changes nothing; undo and redo run the macro.
class AppliedMacroEntry final : public UndoCommand {
public:
    explicit AppliedMacroEntry(std::unique_ptr<MacroCommand> macro)
        : UndoCommand(macro->text()), macro_(std::move(macro)) {}
    bool execute() override { return true; }
    void undo() override { macro_->undo(); }
    bool redo() override { return macro_->redo(); }

private:
    std::unique_ptr<MacroCommand> macro_;
};

int rowOfSubtitle(const PageState &page, const std::string &trackUuid, const std::string &uuid) {
    for (const SubtitleTrack &t : page.subtitleTracks) {
        if (t.uuid != trackUuid)
            continue;
        for (size_t i = 0; i < t.items.size(); ++i)
            if (t.items[i].uuid == uuid)
                return static_cast<int>(i);
    }
    return -1;
}

int lastRowOf(const PageState &page, const std::string &trackUuid) {
    for (const SubtitleTrack &t : page.subtitleTracks)
        if (t.uuid == trackUuid)
            return static_cast<int>(t.items.size()) - 1;
    return -1;
}

} // namespace

struct EditorSession::PendingSrtImport {
    std::string trackUuid;
    bool cancelled = false;
    int64_t anchorUs = 0;
    std::string batchId;
    // The import's own macro: its cues are applied as they are inserted and
    // recorded as one entry at the end, so no other push can land inside it.
    std::unique_ptr<MacroCommand> macro;
    int inserted = 0;
};

int EditorSession::importSrtFileToTrack(const QString &filePath, const QString &trackUuid) try {
    if (!project_->isOpen()) {
        SPDLOG_ERROR("importSrtFileToTrack: no open project");
        return 0;
    }
    if (filePath.isEmpty()) {
        SPDLOG_WARN("importSrtFileToTrack: empty filePath");
        return 0;
    }
    std::vector<std::string> warnings;
    const std::vector<SubtitleItem> cues = loadSrtFromFile(filePath.toStdString(), warnings);
    if (cues.empty()) {
        SPDLOG_WARN("importSrtFileToTrack: no cues recovered from '{}' (warnings={})", filePath, warnings.size());
        return 0;
    }
    std::string track = trackUuid.toStdString();
    if (track.empty()) {
        const auto &tracks = project_->page().subtitleTracks;
        if (tracks.empty()) {
            SPDLOG_ERROR("importSrtFileToTrack: subtitleTracks empty (project state should have been seeded on open)");
            return 0;
        }
        if (tracks.front().uuid.empty()) {
            SPDLOG_ERROR("importSrtFileToTrack: main subtitle track has empty uuid (assignAllTrackUuidsIfEmpty did not "
                         "run)");
            return 0;
        }
        track = tracks.front().uuid;
    }
    const std::string importId = freshUuid();
    int inserted = 0;
    for (const SubtitleItem &cue : cues) {
        const SubtitleItem item = styledSrtCue(cue, importId);
        if (!project_->insertSubtitleItem(track, item)) {
            SPDLOG_WARN("importSrtFileToTrack: addSubtitleItemToTrack failed for cue with uuid={} on track='{}'",
                        item.uuid, track);
            continue;
        }
        upsertUuidLocation(item.uuid, ItemLocation::Kind::SubtitleItem, track,
                           static_cast<size_t>(lastRowOf(project_->page(), track)));
        ++inserted;
    }
    if (inserted > 0) {
        project_->recalculateDuration();
        Q_EMIT subtitleTrackBatchChanged(QString::fromStdString(track));
        Q_EMIT subtitlesChanged();
        Q_EMIT projectDurationMsChanged();
    }
    SPDLOG_INFO("importSrtFileToTrack: imported {}/{} cues from '{}' into track='{}' (skippedPastMainEnd={})", inserted,
                cues.size(), filePath, track, 0);
    return inserted;
} catch (...) {
    reportEntryFailure("importSrtFileToTrack");
    return 0;
}

QString EditorSession::importSrtFileToTrackAsync(const QString &filePath, const QString &trackUuid, int anchorMs) try {
    if (!project_->isOpen()) {
        SPDLOG_ERROR("importSrtFileToTrackAsync: no open project");
        return {};
    }
    if (filePath.isEmpty()) {
        SPDLOG_WARN("importSrtFileToTrackAsync: empty filePath");
        return {};
    }
    const auto track = resolveSubtitleTrackId(trackUuid);
    if (!track) {
        SPDLOG_ERROR("importSrtFileToTrackAsync: cannot resolve subtitle track for '{}'", filePath);
        return {};
    }
    const QString sep(QChar(0x1F));
    const QString jobKey = filePath + sep + QString::fromStdString(*track) + sep + QString::number(anchorMs);
    if (srtImportJobs_.contains(jobKey) || pendingSrtImports_.contains(jobKey)) {
        SPDLOG_WARN("importSrtFileToTrackAsync: job already in flight for '{}' on track='{}'", filePath, *track);
        return {};
    }
    auto pending = std::make_shared<PendingSrtImport>();
    pending->trackUuid = *track;
    pending->anchorUs = anchorMs < 0 ? 0 : int64_t{anchorMs} * 1000;
    pending->batchId = freshUuid();
    pendingSrtImports_.insert(jobKey, pending);

    auto *job = new SrtImportJob(filePath, this);
    srtImportJobs_.insert(jobKey, job);
    connect(job, &SrtImportJob::started, this, [this, jobKey](const QString &) { Q_EMIT srtImportJobStarted(jobKey); });
    connect(job, &SrtImportJob::finished, this,
            [this, jobKey, job](const QString &source, bool ok, const std::vector<SubtitleItem> &cues,
                                const std::vector<std::string> &warnings) {
                if (ok) {
                    runSrtImportBatch(jobKey, std::make_shared<std::vector<SubtitleItem>>(cues), 0, job);
                } else {
                    SPDLOG_WARN("importSrtFileToTrackAsync: parse failed/empty for '{}' (warnings={})", source,
                                warnings.size());
                    finishSrtImportJob(jobKey, job, false);
                }
            });
    job->start();
    return jobKey;
} catch (...) {
    reportEntryFailure("importSrtFileToTrackAsync");
    return {};
}

void EditorSession::runSrtImportBatch(const QString &jobKey, std::shared_ptr<std::vector<SubtitleItem>> cues,
                                      int startIndex, SrtImportJob *job) {
    SPDLOG_TRACE("[{}] enter jobKey={} startIndex={}", "runSrtImportBatch", jobKey, startIndex);
    const auto found = pendingSrtImports_.find(jobKey);
    if (found == pendingSrtImports_.end())
        return;
    const std::shared_ptr<PendingSrtImport> pending = found.value();

    if (!project_->isOpen()) {
        SPDLOG_WARN("importSrtFileToTrackAsync: project closed mid-import (jobKey='{}'); abandoning batch chain",
                    jobKey);
        pending->macro.reset(); // its cues went with the project
        finishSrtImportJob(jobKey, job, false);
        return;
    }
    if (pending->cancelled) {
        if (pending->macro && !pending->macro->isEmpty())
            pending->macro->undo();
        pending->macro.reset();
        refreshDurationAndClampPlayhead();
        notifyAllSubtitleTracksChanged();
        SPDLOG_INFO("importSrtFileToTrackAsync: canceled (jobKey='{}'), any partial insert unwound", jobKey);
        finishSrtImportJob(jobKey, job, false);
        return;
    }
    if (startIndex == 0) {
        // Another edit is grouping its commands (a drag, a panel): let it
        // finish first, looking again shortly rather than on every turn.
        if (commandStack_->isMacroOpen()) {
            QTimer::singleShot(kSrtMacroRetryMs, this,
                               [this, jobKey, cues, job] { runSrtImportBatch(jobKey, cues, 0, job); });
            return;
        }
        pending->macro = std::make_unique<MacroCommand>("Import SRT");
    }

    const int count = static_cast<int>(cues->size());
    const int end = std::min(count, startIndex + kSrtBatchSize);
    const std::string track = pending->trackUuid;
    for (int i = startIndex; i < end; ++i) {
        SubtitleItem cue = (*cues)[static_cast<size_t>(i)];
        if (pending->anchorUs != 0) {
            cue.startTimeUs += pending->anchorUs;
            cue.endTimeUs += pending->anchorUs;
        }
        const SubtitleItem item = styledSrtCue(std::move(cue), pending->batchId);
        auto addFn = [this, item, track]() -> bool {
            if (!project_->isOpen() || !project_->insertSubtitleItem(track, item)) {
                SPDLOG_ERROR("importSrtFileToTrackAsync.addFn: insert failed (track='{}')", track);
                return false;
            }
            upsertUuidLocation(item.uuid, ItemLocation::Kind::SubtitleItem, track,
                               static_cast<size_t>(lastRowOf(project_->page(), track)));
            return true;
        };
        auto removeFn = [this, uuid = item.uuid]() -> bool {
            if (!project_->isOpen())
                return false;
            project_->eraseSubtitleItem(uuid);
            return true;
        };
        auto command = std::make_unique<AddSubtitleCommand>(item.uuid, addFn, removeFn);
        if (command->execute()) {
            pending->macro->appendChild(std::move(command));
            ++pending->inserted;
        }
    }
    Q_EMIT srtImportJobProgress(jobKey, count > 0 ? end * 100 / count : 100);

    if (end < count) {
        QTimer::singleShot(0, this, [this, jobKey, cues, end, job] { runSrtImportBatch(jobKey, cues, end, job); });
        return;
    }

    bool recorded = false;
    if (pending->macro && !pending->macro->isEmpty())
        recorded = commandStack_->pushNoMerge(std::make_unique<AppliedMacroEntry>(std::move(pending->macro)));
    pending->macro.reset();
    project_->recalculateDuration();
    Q_EMIT subtitleTrackBatchChanged(QString::fromStdString(track));
    Q_EMIT subtitlesChanged();
    Q_EMIT projectDurationMsChanged();
    notifyUndoStateChanged();
    SPDLOG_INFO("importSrtFileToTrackAsync: imported {}/{} cues (jobKey='{}') into track='{}'", pending->inserted, count,
                jobKey, track);
    finishSrtImportJob(jobKey, job, recorded);
}

void EditorSession::finishSrtImportJob(const QString &jobKey, SrtImportJob *job, bool ok) {
    pendingSrtImports_.remove(jobKey);
    srtImportJobs_.remove(jobKey);
    Q_EMIT srtImportJobFinished(jobKey, ok);
    if (job)
        job->deleteLater();
}

void EditorSession::cancelSrtImportJob(const QString &jobKey) try {
    SPDLOG_TRACE("[{}] enter jobKey={}", "cancelSrtImportJob", jobKey);
    const auto found = pendingSrtImports_.find(jobKey);
    if (found == pendingSrtImports_.end()) {
        SPDLOG_WARN("cancelSrtImportJob: no in-flight job for '{}'", jobKey);
        return;
    }
    found.value()->cancelled = true;
    SrtImportJob *job = srtImportJobs_.value(jobKey, nullptr);
    if (job)
        job->cancel();
    SPDLOG_TRACE("[{}] done jobKey={} hasJob={}", "cancelSrtImportJob", jobKey, job != nullptr);
} catch (...) {
    reportEntryFailure("cancelSrtImportJob");
}

void EditorSession::abandonSrtImportsOnClose() {
    const QStringList keys = pendingSrtImports_.keys();
    for (const QString &key : keys) {
        const auto pending = pendingSrtImports_.value(key);
        // The cues inserted so far are undone while their project is still there.
        if (pending && pending->macro && !pending->macro->isEmpty() && project_->isOpen())
            pending->macro->undo();
        if (pending)
            pending->macro.reset();
        SrtImportJob *job = srtImportJobs_.value(key, nullptr);
        if (job)
            job->cancel();
        finishSrtImportJob(key, job, false);
    }
    for (SrtImportJob *job : std::as_const(srtImportJobs_))
        if (job)
            job->deleteLater();
    srtImportJobs_.clear();
}

void EditorSession::addRemoveCaptionCommands(const std::string &sourceUuid, MacroCommand *macro) {
    if (!macro)
        return;
    const QString pageId = currentPageId();
    for (const SubtitleTrack &track : project_->page().subtitleTracks) {
        for (const SubtitleItem &item : track.items) {
            if (!item.autoCaptionGenerated || item.sourceUUID != sourceUuid)
                continue;
            // Each caption is removed from, and restored to, its own track and row.
            auto row = std::make_shared<int>(-1);
            const std::string trackUuid = track.uuid;
            auto exec = [this, item, trackUuid, pageId, row]() -> bool {
                if (!project_->isOpen())
                    return false;
                *row = rowOfSubtitle(project_->page(), trackUuid, item.uuid);
                if (*row < 0)
                    return false;
                project_->removeSubtitleItem(item.uuid);
                Q_EMIT subtitleRemoved(pageId, *row, QString::fromStdString(trackUuid));
                return true;
            };
            auto undo = [this, item, trackUuid, pageId, row]() {
                if (!project_->isOpen() || *row < 0)
                    return;
                if (!project_->restoreSubtitleItemAt(trackUuid, item, *row))
                    return;
                upsertUuidLocation(item.uuid, ItemLocation::Kind::SubtitleItem, trackUuid, static_cast<size_t>(*row));
                Q_EMIT subtitleInserted(pageId, *row, QString::fromStdString(trackUuid));
            };
            macro->appendChild(std::make_unique<LambdaCommand>("Remove auto-caption", exec, undo));
        }
    }
}

bool EditorSession::commitAutoCaptionSegments(const QVector<CaptionSegment> &segments, const std::string &sourceUuid,
                                              const std::string &sourceMediaIdentifier, bool replaceExisting) {
    if (!project_->isOpen()) {
        SPDLOG_WARN("commitAutoCaptionSegments: no open project");
        return false;
    }
    if (segments.isEmpty()) {
        SPDLOG_INFO("commitAutoCaptionSegments: no segments to insert");
        return false;
    }
    const auto &tracks = project_->page().subtitleTracks;
    const bool created = tracks.empty() || tracks.front().uuid.empty();
    const std::string trackUuid = created ? freshUuid() : tracks.front().uuid;

    auto macro = std::make_unique<MacroCommand>("Auto Caption");
    if (replaceExisting && !sourceUuid.empty())
        addRemoveCaptionCommands(sourceUuid, macro.get());

    if (created) {
        // Whether execute appended a new track (undo then removes it) or named
        // an existing unnamed one (undo keeps the name: an unnamed track is the
        // broken state, not one to restore).
        auto appended = std::make_shared<bool>(false);
        auto exec = [this, trackUuid, appended]() -> bool {
            if (!project_->isOpen())
                return false;
            auto &subtitleTracks = project_->page().subtitleTracks;
            if (subtitleTracks.empty()) {
                SubtitleTrack track;
                track.uuid = trackUuid;
                subtitleTracks.push_back(std::move(track));
                *appended = true;
            } else if (subtitleTracks.front().uuid.empty()) {
                subtitleTracks.front().uuid = trackUuid;
                *appended = false;
            } else {
                return false;
            }
            project_->markModified();
            Q_EMIT subtitleTracksChanged();
            return true;
        };
        auto undo = [this, trackUuid, appended]() -> bool {
            if (!project_->isOpen() || !*appended)
                return true;
            auto &subtitleTracks = project_->page().subtitleTracks;
            const auto it = std::find_if(subtitleTracks.begin(), subtitleTracks.end(), [&](const SubtitleTrack &t) {
                return t.uuid == trackUuid && t.items.empty();
            });
            if (it != subtitleTracks.end()) {
                subtitleTracks.erase(it);
                project_->markModified();
                Q_EMIT subtitleTracksChanged();
            }
            return true;
        };
        macro->appendChild(std::make_unique<CreateSubtitleTrackCommand>(trackUuid, exec, undo));
    }

    const QString pageId = currentPageId();
    int appendedCaptions = 0;
    for (const CaptionSegment &segment : segments) {
        if (segment.startUs >= segment.endUs || segment.text.trimmed().isEmpty())
            continue;
        const SubtitleItem item = makeAutoCaptionItem(segment, sourceUuid, sourceMediaIdentifier);
        auto addFn = [this, item, trackUuid, pageId]() -> bool {
            if (!project_->isOpen() || !project_->addSubtitleItemToTrack(trackUuid, item)) {
                SPDLOG_ERROR("auto_caption.addFn: addSubtitleItemToTrack failed (track='{}')", trackUuid);
                return false;
            }
            const int row = lastRowOf(project_->page(), trackUuid);
            upsertUuidLocation(item.uuid, ItemLocation::Kind::SubtitleItem, trackUuid, static_cast<size_t>(row));
            Q_EMIT subtitleInserted(pageId, row, QString::fromStdString(trackUuid));
            Q_EMIT subtitlesChanged();
            Q_EMIT projectDurationMsChanged();
            return true;
        };
        auto removeFn = [this, uuid = item.uuid, trackUuid, pageId]() -> bool {
            if (!project_->isOpen())
                return false;
            const int row = rowOfSubtitle(project_->page(), trackUuid, uuid);
            project_->removeSubtitleItem(uuid);
            if (row >= 0)
                Q_EMIT subtitleRemoved(pageId, row, QString::fromStdString(trackUuid));
            Q_EMIT subtitlesChanged();
            Q_EMIT projectDurationMsChanged();
            return true;
        };
        macro->appendChild(std::make_unique<AddSubtitleCommand>(item.uuid, addFn, removeFn));
        ++appendedCaptions;
    }
    if (appendedCaptions == 0) {
        SPDLOG_WARN("commitAutoCaptionSegments: nothing to push (all segments were empty or zero-length)");
        return false;
    }

    // The stack rolls the whole entry back when one step fails; that is a
    // failed commit, not a success.
    const bool pushed = commandStack_->push(std::move(macro));
    notifyUndoStateChanged();
    if (!pushed) {
        SPDLOG_ERROR("commitAutoCaptionSegments: the caption entry was rolled back; nothing was written "
                     "(track='{}')",
                     trackUuid);
        return false;
    }
    SPDLOG_INFO("commitAutoCaptionSegments: pushed {} caption(s) into track='{}' (created={})", appendedCaptions,
                trackUuid, created);
    Q_EMIT autoCaptionsCommitted(QString::fromStdString(trackUuid));
    return true;
}

} // namespace jx
