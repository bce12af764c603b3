// The answers of the import tasks, applied on the GUI thread: probe,
// filmstrip kickoff and final result of a video import, and cancellation.

#include <algorithm>

#include "session/EntryGuard.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <spdlog/spdlog.h>

#include "av/AVDemuxer.h"
#include "core/PreviewFrameProvider.h"
#include "core/thumbs/PictogramCache.h"
#include "project/AssetImport.h"
#include "project/LayerBuilder.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "session/EditorSession.h"
#include "session/ImportController.h"
#include "session/PlaybackController.h"
#include "proxy/ProxyDecision.h"
#include "session/ImportProgressTracker.h"
#include "session/SessionPreferences.h"
#include "session/ThumbnailServices.h"
#include "session/detail/ImportHelpers.h"
#include "utils/FileHash.h"
#include "utils/WorkerThread.h"

namespace jx {

namespace {
// Overlay slices that were placed on a chosen lane keep their neighbours
// where they are; main-track slices push the later ones.
bool ripplesTrack(const VideoSlice &slice, bool mainTrack) { return mainTrack || !slice.lanePinned; }
PictogramCache *pictogramCache(const EditorSession &session) {
    ThumbnailServices *services = session.thumbnailServices();
    return services ? services->pictogramCache() : nullptr;
}
} // namespace

void ImportController::resolvePipSliceLane(const std::string &trackUuid, VideoSlice &slice) {
    if (!autoStackedPlaceholders_.count(slice.uuid) || !session_->hasProject())
        return;
    const PageState &page = session_->project().page();
    if (page.videoTracks.empty() || trackUuid.empty() || trackUuid == page.videoTracks.front().uuid)
        return;
    const VideoTrack *track = nullptr;
    for (const VideoTrack &candidate : page.videoTracks)
        if (candidate.uuid == trackUuid)
            track = &candidate;
    const int64_t start = slice.startTimeUs;
    const int64_t end = start + slice.displayDurationUs;
    if (!track || start >= end)
        return;
    const int lane = firstFreeLaneOnTrack(*track, start, end, slice.uuid);
    if (lane == slice.laneIndex)
        return;
    SPDLOG_INFO("resolvePipSliceLane: pip slice {} lane {} -> {} (real-dur span [{}us,{}us) re-resolved against "
                "siblings)",
                slice.uuid, slice.laneIndex, lane, start, end);
    slice.laneIndex = lane;
}

void ImportController::decideProxy(const ImportResult &result) {
    if (!proxyQueue_ || !proxyQueue_->started())
        return;
    const std::string codec = result.videoCodecName;
    const bool proxiesEnabled = session_->preferences() && session_->preferences()->proxiesEnabled();
    if (!proxy::sourceNeedsProxy(result.width, result.height, result.gopUs, codec) ||
        !proxy::wantsProxyForBitrate(proxiesEnabled, result.width, result.height, result.gopUs)) {
        SPDLOG_DEBUG("applyImportResult: '{}' is {}x{} gopUs={} codec='{}' -- proxy not needed",
                     result.assetPath.toStdString(), result.width, result.height, result.gopUs, codec);
        return;
    }
    // The slice's identifier keeps describing the asset: the proxy is a
    // stand-in for the preview, not the media the project refers to.
    const QString key = proxyQueue_->enqueue(result.assetPath, false);
    if (!key.isEmpty())
        SPDLOG_INFO("applyImportResult: enqueued proxy for {}x{} gopUs={} codec='{}' '{}' (hash={})", result.width,
                    result.height, result.gopUs, codec, result.assetPath.toStdString(), key.toStdString());
}

bool ImportController::dropForeignAnswer(const QString &uuid, const std::string &taskProjectKey, const char *what) {
    if (!session_->hasProject() || projectKey() == taskProjectKey)
        return false;
    // Another project is open now: its slices must never be patched with
    // paths inside the folder of the project this import was started for.
    SPDLOG_WARN("{}: answer for placeholder {} belongs to a project that was closed, dropped", what,
                uuid.toStdString());
    endUnappliedPlaceholder(uuid);
    return true;
}

void ImportController::endUnappliedPlaceholder(const QString &uuidText) {
    const std::string uuid = uuidText.toStdString();
    cursorInsertPlaceholders_.erase(uuid);
    countDownBatchMember(uuid, false);
    forgetPlaceholder(uuid);
    if (ImportProgressTracker *tracker = session_->importProgress())
        tracker->markFailed(uuidText);
}

void ImportController::rippleForPlaceholder(const std::string &uuid, const std::string &trackUuid, bool mainTrack,
                                            int64_t fromUs, int64_t deltaUs) {
    PageState &page = session_->project().page();
    page.shiftSlicesFrom(trackUuid, fromUs, deltaUs);
    bool linked = false;
    if (mainTrack && session_->linkLayersEnabled()) {
        session_->shiftOverlayLayersFrom(fromUs, deltaUs);
        linked = true;
        Q_EMIT session_->videoTracksChanged();
    }
    placeholderRipples_[uuid].push_back(Ripple{trackUuid, fromUs, deltaUs, linked});
}

void ImportController::reverseRipples(const std::string &uuid, int64_t placeholderStartUs) {
    auto it = placeholderRipples_.find(uuid);
    if (it == placeholderRipples_.end() || !session_->hasProject())
        return;
    // Every shift made for the placeholder moved what lay at or after its
    // end, so what lies there now goes back by their sum. Recorded start
    // times go stale as other placeholders come and go; the placeholder's
    // own position does not.
    std::string trackUuid;
    int64_t trackTotal = 0;
    int64_t linkedTotal = 0;
    for (const Ripple &r : it->second) {
        trackUuid = r.trackUuid;
        trackTotal += r.deltaUs;
        if (r.linkedLayers)
            linkedTotal += r.deltaUs;
    }
    placeholderRipples_.erase(it);
    if (trackTotal != 0)
        session_->project().page().shiftSlicesFrom(trackUuid, placeholderStartUs, -trackTotal);
    if (linkedTotal != 0)
        session_->shiftOverlayLayersFrom(placeholderStartUs, -linkedTotal);
}

void ImportController::removeFailedPlaceholder(const Located &where, const char *reasonKey) {
    Project &project = session_->project();
    const std::string uuid = where.slice->uuid;
    const QString fileName = QString::fromStdString(where.slice->mediaInfo.originalFileName);
    const QString trackText = QString::fromStdString(where.trackUuid);
    const int row = where.row;
    const int64_t startUs = where.slice->startTimeUs;
    project.removeVideoSlice(uuid);
    // Only the shifts made for this placeholder are reversed: overlay lanes
    // it never pushed stay where they are.
    reverseRipples(uuid, startUs);
    const bool heldSelection = session_->selectedClipId() == QString::fromStdString(uuid);
    if (heldSelection) {
        // The file never became a clip: the selection, the trim focus and the
        // playhead (and with it the preview and the timeline's scroll) go
        // back to what they were before it was added.
        const auto view = placeholderViews_.find(uuid);
        const bool stillThere = view != placeholderViews_.end() &&
                                (view->second.selectedId.isEmpty() ||
                                 session_->findVideoSlice(view->second.selectedId.toStdString()) ||
                                 session_->uuidLocation(view->second.selectedId.toStdString()));
        if (stillThere) {
            session_->restoreSelection(view->second.selectedId, view->second.trimId, view->second.frameVisible);
            if (PlaybackController *playback = session_->playback())
                playback->seek(view->second.playheadUs / 1000);
        } else {
            // Nothing to go back to: no selection, and no edit focus left on
            // a clip that is gone.
            session_->restoreSelection(QString(), QString(), false);
        }
    }
    project.recalculateDuration();
    session_->rebuildUuidIndex();
    Q_EMIT session_->clipRemoved(session_->currentPageId(), row, trackText);
    Q_EMIT session_->projectDurationMsChanged();
    Q_EMIT session_->durationMsChanged();
    project.markModified();
    if (reasonKey && *reasonKey)
        Q_EMIT importFailed(fileName, QString::fromLatin1(reasonKey));
}

void ImportController::applyImportProbe(const QString &placeholderUuid, const QString &trackUuid, int32_t width,
                                        int32_t height, int64_t durationUs, double fps, bool hasAudio) {
    if (!session_->hasProject() || placeholderUuid.isEmpty() || durationUs <= 0)
        return;
    const std::string uuid = placeholderUuid.toStdString();
    const Located where = locate(uuid, trackUuid.toStdString());
    if (!where.slice)
        return;
    VideoSlice &slice = *where.slice;
    slice.mediaInfo.imageWidth = width;
    slice.mediaInfo.imageHeight = height;
    slice.mediaInfo.durationUs = durationUs;
    slice.mediaInfo.fps = fps;
    slice.mediaInfo.hasAudio = hasAudio;
    const int64_t previous = slice.displayDurationUs;
    const int64_t oldEnd = slice.startTimeUs + previous;
    slice.displayDurationUs = durationUs;
    auto cap = placeholderGapCapsUs_.find(uuid);
    if (cap != placeholderGapCapsUs_.end() && cap->second < durationUs)
        slice.displayDurationUs = cap->second;
    // At the import's speed of 1 the timed length is the shown one.
    slice.durationUsWithSpeed = slice.displayDurationUs;
    const int64_t delta = slice.displayDurationUs - previous;
    if (!where.mainTrack)
        resolvePipSliceLane(where.trackUuid, slice);
    if (delta != 0 && ripplesTrack(slice, where.mainTrack))
        rippleForPlaceholder(uuid, where.trackUuid, where.mainTrack, oldEnd, delta);

    Project &project = session_->project();
    project.recalculateDuration();
    Q_EMIT session_->clipChanged(session_->currentPageId(), where.row, -1, QString::fromStdString(where.trackUuid));
    Q_EMIT session_->projectDurationMsChanged();
    Q_EMIT session_->durationMsChanged();
    project.markModified();
    SPDLOG_INFO("applyImportProbe: placeholder {} probed -> {}us ({}x{} @ {}fps), ripple {}us", uuid,
                slice.displayDurationUs, width, height, fps, delta);
}

void ImportController::applyImportResult(const ImportResult &result) {
    const std::string uuid = result.placeholderUuid.toStdString();
    if (!session_->hasProject()) {
        SPDLOG_WARN("applyImportResult: project closed mid-import for placeholder {}", uuid);
        endUnappliedPlaceholder(result.placeholderUuid);
        return;
    }
    Project &project = session_->project();
    const QString pageId = session_->currentPageId();
    const Located where = locate(uuid, result.trackUuid.toStdString());
    if (!where.slice) {
        SPDLOG_WARN("applyImportResult: placeholder {} no longer exists (split before copy finished, or "
                    "user-deleted)",
                    uuid);
        if (result.ok && !result.sourcePath.isEmpty()) {
            int patched = 0;
            const std::string source = result.sourcePath.toStdString();
            for (VideoTrack &track : project.page().videoTracks) {
                for (size_t row = 0; row < track.items.size(); ++row) {
                    VideoSlice &other = track.items[row];
                    if (other.mediaInfo.type != kMediaTypeVideo || other.mediaInfo.imagePath != source)
                        continue;
                    other.mediaInfo.imagePath = result.assetPath.toStdString();
                    ++patched;
                    Q_EMIT session_->clipChanged(pageId, static_cast<int>(row), -1,
                                                 QString::fromStdString(track.uuid));
                }
            }
            if (patched > 0) {
                if (PictogramCache *pictograms = pictogramCache(*session_))
                    pictograms->rekey(source, result.assetPath.toStdString());
                SPDLOG_INFO("applyImportResult: placeholder {} was gone, but patched {} other slice(s) sharing its "
                            "stale source path -> {}",
                            uuid, patched, result.assetPath.toStdString());
                project.markModified();
            }
        }
        endUnappliedPlaceholder(result.placeholderUuid);
        return;
    }

    if (!result.ok) {
        SPDLOG_WARN("applyImportResult: import failed for '{}': {}, removing placeholder",
                    result.displayName.toStdString(), importFailureText(result.failure));
        removeFailedPlaceholder(where, importFailureKey(result.failure));
        // The provisional build goes on for the other slices that joined it.
        for (auto &[key, joiners] : atlasBuildJoiners_)
            joiners.erase(std::remove(joiners.begin(), joiners.end(), result.placeholderUuid), joiners.end());
        session_->setPendingAssetHash(result.placeholderUuid, QString());
        endUnappliedPlaceholder(result.placeholderUuid);
        return;
    }

    VideoSlice &slice = *where.slice;
    int64_t duration = result.durationUs > 0 ? result.durationUs : kUnknownDurationUs;
    if (auto cap = placeholderGapCapsUs_.find(uuid); cap != placeholderGapCapsUs_.end()) {
        if (cap->second < duration) {
            SPDLOG_INFO("applyImportResult: gap-cap clamp {}us -> {}us (placeholder {})", duration, cap->second,
                        uuid);
            duration = cap->second;
        }
        placeholderGapCapsUs_.erase(cap);
    }
    if (auto anchor = placeholderRightAlignAnchorsUs_.find(uuid); anchor != placeholderRightAlignAnchorsUs_.end()) {
        slice.startTimeUs = anchor->second - duration;
        SPDLOG_INFO("applyImportResult: right-align start={}us (anchor={}us dur={}us)", slice.startTimeUs,
                    anchor->second, duration);
        placeholderRightAlignAnchorsUs_.erase(anchor);
    }
    if (PictogramCache *pictograms = pictogramCache(*session_))
        pictograms->rekey(slice.mediaInfo.imagePath, result.assetPath.toStdString());
    slice.mediaInfo.creationDateMs =
        session_detail::fileCreationDateMs(QString::fromStdString(slice.mediaInfo.imagePath));
    slice.mediaInfo.imagePath = result.assetPath.toStdString();
    scheduleMediaIdentifier(result.placeholderUuid, result.assetPath);
    slice.mediaInfo.durationUs = result.durationUs;
    slice.mediaInfo.fps = result.fps;
    slice.mediaInfo.hasAudio = result.hasAudio;
    slice.mediaInfo.gopUs = result.gopUs;
    slice.mediaInfo.videoCodecName = result.videoCodecName;
    slice.rotation = result.rotationDeg / 90;
    SPDLOG_INFO("ImportController: rotation90Step={} rotationDeg={} coded={}x{} path='{}'", slice.rotation,
                result.rotationDeg, result.width, result.height, result.assetPath.toStdString());
    const int quarter = ((slice.rotation % 4) + 4) % 4;
    const bool swap = quarter == 1 || quarter == 3;
    slice.mediaInfo.imageWidth = swap ? result.height : result.width;
    slice.mediaInfo.imageHeight = swap ? result.width : result.height;

    const int64_t previous = slice.displayDurationUs;
    const int64_t oldEnd = slice.startTimeUs + previous;
    slice.displayDurationUs = slice.durationUsWithSpeed = duration;
    const int64_t delta = duration - previous;
    if (!where.mainTrack)
        resolvePipSliceLane(where.trackUuid, slice);
    if (delta != 0 && ripplesTrack(slice, where.mainTrack))
        rippleForPlaceholder(uuid, where.trackUuid, where.mainTrack, oldEnd, delta);
    const VideoSlice finalSlice = slice; // the ripple above never moves the slice itself

    if (result.width > 0 && result.height > 0 && where.mainTrack && where.row == 0)
        session_->syncCanvasToFirstMainClip();
    project.recalculateDuration();
    const QString trackText = QString::fromStdString(where.trackUuid);
    Q_EMIT session_->clipChanged(pageId, where.row, -1, trackText);
    Q_EMIT session_->projectDurationMsChanged();
    Q_EMIT session_->durationMsChanged();
    project.markModified();
    session_->rebuildCompositionSnapshot();
    if (PreviewFrameProvider *provider = session_->previewFrameProvider()) {
        // The preview asks for its frame again once the asset's first
        // picture is decoded; the call comes from the decoding thread.
        QPointer<EditorSession> session(session_);
        provider->callOnNextFrameFor(result.assetPath.toStdString(), [session] {
            if (session)
                QMetaObject::invokeMethod(session, &EditorSession::playheadMsChanged, Qt::QueuedConnection);
        });
    }

    if (countDownBatchMember(uuid, true)) {
        // Recorded with its batch.
    } else if (cursorInsertPlaceholders_.erase(uuid) > 0) {
        // The clip edit controller recorded the insert when it placed the
        // placeholder; the patch is no undo step of its own.
    } else {
        session_->registerInsertedClipUndo(finalSlice, where.trackUuid, where.row, false, 0, 0, 0);
    }
    SPDLOG_INFO("applyImportResult: patched placeholder {} -> {}us (real={}x{} fps={:.2f})", uuid, duration,
                finalSlice.mediaInfo.imageWidth, finalSlice.mediaInfo.imageHeight, result.fps);
    if (ImportProgressTracker *tracker = session_->importProgress())
        tracker->markDone(result.placeholderUuid);

    if (!result.contentHash.isEmpty() && !result.assetPath.isEmpty()) {
        AtlasTarget target;
        target.key = atlasKeyOfAsset(result.assetPath);
        target.assetPath = result.assetPath;
        target.durationUs = result.durationUs;
        target.timelineStartUs = finalSlice.startTimeUs;
        target.rotation90Step = finalSlice.rotation;
        buildFilmstrip(result.placeholderUuid, target);
    }
    decideProxy(result);
    forgetPlaceholder(uuid);
}

void ImportController::scheduleMediaIdentifier(const QString &sliceUuid, const QString &path) {
    QPointer<ImportController> guard(this);
    (void)QtConcurrent::run(QThreadPool::globalInstance(), [guard, sliceUuid, path] {
        const auto hash = [&] { return fileSha256Hex(path); };
        const std::string hex = guardedCall("ImportController media identifier", hash, std::string());
        if (hex.empty())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, sliceUuid, hex] {
                ImportController *self = guard.data();
                if (self && self->session_->hasProject())
                    self->session_->project().setSliceMediaIdentifier(sliceUuid.toStdString(), hex);
            },
            Qt::QueuedConnection);
    });
}

