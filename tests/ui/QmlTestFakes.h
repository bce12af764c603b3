#pragma once
// Stand-ins for the application objects the shared widgets reach through
// module JX singletons. Each engine (one per test file) gets its own.

#include <algorithm>
#include <functional>

#include <QObject>
#include <QQmlEngine>
#include <QTest>
#include <QWindow>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "BottomSheetFixtures.h"
#include "ClipDelegateFixture.h"
#include "FxSheetFixture.h"
#include "TextInspectorFixture.h"
#include "TimelineViewFixture.h"
#include "TrimSheetFixture.h"
#include "session/ClipEditController.h"
#include "session/CutoutController.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "session/KeyframeController.h"
#include "session/PlaybackController.h"
#include "ui/editor/crop/CropViewModel.h"
#include "ui/editor/inspector/viewmodel/CutoutPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/ElementColorPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/FadePanelViewModel.h"
#include "ui/editor/inspector/viewmodel/FxPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/TrimPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/ZoomPanelViewModel.h"
#include "project/DateTexts.h"
#include "project/TransitionCatalog.h"

#include "ui/editor/preview/viewmodel/PreviewViewModel.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"
#include "ui/editor/viewmodel/AutoCaptionViewModel.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "ui/editor/viewmodel/EditorViewModel.h"
#include "ui/editor/viewmodel/ToolbarViewModel.h"
#include "ui/shell/viewmodel/ShellViewModel.h"

namespace jx::test {

// The import controller's failure notice, raised by the tests.
class FakeImporter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void emitImportFailed(const QString &file, const QString &key) { Q_EMIT importFailed(file, key); }
Q_SIGNALS:
    void importFailed(const QString &fileName, const QString &reasonKey);
};

// The import batch progress as the session reports it: every property is
// announced by the one `changed()` signal, and `beginBatch` sets the count
// before it turns the batch active, as the real tracker does.
class FakeImportProgressTracker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY changed)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY changed)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(int cancelCalls READ cancelCalls NOTIFY changed)

public:
    using QObject::QObject;

    bool active() const { return active_; }
    int totalCount() const { return total_; }
    int doneCount() const { return done_; }
    int failedCount() const { return failed_; }
    double fraction() const { return fractionOverride_ >= -0.5 ? fractionOverride_ : (total_ ? double(done_) / total_ : 0.0); }
    int cancelCalls() const { return cancelCalls_; }

    Q_INVOKABLE void beginBatch(int n) {
        if (!active_) { total_ = 0; done_ = 0; failed_ = 0; fractionOverride_ = -1; }
        total_ += n;
        active_ = true;
        Q_EMIT changed();
    }
    Q_INVOKABLE void finishItem(bool ok) {
        if (!active_) return;
        (ok ? done_ : failed_)++;
        if (done_ + failed_ >= total_) active_ = false;
        Q_EMIT changed();
    }
    // A weighted blend may report any value; the card must clamp it.
    Q_INVOKABLE void reportFraction(double f) { fractionOverride_ = f; Q_EMIT changed(); }
    Q_INVOKABLE void cancel() {
        ++cancelCalls_;
        if (!active_) { Q_EMIT changed(); return; }
        active_ = false;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool active_ = false;
    int total_ = 0;
    int done_ = 0;
    int failed_ = 0;
    double fractionOverride_ = -1;
    int cancelCalls_ = 0;
};

// The playback controller as the timeline reaches it: seeks are recorded and
// clamp to the project the way the real controller does (a time at or past
// the end lands on the last millisecond).
class FakePlayback : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList seeks READ seeks NOTIFY seeksChanged)

public:
    using QObject::QObject;
    std::function<qlonglong()> durationMs;
    std::function<void(qlonglong)> movePlayhead;
    QVariantList seeks() const { return seeks_; }
    Q_INVOKABLE void seek(qlonglong ms) {
        const qlonglong duration = durationMs ? durationMs() : 0;
        const qlonglong clamped = std::max<qlonglong>(0, std::min(ms, std::max<qlonglong>(0, duration - 1)));
        seeks_ << clamped;
        if (movePlayhead)
            movePlayhead(clamped);
        Q_EMIT seeksChanged();
    }
    Q_INVOKABLE void clearSeeks() {
        seeks_.clear();
        Q_EMIT seeksChanged();
    }
    Q_INVOKABLE void stop() {}
    Q_INVOKABLE void stopForeignPreview() {}
    std::function<void(bool)> setPlaying;
    Q_INVOKABLE void pause() {
        if (setPlaying)
            setPlaying(false);
    }
    Q_INVOKABLE void play() {
        if (setPlaying)
            setPlaying(true);
    }

