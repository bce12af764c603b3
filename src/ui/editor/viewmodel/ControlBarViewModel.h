#pragma once
// The editor's transport and zoom view model: the clock (project or foreign
// preview), the displayed time counted from the start of the main track, the
// timeline's zoom bounds with restore and persistence of each page's zoom,
// the view switches of the timeline and preview, and thin transport commands.
// The timeline is driven through its TimelineScale interface.
//
// Zoom persistence waits for the zoom to settle: an animated zoom changes
// the scale on every frame, and writing each step into the page would touch
// the project some twenty times per click. The value not yet written counts
// as the page's zoom for the restore logic meanwhile.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "ui/editor/timeline/viewmodel/TimelineScale.h"

namespace jx {

class EditorSession;
class MediaAssetPreviewPlayer;
class PlaybackPort;

class ControlBarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(qlonglong playheadMs READ playheadMs NOTIFY playheadMsChanged)
    Q_PROPERTY(bool projectPlaying READ projectPlaying NOTIFY playingChanged)
    Q_PROPERTY(qlonglong projectPlayheadMs READ projectPlayheadMs NOTIFY playheadMsChanged)
    Q_PROPERTY(qlonglong effectivePreviewMs READ effectivePreviewMs NOTIFY effectivePreviewMsChanged)
    Q_PROPERTY(qlonglong durationMs READ durationMs NOTIFY durationMsChanged)
    Q_PROPERTY(qlonglong mainTrackLeadingOffsetMs READ mainTrackLeadingOffsetMs NOTIFY mainTrackLeadingOffsetMsChanged)
    Q_PROPERTY(double zoomLevel READ zoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(double minScale READ minScale NOTIFY rangeChanged)
    Q_PROPERTY(double maxScale READ maxScale NOTIFY rangeChanged)
    Q_PROPERTY(bool musicTrackVisible READ musicTrackVisible WRITE setMusicTrackVisible NOTIFY visibilityChanged)
    Q_PROPERTY(bool textTrackVisible READ textTrackVisible WRITE setTextTrackVisible NOTIFY visibilityChanged)
    Q_PROPERTY(bool photoTrackVisible READ photoTrackVisible WRITE setPhotoTrackVisible NOTIFY visibilityChanged)
    Q_PROPERTY(bool summaryStripVisible READ summaryStripVisible WRITE setSummaryStripVisible NOTIFY visibilityChanged)
    Q_PROPERTY(bool showSafeZones READ showSafeZones WRITE setShowSafeZones NOTIFY showSafeZonesChanged)
    Q_PROPERTY(bool showRulers READ showRulers WRITE setShowRulers NOTIFY showRulersChanged)
    Q_PROPERTY(bool snapGuidesEnabled READ snapGuidesEnabled WRITE setSnapGuidesEnabled NOTIFY snapGuidesEnabledChanged)
    Q_PROPERTY(bool tracksAlwaysExpanded READ tracksAlwaysExpanded WRITE setTracksAlwaysExpanded NOTIFY
                   tracksAlwaysExpandedChanged)
    Q_PROPERTY(bool linkEnabled READ linkEnabled WRITE setLinkEnabled NOTIFY linkEnabledChanged)

public:
    // How long the zoom must stay still before it is written into the page.
    static constexpr int kZoomSettleMs = 400;

    explicit ControlBarViewModel(EditorSession *session = nullptr, TimelineScale *timeline = nullptr,
                                 QObject *parent = nullptr);

    void setPlaybackPort(PlaybackPort *port) { playback_ = port; }
    bool zoomRestored() const { return zoomRestored_; }
    // Writes a zoom that has not settled yet (tests, shutdown).
    void flushPendingZoom();

    bool playing() const;
    qlonglong playheadMs() const;
    bool projectPlaying() const;
    qlonglong projectPlayheadMs() const;
    qlonglong effectivePreviewMs() const;
    qlonglong durationMs() const;
    qlonglong mainTrackLeadingOffsetMs() const;
    double zoomLevel() const { return zoomLevel_; }
    double minScale() const { return minScale_; }
    double maxScale() const { return maxScale_; }
    bool musicTrackVisible() const { return musicTrackVisible_; }
    bool textTrackVisible() const { return textTrackVisible_; }
    bool photoTrackVisible() const { return photoTrackVisible_; }
    bool summaryStripVisible() const { return summaryStripVisible_; }
    bool showSafeZones() const { return showSafeZones_; }
    bool showRulers() const { return showRulers_; }
    bool snapGuidesEnabled() const { return snapGuidesEnabled_; }
    bool tracksAlwaysExpanded() const { return tracksAlwaysExpanded_; }
    bool linkEnabled() const;

    Q_INVOKABLE void setMusicTrackVisible(bool v);
    Q_INVOKABLE void setTextTrackVisible(bool v);
    Q_INVOKABLE void setPhotoTrackVisible(bool v);
    Q_INVOKABLE void setSummaryStripVisible(bool v);
    Q_INVOKABLE void setShowSafeZones(bool v);
    Q_INVOKABLE void setShowRulers(bool v);
    Q_INVOKABLE void setSnapGuidesEnabled(bool v);
    Q_INVOKABLE void setTracksAlwaysExpanded(bool v);
    Q_INVOKABLE void setLinkEnabled(bool v);
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void pauseIfPlaying();
    Q_INVOKABLE void toggleLink();
    Q_INVOKABLE void recordVoiceover();
    Q_INVOKABLE void setZoomLevel(double v);
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void recomputeScaleBounds();
    Q_INVOKABLE void fitScreen();
    Q_INVOKABLE QString formatTime(qlonglong ms) const;
    Q_INVOKABLE QString formatClock(qlonglong ms) const;
    Q_INVOKABLE void seekToDisplayedMs(qlonglong displayedMs);

public Q_SLOTS:
    void onScaleChanged();
    void applyDefaultScale();

Q_SIGNALS:
    void playingChanged();
    void playheadMsChanged();
    void effectivePreviewMsChanged();
    void durationMsChanged();
    void mainTrackLeadingOffsetMsChanged();
    void zoomLevelChanged();
    void rangeChanged();
    void visibilityChanged();
    void showSafeZonesChanged();
    void showRulersChanged();
    void snapGuidesEnabledChanged();
    void tracksAlwaysExpandedChanged();
    void linkEnabledChanged();

private:
    bool foreignPreview() const;
    MediaAssetPreviewPlayer *foreignPlayer() const;
    double timelinePxPerMs() const;
    double viewportWidthPx() const;
    void setZoom(double pxPerMs, bool asDefault);
    void animateTo(double pxPerMs);
    double savedZoom() const;
    void clearSavedZoom();
    bool setFlag(bool &member, bool v);

    QPointer<EditorSession> session_;
    QPointer<TimelineScale> timeline_;
    PlaybackPort *playback_ = nullptr;
    double zoomLevel_ = 1.0;
    bool applyingDefault_ = false;
    bool zoomRestored_ = false;
    bool wasEmpty_ = true;
    double minScale_ = 0.041;
    double maxScale_ = 0.82;
    bool musicTrackVisible_ = true;
    bool textTrackVisible_ = true;
    bool photoTrackVisible_ = true;
    bool summaryStripVisible_ = false;
    bool showSafeZones_ = false;
    bool showRulers_ = false;
    bool snapGuidesEnabled_ = true;
    bool tracksAlwaysExpanded_ = false;
    // A user zoom waiting to settle before it is written into the page.
    QTimer zoomSettle_;
    double pendingZoom_ = 0.0;
};

} // namespace jx
