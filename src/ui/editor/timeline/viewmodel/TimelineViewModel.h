#pragma once
// The timeline view's model: horizontal scale and zoom, the visible window,
// the mapping between time and pixels, the ruler, the track lists with one
// list model per track, lane expansion and the split at the playhead. It
// keeps only view state; every query reads the session when it is asked.
//
// The session is held through a guarded pointer: without one (or after it
// is gone) reads answer defaults and commands do nothing. Non-finite times,
// scales and positions are refused, never stored. GUI thread only.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <unordered_map>

#include "project/LaneLayout.h"
#include "ui/editor/timeline/viewmodel/TimelineScale.h"

namespace jx {

class EditorSession;
class ClipListModel;
class PhotoListModel;
class MusicListModel;
class SubtitleListModel;
class TimelinePlaybackPort;

class TimelineViewModel : public TimelineScale {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double pxPerMs READ pxPerMs NOTIFY scaleChanged)
    Q_PROPERTY(bool zooming READ zooming NOTIFY zoomingChanged)
    Q_PROPERTY(double viewportStartMs READ viewportStartMs WRITE setViewportStartMs NOTIFY viewportChanged)
    Q_PROPERTY(double viewportWidthPx READ viewportWidthPx WRITE setViewportWidthPx NOTIFY viewportChanged)
    Q_PROPERTY(double viewportContentX READ viewportContentX WRITE setViewportContentX NOTIFY viewportChanged)
    Q_PROPERTY(ScrollPolicy scrollPolicy READ scrollPolicy WRITE setScrollPolicy NOTIFY scrollPolicyChanged)
    Q_PROPERTY(int videoTrackCount READ videoTrackCount NOTIFY videoTracksChanged)
    Q_PROPERTY(int photoTrackCount READ photoTrackCount NOTIFY photoTracksChanged)
    Q_PROPERTY(int audioTrackCount READ audioTrackCount NOTIFY audioTracksChanged)
    Q_PROPERTY(int subtitleTrackCount READ subtitleTrackCount NOTIFY subtitleTracksChanged)
    Q_PROPERTY(int mainLaneOrderRevision READ mainLaneOrderRevision NOTIFY mainLaneOrderChanged)
    Q_PROPERTY(quint64 clipRangeRevision READ clipRangeRevision NOTIFY clipRangeRevisionChanged)
    Q_PROPERTY(QString expandedTrackUuid READ expandedTrackUuid NOTIFY expandedTrackUuidChanged)
    Q_PROPERTY(bool tracksExpanded READ tracksExpanded WRITE setTracksExpanded NOTIFY tracksExpandedChanged)
    Q_PROPERTY(qlonglong mainTrackLeadingOffsetMs READ mainTrackLeadingOffsetMs NOTIFY
                   mainTrackLeadingOffsetMsChanged)
    Q_PROPERTY(bool trimHandleDragging READ trimHandleDragging NOTIFY trimHandleDraggingChanged)
    // The move drag in progress (idle values when none).
    Q_PROPERTY(QString draggingSliceId READ draggingSliceId NOTIFY dragStateChanged)
    Q_PROPERTY(double draggingDxPx READ draggingDxPx NOTIFY dragStateChanged)
    Q_PROPERTY(double draggingDyPx READ draggingDyPx NOTIFY dragStateChanged)
    Q_PROPERTY(QString draggingKind READ draggingKind NOTIFY dragStateChanged)
    Q_PROPERTY(int draggingSourceRow READ draggingSourceRow NOTIFY dragStateChanged)
    Q_PROPERTY(QString draggingTrackUuid READ draggingTrackUuid NOTIFY dragStateChanged)
    Q_PROPERTY(int draggingOrigLane READ draggingOrigLane NOTIFY dragStateChanged)
    Q_PROPERTY(double draggingStartMs READ draggingStartMs NOTIFY dragStateChanged)
    Q_PROPERTY(double draggingDurationMs READ draggingDurationMs NOTIFY dragStateChanged)
    Q_PROPERTY(double absorbGuideMs READ absorbGuideMs NOTIFY absorbGuideChanged)
    Q_PROPERTY(double activeLeftTrimVisualOffsetPx READ activeLeftTrimVisualOffsetPx NOTIFY
                   activeLeftTrimVisualOffsetPxChanged)
    // The video-track clips under the playhead, sorted by uuid.
    Q_PROPERTY(QStringList playheadOccupyingVideoClipIds READ playheadOccupyingVideoClipIds NOTIFY
                   playheadOccupancyChanged)
    Q_PROPERTY(bool playheadOnMainLaneClip READ playheadOnMainLaneClip NOTIFY playheadOccupancyChanged)

public:
    enum ScrollPolicy { PinPlayhead = 0, PinTracks = 1 };
    Q_ENUM(ScrollPolicy)

