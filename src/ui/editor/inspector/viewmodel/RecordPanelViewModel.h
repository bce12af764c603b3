#pragma once
// The voice-over record sheet's model. The recording state lives in the
// session and its recording controller; this object mirrors it as properties,
// forwards the sheet's buttons to the recording controller and the trim
// handles of a take to the drag controller, and builds what the sheet's
// mini-timeline draws (the takes, the main track's thumbnails, the readout).
// Two revision counters tell the sheet when to fetch the lists again, so it
// rebuilds them after a change rather than on every notification.
//
// GUI thread only; the one value read from another thread is the input level
// (an atomic the capture thread writes, read through the recorder).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace jx {

class EditorSession;
class RecordVoiceController;

class RecordPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(int countdownSeconds READ countdownSeconds NOTIFY stateChanged)
    Q_PROPERTY(QString editClipUuid READ editClipUuid NOTIFY stateChanged)
    Q_PROPERTY(bool canStartRecord READ canStartRecord NOTIFY stateChanged)
    Q_PROPERTY(QString timecodeText READ timecodeText NOTIFY stateChanged)
    Q_PROPERTY(qlonglong viewportStartUs READ viewportStartUs WRITE setViewportStartUs NOTIFY viewportChanged)
    Q_PROPERTY(qlonglong viewportDurationUs READ viewportDurationUs WRITE setViewportDurationUs NOTIFY viewportChanged)
    Q_PROPERTY(qulonglong voiceClipsRevision READ voiceClipsRevision NOTIFY voiceClipsRevisionChanged)
    Q_PROPERTY(qulonglong mainTrackRevision READ mainTrackRevision NOTIFY mainTrackRevisionChanged)

public:
    explicit RecordPanelViewModel(EditorSession *session, QObject *parent = nullptr);

    bool isOpen() const;
    int state() const;
    int countdownSeconds() const;
    QString editClipUuid() const;
    bool canStartRecord() const;
    QString timecodeText() const;
    qlonglong viewportStartUs() const { return viewportStartUs_; }
    qlonglong viewportDurationUs() const { return viewportDurationUs_; }
    qulonglong voiceClipsRevision() const { return voiceClipsRevision_; }
    qulonglong mainTrackRevision() const { return mainTrackRevision_; }

    // "m:ss.cc" of a time in ms: negative reads as 0, rounded to 10 ms with
    // halves up.
    static QString formatTimecode(qint64 ms);

    Q_INVOKABLE void setViewportStartUs(qlonglong us);
    Q_INVOKABLE void setViewportDurationUs(qlonglong us);
    // The takes on the first audio track (voice items only), in track order.
    Q_INVOKABLE QVariantList voiceClips() const;
    // One map per slice of the main track, for the mini-timeline's thumbnails.
    Q_INVOKABLE QVariantList mainTrackThumbClips() const;
    Q_INVOKABLE qlonglong mainTrackEndUs() const;
    Q_INVOKABLE qlonglong voiceTrackEndUs() const;
    Q_INVOKABLE qlonglong allTracksEndUs() const;
    Q_INVOKABLE qlonglong recordStartUs() const;
    Q_INVOKABLE float currentRecordLevel() const;

    Q_INVOKABLE void togglePanel();
    Q_INVOKABLE void requestStart();
    Q_INVOKABLE void requestStop();
    Q_INVOKABLE void requestCancel();
    Q_INVOKABLE void requestApply();
    Q_INVOKABLE void requestCancelOrClosePanel();
    Q_INVOKABLE void deleteEditClip(const QString &clipUuid);
    Q_INVOKABLE void beginTrim(const QString &clipUuid);
    Q_INVOKABLE void trimSliceLeft(qlonglong dxMs, double pxPerMs);
    Q_INVOKABLE void trimSliceRight(qlonglong dxMs, double pxPerMs);
    Q_INVOKABLE void endTrim(bool snapPlayheadIntoClip, bool wasLeftHandle);

Q_SIGNALS:
    void stateChanged();
    void viewportChanged();
    void voiceClipsRevisionChanged();
    void mainTrackRevisionChanged();

private:
    RecordVoiceController *voice() const;
    void onMusicTrackMutated();
    void bumpMainTrackRevision();

    QPointer<EditorSession> session_;
    qint64 viewportStartUs_ = 0;
    qint64 viewportDurationUs_ = 0;
    quint64 voiceClipsRevision_ = 0;
    quint64 mainTrackRevision_ = 0;
};

} // namespace jx
