// The baker of reversed media joined to the open project: missing bakes are
// queued at open, finished bakes become the slices' reverse records, and a
// cancelled bake turns its slices forward again through an undoable edit.

#include <algorithm>

#include "session/EntryGuard.h"
#include <filesystem>

#include <QMetaObject>

#include "editor/CommandStack.h"
#include "editor/PropertyCommands.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/PlaybackController.h"
#include "session/ReverseBakeService.h"
#include "utils/Log.h"

namespace jx {

namespace fs = std::filesystem;

namespace {
const char *const kReverseFolderName = "Reversed";

bool playsReversedFrom(const VideoSlice &slice, const std::string &sourcePath) {
    return slice.isReverse && slice.mediaInfo.type == kMediaTypeVideo && slice.mediaInfo.imagePath == sourcePath;
}
} // namespace

void EditorSession::setReverseBakeService(std::shared_ptr<ReverseBakeService> service) {
    if (reverseBake_)
        tearDownReverseManagerForCloseProject();
    reverseBake_ = std::move(service);
    disconnect(project_.get(), &Project::opened, this, &EditorSession::wireReverseManagerForOpenProject);
    disconnect(project_.get(), &Project::closed, this, &EditorSession::tearDownReverseManagerForCloseProject);
    if (!reverseBake_)
        return;
    connect(project_.get(), &Project::opened, this, &EditorSession::wireReverseManagerForOpenProject);
    connect(project_.get(), &Project::closed, this, &EditorSession::tearDownReverseManagerForCloseProject);
    if (project_->isOpen())
        wireReverseManagerForOpenProject();
}

void EditorSession::wireReverseManagerForOpenProject() {
    if (!reverseBake_ || !project_->isOpen())
        return;
    ReverseBakeService &baker = *reverseBake_;
    if (baker.isRunning())
        baker.stop();
    const fs::path folder = project_->projectDir() / kReverseFolderName;
    std::error_code ec;
    fs::create_directories(folder, ec); // a failure shows in the baker's start

    // The callbacks run on the baker's thread: they copy what they need and
    // post the rest to this thread, where a call of an earlier wiring is dropped.
    const uint64_t generation = ++reverseGeneration_;
    auto post = [this, generation](std::function<void()> call) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, call = std::move(call)] {
                if (generation == reverseGeneration_)
                    call();
            },
            Qt::QueuedConnection);
    };
    baker.setOnStarted([this, post](const std::string &, const ReverseBakeEntry &entry) {
        const QString source = QString::fromStdString(entry.originalAbsPath);
        post([this, source] { Q_EMIT reverseJobStarted(source); });
    });
    std::weak_ptr<ReverseBakeService> weakBaker = reverseBake_;
    baker.setOnProgress([this, post, weakBaker](const std::string &key, const ReverseBakeProgress &progress) {
        QString source;
        if (const auto service = weakBaker.lock())
            if (const auto entry = service->lookup(key))
                source = QString::fromStdString(entry->originalAbsPath);
        const int percent = reverseBakePercent(progress);
        post([this, source, percent] { Q_EMIT reverseJobProgress(source, percent); });
    });
    baker.setOnReady([this, post, folder](const std::string &, const ReverseBakeEntry &entry) {
        const QString source = QString::fromStdString(entry.originalAbsPath);
        const QString reversed = QString::fromStdString((folder / entry.reversedRelPath).string());
        const int64_t durationUs = entry.sourceDurationUs;
        post([this, source, reversed, durationUs] {
            applyReverseInfoForReadySource(source, reversed, durationUs);
            Q_EMIT reverseJobProgress(source, 100);
            Q_EMIT reverseJobFinished(source, true);
        });
    });
    baker.setOnFinished(
        [this, post](const std::string &, const ReverseBakeEntry &entry, ReverseBakeResult result) {
            const QString source = QString::fromStdString(entry.originalAbsPath);
            post([this, source, result] {
                if (result == ReverseBakeResult::Cancelled)
                    revertReverseClipsForCancelledSource(source);
                Q_EMIT reverseJobFinished(source, false);
            });
        });

    if (!baker.start(folder)) {
        SPDLOG_WARN("EditorSession::wireReverseManagerForOpenProject: ReverseManager::start('{}') failed; reversed "
                    "clips will not bake (Mac export parity disabled)",
                    folder.string());
        return;
    }
    for (const VideoTrack &track : project_->page().videoTracks)
        for (const VideoSlice &slice : track.items)
            if (slice.isReverse && !slice.reverseInfo && slice.mediaInfo.type == kMediaTypeVideo &&
                !slice.mediaInfo.imagePath.empty())
                baker.enqueue(slice.mediaInfo.imagePath);
    SPDLOG_INFO("EditorSession: reverse-bake backend wired (baseDir='{}')", folder.string());
}

