// Session core: construction order, decoder routing, signal wiring and timers,
// the application-wide mouse-button watch, teardown, and the small state
// surface that QML binds to.

#include "session/EditorSession.h"
#include "session/RecordVoiceController.h"

#include <QCoreApplication>
#include <QThread>
#include <QEvent>
#include <QMetaType>
#include <QMouseEvent>

#include "core/MediaSourceCache.h"
#include "core/audio/AudioMixer.h"
#include "core/PreviewFrameProvider.h"
#include "session/ImportController.h"
#include "session/PlaybackController.h"
#include "session/ImportProgressTracker.h"
#include "core/thumbs/PictogramCache.h"
#include "editor/CommandStack.h"
#include "project/Project.h"
#include "session/ThumbnailServices.h"
#include "session/EffectsController.h"
#include "session/EntryGuard.h"
#include "session/ExportController.h"
#include "session/RenderCacheDriver.h"
#include "session/CoverFxGpu.h"
#include "export/RenderCacheManager.h"
#include "utils/Log.h"

namespace jx {

namespace {
constexpr std::uint64_t kUndoLimit = 100;

constexpr int kAutosaveIntervalMs = 10000;
constexpr int32_t kPreviewFps = 30;
constexpr int kDefaultCanvasWidth = 1920;
constexpr int kDefaultCanvasHeight = 1080;
} // namespace

EditorSession::EditorSession(SessionPreferences *preferences, QObject *parent, detail::HardwareFacts hardware)
    : QObject(parent), project_(std::make_unique<Project>()), preferences_(preferences),
      commandStack_(std::make_unique<CommandStack>(kUndoLimit)),
      effects_(std::make_unique<EffectsController>(this)) {
    ownMixer_ = std::make_unique<AudioMixer>();
    importProgress_ = std::make_unique<ImportProgressTracker>(this);
    importer_ = new ImportController(this);
    exporter_ = new ExportController(this);
    // Types that cross threads in queued calls.
    qRegisterMetaType<std::vector<SubtitleItem>>("std::vector<jx::SubtitleItem>");
    qRegisterMetaType<std::vector<std::string>>("std::vector<std::string>");
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);

    // Decoder routing for picture-in-picture clips. The caches it configures
    // belong to the media layer; the decision and its budget are kept here so
    // the preview frame provider receives them when it joins the session.
    pipRouting_ = detail::decidePipRouting(hardware);
    if (!pipRouting_.logLine.empty())
        SPDLOG_INFO("{}", pipRouting_.logLine);

    thumbnails_ = new ThumbnailServices(PictogramCache::defaultDumpFolder(), this);
    connect(thumbnails_, &ThumbnailServices::pictogramReady, this, &EditorSession::pictogramReady);
    wireSignalsAndTimers();
    wireCoverRefresh();
    createEditingControllers();

    // The preview's caches and frame provider, then the transport that feeds
    // it. Its tick runs for the life of the session, playing or not.
    primaryCache_ = std::make_unique<MediaSourceCache>();
    if (pipRouting_.forcePrimarySoftwareDecode)
        primaryCache_->setForceSoftwareDecode(true);
    if (pipRouting_.createSecondaryCache) {
        secondaryCache_ = std::make_unique<MediaSourceCache>();
        secondaryCache_->setHwModeOverride(pipRouting_.secondaryModes);
    }
    frameProvider_ = std::make_unique<PreviewFrameProvider>(primaryCache_.get(), secondaryCache_.get(),
                                                            pipRouting_.laneBudgetMin, pipRouting_.laneBudgetMax,
                                                            kPreviewFps);
    playback_ = new PlaybackController(this);
    playbackTick_.setInterval(PlaybackController::kTickIntervalMs);
    playbackTick_.setTimerType(Qt::PreciseTimer);
    connect(&playbackTick_, &QTimer::timeout, playback_, &PlaybackController::onPlaybackTick);
    playbackTick_.start();
}

IMediaSourceCache *EditorSession::mediaSourceCache() const {
    if (previewServices_.mediaSourceCache) return previewServices_.mediaSourceCache;
    return primaryCache_.get();
}

