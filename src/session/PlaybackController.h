#pragma once
// The transport of the editing session: play, pause, stop, seek, frame nudges,
// jumps between edits, segment play, the preview override and the solo
// preview, cover previews and the preview of a file outside the project.
//
// The master clock is the audio mixer's: a 16 ms timer owned by the session
// calls onPlaybackTick for the whole life of the session, and every playing
// tick sets the playhead from the clock. Video for the main-track clip under
// the clock comes from one playback pipeline that is mounted, pre-rolled
// about a second before each cut to another source and swapped in at the cut;
// two clips cut from one source continue on the same pipeline without a seek.
// Whenever a pipeline is mounted the clock is held until its first picture is
// on screen (the cold-start gate), so sound never starts ahead of the picture.
//
// Threads: everything here runs on the GUI thread. The frame provider's
// callbacks and the cover worker only post queued calls back. The cover
// worker composes from a copy of the composition snapshot taken on the GUI
// thread, never from the live project.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include "session/CoverFrames.h"
#include "session/EditorSession.h"

namespace jx::proxy {
class IProxyResolver;
}

namespace jx {

class AudioMixer;
class MediaAssetPreviewPlayer;
class PlaybackPipeline;
class PreviewFrameProvider;
struct CompositionLayer;
struct PageState;
struct VideoSlice;
struct VideoFrameYuv420;

// The clip's source time (seconds) at a timeline time, as pipelines use it.
double sourceSecondsAt(const VideoSlice &clip, int64_t timelineUs);
// Source end: endUs when above beginUs, else the media's duration (or beginUs).
int64_t sliceSourceEndUs(const VideoSlice &clip);

// What one cover decode needs: the source frame (width x height is the box a
// video frame is decoded into; the crop is baked, not applied at decode),
// then the output size (below 1: the box's) and the clip's quarter turns.
struct CoverDecodeRequest : cover::RawClipFrameRequest {
    int32_t outWidth = 0;
    int32_t outHeight = 0;
    int32_t rotation = 0;
};

class PlaybackController : public QObject {
    Q_OBJECT

public:
    static constexpr int kTickIntervalMs = 16;
    static constexpr int64_t kJankGapUs = 24'000;
    static constexpr int64_t kJankDurationUs = 8'000;
    static constexpr int64_t kContinuityToleranceUs = 50'000;
    static constexpr int64_t kAdoptReseekToleranceUs = 60'000;
    static constexpr int64_t kPrerollLeadUs = 1'000'000;
    static constexpr int64_t kFailedOpenCooldownMs = 5'000;
    static constexpr int64_t kGateCeilingMs = 10'000;
    static constexpr int64_t kGateSeekHoldCapMs = 500;
    static constexpr int32_t kGateEofTicks = 10;
    static constexpr int64_t kColdStartWarnMs = 150;

    // Composes the project frame at a time and size from a snapshot copy; runs
    // on a pool thread. The default is the session's cover composition.
    using CoverComposer =
        std::function<QImage(const EditorSession::CompositionSnapshot &snapshot, int64_t timeUs, int w, int h)>;

    explicit PlaybackController(EditorSession *session);
    ~PlaybackController() override;

    // --- Transport -------------------------------------------------------------
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void seek(qlonglong ms);
    Q_INVOKABLE void setDisplayPositionMs(qlonglong ms);
    Q_INVOKABLE void nudgePlayheadFrames(int frames);
    Q_INVOKABLE void jumpToPrevEdit();
    Q_INVOKABLE void jumpToNextEdit();
    Q_INVOKABLE void setPreviewOverrideMs(qlonglong ms);
    Q_INVOKABLE void clearPreviewOverride();
    Q_INVOKABLE void refreshPreview();
    Q_INVOKABLE void setPreviewSoloUuid(const QString &uuid, qlonglong frozenMs);
    Q_INVOKABLE void clearPreviewSoloUuid();
    Q_INVOKABLE void playSegmentMs(qlonglong startMs, qlonglong endMs);
    Q_INVOKABLE void stopSegmentPlay();
    Q_INVOKABLE bool isSegmentPlaying() const noexcept { return segmentPlaying_; }
    Q_INVOKABLE void nudgePreviewOnNextFrame(const QString &path);