Q_SIGNALS:
    void seeksChanged();

private:
    QVariantList seeks_;
};

// Every call the editor page makes into the session and its controllers, in
// order, as "name:arg,arg" lines the tests compare against.
class FakeCallLog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls NOTIFY changed)

public:
    using QObject::QObject;
    QStringList calls() const { return calls_; }
    Q_INVOKABLE void add(const QString &name, const QStringList &args = {}) {
        calls_.append(args.isEmpty() ? name : name + QLatin1Char(':') + args.join(QLatin1Char(',')));
        Q_EMIT changed();
    }
    Q_INVOKABLE void clear() {
        calls_.clear();
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    QStringList calls_;
};

// The playback, keyframe, clip edit and effects controllers in one object:
// each call is logged; the answers the page branches on are test-set.
class FakeSessionController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool keyframeAtPlayhead MEMBER keyframeAtPlayhead_)
    Q_PROPERTY(bool curveSpan MEMBER curveSpan_)
    Q_PROPERTY(bool extractResult MEMBER extractResult_)
    Q_PROPERTY(QString createdUuid MEMBER createdUuid_)
    Q_PROPERTY(bool segmentPlaying MEMBER segmentPlaying_)
    Q_PROPERTY(bool onlyMainSlice MEMBER onlyMainSlice_)
    Q_PROPERTY(QVariantMap curveRange MEMBER curveRange_)
    Q_PROPERTY(bool blankSlice MEMBER blankSlice_)
    Q_PROPERTY(bool textLocked MEMBER textLocked_)
    // The two background-removal gates; no change signal, as with the real
    // invokables: the toolbar re-asks when the host's clip-change counter moves.
    Q_PROPERTY(bool videoCutoutAllowed MEMBER videoCutoutAllowed_)
    Q_PROPERTY(bool photoCutoutAllowed MEMBER photoCutoutAllowed_)
    // The clip edit controller as the timeline clips read it: the locked ids.
    Q_PROPERTY(QStringList lockedIds MEMBER lockedIds_ NOTIFY lockedIdsChanged)

