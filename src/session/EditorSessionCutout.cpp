// Cutout mattes of the open project: which matte file serves a clip (asked
// from the preview, cover and export threads too, so the memo is locked), and
// the matte jobs, one per source window however many clips wait for it.

#include <algorithm>

#include <QThread>

#include "editor/CommandStack.h"
#include "project/CompositionLayer.h"
#include "project/JsonFieldAccess.h"
#include "project/Project.h"
#include "session/CutoutMatteService.h"
#include "session/EditorSession.h"
#include "session/ExportController.h"
#include "utils/Log.h"

namespace jx {

namespace fs = std::filesystem;

namespace {
// The slice's source window; an open end runs to the media's end.
std::pair<int64_t, int64_t> sliceWindow(const VideoSlice &slice) {
    if (slice.endUs > slice.beginUs)
        return {slice.beginUs, slice.endUs};
    const int64_t end = slice.mediaInfo.durationUs > slice.beginUs ? slice.mediaInfo.durationUs : slice.beginUs;
    return {slice.beginUs, end};
}
} // namespace

void EditorSession::setCutoutMatteService(std::shared_ptr<CutoutMatteService> service) {
    cutoutMattes_ = std::move(service);
    forgetCutoutMattePath({});
    disconnect(project_.get(), &Project::opened, this, &EditorSession::resumeMissingCutoutMattes);
    if (!cutoutMattes_) {
        exporter_->services().cutoutMattePath = {};
        return;
    }
    connect(project_.get(), &Project::opened, this, &EditorSession::resumeMissingCutoutMattes);
    exporter_->services().cutoutMattePath = [this](const std::string &sliceId) {
        const auto matte = cutoutMatteInfo(sliceId);
        return matte ? matte->string() : std::string();
    };
}

std::optional<fs::path> EditorSession::cutoutMatteInfo(const std::string &sliceUuid) const {
    if (!cutoutMattes_ || sliceUuid.empty())
        return std::nullopt;
    // The slice's source window: from the project on its own thread; from a
    // locked copy of the composition snapshot on the preview, cover and
    // export threads, which must not read the project while it is edited.
    std::string source;
    std::pair<int64_t, int64_t> window;
    if (QThread::currentThread() == thread()) {
        if (!project_->isOpen())
            return std::nullopt;
        const VideoSlice *slice = const_cast<EditorSession *>(this)->findVideoSlice(sliceUuid);
        if (!slice || !slice->videoCutoutInfo)
            return std::nullopt;
        source = slice->mediaInfo.imagePath;
        window = sliceWindow(*slice);
    } else {
        const CompositionSnapshot snapshot = compositionSnapshot();
        if (!snapshot.layers)
            return std::nullopt;
        const auto layer = std::find_if(snapshot.layers->begin(), snapshot.layers->end(), [&](const CompositionLayer &l) {
            return l.kind == kLayerKindVideo && l.sliceUuid == sliceUuid;
        });
        if (layer == snapshot.layers->end() || !layer->cutoutEnabled)
            return std::nullopt;
        source = layer->sourcePath;
        window = {layer->sourceBeginUs, layer->sourceEndUs};
    }
    {
        std::lock_guard lock(mattePathMutex_);
        const auto it = mattePaths_.find(sliceUuid);
        if (it != mattePaths_.end() && it->second.sourcePath == source && it->second.beginUs == window.first &&
            it->second.endUs == window.second)
            return it->second.matte;
    }
    // The store is asked outside the lock; the memo is then replaced.
    std::optional<fs::path> matte = cutoutMattes_->findCoveringMatte(source, window.first, window.second);
    std::lock_guard lock(mattePathMutex_);
    mattePaths_[sliceUuid] = CutoutMatteMemo{source, window.first, window.second, matte};
    return matte;
}

void EditorSession::forgetCutoutMattePath(const QString &uuid) {
    std::lock_guard lock(mattePathMutex_);
    if (uuid.isEmpty())
        mattePaths_.clear();
    else
        mattePaths_.erase(uuid.toStdString());
}

fs::path EditorSession::cutoutMaskManifestPath(const VideoSlice &slice) const {
    if (!slice.videoCutoutInfo || slice.videoCutoutInfo->masksDirectory.empty())
        return {};
    const std::string folder =
        resolveTargetDirectoryUri(slice.videoCutoutInfo->masksDirectory, project_->projectDir().string());
    if (folder.empty())
        return {};
    const fs::path manifest = fs::path(folder) / "masks.json";
    std::error_code ec;
    return fs::is_regular_file(manifest, ec) ? manifest : fs::path();
}

void EditorSession::movePlayheadIntoSlice(const QString &uuid) {
    if (playing())
        return;
    const VideoSlice *slice = findVideoSlice(uuid.toStdString());
    if (!slice)
        return;
    const int64_t now = playheadUs();
    if (now < slice->startTimeUs || now >= slice->startTimeUs + slice->displayDurationUs)
        setPlayheadUs(slice->startTimeUs);
}

void EditorSession::startCutoutJob(const QString &uuid) {
    if (!cutoutMattes_ || !project_->isOpen() || uuid.isEmpty())
        return;
    const VideoSlice *slice = findVideoSlice(uuid.toStdString());
    if (!slice || !slice->videoCutoutInfo)
        return;
    const auto window = sliceWindow(*slice);
    if (cutoutMattes_->findCoveringMatte(slice->mediaInfo.imagePath, window.first, window.second)) {
        forgetCutoutMattePath(uuid);
        movePlayheadIntoSlice(uuid);
        Q_EMIT cutoutJobFinished(uuid, true);
        return;
    }
    const auto padded = paddedCutoutWindow(window.first, window.second, slice->mediaInfo.durationUs);
    CutoutMatteJob *job = cutoutMattes_->makeJob(slice->mediaInfo.imagePath, padded.first, padded.second,
                                                 cutoutMaskManifestPath(*slice), this);
    if (!job)
        return;
    const QString key = job->key();
    if (cutoutJobs_.contains(key)) {
        // Never a second run of one window: the clip joins the running job.
        job->deleteLater();
        cutoutSubscribers_[key].insert(uuid);
        return;
    }
    cutoutJobs_.insert(key, job);
    cutoutSubscribers_[key].insert(uuid);
    connect(job, &CutoutMatteJob::started, this, [this, job, key] {
        if (cutoutJobs_.value(key) == job)
            notifyCutoutSubscribers(cutoutSubscribers_.value(key), 0, CutoutNotice::Started, true);
    });
    connect(job, &CutoutMatteJob::progress, this, [this, job, key](const QString &, int percent) {
        if (cutoutJobs_.value(key) == job)
            notifyCutoutSubscribers(cutoutSubscribers_.value(key), percent, CutoutNotice::Progress, true);
    });
    connect(job, &CutoutMatteJob::finished, this, [this, job, key](const QString &, bool ok) {
        if (cutoutJobs_.value(key) != job) { // cancelled or superseded
            job->deleteLater();
            return;
        }
        const QSet<QString> uuids = cutoutSubscribers_.take(key);
        cutoutJobs_.remove(key);
        notifyCutoutSubscribers(uuids, 100, CutoutNotice::Finished, ok);
        for (const QString &uuid : uuids)
            emitClipChangedForSlice(uuid.toStdString());
        job->deleteLater();
    });
    job->start();
}

void EditorSession::notifyCutoutSubscribers(const QSet<QString> &uuids, int percent, CutoutNotice kind, bool ok) {
    for (const QString &uuid : uuids) {
        switch (kind) {
        case CutoutNotice::Started:
            Q_EMIT cutoutJobStarted(uuid);
            break;
        case CutoutNotice::Progress:
            Q_EMIT cutoutJobProgress(uuid, percent);
            break;
        case CutoutNotice::Finished:
            forgetCutoutMattePath(uuid); // the next lookup finds the new matte
            if (ok)
                movePlayheadIntoSlice(uuid);
            Q_EMIT cutoutJobFinished(uuid, ok);
            break;
        }
    }
}

void EditorSession::cancelInflightCutoutJob(const QString &uuid) {
    bool found = false;
    for (auto it = cutoutSubscribers_.begin(); it != cutoutSubscribers_.end();) {
        found = it->remove(uuid) || found;
        if (!it->isEmpty()) {
            ++it;
            continue;
        }
        if (CutoutMatteJob *job = cutoutJobs_.take(it.key())) {
            SPDLOG_INFO("cancelInflightCutoutJob: cancelling job {} (last subscriber {} left)",
                        it.key().toStdString(), uuid.toStdString());
            job->cancel(); // its finish report deletes it
        }
        it = cutoutSubscribers_.erase(it);
    }
    if (found)
        Q_EMIT cutoutJobCancelled(uuid);
}

void EditorSession::resumeMissingCutoutMattes() {
    if (!cutoutMattes_ || !project_->isOpen())
        return;
    std::vector<QString> missing;
    for (const VideoTrack &track : project_->page().videoTracks)
        for (const VideoSlice &slice : track.items) {
            if (!slice.videoCutoutInfo)
                continue;
            const auto window = sliceWindow(slice);
            if (!cutoutMattes_->findCoveringMatte(slice.mediaInfo.imagePath, window.first, window.second))
                missing.push_back(QString::fromStdString(slice.uuid));
        }
    for (const QString &uuid : missing)
        startCutoutJob(uuid);
}

bool EditorSession::isCutoutJobRunning(const QString &uuid) const {
    for (const QSet<QString> &uuids : cutoutSubscribers_)
        if (uuids.contains(uuid))
            return true;
    return false;
}

} // namespace jx
