#pragma once
// The transition sheet's model. It edits one transition at a time: a cross
// transition at a main-track junction (named by the slice right of it), or
// the page's head or tail transition. A tile click picks a family, a second
// click on the same family cycles its variants; the interval moves within
// the junction's limits. The model stores nothing of its own: every write
// goes through the effects controller and is read back. All writes made
// while the sheet is open sit in one session macro, "Edit Transition":
// confirm keeps it as one undo entry (none when nothing changed, with the
// redo history kept), cancel and every other way of closing roll it back.
//
// The preview replays the transition's stretch of the timeline once through
// the playback controller's preview override and then holds its last frame
// until the sheet closes. Its tick timer and clock are injectable so tests
// drive it with a clock of their own. GUI thread only.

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

class TransitionPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QString rightSliceUuid READ rightSliceUuid NOTIFY stateChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(int selectedType READ selectedType NOTIFY stateChanged)
    Q_PROPERTY(int selectedFamily READ selectedFamily NOTIFY stateChanged)
    Q_PROPERTY(int selectedVariantIndex READ selectedVariantIndex NOTIFY stateChanged)
    Q_PROPERTY(int selectedVariantCount READ selectedVariantCount NOTIFY stateChanged)
    Q_PROPERTY(double intervalSeconds READ intervalSeconds NOTIFY stateChanged)
    Q_PROPERTY(double minIntervalSeconds READ minIntervalSeconds CONSTANT)
    Q_PROPERTY(double maxIntervalSeconds READ maxIntervalSeconds NOTIFY stateChanged)
    Q_PROPERTY(double intervalStepSeconds READ intervalStepSeconds CONSTANT)

public:
    // Equal to the transition kinds of the session's icon lookup.
    enum Mode { Cross = 0, Head = 1, Tail = 2 };
    Q_ENUM(Mode)

    static constexpr int kPreviewTickMs = 16;
    // Lead-in and lead-out around the transition in a preview.
    static constexpr int64_t kPreviewPadMs = 400;
    static constexpr double kDefaultMaxIntervalSeconds = 5.0;

    // `timers` makes the preview's tick timer and `clockMs` answers a
    // monotonic time in milliseconds; both default to Qt's.
    explicit TransitionPanelViewModel(EditorSession *session, QObject *parent = nullptr, PanelTimerFactory timers = {},
                                      std::function<int64_t()> clockMs = {});
    ~TransitionPanelViewModel() override;

    Mode mode() const { return mode_; }
    QString rightSliceUuid() const { return rightSliceUuid_; }
    bool isOpen() const { return isOpen_; }
    int selectedType() const { return selectedType_; }
    int selectedFamily() const;
    int selectedVariantIndex() const;
    int selectedVariantCount() const;
    double intervalSeconds() const { return intervalSeconds_; }
    double minIntervalSeconds() const { return 0.2; }
    double maxIntervalSeconds() const { return maxIntervalSeconds_; }
    double intervalStepSeconds() const { return 0.1; }

    bool pickerMacroOpen() const { return pickerMacroOpen_; }
    bool previewActive() const { return previewActive_; }
    int64_t previewStartMs() const { return previewStartMs_; }
    int64_t previewEndMs() const { return previewEndMs_; }

    Q_INVOKABLE void openForRightSliceUuid(const QString &uuid);
    Q_INVOKABLE void openForHead();
    Q_INVOKABLE void openForTail();
    // True when the family was taken (also when the controller refused the write).
    Q_INVOKABLE bool selectFamily(int family);
    Q_INVOKABLE void setIntervalSeconds(double seconds);
    Q_INVOKABLE bool requestPreview(int family);
    Q_INVOKABLE void stopPreview();
    Q_INVOKABLE void applyToAll();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirm();
    // The whole sheet in one call, as a tile click and confirm: opens the
    // junction left of rightSliceUuid, picks the family and confirms. True
    // when the junction then holds a transition of that family.
    Q_INVOKABLE bool applyTransitionAt(const QString &rightSliceUuid, int family);

public Q_SLOTS:
    void onClipChanged(const QString &pageId, int row, int roleHint, const QString &trackUuid);
    void onHeadOrTailChanged();
    void onPreviewTick();

Q_SIGNALS:
    void stateChanged();
    void modeChanged();
    void closeRequested();

private:
    void openEdge(Mode mode);
    void rollBackIfOpen();
    void beginPickerMacro();
    void cancelPickerMacro();
    void refreshFromSession();
    void writeTransition(int type, int64_t intervalUs);
    void close();
    void setOverride(int64_t ms);
    void clearOverride();

    QPointer<EditorSession> session_;
    Mode mode_ = Cross;
    bool isOpen_ = false;
    QString rightSliceUuid_;
    // This sheet opened "Edit Transition" and it is still open; a macro that
    // another part had open is never taken for this one.
    bool pickerMacroOpen_ = false;
    int selectedType_ = 0;
    double intervalSeconds_ = 0;
    double maxIntervalSeconds_ = kDefaultMaxIntervalSeconds;

    std::unique_ptr<PanelTimer> previewTimer_;
    std::function<int64_t()> clockMs_;
    int64_t previewClockStartMs_ = 0;
    bool previewActive_ = false;
    // The preview override on screen is this sheet's (playing or held).
    bool overrideHeld_ = false;
    int64_t previewStartMs_ = 0;
    int64_t previewEndMs_ = 0;
};

} // namespace jx
