// The composition snapshot (the page flattened into layers, published as one
// immutable unit that any thread may read), the frame query on top of it, and
// the uuid index of the page's items.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/CoverFrames.h"
#include "session/CoverFrames.h"
#include "utils/Log.h"

#include "project/LayerBuilder.h"

namespace jx {

namespace {

// A main-track photo is the canvas base of its stacking order.
bool isCanvasBase(const CompositionLayer &layer) { return layer.isMainTrackPhoto; }

void fillTransitionState(TransitionState &state, const TransitionWindow &window, double progress, bool active) {
    state.type = window.type;
    state.kind = window.kind;
    state.startUs = window.startUs;
    state.endUs = window.endUs;
    state.fromSliceUuid = window.fromSliceUuid;
    state.toSliceUuid = window.toSliceUuid;
    state.progress = progress;
    state.active = active;
}

bool sidePresent(const CompositionLayer &layer) { return !layer.sourcePath.empty(); }

// Copies the video or photo layers of the transition's two clips into it.
void attachTransitionSides(TransitionState &state, const std::vector<CompositionLayer> &layers) {
    const bool wantFrom = !state.fromSliceUuid.empty();
    const bool wantTo = !state.toSliceUuid.empty();
    bool haveFrom = false;
    bool haveTo = false;
    for (const CompositionLayer &layer : layers) {
        if ((!wantFrom || haveFrom) && (!wantTo || haveTo))
            break;
        if (layer.kind != kLayerKindVideo && layer.kind != kLayerKindPhoto)
            continue;
        if (wantFrom && !haveFrom && layer.sliceUuid == state.fromSliceUuid) {
            state.fromLayer = layer;
            haveFrom = true;
        } else if (wantTo && !haveTo && layer.sliceUuid == state.toSliceUuid) {
            state.toLayer = layer;
            haveTo = true;
        }
    }
}

void evaluateLayer(CompositionLayer &layer, int64_t timeUs, bool withText) {
    layer.applyKeyframesAt(timeUs);
    layer.applyAnimatorsAt(timeUs);
    if (withText)
        layer.applySubtitleAnimationAt(timeUs);
    layer.applyZoomAt(timeUs);
}

} // namespace

// Points a reversed video layer at the reversed file baked for its slice, so
// the preview plays it forwards instead of seeking backwards frame by frame.
void EditorSession::redirectReversedLayersToBakedAsset(std::vector<CompositionLayer> &layers) {
    if (!project_->isOpen())
        return;
    for (CompositionLayer &layer : layers) {
        if (layer.kind != kLayerKindVideo || !layer.isReverse || layer.sliceUuid.empty())
            continue;
        const VideoSlice *slice = findVideoSlice(layer.sliceUuid);
        if (!slice || !slice->reverseInfo || slice->reverseInfo->mediaInfo.imagePath.empty())
            continue;
        const std::string &baked = slice->reverseInfo->mediaInfo.imagePath;
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::path(baked), error)) {
            SPDLOG_WARN("rebuildCompositionSnapshot: baked reversed asset '{}' missing for slice '{}'; previewing via "
                        "backward source seeks (judder)",
                        baked, slice->uuid);
            continue;
        }
        const int64_t sourceDurationUs = slice->mediaInfo.durationUs;
        const int64_t bakedUs =
            slice->reverseInfo->mediaInfo.durationUs > 0 ? slice->reverseInfo->mediaInfo.durationUs : sourceDurationUs;
        const int64_t beginUs = slice->beginUs;
        const int64_t lengthUs =
            slice->endUs > beginUs ? slice->endUs - beginUs : std::max<int64_t>(0, sourceDurationUs - beginUs);
        if (lengthUs <= 0)
            continue;
        const int64_t offsetUs = std::max<int64_t>(0, bakedUs - beginUs - lengthUs);
        layer.sourcePath = baked;
        layer.sourceBeginUs = offsetUs;
        layer.sourceEndUs = offsetUs + lengthUs;
        layer.isReverse = false;
        const int fps = slice->mediaInfo.fps > 0.5 ? static_cast<int>(slice->mediaInfo.fps + 0.5) : 30;
        const int64_t frameUs = 1000000 / std::max(fps, 1);
        const int64_t frames = (bakedUs + frameUs - 1) / frameUs;
        layer.reverseFrameMap.fps = fps;
        layer.reverseFrameMap.frameDurationUs = frameUs;
        layer.reverseFrameMap.frameCount = std::clamp<int64_t>(frames, 1, static_cast<int64_t>(fps) * 14400);
    }
}