    // --- Covers and foreign previews -------------------------------------------
    Q_INVOKABLE QUrl decodeCoverPreviewFrame(qlonglong timelineMs);
    Q_INVOKABLE void requestCoverPreview(qlonglong timelineMs);
    Q_INVOKABLE void requestCoverPreviewForUuid(const QString &uuid, qlonglong timelineMs);
    Q_INVOKABLE bool startForeignPreview(const QString &path, int assetType, qlonglong durationMs);
    Q_INVOKABLE void stopForeignPreview();
    MediaAssetPreviewPlayer *foreignPlayer() const { return foreignPlayer_.get(); }

    // --- Called by other controllers -------------------------------------------
    void notifyRepaintOnNextDecode(qlonglong timelineMs);
    void advancePlayheadAndCheckProjectEnd(int64_t clockUs);
    // A proxy of `sourcePath` became ready: a playing pipeline on that source
    // is reopened on the proxy at the current time. True when it switched.
    bool switchActivePipelineToReadyProxy(const QString &sourcePath, const QString &proxyPath);
    // Trim audition: the clock is capped below endUs and no pipeline is mounted.
    void setTrimAuditioning(bool on, int64_t endUs);
    bool trimAuditioning() const { return trimAudition_; }
    void setProxyResolver(std::shared_ptr<proxy::IProxyResolver> resolver) { resolver_ = std::move(resolver); }
    void setCoverComposer(CoverComposer composer);
    // Where cover PNGs are written (a per-user cache folder by default).
    void setCoverFolder(const QString &folder) { coverFolder_ = folder; }
    // Removes the last cover preview picture (the project closed).
    void removeCoverPreviewFile();

    // Session operations on the pipeline slots.
    void tearDownPreroll();
    void tearDownActivePipeline();
    void releaseRetainedPrevPipeline();

    // --- Read by tests, the benchmark and diagnostics -----------------------------
    bool pipelineActive() const { return pipelineActive_; }
    bool coldStartGateArmed() const { return coldStartGateArmed_; }
    bool hasPrerollPipeline() const { return static_cast<bool>(prerollPipeline_); }
    bool hasRetainedPrevPipeline() const { return static_cast<bool>(prevPipeline_); }
    const std::string &activeSliceUuid() const { return activeSliceUuid_; }
    PlaybackPipeline *activePipeline() const { return activePipeline_.get(); }
    // Frames dropped by the pipelines' renderTick since the last play.
    int64_t droppedFrames() const { return droppedFrames_; }
    int64_t displayedFrames() const { return displayedFrames_; }
    // Called at the end of every playing tick with the gap since the previous
    // tick and the tick's own duration (diagnostics and the benchmark).
    using TickObserver = std::function<void(int64_t gapUs, int64_t durationUs)>;
    void setTickObserver(TickObserver observer) { tickObserver_ = std::move(observer); }

    // Cover image helpers.
    static QImage bakeCoverImage(const QImage &image, const CropRectF &crop, int outWidth, int outHeight,
                                 int quarterTurns);
    static QImage decodeCoverFrameSync(const CoverDecodeRequest &request);
    static int64_t coverSampleSourceUs(const VideoSlice &clip, int64_t sourceUs);

public Q_SLOTS:
    void onPlaybackTick();

private:
    struct CoverJob;

    AudioMixer &mixer() const;
    PreviewFrameProvider *frameProvider() const;
    const PageState *page() const;

    // Timeline lookups over the current page.
    const VideoSlice *playbackSliceAt(int64_t us) const;
    const VideoSlice *videoSliceAt(int64_t us) const;
    const VideoSlice *nextVideoSliceAfter(int64_t us) const;
    const VideoSlice *nextMainTrackSliceAfter(int64_t us) const;
    bool sliceOnMainTrack(const VideoSlice &clip) const;

