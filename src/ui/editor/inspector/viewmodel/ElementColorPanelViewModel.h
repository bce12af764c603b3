#pragma once
// The sticker colour sheet's model. For the selected sticker (an SVG clip)
// it keeps the palette of the picture's own colours with their current
// replacements, which the clip toolbar shows as swatches. A swatch click
// opens a colour session on that slot: picked colours are previewed live,
// at most once per 60 ms (the first of a burst at once, the last never
// dropped); confirm commits the whole colour map as one entry, cancel and a
// selection change roll the sticker back to the colours it had when the
// session began. The colour session itself lives in the effects controller.
//
// Colours: six upper-case hexadecimal digits; the palette and the map hold
// them without '#', the properties with one. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "ui/editor/inspector/viewmodel/PanelTimer.h"

namespace jx {

class EditorSession;
class InspectorViewModel;

class ElementColorPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(int colorCount READ colorCount NOTIFY stateChanged)
    Q_PROPERTY(QStringList displayColors READ displayColors NOTIFY stateChanged)
    Q_PROPERTY(QStringList documentColors READ documentColors NOTIFY stateChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY stateChanged)
    Q_PROPERTY(QString activeCurrent READ activeCurrent NOTIFY stateChanged)
    Q_PROPERTY(QString activeOriginal READ activeOriginal NOTIFY stateChanged)
    Q_PROPERTY(bool canApplyToAll READ canApplyToAll NOTIFY stateChanged)

public:
    static constexpr int kPreviewThrottleMs = 60;
    static constexpr int kMaxDocumentColors = 12;

    ElementColorPanelViewModel(EditorSession *session, InspectorViewModel *inspector, QObject *parent = nullptr,
                               PanelTimerFactory timers = {});
    ~ElementColorPanelViewModel() override;

    int colorCount() const { return static_cast<int>(palette_.size()); }
    QStringList displayColors() const;
    QStringList documentColors() const { return documentColors_; }
    bool isOpen() const { return activeIndex_ >= 0; }
    int activeIndex() const { return activeIndex_; }
    QString activeCurrent() const;
    QString activeOriginal() const;
    bool canApplyToAll() const;
    QString elementUuid() const { return elementUuid_; }

    Q_INVOKABLE void openForColor(int index);
    // "#RRGGBB", "RRGGBB" or "#AARRGGBB"; other texts are refused.
    Q_INVOKABLE void previewColor(const QString &hex);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE bool applyColorToAll();
    Q_INVOKABLE void dismissApplyToAll();
    Q_INVOKABLE void closeSession();

public Q_SLOTS:
    void onSelectionChanged();
    void onClipChanged();
    void onPreviewTimeout();

Q_SIGNALS:
    void stateChanged();
    void closeRequested();

private:
    bool reloadFromSelection();
    void flushPendingPreview();
    void sendPreview();
    void rollbackSession();
    void refreshDocumentColors();
    QString shownColor(const QString &source) const;

    QPointer<EditorSession> session_;
    QPointer<InspectorViewModel> inspector_;
    QString elementUuid_;
    QStringList palette_;
    QVariantMap colorMap_;
    QStringList documentColors_;
    int activeIndex_ = -1;
    QString baselineHex_;
    QString dismissedApplyHex_;
    std::unique_ptr<PanelTimer> previewTimer_;
    bool previewPending_ = false;
};

} // namespace jx
