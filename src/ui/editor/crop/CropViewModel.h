#pragma once
// The crop window's model. While the window is open every change (crop
// rectangle, straighten angle, quarter turns, mirror, flip, the restore of
// the slice's rotation) is only staged; apply writes them all as one undo
// entry and cancel drops them, so neither leaves stray entries or half a crop
// behind. Locked clips are refused at open, since every write would be.
//
// Spaces: the slice stores its crop in source space (before mirror/flip);
// cropRectNorm is in native space, the frame as the user sees it before any
// staged quarter turn. mirrorFlipRect converts both ways.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace jx {

class EditorSession;
class PlaybackPort;

// The largest centred rectangle of pixel aspect w:h on a W×H source.
QRectF centeredAspectRect(double w, double h, double W, double H);
QRectF mirrorFlipRect(const QRectF &r, bool mirror, bool flip);
// Shrinks and moves the rectangle until its turned box fits the W×H source.
QRectF fitCropToStraighten(const QRectF &r, double angleDeg, double W, double H);

class CropViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(QString targetUuid READ targetUuid NOTIFY stateChanged)
    Q_PROPERTY(int targetKind READ targetKind NOTIFY stateChanged)
    Q_PROPERTY(QString sourcePath READ sourcePath NOTIFY stateChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY stateChanged)
    Q_PROPERTY(QRectF cropRectNorm READ cropRectNorm NOTIFY stateChanged)
    Q_PROPERTY(double savedRotationDeg READ savedRotationDeg NOTIFY stateChanged)
    Q_PROPERTY(bool currentMirror READ currentMirror NOTIFY stateChanged)
    Q_PROPERTY(bool currentFlip READ currentFlip NOTIFY stateChanged)
    Q_PROPERTY(QSize lockedAspect READ lockedAspect NOTIFY stateChanged)
    Q_PROPERTY(bool aspectFree READ aspectFree NOTIFY stateChanged)
    Q_PROPERTY(double straightenAngle READ straightenAngle NOTIFY stateChanged)
    Q_PROPERTY(double straightenFitScale READ straightenFitScale NOTIFY stateChanged)
    Q_PROPERTY(int rotate90Steps READ rotate90Steps NOTIFY stateChanged)

public:
    explicit CropViewModel(EditorSession *session = nullptr, QObject *parent = nullptr);

    void setPlaybackPort(PlaybackPort *port) { playback_ = port; }

    bool isOpen() const { return isOpen_; }
    QString targetUuid() const { return targetUuid_; }
    int targetKind() const { return targetKind_; }
    QString sourcePath() const { return sourcePath_; }
    QSize sourceSize() const { return sourceSize_; }
    QRectF cropRectNorm() const { return cropRectNorm_; }
    // A staged restore shows the unrotated slice until it is applied.
    double savedRotationDeg() const { return rotationResetStaged_ ? 0.0 : savedRotationDeg_; }
    bool currentMirror() const { return currentMirror_; }
    bool currentFlip() const { return currentFlip_; }
    QSize lockedAspect() const { return lockedAspect_; }
    bool aspectFree() const { return aspectFree_; }
    double straightenAngle() const { return straightenAngle_; }
    double straightenFitScale() const;
    int rotate90Steps() const { return rotate90Steps_; }

    Q_INVOKABLE void openForUuid(const QString &uuid);
    Q_INVOKABLE void setCropRectNorm(const QRectF &r);
    Q_INVOKABLE void setLockedAspect(int w, int h);
    Q_INVOKABLE void markAspectFree();
    Q_INVOKABLE bool isPresetActive(int w, int h, bool original) const;
    Q_INVOKABLE void setStraightenAngle(double deg);
    Q_INVOKABLE void rotateNative90();
    Q_INVOKABLE void toggleMirrorLocal();
    Q_INVOKABLE void toggleFlipLocal();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel();

public Q_SLOTS:
    void onClipChanged(const QString &pageId, int row, int roleHint, const QString &trackUuid);

Q_SIGNALS:
    void isOpenChanged();
    void stateChanged();

private:
    void close();
    QRectF normalizeCropRect(const QRectF &r, double angleDeg) const;
    void seedAspectDefaultFromCanvas(const QRectF &stored);
    bool hasFrameCover() const { return frameCoverAspect_.width() > 0 && frameCoverAspect_.height() > 0; }

    QPointer<EditorSession> session_;
    PlaybackPort *playback_ = nullptr;
    bool isOpen_ = false;
    QString targetUuid_;
    int targetKind_ = 0;
    QString sourcePath_;
    QSize sourceSize_{0, 0};
    QRectF cropRectNorm_{0, 0, 1, 1};
    double savedRotationDeg_ = 0.0;
    bool currentMirror_ = false;
    bool currentFlip_ = false;
    QSize lockedAspect_{0, 0};
    bool aspectFree_ = false;
    double straightenAngle_ = 0.0;
    int rotate90Steps_ = 0;
    double savedScale_ = 1.0;
    double savedPosXNorm_ = 0.5;
    double savedPosYNorm_ = 0.5;
    bool initialMirror_ = false;
    bool initialFlip_ = false;
    QSize frameCoverAspect_{0, 0};
    QRectF frameCoverCropNorm_{0, 0, 1, 1};
    // Restore pressed: the slice's rotation goes back to 0 on apply.
    bool rotationResetStaged_ = false;
};

} // namespace jx