    // Mounting, pre-roll and the gate.
    void rememberActiveSlice(const VideoSlice &clip);
    void serviceActivePlaybackSlice(int64_t clockUs);
    void parkActivePipeline(bool clearMixerSource);
    void driveActiveVideoPipeline(const VideoSlice &clip, int64_t clockUs);
    void ensurePipelineOpenAt(const VideoSlice &clip, int64_t localUs);
    void prerollNextPipelineIfNeeded(const VideoSlice &clip, int64_t clockUs);
    void armTransitionOutRamp(int64_t clockUs);
    void armTailOutRamp(int64_t clockUs);
    void armHeadInRamp();
    int64_t prerollLeadUs(int64_t clockUs) const;
    const VideoSlice *selectPrerollNextSlice(int64_t clockUs, int64_t cutUs, bool *atCut);
    void startNextPipelinePreroll(const VideoSlice &active, const VideoSlice &next, int64_t cutUs,
                                  int64_t timeToCutUs, bool atCut);
    bool tryAdoptPrerolledPipeline(const VideoSlice &clip, int64_t localUs);
    void releasePrevPipelineIfExpired(int64_t clockUs);
    void armVideoColdStartGate(const char *reason, int64_t clockUs, bool deferredUnpause);
    bool updateVideoColdStartGate(bool *released);
    void seedSlotFromLastDisplayed(bool logIt, const char *who);
    std::string resolveOpenPath(const std::string &path) const;

    // Covers.
    bool resolveCoverSourceAt(qlonglong ms, CoverDecodeRequest *out) const;
    bool resolveCoverSourceForUuid(const QString &uuid, qlonglong ms, CoverDecodeRequest *out) const;
    void kickOffCoverPreview();
    void onCoverPreviewDecoded(const QImage &image, qlonglong targetMs);
    QUrl saveCoverPreviewImage(const QImage &image);
    QString coverPreviewPath() const;

    EditorSession *session_; // owns this controller

    // Transport (the playing flag, playhead, override and solo live in the session).
    int64_t lastEmittedPlayheadMs_ = -1;
    int64_t lastTickUs_ = -1;
    int32_t tickCount_ = 0;
    int64_t segmentEndMs_ = -1;
    bool segmentPlaying_ = false;
    bool trimAudition_ = false;
    int64_t trimAuditionEndUs_ = -1;
    int64_t droppedFrames_ = 0;
    int64_t displayedFrames_ = 0;
    TickObserver tickObserver_;

    // Pipeline slots.
    std::unique_ptr<PlaybackPipeline> activePipeline_;
    std::string activeSourcePath_;
    std::string activeOpenedPath_;
    std::string activeSliceUuid_;
    int64_t activeSrcEndUs_ = -1;
    int64_t activeSrcBeginUs_ = -1;
    bool pipelineActive_ = false;
    std::unordered_map<std::string, int64_t> failedOpenAtMs_; // steady clock
    bool coldStartMeasuring_ = false;
    bool coldStartGateArmed_ = false;
    int64_t coldStartGateDeadlineMs_ = 0; // steady clock
    bool coldStartDeferredUnpause_ = false;
    int32_t coldStartEofTicks_ = 0;
    std::unique_ptr<PlaybackPipeline> prerollPipeline_;
    std::string prerollSourcePath_;
    std::string prerollOpenedPath_;
    std::string prerollSliceUuid_;
    int64_t prerollSeedUs_ = -1;
    std::unique_ptr<PlaybackPipeline> prevPipeline_;
    std::string prevSourcePath_;
    std::string prevSliceUuid_;
    int64_t prevLifetimeEndUs_ = std::numeric_limits<int64_t>::min();
    std::string lastOutRampJunctionUuid_;
    bool headInRampArmed_ = false;
    bool tailOutRampArmed_ = false;
    std::shared_ptr<proxy::IProxyResolver> resolver_;

    // Covers.
    int64_t coverPreviewSerial_ = 0;
    bool coverPreviewBusy_ = false;
    int64_t coverPendingMs_ = -1;
    int64_t coverInflightMs_ = -1;
    QString coverPendingUuid_;
    QString coverFolder_;
    std::shared_ptr<const CoverComposer> coverComposer_;
    QFuture<void> coverWorker_;

    // Foreign preview.
    std::unique_ptr<MediaAssetPreviewPlayer> foreignPlayer_;
};

} // namespace jx