    static constexpr double kDefaultPxPerMs = 0.041;
    static constexpr double kMinPxPerMs = 0.000001;
    static constexpr double kMaxPxPerMs = 50.0;

    // Edge zone of the drag auto-scroll and its tick.
    static constexpr double kAutoScrollEdgePx = 60.0;
    static constexpr int kAutoScrollTickMs = 16;
    static constexpr int kScrubSettleMs = 200;

    explicit TimelineViewModel(EditorSession *session = nullptr, QObject *parent = nullptr);
    ~TimelineViewModel() override;

    // The transport that scrubs and click seeks drive. Without one (the
    // default) the session's playhead is moved directly and every seek
    // completes at once. Not owned; must outlive this object or be reset.
    void setPlaybackPort(TimelinePlaybackPort *port) { playback_ = port; }

    double pxPerMs() const override { return pxPerMs_; }
    bool zooming() const { return zooming_; }
    double viewportStartMs() const { return viewportStartMs_; }
    double viewportWidthPx() const override { return viewportWidthPx_; }
    double viewportContentX() const { return viewportContentX_; }
    void setViewportStartMs(double v);
    void setViewportWidthPx(double v);
    void setViewportContentX(double v);
    ScrollPolicy scrollPolicy() const { return scrollPolicy_; }
    void setScrollPolicy(ScrollPolicy p);
    int videoTrackCount() const;
    int photoTrackCount() const;
    int audioTrackCount() const;
    int subtitleTrackCount() const;
    int mainLaneOrderRevision() const { return mainLaneOrderRevision_; }
    quint64 clipRangeRevision() const { return clipRangeRevision_; }
    QString expandedTrackUuid() const { return expandedTrackUuid_; }
    bool tracksExpanded() const { return tracksExpanded_; }
    qlonglong mainTrackLeadingOffsetMs() const override;
    bool trimHandleDragging() const { return trimHandleDragging_; }
    QString draggingSliceId() const;
    double draggingDxPx() const;
    double draggingDyPx() const;
    QString draggingKind() const;
    int draggingSourceRow() const;
    QString draggingTrackUuid() const;
    int draggingOrigLane() const;
    double draggingStartMs() const;
    double draggingDurationMs() const;
    double absorbGuideMs() const;
    double activeLeftTrimVisualOffsetPx() const;
    QStringList playheadOccupyingVideoClipIds() const { return occupyingIds_; }
    bool playheadOnMainLaneClip() const { return playheadOnMainLaneClip_; }

    // --- Scale and mapping -------------------------------------------------------
    // The content x that centres the playhead in the viewport; 0 for bad input.
    Q_INVOKABLE double desiredContentXForPlayhead(double playheadMs, double viewportW, double contentW = -1,
                                                  double leftPadPx = 0) const;
    Q_INVOKABLE double msToPx(double ms) const;
    Q_INVOKABLE qlonglong pxToMs(double px) const;
    Q_INVOKABLE void setPxPerMs(double v) override;
    Q_INVOKABLE bool isScaleSettling() const noexcept { return scaleSettling_; }
    Q_INVOKABLE void animateToPxPerMs(double target, int durationMs = 300) override;
    // Zooms by `factor` keeping the time under `anchorPx` in place.
    Q_INVOKABLE void zoom(double anchorPx, double factor) override;
    Q_INVOKABLE void requestRevealClip(const QString &id);
    Q_INVOKABLE void requestRevealTime(double ms);
    Q_INVOKABLE void setTrimHandleDragging(bool active);
    Q_INVOKABLE QVariantList rulerTicks() const;

    // --- Edits ----------------------------------------------------------------------
    // Splits the selected item (or the video under the playhead); true when it did.
    Q_INVOKABLE bool splitClip();

