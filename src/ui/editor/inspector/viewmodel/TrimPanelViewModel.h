#pragma once
// The trim sheet's model. For one slice at a time it keeps a working copy of
// the slice's window in its source, lets the user move either edge, slide the
// window, or set its length from a preset or the stored custom duration. The
// working window is shown on the slice as a live preview (no undo entry) and
// auditioned in a loop. Everything committed while the sheet is open, also
// the slices left with prev and next, sits in one session macro: confirm
// keeps it as one undo entry, cancel rolls all of it back.
//
// Times are microseconds. Source spans and display durations differ by the
// slice's speed (constant or curve); presets, the overlay room and the custom
// duration are display durations and are converted before they touch the
// source window.
//
// The custom duration is kept in the user's preferences (UiPreferences).
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "project/SpeedCurve.h"
#include "ui/editor/inspector/viewmodel/PanelTimer.h"
#include "ui/editor/viewmodel/UiPreferences.h"

namespace jx {

class EditorSession;
class ControlBarViewModel;

class TrimPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(QString clipUuid READ clipUuid NOTIFY stateChanged)
    Q_PROPERTY(QString assetPath READ assetPath NOTIFY stateChanged)
    Q_PROPERTY(QString thumbPath READ thumbPath NOTIFY stateChanged)
    Q_PROPERTY(QUrl thumbUrl READ thumbUrl NOTIFY stateChanged)
    Q_PROPERTY(bool isPhoto READ isPhoto NOTIFY stateChanged)
    Q_PROPERTY(bool isReverse READ isReverse NOTIFY stateChanged)
    Q_PROPERTY(double workingBeginSeconds READ workingBeginSeconds NOTIFY workingChanged)
    Q_PROPERTY(double workingEndSeconds READ workingEndSeconds NOTIFY workingChanged)
    Q_PROPERTY(double workingDurationSeconds READ workingDurationSeconds NOTIFY workingChanged)
    Q_PROPERTY(double workingDisplayDurationSeconds READ workingDisplayDurationSeconds NOTIFY workingChanged)
    Q_PROPERTY(double mediaSourceDurationSeconds READ mediaSourceDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double mediaSourceDisplayDurationSeconds READ mediaSourceDisplayDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double originalDurationSeconds READ originalDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double pipMaxDurationSeconds READ pipMaxDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double savedBeginSeconds READ savedBeginSeconds NOTIFY stateChanged)
    Q_PROPERTY(double savedStartSeconds READ savedStartSeconds NOTIFY stateChanged)
    Q_PROPERTY(double minDurationSeconds READ minDurationSeconds CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY stateChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY stateChanged)
    Q_PROPERTY(double customDurationSeconds READ customDurationSeconds NOTIFY customDurationChanged)

public:
    static constexpr int64_t kMinSpanUs = 50'000;
    static constexpr int64_t kPhotoSourceUs = 3'600'000'000;

    TrimPanelViewModel(EditorSession *session, ControlBarViewModel *controlBar, UiPreferences *preferences,
                       QObject *parent = nullptr, PanelTimerFactory timers = {});
    ~TrimPanelViewModel() override;

    bool isOpen() const { return isOpen_; }
    QString clipUuid() const { return clipUuid_; }
    QString assetPath() const { return assetPath_; }
    QString thumbPath() const { return thumbPath_; }
    // The thumbnail as a file URL for an Image (empty without a thumbnail).
    QUrl thumbUrl() const { return thumbPath_.isEmpty() ? QUrl() : QUrl::fromLocalFile(thumbPath_); }
    bool isPhoto() const { return isPhoto_; }
    bool isReverse() const { return isReverse_; }
    double workingBeginSeconds() const { return workingBeginUs_ / 1e6; }
    double workingEndSeconds() const { return workingEndUs_ / 1e6; }
    double workingDurationSeconds() const { return spanUs() / 1e6; }
    double workingDisplayDurationSeconds() const { return displayDurationUs(spanUs()) / 1e6; }
    double mediaSourceDurationSeconds() const { return mediaSourceDurationUs_ / 1e6; }
    double mediaSourceDisplayDurationSeconds() const { return displayDurationUs(mediaSourceDurationUs_) / 1e6; }
    double originalDurationSeconds() const { return (savedEndUs_ - savedBeginUs_) / 1e6; }
    double pipMaxDurationSeconds() const { return pipMaxDisplayDurationUs_ / 1e6; }
    double savedBeginSeconds() const { return savedBeginUs_ / 1e6; }
    double savedStartSeconds() const { return savedStartUs_ / 1e6; }
    double minDurationSeconds() const { return kMinSpanUs / 1e6; }
    int currentIndex() const { return currentIndex_; }
    int totalCount() const { return static_cast<int>(navUuids_.size()); }
    double customDurationSeconds() const;