struct EditorSession::FrameCache {
    std::mutex mutex;
    bool valid = false;
    int64_t timeUs = 0;
    const void *layers = nullptr;
    const void *queryIndex = nullptr;
    const void *windows = nullptr;
    std::string soloUuid;
    int64_t soloFrozenUs = 0;
    bool plain = false;
    // Holds the keyed snapshot objects alive so their addresses stay unique.
    CompositionSnapshot keptSnapshot;
    CompositionFrame frame;
};

void EditorSession::rebuildCompositionSnapshot() {
    if (!frameCache_)
        frameCache_ = std::make_shared<FrameCache>();
    auto layers = std::make_shared<std::vector<CompositionLayer>>();
    auto windows = std::make_shared<std::vector<TransitionWindow>>();
    int canvasWidth = 1920;
    int canvasHeight = 1080;
    if (project_->isOpen()) {
        const PageState &page = project_->page();
        *layers = buildAllLayers(page);
        std::stable_sort(layers->begin(), layers->end(),
                         [](const CompositionLayer &a, const CompositionLayer &b) { return a.startUs < b.startUs; });
        redirectReversedLayersToBakedAsset(*layers);
        *windows = buildTransitionWindows(page);
        if (page.renderRatioWidth > 0 && page.renderRatioHeight > 0) {
            canvasWidth = page.renderRatioWidth;
            canvasHeight = page.renderRatioHeight;
        }
    }
    auto index = std::make_shared<CompositionLayerQueryIndex>(detail::buildLayerQueryIndex(*layers));
    {
        std::lock_guard lock(snapshotMutex_);
        snapshot_.layers = std::move(layers);
        snapshot_.queryIndex = std::move(index);
        snapshot_.transitionWindows = std::move(windows);
        snapshot_.canvasWidth = canvasWidth;
        snapshot_.canvasHeight = canvasHeight;
    }
    Q_EMIT compositionSnapshotRebuilt();
}

CompositionFrame EditorSession::coverFrameFromSnapshot(const CompositionSnapshot &snapshot, int64_t timeUs) {
    CompositionFrame frame;
    frame.timeUs = timeUs;
    if (!snapshot.layers)
        return frame;
    const std::vector<CompositionLayer> &all = *snapshot.layers;
    for (size_t position : detail::activeLayerPositions(all, snapshot.queryIndex.get(), timeUs))
        frame.layers.push_back(all[position]);
    detail::stableSortByStacking(frame.layers, isCanvasBase);
    for (CompositionLayer &layer : frame.layers)
        evaluateLayer(layer, timeUs, true);
    return frame;
}

QImage EditorSession::decodeSliceFrameSync(const VideoSlice &slice, int64_t sourceUs, int width, int height) const {
    cover::RawClipFrameRequest request;
    request.path = slice.mediaInfo.imagePath;
    request.isPhoto = slice.mediaInfo.type == kMediaTypePhoto;
    request.crop = slice.mCropRectF;
    request.sourceUs = sourceUs;
    request.width = width;
    request.height = height;
    return cover::decodeRawClipFrameSync(request);
}

