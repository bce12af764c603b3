// Audio edits and what makes them audible in the background: the appliers of
// the audio commands, the live fade preview, the denoised-audio cache with
// its jobs in flight, and the voice-effect processors prepared ahead of the
// playhead.

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QStandardPaths>

#include "core/audio/AudioMixer.h"
#include "core/audio/VoiceEffectCatalog.h"
#include "core/audio/denoise/AudioDenoiseCache.h"
#include "core/audio/denoise/AudioDenoiseJob.h"
#include "core/audio/denoise/DeepFilterDenoiser.h"
#include "core/audio/voicefx/VoiceFxProcessorCache.h"
#include "editor/CommandStack.h"
#include "editor/PropertyCommands.h"
#include "project/CompositionLayer.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/ExportController.h"
#include "utils/Log.h"

namespace jx {

namespace fs = std::filesystem;
using core::audio::denoise::AudioDenoiseCache;
using core::audio::denoise::AudioDenoiseJob;
using core::audio::denoise::sanitizeDenoiseLevel;

namespace {
constexpr int32_t kVoiceFxSampleRate = 48000;
constexpr int32_t kVoiceFxChannels = 2;
constexpr int32_t kVoiceFxPrewarmLimit = 8;
} // namespace

void EditorSession::wireAudioJobs() {
    voiceEffects_ = std::make_shared<VoiceEffectCatalog>();
    if (const std::string folder = findVoiceEffectsFolder(); !folder.empty())
        voiceEffects_->load(folder);
    exporter_->services().voiceEffects = voiceEffects_.get();
    connect(project_.get(), &Project::opened, this, &EditorSession::scheduleDenoiseJobsForPage);
    connect(this, &EditorSession::playheadMsChanged, this, &EditorSession::syncVoiceFxPrewarmToPlayhead);
    connect(this, &EditorSession::compositionSnapshotRebuilt, this, &EditorSession::syncVoiceFxPrewarmToPlayhead);
}

// --- Appliers --------------------------------------------------------------

bool EditorSession::afterAudioEdit(bool changed, const std::string &uuid, bool music) {
    if (!changed)
        return false;
    const PageState &page = project_->page();
    const QString pageId = currentPageId();
    if (music) {
        for (const AudioTrack &track : page.audioTracks)
            for (size_t row = 0; row < track.items.size(); ++row)
                if (track.items[row].uuid == uuid) {
                    Q_EMIT musicChanged(pageId, static_cast<int>(row), QString::fromStdString(track.uuid));
                    return true;
                }
        return true;
    }
    for (const VideoTrack &track : page.videoTracks)
        for (size_t row = 0; row < track.items.size(); ++row)
            if (track.items[row].uuid == uuid) {
                Q_EMIT clipChanged(pageId, static_cast<int>(row), -1, QString::fromStdString(track.uuid));
                return true;
            }
    return true;
}

EditorSession::SliceAudioApplyFn EditorSession::makeSliceAudioApplyFn() {
    return [this](const std::string &uuid, const bool &muted, const double &volume) {
        return afterAudioEdit(project_->isOpen() && project_->setSliceAudio(uuid, muted, volume), uuid, false);
    };
}

EditorSession::DenoiseApplyFn EditorSession::makeSliceDenoiseApplyFn() {
    return [this](const std::string &uuid, const bool &enabled, const int32_t &level) {
        return afterAudioEdit(project_->isOpen() && project_->setSliceDenoise(uuid, enabled, level), uuid, false);
    };
}

EditorSession::DenoiseApplyFn EditorSession::makeMusicDenoiseApplyFn() {
    return [this](const std::string &uuid, const bool &enabled, const int32_t &level) {
        return afterAudioEdit(project_->isOpen() && project_->setMusicDenoise(uuid, enabled, level), uuid, true);
    };
}

namespace {
// The effect's processor in the mixer at once, so the next played block has it.
void installVoiceEffect(AudioMixer *mixer, const VoiceEffectCatalog &catalog, const std::string &uuid,
                        int32_t effectId) {
    if (!mixer || effectId <= 0)
        return;
    if (const VoiceEffectCatalog::Entry *entry = catalog.findById(effectId))
        mixer->setVoiceEffect(uuid, effectId, buildVoiceEffectParams(*entry), kVoiceFxSampleRate, kVoiceFxChannels);
}
} // namespace

EditorSession::VoiceEffectApplyFn EditorSession::makeSliceVoiceEffectApplyFn() {
    return [this](const std::string &uuid, const int32_t &effectId) {
        const bool changed = project_->isOpen() && project_->setSliceVoiceEffect(uuid, effectId);
        if (changed)
            installVoiceEffect(audioMixer_, *voiceEffects_, uuid, effectId);
        return afterAudioEdit(changed, uuid, false);
    };
}

EditorSession::VoiceEffectApplyFn EditorSession::makeMusicVoiceEffectApplyFn() {
    return [this](const std::string &uuid, const int32_t &effectId) {
        const bool changed = project_->isOpen() && project_->setMusicVoiceEffect(uuid, effectId);
        if (changed)
            installVoiceEffect(audioMixer_, *voiceEffects_, uuid, effectId);
        return afterAudioEdit(changed, uuid, true);
    };
}

bool EditorSession::applySliceFade(const std::string &uuid, int64_t fadeInUs, int64_t fadeOutUs, bool live) {
    if (!project_->isOpen() || !project_->setSliceFade(uuid, fadeInUs, fadeOutUs, !live))
        return false;
    if (live) {
        // The preview and the mixer hear the fade at once; readers holding the
        // previous layer list keep it until they let go.
        const VideoSlice *slice = findVideoSlice(uuid);
        std::lock_guard lock(snapshotMutex_);
        if (slice && snapshot_.layers) {
            auto layers = std::make_shared<std::vector<CompositionLayer>>(*snapshot_.layers);
            for (CompositionLayer &layer : *layers)
                if (layer.kind == kLayerKindVideo && layer.sliceUuid == uuid) {
                    layer.fadeInUs = slice->fadeInIntervalUs;
                    layer.fadeOutUs = slice->fadeOutIntervalUs;
                }
            snapshot_.layers = std::move(layers);
        }
    }
    return afterAudioEdit(true, uuid, false);
}

bool EditorSession::pushSliceAudioCommand(const QString &clipId, bool muted, double volume) {
    if (!project_->isOpen() || clipId.isEmpty())
        return false;
    const std::string uuid = clipId.toStdString();
    const VideoSlice *slice = findVideoSlice(uuid);
    if (!slice)
        return false;
    // NaN on either side counts as a change.
    const bool sameVolume = slice->volume == volume;
    if (slice->audioMuted == muted && sameVolume)
        return true;
    const bool pushed = commandStack_->push(std::make_unique<SetSliceAudioCommand>(
        uuid, slice->audioMuted, slice->volume, muted, volume, makeSliceAudioApplyFn()));
    if (pushed)
        notifyUndoStateChanged();
    return true;
}

// --- Denoise jobs ------------------------------------------------------------

AudioDenoiseCache *EditorSession::denoiseCache() {
    if (denoiseCache_)
        return denoiseCache_.get();
    const QString location = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (location.isEmpty()) {
        SPDLOG_WARN("denoiseCache: QStandardPaths::CacheLocation is empty; denoise cache will not be created.");
        return nullptr;
    }
    denoiseCache_ = std::make_shared<AudioDenoiseCache>(fs::path(location.toStdString()) / "jx" / "denoise");
    exporter_->services().denoiseCache = denoiseCache_.get();
    return denoiseCache_.get();
}

void EditorSession::setDenoiseJobStarter(DenoiseJobStarter starter) { denoiseJobStarter_ = std::move(starter); }

AudioDenoiseJob *EditorSession::startDenoiseJob(const QString &sourcePath, int level) {
    if (denoiseJobStarter_)
        return denoiseJobStarter_(sourcePath, level, denoiseCache_);
    auto *job = new AudioDenoiseJob(fs::path(sourcePath.toStdString()), level, denoiseCache_, {}, this);
    connect(job, &AudioDenoiseJob::started, this, [this, sourcePath] { Q_EMIT denoiseJobStarted(sourcePath); });
    connect(job, &AudioDenoiseJob::progress, this,
            [this, sourcePath](const QString &, int percent) { Q_EMIT denoiseJobProgress(sourcePath, percent); });
    connect(job, &AudioDenoiseJob::finished, this, [this, job, sourcePath, level](const QString &, bool ok) {
        // Only while the table still names this job: a newer one may have
        // taken its place.
        const auto key = qMakePair(sourcePath, level);
        if (denoiseJobs_.value(key) == job)
            denoiseJobs_.remove(key);
        job->deleteLater();
        Q_EMIT denoiseJobFinished(sourcePath, ok);
    });
    job->start();
    return job;
}

void EditorSession::maybeScheduleDenoiseJob(const QString &sourcePath, int level) {
    if (sourcePath.isEmpty() || !denoiseCache())
        return;
    if (audioMixer_)
        audioMixer_->setDenoiseCache(denoiseCache_.get());
    const int32_t sanitized = sanitizeDenoiseLevel(level);
    const bool cacheHit = denoiseCache_->contains(sourcePath.toStdString(), sanitized);
    SPDLOG_INFO("maybeScheduleDenoiseJob: src='{}' level={} cacheHit={}", sourcePath.toStdString(), sanitized,
                cacheHit);
    if (cacheHit)
        return;
    // A repeated request supersedes the running job of the same level; a
    // job at another level of the same source is a different result and runs on.
    const auto key = qMakePair(sourcePath, static_cast<int>(sanitized));
    if (AudioDenoiseJob *running = denoiseJobs_.value(key)) {
        SPDLOG_INFO("cancelInflightDenoiseJob: cancelling prior job for {}", sourcePath.toStdString());
        running->cancel();
    }
    if (AudioDenoiseJob *job = startDenoiseJob(sourcePath, sanitized))
        denoiseJobs_.insert(key, job);
}

void EditorSession::cancelInflightDenoiseJob(const QString &sourcePath) {
    for (auto it = denoiseJobs_.cbegin(); it != denoiseJobs_.cend(); ++it)
        if (it.key().first == sourcePath && it.value()) {
            SPDLOG_INFO("cancelInflightDenoiseJob: cancelling prior job for {}", sourcePath.toStdString());
            it.value()->cancel();
        }
}

bool EditorSession::isDenoiseJobInflight(const QString &sourcePath, int level) const {
    return denoiseJobs_.contains(qMakePair(sourcePath, static_cast<int>(sanitizeDenoiseLevel(level))));
}

void EditorSession::scheduleDenoiseJobsForPage() {
    if (!project_->isOpen())
        return;
    const PageState &page = project_->page();
    for (const VideoTrack &track : page.videoTracks)
        for (const VideoSlice &slice : track.items)
            if (slice.denoiseEnabled && !slice.mediaInfo.imagePath.empty())
                maybeScheduleDenoiseJob(QString::fromStdString(slice.mediaInfo.imagePath), slice.denoiseLevel);
    for (const AudioTrack &track : page.audioTracks)
        for (const MusicItem &music : track.items) {
            if (!music.denoiseEnabled || music.path.empty())
                continue;
            // Music inside the project folder is stored relative to it.
            fs::path path(music.path);
            if (path.is_relative())
                path = project_->projectDir() / path;
            maybeScheduleDenoiseJob(QString::fromStdString(path.string()), music.denoiseLevel);
        }
}

// --- Voice-effect prewarm ----------------------------------------------------

std::vector<VoiceFxClipSpan> EditorSession::prewarmVoiceFxForPlayhead(const std::vector<CompositionLayer> &layers,
                                                                      int64_t playheadUs) {
    if (!voiceEffects_ || voiceEffects_->items().empty())
        return {};
    std::vector<VoiceFxClipSpan> candidates;
    for (const CompositionLayer &layer : layers)
        if (layer.voiceEffect > 0 && !layer.sliceUuid.empty() && voiceEffects_->findById(layer.voiceEffect))
            candidates.push_back({layer.sliceUuid, layer.voiceEffect, layer.startUs, layer.endUs});
    std::vector<VoiceFxClipSpan> selected =
        VoiceFxProcessorCache::prewarm(candidates, playheadUs, kVoiceFxPrewarmLimit);
    if (audioMixer_)
        for (const VoiceFxClipSpan &span : selected)
            installVoiceEffect(audioMixer_, *voiceEffects_, span.key, span.effectId);
    return selected;
}

void EditorSession::syncVoiceFxPrewarmToPlayhead() {
    if (!project_->isOpen())
        return;
    const CompositionSnapshot snapshot = compositionSnapshot();
    if (snapshot.layers)
        prewarmVoiceFxForPlayhead(*snapshot.layers, playheadUs());
}

} // namespace jx