public:
    FakeSessionController(FakeCallLog *log, QObject *parent) : QObject(parent), log_(log) {}

    Q_INVOKABLE bool isClipLocked(const QString &id) const { return lockedIds_.contains(id); }
    Q_INVOKABLE bool canCutoutVideo(const QString &id) const { return videoCutoutAllowed_ && !id.isEmpty(); }
    Q_INVOKABLE bool canCutout(const QString &id) const { return photoCutoutAllowed_ && !id.isEmpty(); }
    Q_INVOKABLE void stop() { log_->add(QStringLiteral("stop")); }
    Q_INVOKABLE void play() { log_->add(QStringLiteral("play")); }
    Q_INVOKABLE void stopForeignPreview() { log_->add(QStringLiteral("stopForeignPreview")); }
    Q_INVOKABLE void setPreviewOverrideMs(qlonglong ms) {
        log_->add(QStringLiteral("setPreviewOverrideMs"), {QString::number(ms)});
    }
    Q_INVOKABLE void clearPreviewOverride() { log_->add(QStringLiteral("clearPreviewOverride")); }
    Q_INVOKABLE void pause() { log_->add(QStringLiteral("pause")); }
    Q_INVOKABLE void seek(qlonglong ms) { log_->add(QStringLiteral("seek"), {QString::number(ms)}); }
    Q_INVOKABLE void nudgePlayheadFrames(int frames) {
        log_->add(QStringLiteral("nudgePlayheadFrames"), {QString::number(frames)});
    }
    // Keyframe curve preview of the motion-style sheet.
    Q_INVOKABLE bool beginKeyframeCurvePreview(const QString &u) {
        log_->add(QStringLiteral("beginCurvePreview"), {u});
        return true;
    }
    Q_INVOKABLE int currentKeyframeInterpolateType(const QString &) const { return 101; }
    Q_INVOKABLE void previewKeyframeInterpolateType(const QString &u, int type) {
        log_->add(QStringLiteral("previewCurve"), {u, QString::number(type)});
    }
    Q_INVOKABLE QVariantMap keyframeCurvePreviewRange(const QString &) const { return curveRange_; }
    Q_INVOKABLE void commitKeyframeCurvePreview(const QString &u) { log_->add(QStringLiteral("commitCurve"), {u}); }
    Q_INVOKABLE void cancelKeyframeCurvePreview(const QString &u) { log_->add(QStringLiteral("cancelCurve"), {u}); }
    Q_INVOKABLE bool isOnlyMainSlice(const QString &) const { return onlyMainSlice_; }
    Q_INVOKABLE bool isBlankSlice(const QString &) const { return blankSlice_; }
    Q_INVOKABLE bool isSubtitleTextLocked(const QString &) const { return textLocked_; }
    Q_INVOKABLE bool isSegmentPlaying() const { return segmentPlaying_; }
    Q_INVOKABLE void playSegmentMs(qlonglong from, qlonglong to) {
        log_->add(QStringLiteral("playSegmentMs"), {QString::number(from), QString::number(to)});
        segmentPlaying_ = true;
    }
    Q_INVOKABLE void stopSegmentPlay() {
        log_->add(QStringLiteral("stopSegmentPlay"));
        segmentPlaying_ = false;
    }
    Q_INVOKABLE void jumpToPrevEdit() { log_->add(QStringLiteral("jumpToPrevEdit")); }
    Q_INVOKABLE void jumpToNextEdit() { log_->add(QStringLiteral("jumpToNextEdit")); }
    Q_INVOKABLE bool hasKeyframeAtPlayhead(const QString &) const { return keyframeAtPlayhead_; }
    Q_INVOKABLE bool keyframeCurveEnabled(const QString &) const { return curveSpan_; }
    Q_INVOKABLE void insertKeyframeAtPlayhead(const QString &u) { log_->add(QStringLiteral("insertKeyframe"), {u}); }
    Q_INVOKABLE void deleteKeyframeAtPlayhead(const QString &u) { log_->add(QStringLiteral("deleteKeyframe"), {u}); }
    Q_INVOKABLE bool extractAudio(const QString &u) {
        log_->add(QStringLiteral("extractAudio"), {u});
        return extractResult_;
    }
    Q_INVOKABLE void restoreAudio(const QString &u) { log_->add(QStringLiteral("restoreAudio"), {u}); }
    Q_INVOKABLE void revertSliceMosaicPreview(const QString &u) { log_->add(QStringLiteral("revertMosaic"), {u}); }
    Q_INVOKABLE void revertSliceMagnifierPreview(const QString &u) {
        log_->add(QStringLiteral("revertMagnifier"), {u});
    }
    Q_INVOKABLE void clearMagnifierEditBaseline(const QString &u) {
        log_->add(QStringLiteral("clearMagnifierBaseline"), {u});
    }
    Q_INVOKABLE void previewSliceMaskCenter(const QString &u, double x, double y) {
        log_->add(QStringLiteral("previewMaskCenter"), {u, QString::number(x), QString::number(y)});
    }
    Q_INVOKABLE QString addMosaicAtPlayhead() {
        log_->add(QStringLiteral("addMosaic"));
        return createdUuid_;
    }
    Q_INVOKABLE QString addMagnifierAtPlayhead() {
        log_->add(QStringLiteral("addMagnifier"));
        return createdUuid_;
    }
    Q_INVOKABLE void keepCreatedSlice() { log_->add(QStringLiteral("keepCreated")); }
    Q_INVOKABLE void discardCreatedSlice() { log_->add(QStringLiteral("discardCreated")); }
    Q_INVOKABLE void requestCutout(const QString &u) { log_->add(QStringLiteral("requestCutout"), {u}); }

Q_SIGNALS:
    void lockedIdsChanged();

private:
    FakeCallLog *log_;
    QStringList lockedIds_;
    bool keyframeAtPlayhead_ = false;
    bool curveSpan_ = false;
    bool extractResult_ = true;
    QString createdUuid_;
    bool segmentPlaying_ = false;
    bool onlyMainSlice_ = false;
    QVariantMap curveRange_;
    bool blankSlice_ = false;
    bool textLocked_ = false;
    bool videoCutoutAllowed_ = false;
    bool photoCutoutAllowed_ = false;
};

class FakeEditorSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *importProgress READ importProgress NOTIFY importProgressChanged)
    Q_PROPERTY(QObject *importer READ importer CONSTANT)
    // A vanished project folder: the test sets the state and raises the
    // notice; saveProjectAs is logged and answers saveAsSucceeds.
    Q_PROPERTY(bool projectFolderMissing MEMBER projectFolderMissing_ NOTIFY projectFolderMissingChanged)
    Q_PROPERTY(QString projectDirPath MEMBER projectDirPath_ NOTIFY projectChanged)
    Q_PROPERTY(bool saveAsSucceeds MEMBER saveAsSucceeds_)
    Q_PROPERTY(bool hasModalDialogOpen READ hasModalDialogOpen WRITE setHasModalDialogOpen NOTIFY
                   hasModalDialogOpenChanged)
    // What the main window reads and calls; the test drives the values.
    Q_PROPERTY(bool maskPanelActive MEMBER maskPanelActive_ NOTIFY maskPanelActiveChanged)
    Q_PROPERTY(qlonglong projectDurationMs MEMBER projectDurationMs_ NOTIFY projectDurationMsChanged)
    Q_PROPERTY(int saveCalls MEMBER saveCalls_ NOTIFY saveCallsChanged)
    Q_PROPERTY(QObject *playback READ playback NOTIFY playbackChanged)
    // What the editor page reads and calls; the test drives the values and
    // reads the call log.
    Q_PROPERTY(bool hasProject MEMBER hasProject_ NOTIFY projectChanged)
    Q_PROPERTY(QString selectedClipId MEMBER selectedClipId_ NOTIFY selectedClipIdChanged)
    Q_PROPERTY(QString playingSlice MEMBER playingSlice_)
    Q_PROPERTY(qlonglong playheadMs MEMBER playheadMs_ NOTIFY playheadMsChanged)
    Q_PROPERTY(bool closeFails MEMBER closeFails_)
    Q_PROPERTY(QString maskPanelTargetUuid MEMBER maskPanelTargetUuid_ NOTIFY maskPanelActiveChanged)
    Q_PROPERTY(QString trimClipId MEMBER trimClipId_ NOTIFY trimClipIdChanged)
    Q_PROPERTY(bool playing MEMBER playing_ NOTIFY playingChanged)
    Q_PROPERTY(bool canJumpToPrevEdit MEMBER canJumpToPrevEdit_ NOTIFY editNavStateChanged)
    Q_PROPERTY(bool canJumpToNextEdit MEMBER canJumpToNextEdit_ NOTIFY editNavStateChanged)
    Q_PROPERTY(qulonglong sliceTopologyRevision MEMBER sliceTopologyRevision_ NOTIFY sliceTopologyChanged)
    // Every slice spans [sliceStart, sliceEnd) for the segment-play tests.
    Q_PROPERTY(qlonglong sliceStart MEMBER sliceStart_)
    Q_PROPERTY(QUrl coverUrl MEMBER coverUrl_)
    Q_PROPERTY(int coverType MEMBER coverType_)
    Q_PROPERTY(bool mainVideoEmbeddedAudioMuted MEMBER mainVideoEmbeddedAudioMuted_ NOTIFY mainVideoEmbeddedAudioMutedChanged)
    Q_PROPERTY(qlonglong sliceEnd MEMBER sliceEnd_)
    Q_PROPERTY(QObject *log READ log CONSTANT)
    // Locks, tracks and pictograms as the timeline clips read them.
    Q_PROPERTY(qulonglong clipLockRevision MEMBER clipLockRevision_ NOTIFY clipLockChanged)
    Q_PROPERTY(QStringList pipSliceIds MEMBER pipSliceIds_ NOTIFY pipSliceIdsChanged)
    Q_PROPERTY(QObject *atlasRegistry READ atlasRegistry CONSTANT)
    Q_PROPERTY(QStringList pictogramRequests MEMBER pictogramRequests_ NOTIFY pictogramRequestsChanged)
    Q_PROPERTY(QObject *keyframes READ controller CONSTANT)
    Q_PROPERTY(QObject *clipEdit READ controller CONSTANT)
    Q_PROPERTY(QObject *effects READ controller CONSTANT)
    Q_PROPERTY(QObject *cutout READ controller CONSTANT)
    // The preview's library hover frame, off unless a test turns it on.
    Q_PROPERTY(bool mediaHoverPreviewActive MEMBER mediaHoverPreviewActive_ NOTIFY mediaHoverPreviewChanged)