CompositionFrame EditorSession::compositionFrameAtUs(int64_t timeUs) const {
    CompositionFrame frame;
    frame.timeUs = timeUs;
    {
        std::lock_guard lock(foreignPreviewMutex_);
        if (foreignPreviewActive_) {
            CompositionLayer layer;
            layer.kind = foreignPreviewAssetType_ == 0 ? kLayerKindPhoto : kLayerKindVideo;
            layer.sourcePath = foreignPreviewPath_.toStdString();
            layer.sourceBeginUs = 0;
            layer.sourceEndUs = foreignPreviewDurationUs_;
            layer.startUs = 0;
            layer.endUs = foreignPreviewDurationUs_;
            layer.zOrder = 0;
            layer.scaleMode = 1000;
            layer.isMainTrackPhoto = true;
            frame.layers.push_back(std::move(layer));
            return frame;
        }
    }
    const CompositionSnapshot snapshot = compositionSnapshot();
    if (!snapshot.layers || snapshot.layers->empty())
        return frame;
    const std::vector<CompositionLayer> &all = *snapshot.layers;

    std::string soloUuid;
    int64_t soloFrozenUs = 0;
    {
        std::lock_guard lock(previewSoloMutex_);
        soloUuid = previewSoloUuid_;
        soloFrozenUs = previewSoloFrozenUs_;
    }
    const bool solo = !soloUuid.empty();
    const int64_t lookupUs = solo ? soloFrozenUs : timeUs;
    const bool plain = solo || previewTransitionsSuppressed();

    const auto cacheMatches = [&](const FrameCache &cache) {
        return cache.valid && cache.timeUs == timeUs && cache.layers == snapshot.layers.get() &&
               cache.queryIndex == snapshot.queryIndex.get() && cache.windows == snapshot.transitionWindows.get() &&
               cache.soloUuid == soloUuid && cache.soloFrozenUs == soloFrozenUs && cache.plain == plain;
    };
    if (frameCache_) {
        std::lock_guard lock(frameCache_->mutex);
        if (cacheMatches(*frameCache_))
            return frameCache_->frame;
    }

    for (size_t position : detail::activeLayerPositions(all, snapshot.queryIndex.get(), lookupUs))
        frame.layers.push_back(all[position]);
    detail::stableSortByStacking(frame.layers, isCanvasBase);

    if (snapshot.transitionWindows && !plain) {
        const std::vector<TransitionWindow> &windows = *snapshot.transitionWindows;
        if (const TransitionWindow *active = detail::activeTransitionWindow(windows, timeUs)) {
            fillTransitionState(frame.transition, *active,
                                detail::transitionProgress(active->startUs, active->endUs, timeUs), true);
            attachTransitionSides(frame.transition, all);
        } else if (const TransitionWindow *next = detail::upcomingCutWindow(windows, timeUs)) {
            fillTransitionState(frame.upcomingTransition, *next, 0.0, false);
            attachTransitionSides(frame.upcomingTransition, all);
        }
    }

    for (CompositionLayer &layer : frame.layers)
        evaluateLayer(layer, lookupUs, true);
    if (sidePresent(frame.transition.fromLayer))
        evaluateLayer(frame.transition.fromLayer, lookupUs, false);
    if (sidePresent(frame.transition.toLayer))
        evaluateLayer(frame.transition.toLayer, lookupUs, false);

    if (solo) {
        // The rest of the picture stands still at the frozen time while the
        // solo clip plays at the requested one.
        const int64_t elapsed = timeUs - lookupUs;
        std::vector<CompositionLayer> kept;
        for (CompositionLayer &layer : frame.layers) {
            if (layer.sliceUuid == soloUuid)
                continue;
            if (layer.kind == kLayerKindText && !detail::layerActiveAt(layer, timeUs))
                continue;
            const auto shift = static_cast<int64_t>(static_cast<double>(elapsed) * (layer.speed > 0 ? layer.speed : 1.0));
            if (layer.isReverse) {
                layer.sourceBeginUs += shift;
                layer.sourceEndUs += shift;
            } else {
                layer.sourceBeginUs -= shift;
                layer.sourceEndUs -= shift;
            }
            kept.push_back(std::move(layer));
        }
        const auto soloLayer = std::find_if(all.begin(), all.end(),
                                            [&](const CompositionLayer &layer) { return layer.sliceUuid == soloUuid; });
        if (soloLayer != all.end() && detail::layerActiveAt(*soloLayer, timeUs)) {
            CompositionLayer copy = *soloLayer;
            evaluateLayer(copy, timeUs, true);
            kept.push_back(std::move(copy));
        }
        frame.layers = std::move(kept);
        detail::stableSortByStacking(frame.layers, isCanvasBase);
    }

    if (frameCache_) {
        std::lock_guard lock(frameCache_->mutex);
        frameCache_->valid = true;
        frameCache_->timeUs = timeUs;
        frameCache_->layers = snapshot.layers.get();
        frameCache_->queryIndex = snapshot.queryIndex.get();
        frameCache_->windows = snapshot.transitionWindows.get();
        frameCache_->soloUuid = soloUuid;
        frameCache_->soloFrozenUs = soloFrozenUs;
        frameCache_->plain = plain;
        frameCache_->keptSnapshot = snapshot;
        frameCache_->frame = frame;
    }
    return frame;
}