EditorSession::~EditorSession() {
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    autosaveTimer_.stop();
    coverTimer_.stop();
    // A voice-over take in progress is abandoned (its file removed) while
    // the session it reports to is still whole.
    delete recordVoice_;
    recordVoice_ = nullptr;
    // The cover task and the export read session state: both end first.
    exporter_->shutdown();
    // Then the transport: its pipelines push into the frame provider,
    // which stops its workers before the caches they read go.
    playbackTick_.stop();
    delete playback_;
    playback_ = nullptr;
    // The session's own mixer may have opened a device for playback.
    ownMixer_->setPaused(true);
    ownMixer_->closeOutputDevice();
    if (frameProvider_)
        frameProvider_->shutdown();
    // The project is destroyed last; disconnect it first so its destruction
    // (and any late signal) never reaches a half-destroyed session.
    if (project_)
        project_->disconnect(this);
}

QObject *EditorSession::importerObject() const { return importer_; }
QObject *EditorSession::importProgressObject() const { return importProgress_.get(); }
QObject *EditorSession::effectsObject() const { return effects_.get(); }
QObject *EditorSession::exporterObject() const { return exporter_; }
CoverFxGpu *EditorSession::coverFxGpu() const {
    if (!coverFxGpu_) {
        Q_ASSERT(QThread::currentThread() == thread());
        coverFxGpu_ = std::make_unique<CoverFxGpu>(QCoreApplication::applicationDirPath() + QStringLiteral("/shaders"));
        coverFxGpuReady_.store(coverFxGpu_.get(), std::memory_order_release);
    }
    return coverFxGpu_.get();
}
IRenderCacheManager *EditorSession::renderCacheManager() const {
    return renderCacheDriver_ ? renderCache_.get() : nullptr;
}

void EditorSession::wireSignalsAndTimers() {
    // Slice topology: one revision step per structural change.
    const auto bumpTopology = [this] {
        ++sliceTopologyRevision_;
        Q_EMIT sliceTopologyChanged();
    };
    connect(this, &EditorSession::videoTracksChanged, this, bumpTopology);
    connect(this, &EditorSession::clipInserted, this, bumpTopology);
    connect(this, &EditorSession::clipRemoved, this, bumpTopology);
    connect(this, &EditorSession::playheadMsChanged, this, &EditorSession::editNavStateChanged);
    // The decoders serving the preview get the machine first after a seek,
    // as after a playback start or stop.
    connect(this, &EditorSession::seekCompleted, thumbnails_, &ThumbnailServices::onPlaybackToggled);
    connect(this, &EditorSession::sliceTopologyChanged, this, &EditorSession::editNavStateChanged);

    connect(project_.get(), &Project::stateChanged, this, &EditorSession::scheduleCompositionRebuild);
    // The render cache of pre-rendered chunks, a build-time switch.
#ifndef JX_RENDER_CACHE
#define JX_RENDER_CACHE 0
#endif
    constexpr bool renderCacheBuildSetting = JX_RENDER_CACHE != 0;
    renderCache_ = std::make_unique<RenderCacheManager>(renderCacheBuildSetting);
    if (renderCacheBuildSetting)
        renderCacheDriver_ = new RenderCacheDriver(this, renderCache_.get());
    else
        SPDLOG_INFO("EditorSession: render-cache compile-time DISABLED (JX_RENDER_CACHE not set or 0)");
    connect(project_.get(), &Project::closed, this, [this] { renderCache_->clear(); });

    connect(project_.get(), &Project::opened, this, [this] {
        const bool muted = project_->page().mainVideoEmbeddedAudioMuted;
        if (muted != mainVideoEmbeddedAudioMuted_) {
            mainVideoEmbeddedAudioMuted_ = muted;
            Q_EMIT mainVideoEmbeddedAudioMutedChanged();
        }
    });
    connect(project_.get(), &Project::opened, this, &EditorSession::rebuildCompositionSnapshot);
    wireAudioJobs();
    connect(project_.get(), &Project::closed, this, &EditorSession::rebuildCompositionSnapshot);
    connect(project_.get(), &Project::opened, this, &EditorSession::rebuildUuidIndex);
    connect(project_.get(), &Project::closed, this, &EditorSession::rebuildUuidIndex);
    connect(project_.get(), &Project::closed, this, [this] {
        if (mainVideoEmbeddedAudioMuted_) {
            mainVideoEmbeddedAudioMuted_ = false;
            Q_EMIT mainVideoEmbeddedAudioMutedChanged();
        }
    });
    // A macro left open by a panel or an import must not outlive its project:
    // undo it and close the session's macro, or undo would stay refused.
    connect(project_.get(), &Project::closed, this, [this] {
        if (!commandStack_->isMacroOpen() && !sessionMacroOpen_)
            return;
        commandStack_->abortMacro();
        sessionMacroOpen_ = false;
        SPDLOG_WARN("EditorSession: project closed with an open macro; its edits were undone");
        Q_EMIT undoStateChanged();
    });

    if (preferences_) {
        connect(preferences_, &SessionPreferences::linkLayersEnabledChanged, this, [this] {
            const bool linked = preferences_->linkLayersEnabled();
            Q_EMIT linkLayersEnabledChanged();
            Q_EMIT linkHudMessage(linked);
        });
        connect(preferences_, &SessionPreferences::proxiesEnabledChanged, this,
                [this] { Q_EMIT useProxiesEnabledChanged(); });
    }

    autosaveTimer_.setInterval(kAutosaveIntervalMs);
    connect(&autosaveTimer_, &QTimer::timeout, this, &EditorSession::onAutoSaveTick);
    autosaveTimer_.start();

    // The preview has a valid (empty) snapshot before any project opens.
    rebuildCompositionSnapshot();

    connect(this, &EditorSession::clipChanged, this, &EditorSession::syncCanvasToFirstMainClip);
    connect(this, &EditorSession::videoTracksChanged, this, &EditorSession::syncCanvasIfFollowingOriginal);
}

