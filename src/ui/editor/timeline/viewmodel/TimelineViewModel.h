#pragma once
// The timeline view's model: horizontal scale and zoom, the visible window,
// the mapping between time and pixels, the ruler, the track lists with one
// list model per track, lane expansion and the split at the playhead. It
// keeps only view state; every query reads the session when it is asked.
//
// The session is held through a guarded pointer: without one (or after it
// is gone) reads answer defaults and commands do nothing. Non-finite times,
// scales and positions are refused, never stored. GUI thread only.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace jx {

class EditorSession;
class ClipListModel;
class PhotoListModel;
class MusicListModel;
class SubtitleListModel;

class TimelineViewModel : public QObject {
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

public:
    enum ScrollPolicy { PinPlayhead = 0, PinTracks = 1 };
    Q_ENUM(ScrollPolicy)

    static constexpr double kDefaultPxPerMs = 0.041;
    static constexpr double kMinPxPerMs = 0.000001;
    static constexpr double kMaxPxPerMs = 50.0;

    explicit TimelineViewModel(EditorSession *session = nullptr, QObject *parent = nullptr);
    ~TimelineViewModel() override;

    double pxPerMs() const { return pxPerMs_; }
    bool zooming() const { return zooming_; }
    double viewportStartMs() const { return viewportStartMs_; }
    double viewportWidthPx() const { return viewportWidthPx_; }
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
    qlonglong mainTrackLeadingOffsetMs() const;
    bool trimHandleDragging() const { return trimHandleDragging_; }

    // --- Scale and mapping -------------------------------------------------------
    // The content x that centres the playhead in the viewport; 0 for bad input.
    Q_INVOKABLE double desiredContentXForPlayhead(double playheadMs, double viewportW, double contentW = -1,
                                                  double leftPadPx = 0) const;
    Q_INVOKABLE double msToPx(double ms) const;
    Q_INVOKABLE qlonglong pxToMs(double px) const;
    Q_INVOKABLE void setPxPerMs(double v);
    Q_INVOKABLE bool isScaleSettling() const { return scaleSettling_; }
    Q_INVOKABLE void animateToPxPerMs(double target, int durationMs = 300);
    // Zooms by `factor` keeping the time under `anchorPx` in place.
    Q_INVOKABLE void zoom(double anchorPx, double factor);
    Q_INVOKABLE void requestRevealClip(const QString &id);
    Q_INVOKABLE void requestRevealTime(double ms);
    Q_INVOKABLE void setTrimHandleDragging(bool active);
    Q_INVOKABLE QVariantList rulerTicks() const;

    // --- Edits ----------------------------------------------------------------------
    // Splits the selected item (or the video under the playhead); true when it did.
    Q_INVOKABLE bool splitClip();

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

Q_SIGNALS:
    void tracksExpandedChanged();
    void trackExpandedChanged(const QString &trackUuid);
    void expandedTrackUuidChanged();
    void scaleChanged();
    void zoomingChanged();
    void viewportChanged();
    void scrollPolicyChanged();
    void videoTracksChanged();
    void photoTracksChanged();
    void audioTracksChanged();
    void subtitleTracksChanged();
    void mainLaneOrderChanged();
    void clipRangeRevisionChanged();
    void mainTrackLeadingOffsetMsChanged();
    void trimHandleDraggingChanged();
    void revealTimelineRangeRequested(double startMs, double endMs);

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
};

} // namespace jx