public:
    explicit FakeEditorSession(QObject *parent = nullptr)
        : QObject(parent), tracker_(new FakeImportProgressTracker(this)), log_(new FakeCallLog(this)),
          controller_(new FakeSessionController(log_, this)), playback_(new FakePlayback(this)) {
        playback_->durationMs = [this] { return projectDurationMs_; };
        playback_->movePlayhead = [this](qlonglong ms) {
            playheadMs_ = ms;
            Q_EMIT playheadMsChanged();
        };
        playback_->setPlaying = [this](bool playing) {
            playing_ = playing;
            Q_EMIT playingChanged();
        };
    }

    QObject *importProgress() const { return withTracker_ ? tracker_ : nullptr; }
    QObject *importer() const { return importer_; }
    Q_INVOKABLE void emitProjectFolderLost(const QString &path) { Q_EMIT projectFolderLost(path); }
    Q_INVOKABLE bool saveProjectAs(const QString &folder) {
        log_->add(QStringLiteral("saveProjectAs"), {folder});
        if (saveAsSucceeds_) {
            projectDirPath_ = folder + QStringLiteral("/moved");
            projectFolderMissing_ = false;
            Q_EMIT projectFolderMissingChanged();
            Q_EMIT projectChanged();
        }
        return saveAsSucceeds_;
    }
    bool hasModalDialogOpen() const { return hasModalDialogOpen_; }
    void setHasModalDialogOpen(bool open) {
        if (open == hasModalDialogOpen_) return;
        hasModalDialogOpen_ = open;
        Q_EMIT hasModalDialogOpenChanged();
    }
    // The call-logging controller, unless a timeline test attaches the
    // seek-recording playback.
    QObject *playback() const { return withPlayback_ ? static_cast<QObject *>(playback_) : controller_; }
    Q_INVOKABLE QObject *fakePlayback() const { return playback_; }
    Q_INVOKABLE void setPlaybackAttached(bool attached) {
        withPlayback_ = attached;
        Q_EMIT playbackChanged();
    }
    QObject *log() const { return log_; }
    QObject *atlasRegistry() const { return nullptr; }
    Q_INVOKABLE bool sliceOnPipTrack(const QString &id) const { return pipSliceIds_.contains(id); }
    Q_INVOKABLE void requestPictogram(const QString &path) {
        pictogramRequests_ << path;
        Q_EMIT pictogramRequestsChanged();
    }
    Q_INVOKABLE void reportPictogramReady(const QString &path) { Q_EMIT pictogramReady(path); }
    QObject *controller() const { return controller_; }

    Q_INVOKABLE QString playingVideoSliceUuid() const { return playingSlice_; }
    // The atlas key of an asset: its file name without folder and last extension.
    Q_INVOKABLE QString assetHashFromImagePath(const QString &path) const {
        return path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
    }
    Q_INVOKABLE qlonglong sliceStartMsByUuid(const QString &) const { return sliceStart_; }
    Q_INVOKABLE qlonglong sliceEndMsByUuid(const QString &) const { return sliceEnd_; }
    // The real catalogue lookups, which the transition sheet's tiles use.
    Q_INVOKABLE int transitionTypeForFamilyVariant(int family, int variantIndex) const {
        return static_cast<int>(jx::transitionTypeForFamilyVariant(family, variantIndex));
    }
    Q_INVOKABLE QString transitionPanelIconBasename(int typeWire, int kindWire) const {
        return QString::fromStdString(jx::transitionPanelIconBasename(typeWire, kindWire));
    }
    Q_INVOKABLE QUrl currentCoverImageUrl() const { return coverUrl_; }
    Q_INVOKABLE int currentCoverType() const { return coverType_; }
    Q_INVOKABLE void emitCoverChanged() { Q_EMIT coverChanged(); }
    Q_INVOKABLE void toggleMainVideoEmbeddedAudioMuted() {
        mainVideoEmbeddedAudioMuted_ = !mainVideoEmbeddedAudioMuted_;
        log_->add(QStringLiteral("toggleMainVideoEmbeddedAudioMuted"));
        Q_EMIT mainVideoEmbeddedAudioMutedChanged();
    }
    Q_INVOKABLE void emitClipChanged() { Q_EMIT clipChanged(QString(), -1, 0, QString()); }
    Q_INVOKABLE void onEmptyAreaClicked() { log_->add(QStringLiteral("onEmptyAreaClicked")); }
    Q_INVOKABLE void beginMacro(const QString &text) { log_->add(QStringLiteral("beginMacro"), {text}); }
    Q_INVOKABLE void endMacro() { log_->add(QStringLiteral("endMacro")); }
    Q_INVOKABLE void cancelMacro() { log_->add(QStringLiteral("cancelMacro")); }
    Q_INVOKABLE void setMaskPanelActive(bool active, const QString &uuid) {
        maskPanelActive_ = active;
        log_->add(QStringLiteral("setMaskPanelActive"), {active ? QStringLiteral("true") : QStringLiteral("false"), uuid});
        Q_EMIT maskPanelActiveChanged();
    }
    Q_INVOKABLE bool selectAdjacentSlice(const QString &from, int rowDelta, int trackDelta, bool music, bool text,
                                         bool photo) {
        auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        log_->add(QStringLiteral("selectAdjacentSlice"), {from, QString::number(rowDelta), QString::number(trackDelta),
                                                          flag(music), flag(text), flag(photo)});
        return true;
    }
    Q_INVOKABLE bool selectTrackEdgeSlice(const QString &from, bool toEnd) {
        log_->add(QStringLiteral("selectTrackEdgeSlice"), {from, toEnd ? QStringLiteral("end") : QStringLiteral("start")});
        return true;
    }
    // Closing writes the project's edits; a failed write keeps it open.
    Q_INVOKABLE void closeProject() {
        log_->add(QStringLiteral("closeProject"));
        if (closeFails_) {
            Q_EMIT closeFailed(QStringLiteral("disk full"));
            return;
        }
        hasProject_ = false;
        Q_EMIT projectChanged();
    }
    // The session's notifications, raised by the tests.
    Q_INVOKABLE void emitProjectChanged() { Q_EMIT projectChanged(); }
    Q_INVOKABLE void emitLinkHudMessage(bool linked) { Q_EMIT linkHudMessage(linked); }
    Q_INVOKABLE void emitPhotoCutoutJobFinished(const QString &uuid, bool ok) { Q_EMIT photoCutoutJobFinished(uuid, ok); }
    Q_INVOKABLE void cancelReverseJob(const QString &path) { log_->add(QStringLiteral("cancelReverseJob"), {path}); }
    Q_INVOKABLE void saveProject() {
        ++saveCalls_;
        Q_EMIT saveCallsChanged();
    }
    // The tracker stays reachable for the test after it is detached.
    Q_INVOKABLE QObject *tracker() const { return tracker_; }
    Q_INVOKABLE void setTrackerAttached(bool attached) {
        withTracker_ = attached;
        Q_EMIT importProgressChanged();
    }

    // The provisional atlas keys of slices whose asset copy is pending.
    Q_INVOKABLE QString pendingAssetHash(const QString &uuid) const { return pendingAssetKeys_.value(uuid); }
    Q_INVOKABLE void setPendingAssetHash(const QString &uuid, const QString &key) {
        if (key.isEmpty())
            pendingAssetKeys_.remove(uuid);
        else
            pendingAssetKeys_.insert(uuid, key);
        Q_EMIT pendingAssetHashChanged(uuid);
    }