void EditorSession::applyPostFilterBetaOverride() {
    if (!project_->isOpen())
        return;
    SPDLOG_INFO("EditorSession: pf-beta override changed → rescheduling all enabled denoise clips");
    scheduleDenoiseJobsForPage();
}

void EditorSession::reportEntryFailure(const char *entry) const noexcept {
    const std::string reason = entryFailureReason();
    try {
        SPDLOG_ERROR("EditorSession::{}: failed with an exception: {}", entry, reason);
        // Queries are const entries too; the signal is the session's, not their state.
        Q_EMIT const_cast<EditorSession *>(this)->entryFailed(QString::fromLatin1(entry),
                                                              QString::fromStdString(reason));
    } catch (...) {
        // Nothing may leave the boundary, a failing logger or receiver included.
    }
}

bool EditorSession::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
        if (!anyMouseButtonHeld_) {
            anyMouseButtonHeld_ = true;
            Q_EMIT anyMouseButtonHeldChanged();
        }
    } else if (type == QEvent::MouseButtonRelease) {
        const bool held = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
        if (held != anyMouseButtonHeld_) {
            anyMouseButtonHeld_ = held;
            Q_EMIT anyMouseButtonHeldChanged();
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- Playhead and preview state ---------------------------------------------

void EditorSession::setPlayheadUs(int64_t us) {
    const int64_t previous = playheadUs_.exchange(us, std::memory_order_relaxed);
    if (previous != us)
        Q_EMIT playheadMsChanged();
}

void EditorSession::setPlaying(bool playing) {
    if (playing_.exchange(playing) != playing) {
        thumbnails_->onPlaybackToggled();
        Q_EMIT playingChanged();
    }
}

void EditorSession::setPreviewOverrideUs(int64_t us) {
    if (previewOverrideUs_.exchange(us) != us)
        Q_EMIT previewFrameSourceChanged();
}

void EditorSession::setPreviewSolo(const std::string &uuid, int64_t frozenUs) {
    std::lock_guard lock(previewSoloMutex_);
    previewSoloUuid_ = uuid;
    previewSoloFrozenUs_ = frozenUs;
}

void EditorSession::clearPreviewSolo() { setPreviewSolo({}, 0); }

void EditorSession::setForeignPreview(const QString &path, int assetType, int64_t durationUs) {
    std::lock_guard lock(foreignPreviewMutex_);
    foreignPreviewActive_ = !path.isEmpty();
    foreignPreviewPath_ = path;
    foreignPreviewAssetType_ = assetType;
    foreignPreviewDurationUs_ = durationUs;
}

void EditorSession::clearForeignPreview() {
    std::lock_guard lock(foreignPreviewMutex_);
    foreignPreviewActive_ = false;
}

bool EditorSession::foreignPreviewActive() const {
    std::lock_guard lock(foreignPreviewMutex_);
    return foreignPreviewActive_;
}

int64_t EditorSession::effectivePreviewUs() const {
    {
        std::lock_guard lock(foreignPreviewMutex_);
        // A foreign preview follows the audio mixer's clock (lock-free).
        if (foreignPreviewActive_)
            return playbackMixer().positionUs();
    }
    const int64_t overrideUs = previewOverrideUs();
    return overrideUs != -1 ? overrideUs : playheadUs();
}

void EditorSession::setPreviewTransitionsSuppressed(bool suppressed) {
    if (previewTransitionsSuppressed_.exchange(suppressed) == suppressed)
        return;
    // The playback controller recomposes the current frame when it exists.
    Q_EMIT previewFrameSourceChanged();
}

// --- State surface ------------------------------------------------------------

bool EditorSession::hasProject() const { return project_->isOpen(); }

QString EditorSession::projectTitle() const { return project_->isOpen() ? projectTitle_ : QString(); }

QString EditorSession::projectDirPath() const {
    return project_->isOpen() ? QString::fromStdString(project_->projectDir().generic_string()) : QString();
}

QString EditorSession::currentPageId() const {
    return project_->isOpen() ? QString::fromStdString(project_->pageId()) : QString();
}

qlonglong EditorSession::durationMs() const { return project_->isOpen() ? project_->page().mDurationMs : 0; }

QSize EditorSession::projectCanvasSize() const {
    if (!project_->isOpen())
        return {kDefaultCanvasWidth, kDefaultCanvasHeight};
    const PageState &page = project_->page();
    if (page.renderRatioWidth <= 0 || page.renderRatioHeight <= 0)
        return {kDefaultCanvasWidth, kDefaultCanvasHeight};
    return {page.renderRatioWidth, page.renderRatioHeight};
}

bool EditorSession::projectHasAudio() const {
    if (!project_->isOpen())
        return false;
    const PageState &page = project_->page();
    for (const VideoTrack &track : page.videoTracks)
        for (const VideoSlice &slice : track.items)
            if (slice.mediaInfo.hasAudio)
                return true;
    for (const AudioTrack &track : page.audioTracks)
        if (!track.items.empty())
            return true;
    return false;
}

int EditorSession::projectFrameType() const {
    return project_->isOpen() ? project_->page().mFrameType : static_cast<int>(FrameType::Original);
}

double EditorSession::timelineZoomPxPerMs() const { return project_->page().timelineZoomPxPerMs; }

void EditorSession::setTimelineZoomPxPerMs(double pxPerMs) {
    if (!project_->isOpen())
        return;
    double &stored = project_->page().timelineZoomPxPerMs;
    if (stored == pxPerMs) // false for NaN on either side
        return;
    stored = pxPerMs;
    project_->markModified();
}

void EditorSession::setHasModalDialogOpen(bool open) try {
    if (open == hasModalDialogOpen_)
        return;
    hasModalDialogOpen_ = open;
    Q_EMIT hasModalDialogOpenChanged();
} catch (...) {
    reportEntryFailure("setHasModalDialogOpen");
}

bool EditorSession::linkLayersEnabled() const { return preferences_ ? preferences_->linkLayersEnabled() : true; }

void EditorSession::setLinkLayersEnabled(bool enabled) try {
    if (!preferences_)
        return;
    SPDLOG_INFO("EditorSession::setLinkLayersEnabled: {}", enabled);
    preferences_->setLinkLayersEnabled(enabled);
} catch (...) {
    reportEntryFailure("setLinkLayersEnabled");
}

void EditorSession::toggleLinkLayersEnabled() try {
    if (preferences_)
        setLinkLayersEnabled(!preferences_->linkLayersEnabled());
} catch (...) {
    reportEntryFailure("toggleLinkLayersEnabled");
}

bool EditorSession::useProxiesEnabled() const {
    // Without preferences the proxy manager's flag would answer; it joins the
    // session with the proxy subsystem.
    return preferences_ ? preferences_->proxiesEnabled() : false;
}

void EditorSession::setUseProxiesEnabled(bool enabled) try {
    if (!preferences_ || enabled == preferences_->proxiesEnabled())
        return;
    SPDLOG_INFO("EditorSession::setUseProxiesEnabled: {}", enabled);
    preferences_->setProxiesEnabled(enabled);
} catch (...) {
    reportEntryFailure("setUseProxiesEnabled");
}

void EditorSession::setMainVideoEmbeddedAudioMuted(bool muted) try {
    if (muted == mainVideoEmbeddedAudioMuted_)
        return;
    mainVideoEmbeddedAudioMuted_ = muted;
    if (project_->isOpen()) {
        project_->page().mainVideoEmbeddedAudioMuted = muted;
        project_->markModified();
    } else {
        rebuildCompositionSnapshot();
    }
    Q_EMIT mainVideoEmbeddedAudioMutedChanged();
} catch (...) {
    reportEntryFailure("setMainVideoEmbeddedAudioMuted");
}

void EditorSession::toggleMainVideoEmbeddedAudioMuted() try { setMainVideoEmbeddedAudioMuted(!mainVideoEmbeddedAudioMuted_); } catch (...) {
    reportEntryFailure("toggleMainVideoEmbeddedAudioMuted");
}

void EditorSession::startMediaHoverPreview(const QString &path, int assetType, qlonglong atUs) try {
    if (path.isEmpty())
        return;
    if (mediaHoverPreviewActive_ && path == mediaHoverPreviewPath_ && assetType == mediaHoverPreviewType_ &&
        atUs == mediaHoverPreviewUs_)
        return;
    mediaHoverPreviewPath_ = path;
    mediaHoverPreviewType_ = assetType;
    mediaHoverPreviewUs_ = atUs;
    mediaHoverPreviewActive_ = true;
    Q_EMIT mediaHoverPreviewChanged();
} catch (...) {
    reportEntryFailure("startMediaHoverPreview");
}

void EditorSession::clearMediaHoverPreview() try {
    if (!mediaHoverPreviewActive_)
        return;
    mediaHoverPreviewActive_ = false;
    mediaHoverPreviewPath_.clear();
    Q_EMIT mediaHoverPreviewChanged();
} catch (...) {
    reportEntryFailure("clearMediaHoverPreview");
}

void EditorSession::setMaskPanelActive(bool active, const QString &targetUuid) try {
    const QString uuid = active ? targetUuid : QString();
    SPDLOG_TRACE("[MASKPLAY] setMaskPanelActive active={} targetUuid='{}' (was active={} uuid='{}') projectDurationMs={}",
                 active, uuid, maskPanelActive_, maskPanelTargetUuid_, durationMs());
    if (active == maskPanelActive_ && uuid == maskPanelTargetUuid_)
        return;
    maskPanelActive_ = active;
    maskPanelTargetUuid_ = uuid;
    Q_EMIT maskPanelActiveChanged();
} catch (...) {
    reportEntryFailure("setMaskPanelActive");
}

void EditorSession::setSelectedClipIdInternal(const QString &uuid) {
    if (uuid == selectedClipId_)
        return;
    selectedClipId_ = uuid;
    Q_EMIT selectedClipIdChanged();
}

void EditorSession::setTrimClipIdInternal(const QString &uuid) {
    if (uuid == trimClipId_)
        return;
    trimClipId_ = uuid;
    Q_EMIT trimClipIdChanged();
}

void EditorSession::setPreviewSelectionFrameVisibleInternal(bool visible) {
    if (visible == previewSelectionFrameVisible_)
        return;
    previewSelectionFrameVisible_ = visible;
    Q_EMIT previewSelectionFrameVisibleChanged();
}

} // namespace jx