    // Working window in source microseconds (tests and the sheet's filmstrip).
    int64_t workingBeginUs() const { return workingBeginUs_; }
    int64_t workingEndUs() const { return workingEndUs_; }
    bool auditionLooping() const { return auditionLooping_; }
    bool previewApplied() const { return previewApplied_; }

    Q_INVOKABLE void openForUuid(const QString &uuid);
    Q_INVOKABLE void dragLeftBy(double dxSeconds, double pressBeginSeconds);
    Q_INVOKABLE void dragRightBy(double dxSeconds, double pressEndSeconds);
    Q_INVOKABLE void scrollToStart(double startSeconds);
    // seconds is a display duration.
    Q_INVOKABLE void applyPreset(double seconds);
    Q_INVOKABLE void applyOriginal();
    Q_INVOKABLE void setCustomDurationSeconds(double seconds);
    Q_INVOKABLE void applyCustom();
    Q_INVOKABLE void prev();
    Q_INVOKABLE void next();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void beginGesture();
    Q_INVOKABLE void endGesture();
    Q_INVOKABLE void seekToWorkingStart();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirm();
    // How far into the source window playback is after elapsed timeline seconds.
    Q_INVOKABLE double sourceSecondsForElapsedDisplaySeconds(double elapsedDisplaySec) const;

Q_SIGNALS:
    void stateChanged();
    void workingChanged();
    void customDurationChanged();
    void closeRequested();

private:
    int64_t spanUs() const { return workingEndUs_ - workingBeginUs_; }
    int64_t displayDurationUs(int64_t sourceSpanUs) const;
    int64_t sourceSpanUs(int64_t displayUs) const;
    int64_t startMs() const { return (savedStartUs_ + 999) / 1000; }
    int64_t auditionEndMs() const;
    bool loadSlice(const QString &uuid);
    void resetState();
    void close();
    bool commitWorking();
    void changeTail();
    void pausePlaybackIfPlaying();
    bool controlBarPlaying() const;
    void toggleControlBar();
    void setTrimAuditioning(bool on, int64_t endUs);
    void seek(int64_t ms);
    void applyPreview();
    void revertPreviewIfActive();
    void afterLengthChange();
    void startAudition(bool restart);
    void onStopTimer();
    void onDeferredAudition();
    void releaseSessionHolds();
    void storeCustomDuration(double seconds);

    QPointer<EditorSession> session_;
    QPointer<ControlBarViewModel> controlBar_;
    QPointer<UiPreferences> preferences_;

    bool isOpen_ = false;
    QString clipUuid_;
    QString assetPath_;
    QString thumbPath_;
    bool isPhoto_ = false;
    bool isReverse_ = false;
    int64_t mediaSourceDurationUs_ = 0;
    int64_t savedBeginUs_ = 0;
    int64_t savedEndUs_ = 0;
    int64_t savedDisplayDurationUs_ = 0;
    int64_t savedStartUs_ = 0;
    int64_t workingBeginUs_ = 0;
    int64_t workingEndUs_ = 0;
    int64_t pipMaxDisplayDurationUs_ = 0;
    double speed_ = 1.0;
    std::vector<SpeedPoint> speedPoints_;
    QStringList navUuids_;
    int currentIndex_ = 0;
    // This sheet opened the session macro and the preview suppression; both
    // are released together by confirm, cancel, close and a failed reopen.
    bool panelMacroOpen_ = false;
    bool previewSuppressed_ = false;
    std::unique_ptr<PanelTimer> stopTimer_;
    std::unique_ptr<PanelTimer> deferredAuditionTimer_;
    bool auditionLooping_ = false;
    bool wasPlayingAtOpen_ = false;
    int64_t gestureStartSpanUs_ = 0;
    bool previewApplied_ = false;
    // The slice's trim fields as stored when it was opened.
    struct StoredTrim {
        int64_t beginUs = 0;
        int64_t endUs = 0;
        int64_t displayDurationUs = 0;
        int64_t startUs = 0;
    };
    StoredTrim storedAtOpen_;
};

} // namespace jx