    // --- Scrub, selection and junctions (TimelineViewModelScrub.cpp) ---------------------
    // A scrub moves the shown position at once and turns the positions into
    // few decode seeks: one in flight at a time, none for a forward step of
    // under a second inside one main-track clip, a last one when it settles.
    Q_INVOKABLE void beginScrub();
    Q_INVOKABLE void scrubTo(qlonglong ms);
    Q_INVOKABLE void endScrub();
    // Guarded callee: nothing throws out of it.
    Q_INVOKABLE void selectClip(const QString &id) noexcept { selectClipAt(id, -1); }
    // The click model: select, then edit mode, seeking to the click.
    Q_INVOKABLE void selectClipAt(const QString &id, double clickMs);
    Q_INVOKABLE void clearSelection();
    // {"startMs", "durationMs"} of a slice, caption or music item; empty when unknown.
    Q_INVOKABLE QVariantMap clipTimeRangeMs(const QString &clipId) const;
    Q_INVOKABLE bool hasLeftNeighborMain(const QString &uuid) const;
    Q_INVOKABLE bool hasRightNeighborMain(const QString &uuid) const;
    Q_INVOKABLE bool isFirstMainTrackSlice(const QString &clipId) const;
    Q_INVOKABLE bool isLastMainTrackSlice(const QString &clipId) const;
    // The slice right of the junction at a handle; empty when the handle is none.
    Q_INVOKABLE QString junctionRightSliceUuid(const QString &clipId, bool clickedLeftHandle) const;
    Q_INVOKABLE QString mainTrackHandleIconBasename(const QString &clipId, bool isLeft) const;
    Q_INVOKABLE void requestTransitionAt(const QString &rightSliceUuid);
    Q_INVOKABLE void requestHeadTransition();
    Q_INVOKABLE void requestTailTransition();
    Q_INVOKABLE void requestAddSliceAt(qlonglong insertionMs);
    Q_INVOKABLE void requestAddSliceOnTrack(qlonglong insertionMs, const QString &trackUuid);
    // Main-track video and photo slices (blanks and effect slices not counted).
    Q_INVOKABLE int mainLaneClipCount() const;

    // --- Move, trim and drop (TimelineViewModelDrag.cpp) ------------------------------------
    Q_INVOKABLE void beginMoveSlice(const QString &id, int subLaneHint = -1);
    Q_INVOKABLE void updateMoveSlice(double dxPx, double dyPx);
    Q_INVOKABLE void endMoveSlice(bool commit, int targetRowHint = -1, int targetLaneIndex = -1,
                                  const QString &dropMode = QStringLiteral("insert"));
    // Feeds the edge auto-scroll of a move drag.
    Q_INVOKABLE void setDragViewport(double cursorViewportX, double viewportWidthPx);
    Q_INVOKABLE void beginTrim(const QString &id);
    Q_INVOKABLE void trimSliceLeft(qlonglong dxMs);
    Q_INVOKABLE void trimSliceRight(qlonglong dxMs);
    Q_INVOKABLE void endTrim(bool snapPlayheadIntoClip, bool wasLeftHandle);
    // The lane a lane-aware row's drag lands on (-1: its own) and the drop mode.
    Q_INVOKABLE int resolveDragTargetLane(const QString &trackUuid, const QString &draggedSliceUuid,
                                          int currentSubLane, double durationMs, int itemCount, int laneCount,
                                          double pxPerLane) const;
    Q_INVOKABLE QString resolveDragDropMode(const QString &trackUuid, const QString &draggedSliceUuid,
                                            int currentSubLane, double durationMs, int itemCount, int laneCount,
                                            double pxPerLane) const;
    // {"startMs", "durationMs", "kind"}: where the dragged clip would land on a lane.
    Q_INVOKABLE QVariantMap previewDropFit(const QString &trackUuid, const QString &draggedSliceUuid,
                                           double naturalStartMs, double durationMs, int targetLane) const;
    Q_INVOKABLE bool wouldOverlapAt(const QString &trackUuid, const QString &draggedSliceUuid, double startMs,
                                    double durationMs, int laneIndex) const;
    Q_INVOKABLE bool sliceCenterOnSibling(const QString &trackUuid, const QString &draggedSliceUuid, double startMs,
                                          double durationMs, int laneIndex) const;
    Q_INVOKABLE int concurrentCountAt(const QString &trackUuid, const QString &draggedSliceUuid, double startMs,
                                      double durationMs, int cursorLane = -1) const;
    Q_INVOKABLE int mainLaneCardIndex(const QString &sliceId) const;
    Q_INVOKABLE qlonglong mainLaneInsertionMsForX(double rowX) const noexcept { return trackInsertionMsForX({}, rowX); }
    Q_INVOKABLE qlonglong trackInsertionMsForX(const QString &trackUuid, double rowX) const;
    Q_INVOKABLE bool isInsertionAtMainTrimEdge(qlonglong insertionMs) const;
    Q_INVOKABLE bool videoTrackRowMatchesActiveDrag(const QString &rowTrackUuid) const;
    Q_INVOKABLE void setActiveLeftTrimVisualFollow(bool active);