Q_SIGNALS:
    void pendingAssetHashChanged(const QString &sliceUuid);
    void importProgressChanged();
    void hasModalDialogOpenChanged();
    void maskPanelActiveChanged();
    void projectDurationMsChanged();
    void saveCallsChanged();
    void projectChanged();
    void clipLockChanged();
    void pipSliceIdsChanged();
    void pictogramRequestsChanged();
    void pictogramReady(const QString &absPath);
    void playbackChanged();
    void selectedClipIdChanged();
    void playheadMsChanged();
    void closeFailed(const QString &reason);
    void projectFolderLost(const QString &folderPath);
    void projectFolderMissingChanged();
    void linkHudMessage(bool linked);
    void photoCutoutJobFinished(const QString &sliceUuid, bool ok);
    // Background jobs and recording refusals; QML tests emit them directly.
    void recordMicrophonePermissionDenied();
    void denoiseJobStarted(const QString &sourcePath);
    void denoiseJobProgress(const QString &sourcePath, int percent);
    void denoiseJobFinished(const QString &sourcePath, bool ok);
    void reverseJobStarted(const QString &sourcePath);
    void reverseJobProgress(const QString &sourcePath, int percent);
    void reverseJobFinished(const QString &sourcePath, bool ok);
    void srtImportJobStarted(const QString &path);
    void srtImportJobProgress(const QString &path, int percent);
    void srtImportJobFinished(const QString &path, bool ok);
    void trimClipIdChanged();
    void mainVideoEmbeddedAudioMutedChanged();
    void coverChanged();
    void playingChanged();
    void editNavStateChanged();
    void sliceTopologyChanged();
    void clipChanged(const QString &pageId, int row, int roleHint, const QString &trackUuid);
    void mediaHoverPreviewChanged();
    void compositionSnapshotRebuilt();

