#pragma once
// The video cutout sheet's model: for one video slice it switches the cutout
// on or off, sets the matte's feather and expand, picks an outline style
// with its size, distance, colour and opacity, and follows the slice's
// matting job (also after the sheet closed, for the progress pill). Every
// change is written at once through the effects controller inside one
// session macro: confirm keeps it as one undo entry, cancel rolls it back
// without leaving entries behind. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace jx {

class EditorSession;

class CutoutPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(QString clipUuid READ clipUuid NOTIFY stateChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY stateChanged)
    Q_PROPERTY(bool matting READ matting NOTIFY stateChanged)
    Q_PROPERTY(int feather READ feather NOTIFY stateChanged)
    Q_PROPERTY(int expand READ expand NOTIFY stateChanged)
    Q_PROPERTY(int progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(int strokeType READ strokeType NOTIFY stateChanged)
    Q_PROPERTY(int strokeSize READ strokeSize NOTIFY stateChanged)
    Q_PROPERTY(int strokeDistance READ strokeDistance NOTIFY stateChanged)
    Q_PROPERTY(int strokeOpacity READ strokeOpacity NOTIFY stateChanged)
    Q_PROPERTY(QString strokeColor READ strokeColor NOTIFY stateChanged)
    Q_PROPERTY(int strokeSizeMin READ strokeSizeMin NOTIFY stateChanged)
    Q_PROPERTY(int strokeSizeMax READ strokeSizeMax NOTIFY stateChanged)
    Q_PROPERTY(int strokeDistanceMin READ strokeDistanceMin NOTIFY stateChanged)
    Q_PROPERTY(int strokeDistanceMax READ strokeDistanceMax NOTIFY stateChanged)
    Q_PROPERTY(bool strokeSizeAdjustable READ strokeSizeAdjustable NOTIFY stateChanged)
    Q_PROPERTY(bool strokeDistanceAdjustable READ strokeDistanceAdjustable NOTIFY stateChanged)

public:
    explicit CutoutPanelViewModel(EditorSession *session = nullptr, QObject *parent = nullptr);
    ~CutoutPanelViewModel() override;

    QString clipUuid() const { return clipUuid_; }
    bool isOpen() const { return isOpen_; }
    bool enabled() const { return state_.enabled; }
    bool matting() const { return matting_; }
    int feather() const { return state_.feather; }
    int expand() const { return state_.expand; }
    int progress() const { return progress_; }
    int strokeType() const { return state_.strokeType; }
    int strokeSize() const { return state_.strokeSize; }
    int strokeDistance() const { return state_.strokeDistance; }
    int strokeOpacity() const { return state_.strokeOpacity; }
    QString strokeColor() const { return state_.strokeColor; }
    int strokeSizeMin() const;
    int strokeSizeMax() const;
    int strokeDistanceMin() const;
    int strokeDistanceMax() const;
    bool strokeSizeAdjustable() const;
    bool strokeDistanceAdjustable() const;
    bool panelMacroOpen() const { return panelMacroOpen_; }

    Q_INVOKABLE void openForUuid(const QString &uuid);
    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void setFeather(int value);
    Q_INVOKABLE void setExpand(int value);
    Q_INVOKABLE void setStrokeType(int value);
    Q_INVOKABLE void setStrokeSize(int value);
    Q_INVOKABLE void setStrokeDistance(int value);
    Q_INVOKABLE void setStrokeColor(const QString &rrggbb);
    Q_INVOKABLE void setStrokeOpacity(int value);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void cancelMatting();

public Q_SLOTS:
    void onClipChanged(const QString &pageId, int row, int roleHint, const QString &trackUuid);

Q_SIGNALS:
    void stateChanged();
    void closeRequested();
    void mattingFinished(bool ok);

private:
    struct Values {
        bool enabled = false;
        int feather = 0;
        int expand = 0;
        int strokeType = 0;
        int strokeSize = 0;
        int strokeDistance = 0;
        QString strokeColor = QStringLiteral("FFFFFF");
        int strokeOpacity = 100;
        bool operator==(const Values &) const = default;
    };
    Values readSlice() const;
    void refreshFromSession();
    void restoreSaved();
    void close();

    QPointer<EditorSession> session_;
    QString clipUuid_;
    bool isOpen_ = false;
    bool matting_ = false;
    int progress_ = 0;
    Values state_;
    Values saved_;
    // This sheet opened the session macro that holds its writes.
    bool panelMacroOpen_ = false;
};

} // namespace jx