void EditorSession::patchSnapshotLayerFades(const std::string &uuid, bool videoLayer, int64_t fadeInUs,
                                            int64_t fadeOutUs) {
    std::lock_guard lock(snapshotMutex_);
    if (!snapshot_.layers)
        return;
    auto patched = std::make_shared<std::vector<CompositionLayer>>(*snapshot_.layers);
    const int kind = videoLayer ? kLayerKindVideo : kLayerKindAudio;
    for (CompositionLayer &layer : *patched) {
        if (layer.sliceUuid == uuid && layer.kind == kind) {
            layer.fadeInUs = fadeInUs;
            layer.fadeOutUs = fadeOutUs;
        }
    }
    snapshot_.layers = std::move(patched);
}



EditorSession::CompositionSnapshot EditorSession::compositionSnapshot() const {
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

std::shared_ptr<const std::vector<CompositionLayer>> EditorSession::compositionLayers() const {
    std::lock_guard lock(snapshotMutex_);
    return snapshot_.layers;
}

void EditorSession::scheduleCompositionRebuild() {
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        rebuildCompositionSnapshot();
        rebuildUuidIndex();
    });
}

// --- Uuid index ---------------------------------------------------------------------

void EditorSession::rebuildUuidIndex() {
    const auto started = std::chrono::steady_clock::now();
    uuidIndex_.clear();
    if (!project_->isOpen())
        return;
    const PageState &page = project_->page();
    for (const VideoTrack &track : page.videoTracks)
        for (size_t i = 0; i < track.items.size(); ++i)
            uuidIndex_[track.items[i].uuid] = {ItemLocation::Kind::VideoSlice, track.uuid, i};
    for (const AudioTrack &track : page.audioTracks)
        for (size_t i = 0; i < track.items.size(); ++i)
            uuidIndex_[track.items[i].uuid] = {ItemLocation::Kind::MusicItem, track.uuid, i};
    for (const SubtitleTrack &track : page.subtitleTracks)
        for (size_t i = 0; i < track.items.size(); ++i)
            uuidIndex_[track.items[i].uuid] = {ItemLocation::Kind::SubtitleItem, track.uuid, i};
    const auto elapsedUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    SPDLOG_TRACE("[{}] done entries={} elapsedUs={}", "rebuildUuidIndex", uuidIndex_.size(), elapsedUs);
}

void EditorSession::upsertUuidLocation(const std::string &uuid, ItemLocation::Kind kind, const std::string &trackUuid,
                                       size_t itemIndex) {
    uuidIndex_[uuid] = {kind, trackUuid, itemIndex};
}

std::optional<EditorSession::ItemLocation> EditorSession::uuidLocation(const std::string &uuid) const {
    const auto it = uuidIndex_.find(uuid);
    if (it == uuidIndex_.end())
        return std::nullopt;
    return it->second;
}

template <typename Item, typename Tracks>
Item *EditorSession::lookupIndexed(const std::string &uuid, ItemLocation::Kind kind, Tracks &tracks) {
    if (uuid.empty() || !project_->isOpen())
        return nullptr;
    const auto it = uuidIndex_.find(uuid);
    if (it == uuidIndex_.end() || it->second.kind != kind)
        return nullptr;
    for (auto &track : tracks) {
        if (track.uuid != it->second.trackUuid)
            continue;
        if (it->second.itemIndex < track.items.size() && track.items[it->second.itemIndex].uuid == uuid)
            return &track.items[it->second.itemIndex];
        break;
    }
    // The entry is stale (an edit moved the item before the index caught up):
    // find the item by its uuid and correct the entry, so no edit lands on
    // whatever clip now sits at the old position.
    for (auto &track : tracks) {
        for (size_t i = 0; i < track.items.size(); ++i) {
            if (track.items[i].uuid == uuid) {
                it->second.trackUuid = track.uuid;
                it->second.itemIndex = i;
                return &track.items[i];
            }
        }
    }
    return nullptr;
}

VideoSlice *EditorSession::findVideoSlice(const std::string &uuid) {
    return lookupIndexed<VideoSlice>(uuid, ItemLocation::Kind::VideoSlice, project_->page().videoTracks);
}

MusicItem *EditorSession::findMusicItem(const std::string &uuid) {
    return lookupIndexed<MusicItem>(uuid, ItemLocation::Kind::MusicItem, project_->page().audioTracks);
}

SubtitleItem *EditorSession::findSubtitleItem(const std::string &uuid) {
    return lookupIndexed<SubtitleItem>(uuid, ItemLocation::Kind::SubtitleItem, project_->page().subtitleTracks);
}

} // namespace jx