void EditorSession::tearDownReverseManagerForCloseProject() {
    if (!reverseBake_)
        return;
    ++reverseGeneration_; // calls already posted for the closed project are dropped
    reverseBake_->setOnStarted({});
    reverseBake_->setOnReady({});
    reverseBake_->setOnFinished({});
    reverseBake_->setOnProgress({});
    reverseBake_->stop();
    SPDLOG_INFO("EditorSession: reverse-bake backend torn down");
}

void EditorSession::applyReverseInfoForReadySource(const QString &sourcePath, const QString &reversedPath,
                                                   int64_t sourceDurationUs) {
    if (!project_->isOpen())
        return;
    const std::string source = sourcePath.toStdString();
    std::vector<std::pair<std::string, ReverseInfo>> records;
    for (const VideoTrack &track : project_->page().videoTracks)
        for (const VideoSlice &slice : track.items) {
            if (!playsReversedFrom(slice, source))
                continue;
            ReverseInfo info;
            info.mediaInfo = slice.mediaInfo;
            info.mediaInfo.type = kMediaTypeVideo;
            info.mediaInfo.imagePath = reversedPath.toStdString();
            info.mediaInfo.durationUs = sourceDurationUs;
            info.mediaInfo.imagePreviewPath.clear();
            info.mediaInfo.imagePreviewFrameCount = 1;
            const int64_t sourceUs = sourceDurationUs > 0 ? sourceDurationUs : slice.mediaInfo.durationUs;
            const int64_t windowUs = slice.endUs > slice.beginUs
                                         ? slice.endUs - slice.beginUs
                                         : std::max<int64_t>(0, slice.mediaInfo.durationUs - slice.beginUs);
            // The window mirrors the slice's forward window in the reversed file.
            info.startUs = std::max<int64_t>(0, sourceUs - windowUs - slice.beginUs);
            info.durationUs = windowUs;
            records.emplace_back(slice.uuid, std::move(info));
        }
    int changed = 0;
    for (const auto &[uuid, info] : records)
        if (project_->setSliceReverseInfo(uuid, info))
            ++changed;
    if (changed == 0)
        return;
    SPDLOG_INFO("EditorSession: applied reverseInfo to {} clip(s) for source '{}' (reversed='{}')", changed, source,
                reversedPath.toStdString());
    rebuildCompositionSnapshot();
    if (playback_)
        playback_->nudgePreviewOnNextFrame(reversedPath);
}

void EditorSession::revertReverseClipsForCancelledSource(const QString &sourcePath) {
    if (!project_->isOpen())
        return;
    const std::string source = sourcePath.toStdString();
    std::vector<std::string> uuids;
    for (const VideoTrack &track : project_->page().videoTracks)
        for (const VideoSlice &slice : track.items)
            if (playsReversedFrom(slice, source) && !slice.reverseInfo)
                uuids.push_back(slice.uuid);
    if (uuids.empty())
        return;
    // One undo entry either way. Only a macro opened here is closed here: a
    // macro a panel holds open stays its owner's, and the edits join it.
    const bool ownMacro = uuids.size() >= 2 && !sessionMacroOpen_ && commandStack_->beginMacro("Cancel reverse");
    if (ownMacro)
        sessionMacroOpen_ = true;
    using FlagKind = SetSliceFlagCommand::Kind;
    for (const std::string &uuid : uuids) {
        auto apply = [this](const std::string &target, FlagKind, std::int32_t value) {
            if (!project_->isOpen() || !project_->setSliceReverse(target, value != 0))
                return false;
            emitClipChangedForSlice(target);
            return true;
        };
        commandStack_->push(std::make_unique<SetSliceFlagCommand>(uuid, FlagKind::Reverse, 1, 0, apply));
    }
    if (ownMacro) {
        commandStack_->endMacro();
        sessionMacroOpen_ = false;
    }
    notifyUndoStateChanged();
    SPDLOG_INFO("EditorSession: reverted {} clip(s) to forward after cancelled reverse bake for '{}'", uuids.size(),
                source);
}

void EditorSession::cancelReverseJob(const QString &sourcePath) try {
    if (!reverseBake_)
        return;
    const auto found = reverseBake_->lookupByPath(sourcePath.toStdString());
    if (!found)
        return;
    reverseBake_->cancel(found->first);
    SPDLOG_INFO("EditorSession::cancelReverseJob: cancelled bake for '{}'", sourcePath.toStdString());
} catch (...) {
    reportEntryFailure("cancelReverseJob");
}

} // namespace jx
