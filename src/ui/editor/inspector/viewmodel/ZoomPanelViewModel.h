#pragma once
// The zoom panel's model: the zoom motion preset and its intensity of one
// main-track clip. Unlike the bottom sheets it keeps no snapshot and has no
// cancel: every change is written at once through the effects controller (a
// slider drag previews live and records one entry on release), and the model
// only mirrors what the clip holds. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace jx {

class EditorSession;
class ControlBarViewModel;

class ZoomPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString clipUuid READ clipUuid NOTIFY stateChanged)
    Q_PROPERTY(int selectedType READ selectedType NOTIFY stateChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(double intensity READ intensity NOTIFY stateChanged)

public:
    static constexpr int kTypeNone = 1000;

    explicit ZoomPanelViewModel(EditorSession *session = nullptr, ControlBarViewModel *controlBar = nullptr,
                                QObject *parent = nullptr);

    QString clipUuid() const { return clipUuid_; }
    int selectedType() const { return selectedType_; }
    bool isOpen() const { return isOpen_; }
    double intensity() const { return intensity_; }

    Q_INVOKABLE void openForUuid(const QString &uuid);
    // The selected clip, else the main-track clip under the playhead.
    Q_INVOKABLE void openForSelection();
    Q_INVOKABLE void setSelected(int zoomTypeInt);
    Q_INVOKABLE void setIntensity(double value);
    Q_INVOKABLE void previewIntensity(double value);
    Q_INVOKABLE void commitIntensityDrag(double fromIntensity, double toIntensity);
    Q_INVOKABLE void applyToAll();
    Q_INVOKABLE void close();

public Q_SLOTS:
    void onClipChanged(const QString &pageId, int row, int roleHint, const QString &trackUuid);
    void onClipLockChanged(const QString &clipId);

Q_SIGNALS:
    void stateChanged();
    void closeRequested();

private:
    bool canWrite() const;
    bool canWriteIntensity() const { return canWrite() && selectedType_ != kTypeNone; }
    void refreshFromSession();
    void pausePlayback();

    QPointer<EditorSession> session_;
    QPointer<ControlBarViewModel> controlBar_;
    QString clipUuid_;
    bool isOpen_ = false;
    int selectedType_ = kTypeNone;
    double intensity_ = 1.0;
};

} // namespace jx
