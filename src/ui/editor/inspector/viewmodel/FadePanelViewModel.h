#pragma once
// The fade sheet's model: the fade-in and fade-out lengths of one video
// slice or music item. Every slider move is written into the clip at once as a live preview
// without an undo entry; confirm puts the opening lengths back and writes the
// final ones as one undoable change; cancel, a project change and opening
// another clip put the opening lengths back. Auditions play the ramps and
// stop by themselves on the playhead. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace jx {

class EditorSession;
class ControlBarViewModel;

class FadePanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(int kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(QString clipUuid READ clipUuid NOTIFY stateChanged)
    Q_PROPERTY(double fadeInSeconds READ fadeInSeconds NOTIFY stateChanged)
    Q_PROPERTY(double fadeOutSeconds READ fadeOutSeconds NOTIFY stateChanged)
    Q_PROPERTY(double clipDurationSeconds READ clipDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double maxFadeSeconds READ maxFadeSeconds NOTIFY stateChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(QString assetPath READ assetPath NOTIFY stateChanged)
    Q_PROPERTY(qlonglong mediaBeginUs READ mediaBeginUs NOTIFY stateChanged)
    Q_PROPERTY(qlonglong mediaDurationUs READ mediaDurationUs NOTIFY stateChanged)
    Q_PROPERTY(qlonglong clipStartMs READ clipStartMs NOTIFY stateChanged)

public:
    static constexpr int kKindClosed = 0;
    static constexpr int kKindVideo = 1;
    static constexpr int kKindMusic = 3;
    // Auditions of a fade-in play this long past the ramp.
    static constexpr qint64 kAuditionTailMs = 500;

    FadePanelViewModel(EditorSession *session, ControlBarViewModel *controlBar, QObject *parent = nullptr);

    int kind() const { return kind_; }
    QString clipUuid() const { return clipUuid_; }
    double fadeInSeconds() const { return fadeInSeconds_; }
    double fadeOutSeconds() const { return fadeOutSeconds_; }
    double clipDurationSeconds() const { return clipDurationSeconds_; }
    double maxFadeSeconds() const { return maxFadeSeconds_; }
    bool isOpen() const { return kind_ != kKindClosed; }
    QString assetPath() const { return assetPath_; }
    qlonglong mediaBeginUs() const { return mediaBeginUs_; }
    qlonglong mediaDurationUs() const { return mediaDurationUs_; }
    qlonglong clipStartMs() const { return clipStartMs_; }
    qlonglong auditionStopMs() const { return auditionStopMs_; }

    Q_INVOKABLE void openForUuid(const QString &uuid);
    Q_INVOKABLE void setFadeIn(double seconds);
    Q_INVOKABLE void setFadeOut(double seconds);
    // The lengths on every unlocked clip of the kind (video slices: of the
    // open slice's track, photos aside) as one entry, then closes.
    Q_INVOKABLE void applyToAll();
    Q_INVOKABLE void togglePlay();
    // Resumes paused playback from where the playhead stands and lets it run
    // to the clip's end: the strip's scrub gesture ends with this, so a stop
    // point left by an earlier audition cannot halt it at once.
    Q_INVOKABLE void resumeToClipEnd();
    Q_INVOKABLE void auditionFadeIn();
    Q_INVOKABLE void auditionFadeOut();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirm();

Q_SIGNALS:
    void stateChanged();
    void closeRequested();

private:
    void reload();
    QVariantMap fadeOf(const QString &uuid) const;
    void writePreview(double inSeconds, double outSeconds);
    void revertPreview();
    void reset();
    void preview(double inSeconds, double outSeconds);
    void onPlayheadMsChanged();
    bool controlBarPlaying() const;
    void seek(qint64 ms);

    QPointer<EditorSession> session_;
    QPointer<ControlBarViewModel> controlBar_;
    QString clipUuid_;
    int kind_ = kKindClosed;
    double snapshotFadeInSeconds_ = 0;
    double snapshotFadeOutSeconds_ = 0;
    bool previewPending_ = false;
    double fadeInSeconds_ = 0;
    double fadeOutSeconds_ = 0;
    double clipDurationSeconds_ = 0;
    double maxFadeSeconds_ = 0;
    qint64 clipStartMs_ = 0;
    qint64 clipEndMs_ = 0;
    qint64 auditionStopMs_ = 0; // 0: the clip end
    QString assetPath_;
    qint64 mediaBeginUs_ = 0;
    qint64 mediaDurationUs_ = 0;
};

} // namespace jx