private:
    bool mediaHoverPreviewActive_ = false;
    bool hasProject_ = false;
    QString maskPanelTargetUuid_;
    QString trimClipId_;
    bool mainVideoEmbeddedAudioMuted_ = false;
    QUrl coverUrl_;
    int coverType_ = 0;
    bool playing_ = false;
    bool canJumpToPrevEdit_ = false;
    bool canJumpToNextEdit_ = false;
    qulonglong sliceTopologyRevision_ = 0;
    qlonglong sliceStart_ = 0;
    qlonglong sliceEnd_ = 0;
    QString selectedClipId_;
    QString playingSlice_;
    qlonglong playheadMs_ = 0;
    bool closeFails_ = false;
    FakeCallLog *log_ = nullptr;
    FakeSessionController *controller_ = nullptr;
    FakePlayback *playback_ = nullptr;
    qulonglong clipLockRevision_ = 0;
    QStringList pipSliceIds_;
    QHash<QString, QString> pendingAssetKeys_;
    QStringList pictogramRequests_;
    bool withPlayback_ = false;
    bool maskPanelActive_ = false;
    qlonglong projectDurationMs_ = 0;
    int saveCalls_ = 0;
    FakeImportProgressTracker *tracker_;
    FakeImporter *importer_ = new FakeImporter(this);
    bool projectFolderMissing_ = false;
    QString projectDirPath_;
    bool saveAsSucceeds_ = true;
    bool withTracker_ = true;
    bool hasModalDialogOpen_ = false;
};

// Records the identifiers whose import tips were dismissed.
class FakeAppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList dismissed READ dismissed NOTIFY dismissedChanged)

public:
    using QObject::QObject;
    QStringList dismissed() const { return dismissed_; }
    Q_INVOKABLE bool shouldShowCopyrightTips(const QString &identifier, bool) const {
        return !dismissed_.contains(identifier);
    }
    Q_INVOKABLE void dismissCopyrightTips(const QString &identifier) {
        if (identifier.isEmpty() || dismissed_.contains(identifier)) return;
        dismissed_ << identifier;
        Q_EMIT dismissedChanged();
    }

Q_SIGNALS:
    void dismissedChanged();

private:
    QStringList dismissed_;
};

// Stands in for the system URL opener.
class UrlOpenRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList opened READ opened NOTIFY openedChanged)

public:
    using QObject::QObject;
    QStringList opened() const { return opened_; }

public Q_SLOTS:
    void open(const QUrl &url) {
        opened_ << url.toString();
        Q_EMIT openedChanged();
    }

Q_SIGNALS:
    void openedChanged();

private:
    QStringList opened_;
};

// TestCase sends keys to its own window only; widgets with windows of their
// own get theirs through this.
class WindowKeys : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE void click(QObject *window, int key, int modifiers = 0) {
        if (auto *w = qobject_cast<QWindow *>(window))
            QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
};

// Stands in for the window-manager requests of the frameless chrome.
// The debug switches the widgets read: the video cutout button's gate.
class FakeDebugOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool videoCutoutEnabled MEMBER videoCutoutEnabled_ NOTIFY videoCutoutEnabledChanged)

public:
    using QObject::QObject;

Q_SIGNALS:
    void videoCutoutEnabledChanged();

private:
    bool videoCutoutEnabled_ = true;
};