    // --- Playhead occupancy (TimelineViewModelOccupancy.cpp) ---------------------------------
    Q_INVOKABLE bool isVideoClipUnderPlayhead(const QString &uuid) const noexcept { return occupyingSet_.contains(uuid); }

    // --- Tracks and their models ------------------------------------------------------
    Q_INVOKABLE QString videoTrackUuidAt(int index) const;
    Q_INVOKABLE QString photoTrackUuidAt(int index) const;
    Q_INVOKABLE QString audioTrackUuidAt(int index) const;
    Q_INVOKABLE QString subtitleTrackUuidAt(int index) const;
    Q_INVOKABLE QObject *clipModelForVideoTrack(int index);
    Q_INVOKABLE QObject *photoModelForPhotoTrack(int index);
    Q_INVOKABLE QObject *musicModelForAudioTrack(int index);
    Q_INVOKABLE QObject *subtitleModelForTrack(int index);
    Q_INVOKABLE int subtitleTrackIndexForClip(const QString &uuid) const;
    Q_INVOKABLE QString addVideoTrack();
    Q_INVOKABLE QString insertVideoTrackAdjacent(const QString &refTrackUuid, bool insertAbove);
    Q_INVOKABLE QString addPhotoTrack();
    Q_INVOKABLE QString addAudioTrack();
    Q_INVOKABLE QString addSubtitleTrack();
    Q_INVOKABLE bool removeVideoTrack(const QString &trackUuid);
    Q_INVOKABLE bool removePhotoTrack(const QString &trackUuid);
    Q_INVOKABLE bool removeAudioTrack(const QString &trackUuid);
    Q_INVOKABLE bool removeSubtitleTrack(const QString &trackUuid);
    Q_INVOKABLE int laneCountFor(const QString &trackUuid) const;

