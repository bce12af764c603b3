#pragma once
// Decides how a clip is replaced by a file the user picked, and runs the
// replace window when a choice is needed. A photo, a clip without a source
// window or a file that cannot be probed replaces the clip at once; a video
// shorter than the clip's source window is refused; a video long enough
// opens a window in which the user slides a fixed selection of the clip's
// length over the candidate's filmstrip while the candidate loops in the
// preview, then confirms or cancels.
//
// Before the window opens the candidate's content hash (the key of its
// filmstrip atlas) is computed on the global thread pool, the atlas is asked
// for, and the window waits until the atlas is ready, broken or the watchdog
// fires. GUI thread only, except that one hash job, which reads the file and
// touches nothing here; its result comes back through the future watcher and
// is dropped when a later request or a cancel made it stale.

#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/editor/inspector/viewmodel/PanelTimer.h"

namespace jx {

class EditorSession;
class ControlBarViewModel;

class ReplaceTrimViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)
    Q_PROPERTY(QString assetPath READ assetPath NOTIFY stateChanged)
    Q_PROPERTY(QString assetHash READ assetHash NOTIFY stateChanged)
    Q_PROPERTY(double assetDurationSeconds READ assetDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double selectionDurationSeconds READ selectionDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double inPointSeconds READ inPointSeconds NOTIFY workingChanged)
    Q_PROPERTY(double playheadInSelectionSeconds READ playheadInSelectionSeconds NOTIFY playbackChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged)

public:
    static constexpr int kScrollSettleMs = 90;
    static constexpr int kPrepareTimeoutMs = 20'000;
    // Asset type of a video for the playback controller's foreign preview.
    static constexpr int kForeignVideoAssetType = 1;

    // Computes the content hash of a file (16 hexadecimal digits); runs on a
    // pool thread. The default hashes the whole file.
    using ContentHasher = std::function<QString(const QString &path)>;

    ReplaceTrimViewModel(EditorSession *session, ControlBarViewModel *controlBar, QObject *parent = nullptr,
                         PanelTimerFactory timers = {});
    ~ReplaceTrimViewModel() override;

    // Tests replace the hash job to order its results.
    void setContentHasher(ContentHasher hasher);

    bool isOpen() const { return isOpen_; }
    bool preparing() const { return preparing_; }
    QString assetPath() const { return assetPath_; }
    QString assetHash() const { return assetHash_; }
    double assetDurationSeconds() const { return assetDurationUs_ / 1e6; }
    double selectionDurationSeconds() const { return selectionDurationUs_ / 1e6; }
    double inPointSeconds() const { return inPointUs_ / 1e6; }
    double playheadInSelectionSeconds() const { return playheadInSelectionUs_ / 1e6; }
    bool playing() const { return playing_; }

    QString clipUuid() const { return clipUuid_; }
    int64_t inPointUs() const { return inPointUs_; }
    int64_t selectionDurationUs() const { return selectionDurationUs_; }
    int64_t assetDurationUs() const { return assetDurationUs_; }

    // True when the replace window is being prepared; the other outcomes
    // (replaced at once, refused as too short, ignored) happen inside the call.
    Q_INVOKABLE bool requestReplace(const QString &clipUuid, const QString &assetPath);
    // Emits replaceRejectedTooShort() and answers true only for a video
    // candidate shorter than the clip's source window; commits nothing.
    Q_INVOKABLE bool notifyReplaceRejectedIfTooShort(const QString &clipUuid, const QString &assetPath);
    Q_INVOKABLE void cancelPreparing();
    // Moves the selection's left edge (seconds in the candidate).
    Q_INVOKABLE void scrollToIn(double seconds);
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void stateChanged();
    void preparingChanged();
    void workingChanged();
    void playbackChanged();
    void closeRequested();
    void replaceRejectedTooShort();

private:
    struct Probe {
        bool ok = false;
        bool isPhoto = false;
        int64_t durationUs = 0;
    };
    struct ClipWindow {
        int64_t sourceUs = 0;
        bool isPhoto = false;
    };
    ClipWindow clipWindow(const QString &clipUuid) const;
    Probe probe(const QString &assetPath) const;

    void startAssetHashProbe(const QString &path);
    void connectAtlasWatch();
    void disconnectAtlasWatch();
    void openDialog();
    bool startForeignPreview();
    bool auditionAvailable() const;
    void playFromInPoint();
    void stopAuditionPlayback();
    void nudgePreview();
    bool commit(const QString &clipUuid, const QString &assetPath, qint64 sourceInUs, qint64 sourceLenUs);
    void closeWindow();
    void resetState();
    void onHashProbeFinished();
    void onPrepareTimeout();
    void onLoopTimer();
    void onScrollSettled();
    void onPlayheadMsChanged();

    QPointer<EditorSession> session_;
    QPointer<ControlBarViewModel> controlBar_;
    ContentHasher hasher_;

    bool isOpen_ = false;
    bool preparing_ = false;
    QString clipUuid_;
    QString assetPath_;
    QString assetHash_;
    int64_t assetDurationUs_ = 0;
    int64_t selectionDurationUs_ = 0;
    int64_t inPointUs_ = 0;
    int64_t playheadInSelectionUs_ = 0;
    bool playing_ = false;

    QFutureWatcher<QString> hashWatcher_;
    std::unique_ptr<PanelTimer> loopTimer_;
    std::unique_ptr<PanelTimer> scrollSettleTimer_;
    std::unique_ptr<PanelTimer> prepareWatchdog_;
    QMetaObject::Connection atlasReadyConnection_;
    QMetaObject::Connection atlasBrokenConnection_;
};

} // namespace jx