class FakeWindowChrome : public QObject {
    Q_OBJECT
    Q_PROPERTY(int minimizeCalls MEMBER minimizeCalls_ NOTIFY changed)
    Q_PROPERTY(int toggleMaximizeCalls MEMBER toggleMaximizeCalls_ NOTIFY changed)

public:
    using QObject::QObject;
    Q_INVOKABLE void minimize(QObject *) {
        ++minimizeCalls_;
        Q_EMIT changed();
    }
    Q_INVOKABLE void toggleMaximize(QObject *) {
        ++toggleMaximizeCalls_;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    int minimizeCalls_ = 0;
    int toggleMaximizeCalls_ = 0;
};

// Real view models for tests of the screens that receive them; each belongs
// to the JavaScript that asked for it.
class ViewModelFactory : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Whether the real C++ class (by its name without the namespace) offers
    // QML a method of that name: what a stand-in's logged call stands for.
    Q_INVOKABLE bool hasInvokable(const QString &className, const QString &method) const {
        static const QHash<QString, const QMetaObject *> classes = {
            {QStringLiteral("ToolbarViewModel"), &ToolbarViewModel::staticMetaObject},
            {QStringLiteral("TimelineViewModel"), &TimelineViewModel::staticMetaObject},
            {QStringLiteral("ControlBarViewModel"), &ControlBarViewModel::staticMetaObject},
            {QStringLiteral("EditorViewModel"), &EditorViewModel::staticMetaObject},
            {QStringLiteral("FadePanelViewModel"), &FadePanelViewModel::staticMetaObject},
            {QStringLiteral("TrimPanelViewModel"), &TrimPanelViewModel::staticMetaObject},
            {QStringLiteral("FxPanelViewModel"), &FxPanelViewModel::staticMetaObject},
            {QStringLiteral("CutoutPanelViewModel"), &CutoutPanelViewModel::staticMetaObject},
            {QStringLiteral("ElementColorPanelViewModel"), &ElementColorPanelViewModel::staticMetaObject},
            {QStringLiteral("ZoomPanelViewModel"), &ZoomPanelViewModel::staticMetaObject},
            {QStringLiteral("CropViewModel"), &CropViewModel::staticMetaObject},
            {QStringLiteral("AutoCaptionViewModel"), &AutoCaptionViewModel::staticMetaObject},
            {QStringLiteral("EditorSession"), &EditorSession::staticMetaObject},
            {QStringLiteral("EffectsController"), &EffectsController::staticMetaObject},
            {QStringLiteral("ClipEditController"), &ClipEditController::staticMetaObject},
            {QStringLiteral("CutoutController"), &CutoutController::staticMetaObject},
            {QStringLiteral("KeyframeController"), &KeyframeController::staticMetaObject},
            {QStringLiteral("PlaybackController"), &PlaybackController::staticMetaObject},
        };
        const QMetaObject *meta = classes.value(className);
        if (!meta)
            return false;
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.access() == QMetaMethod::Public && m.methodType() != QMetaMethod::Signal &&
                m.name() == method.toLatin1())
                return true;
        }
        // A writable property counts: QML sets it as the call.
        const int p = meta->indexOfProperty(method.toLatin1().constData());
        return p >= 0 && meta->property(p).isWritable();
    }
    static QObject *ownedByJs(QObject *object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
        return object;
    }
    Q_INVOKABLE QObject *newShellViewModel() {
        auto *vm = new ShellViewModel;
        QQmlEngine::setObjectOwnership(vm, QQmlEngine::JavaScriptOwnership);
        return vm;
    }
    // A session over a generated 10 s project with the timeline's models.
    Q_INVOKABLE QObject *newTimelineFixture() {
        auto *fixture = new TimelineViewFixture;
        QQmlEngine::setObjectOwnership(fixture, QQmlEngine::JavaScriptOwnership);
        return fixture;
    }
    // Six main-track clips and an overlay clip of generated media, with filmstrips.
    Q_INVOKABLE QObject *newClipDelegateFixture() {
        auto *fixture = new ClipDelegateFixture;
        QQmlEngine::setObjectOwnership(fixture, QQmlEngine::JavaScriptOwnership);
        return fixture;
    }
    // A session with one selected text item and the inspector over it.
    Q_INVOKABLE QObject *newTextInspectorFixture() {
        auto *fixture = new TextInspectorFixture;
        QQmlEngine::setObjectOwnership(fixture, QQmlEngine::JavaScriptOwnership);
        return fixture;
    }
    // Three 10 s clips of a generated tone with the fade view model over them.
    Q_INVOKABLE QObject *newFadeSheetFixture() { return ownedByJs(new FadeSheetFixture); }
    // Three 6 s clips with the transition view model over them.
    Q_INVOKABLE QObject *newTransitionSheetFixture() { return ownedByJs(new TransitionSheetFixture); }
    // Two main-track clips with the FX panel view model over them.
    Q_INVOKABLE QObject *newFxSheetFixture() {
        auto *fixture = new FxSheetFixture;
        QQmlEngine::setObjectOwnership(fixture, QQmlEngine::JavaScriptOwnership);
        return fixture;
    }
    // Three main-track clips of generated media with the real trim view model.
    Q_INVOKABLE QObject *newTrimSheetFixture() {
        auto *fixture = new TrimSheetFixture;
        QQmlEngine::setObjectOwnership(fixture, QQmlEngine::JavaScriptOwnership);
        return fixture;
    }
    // Without a session: it holds the layout mode and the panel width and
    // stores them in the settings.
    Q_INVOKABLE QObject *newToolbarViewModel() {
        auto *vm = new ToolbarViewModel;
        QQmlEngine::setObjectOwnership(vm, QQmlEngine::JavaScriptOwnership);
        return vm;
    }
    // Without a session: a 1920 x 1080 canvas, converting by the item size
    // the preview view publishes.
    Q_INVOKABLE QObject *newPreviewViewModel() {
        auto *vm = new PreviewViewModel(nullptr);
        QQmlEngine::setObjectOwnership(vm, QQmlEngine::JavaScriptOwnership);
        return vm;
    }
};

} // namespace jx::test