    // --- Expansion --------------------------------------------------------------------
    Q_INVOKABLE bool isTrackExpanded(const QString &trackUuid) const;
    Q_INVOKABLE void toggleTrackExpanded(const QString &trackUuid);
    Q_INVOKABLE void setExpandedTrack(const QString &trackUuid);
    Q_INVOKABLE QString foldableTrackUuidForClip(const QString &clipId) const;
    Q_INVOKABLE void expandTrackForInsertedClip(const QString &clipId);
    Q_INVOKABLE bool anyTextOrPipExpanded() const;
    Q_INVOKABLE void toggleAllTextAndPipExpanded();
    void setTracksExpanded(bool v);

public Q_SLOTS:
    void onSessionVideoTracksChanged() { Q_EMIT videoTracksChanged(); }
    void onSessionPhotoTracksChanged() { Q_EMIT photoTracksChanged(); }
    void onSessionAudioTracksChanged() { Q_EMIT audioTracksChanged(); }
    void onSessionSubtitleTracksChanged() { Q_EMIT subtitleTracksChanged(); }
    void onSessionSeekCompleted(qlonglong ms);
    // The cheap path, run on every playhead move.
    void requestPlayheadOccupancyRefresh();
    // Coalesces structural changes into one queued refresh per event-loop turn.
    void requestPlayheadOccupancyRefreshForced();
    void runPlayheadOccupancyRefresh();

Q_SIGNALS:
    void tracksExpandedChanged();
    void trackExpandedChanged(const QString &trackUuid);
    void expandedTrackUuidChanged();
    void zoomingChanged();
    void scrollPolicyChanged();
    void videoTracksChanged();
    void photoTracksChanged();
    void audioTracksChanged();
    void subtitleTracksChanged();
    void mainLaneOrderChanged();
    void clipRangeRevisionChanged();
    void trimHandleDraggingChanged();
    void revealTimelineRangeRequested(double startMs, double endMs);
    void clickSeekArmed();
    void transitionRequested(const QString &rightSliceUuid);
    void headTransitionRequested();
    void tailTransitionRequested();
    void addSliceRequested(qlonglong insertionMs, const QString &trackUuid);
    void autoScrollPulsed(double deltaPx);
    void dragStateChanged();
    void absorbGuideChanged();
    void activeLeftTrimVisualOffsetPxChanged();
    void playheadOccupancyChanged();

private:
    void connectSession();
    void bumpMainLaneOrder();
    void invalidateLaneCache();
    void emitScaleChanged();
    void compactTrack(const QString &trackUuid);
    template <typename Model>
    QObject *modelFor(QHash<QString, QObject *> &cache, const QString &uuid);
    static bool dropModel(QHash<QString, QObject *> &cache, const QString &uuid);
    void forgetExpandedTrack(const QString &trackUuid);
    // Scrub and transport.
    void issuePendingScrubSeek();
    void settleScrub();
    void transportPause();
    void transportSeek(qlonglong ms);
    void transportDisplay(qlonglong ms);
    void transportInteractiveScrub(bool on);
    qlonglong clampToDuration(qlonglong ms) const;
    int mainTrackSliceIndex(const QString &uuid) const;
    bool isMainTrackMediaSlice(const QString &id) const;
    // Drops.
    struct LaneEntry {
        std::vector<LaneItem> items;
        LaneLayout layout;
    };
    const LaneEntry *laneEntryForTrack(const QString &trackUuid) const;
    struct LaneZoneAnswer {
        int result = -1;
        bool gap = false;
    };
    LaneZoneAnswer resolveDragTargetLaneAndZone(const QString &trackUuid, const QString &draggedSliceUuid,
                                                int currentSubLane, int itemCount, int laneCount,
                                                double pxPerLane) const;
    void autoScrollTick();
    // Occupancy.
    QString mainLaneClipAtPlayhead() const;

    QPointer<EditorSession> session_;
    double pxPerMs_ = kDefaultPxPerMs;
    double viewportStartMs_ = 0;
    double viewportWidthPx_ = 1000;
    double viewportContentX_ = 0;
    ScrollPolicy scrollPolicy_ = PinPlayhead;
    int mainLaneOrderRevision_ = 0;
    quint64 clipRangeRevision_ = 0;
    bool scaleSettling_ = false;
    QHash<QString, QObject *> videoModels_, photoModels_, audioModels_, subtitleModels_;
    QString expandedTrackUuid_;
    bool tracksExpanded_ = false;
    bool trimHandleDragging_ = false;
    QVariantAnimation zoomAnimation_;
    bool zooming_ = false;
    QTimer zoomSettle_;

    TimelinePlaybackPort *playback_ = nullptr;
    // Scrub (GUI thread).
    qlonglong pendingScrubMs_ = -1;
    qlonglong lastIssuedScrubMs_ = -1;
    bool scrubInFlight_ = false;
    bool scrubbing_ = false;
    QTimer scrubSettle_;
    // Drag.
    bool leftTrimFollow_ = false;
    qlonglong leftTrimBaselineMs_ = 0;
    mutable std::unordered_map<std::string, LaneEntry> laneCache_;
    mutable bool laneCacheDirty_ = false;
    QTimer autoScroll_;
    double dragCursorX_ = 0;
    double dragViewportWidth_ = 0;
    bool autoScrollArmed_ = false;
    // Occupancy.
    QStringList occupyingIds_;
    QSet<QString> occupyingSet_;
    bool playheadOnMainLaneClip_ = false;
    bool singleOccupant_ = false;
    qlonglong singleOccupantStartMs_ = 0;
    qlonglong singleOccupantEndMs_ = -1;
    // Around the playhead at the last refresh, no other video-track clip
    // begins or ends inside [stableFromMs_, stableUntilMs_).
    double stableFromMs_ = 0;
    double stableUntilMs_ = 0;
    bool occupancyRefreshRunning_ = false;
    bool occupancyRefreshQueued_ = false;
};

} // namespace jx