void ImportController::scheduleMissingMediaIdentifiers() {
    if (!session_->hasProject())
        return;
    for (const VideoTrack &track : session_->project().page().videoTracks)
        for (const VideoSlice &slice : track.items)
            if (!slice.mediaInfo.imagePath.empty() && slice.mediaInfo.mediaIdentifier.empty())
                scheduleMediaIdentifier(QString::fromStdString(slice.uuid),
                                        QString::fromStdString(slice.mediaInfo.imagePath));
}

void ImportController::ensureSliceAudioProbed(const QString &sliceUuid) try {
    if (!session_->hasProject() || sliceUuid.isEmpty())
        return;
    const Located where = locate(sliceUuid.toStdString(), std::string());
    if (!where.slice)
        return;
    MediaInfo &info = where.slice->mediaInfo;
    if (info.type != kMediaTypeVideo || info.hasAudio || info.imagePath.empty())
        return;
    AVDemuxer demuxer(info.imagePath);
    if (demuxer.open() != 0) {
        SPDLOG_WARN("ensureSliceAudioProbed: probe.open failed '{}'", info.imagePath);
        return;
    }
    if (demuxer.audioStreamIndex < 0)
        return;
    info.hasAudio = true;
    session_->project().markModified();
    Q_EMIT session_->clipChanged(session_->currentPageId(), where.row, -1, QString::fromStdString(where.trackUuid));
    SPDLOG_INFO("ensureSliceAudioProbed: backfilled hasAudio=true for uuid='{}'", sliceUuid.toStdString());
} catch (...) {
    reportEntryFailure("ImportController::ensureSliceAudioProbed");
}

QString ImportController::placeholderHeroContentHash(const QString &) const try { return {}; } catch (...) {
    reportEntryFailure("ImportController::placeholderHeroContentHash");
    return {};
}

void ImportController::cancelCurrentBatch() {
    SPDLOG_INFO("ImportController::cancelCurrentBatch: setting cancel flag");
    batchCancelFlag_->store(true, std::memory_order_release);
}

} // namespace jx
