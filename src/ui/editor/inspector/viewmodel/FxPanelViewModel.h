#pragma once
// The FX sheet's model. For one video slice at a time it picks an effect (a
// built-in preset or a scripted effect, named by its unique key), places the
// effect's window inside the slice (length and start offset), sets its loop
// period and adjustable parameters and auditions the window. Every change is
// written at once through the effects controller, which clamps and stores;
// the model keeps a mirror of the values, the snapshot taken on opening, the
// navigation list and the audition state.
//
// The writes made for one slice sit in one session macro, "Edit FX": confirm
// (and any other close) keeps them as one undo entry, cancel rolls them back
// without leaving an entry and with the redo history kept. Walking to another
// slice (prev/next) closes the macro of the slice left, so cancel only gives
// back the slice opened last. When another macro is already open the sheet
// cannot own one and cancel writes the snapshot back instead.
//
// The audition's clamp timer is injectable so tests drive it with a clock of
// their own. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ui/editor/inspector/viewmodel/FxAdjustableListModel.h"
#include "ui/editor/inspector/viewmodel/PanelTimer.h"

namespace jx {

class EditorSession;
class ControlBarViewModel;

class FxPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(QString clipUuid READ clipUuid NOTIFY stateChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY stateChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY stateChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(QString assetPath READ assetPath NOTIFY stateChanged)
    Q_PROPERTY(QString thumbPath READ thumbPath NOTIFY stateChanged)
    Q_PROPERTY(bool isPhoto READ isPhoto NOTIFY stateChanged)
    Q_PROPERTY(double savedBeginSeconds READ savedBeginSeconds NOTIFY stateChanged)
    Q_PROPERTY(double savedEndSeconds READ savedEndSeconds NOTIFY stateChanged)
    Q_PROPERTY(double savedStartSeconds READ savedStartSeconds NOTIFY stateChanged)
    Q_PROPERTY(double sliceDurationSeconds READ sliceDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double mediaSourceDurationSeconds READ mediaSourceDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double durationSeconds READ durationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double minDurationSeconds READ minDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(double maxDurationSeconds READ maxDurationSeconds NOTIFY stateChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY stateChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY stateChanged)
    Q_PROPERTY(double startOffsetSeconds READ startOffsetSeconds NOTIFY stateChanged)
    Q_PROPERTY(FxAdjustableListModel *adjustables READ adjustables CONSTANT)
    Q_PROPERTY(double periodSeconds READ periodSeconds NOTIFY stateChanged)
    Q_PROPERTY(double periodMaxSeconds READ periodMaxSeconds NOTIFY stateChanged)

public:
    // The adjustable row of the loop period; the sheet clamps with it too.
    static constexpr const char *kPeriodKey = "com.quillon.editor.fx.loop.period";
    static constexpr int kNoFxType = 1000;
    // The audition plays this much before the window and after it.
    static constexpr int64_t kAuditionPadMs = 150;
    // A playhead this close to the stop point restarts the audition.
    static constexpr int64_t kAuditionRestartSlackMs = 100;
    static constexpr int kMinClampMs = 16;

    explicit FxPanelViewModel(EditorSession *session = nullptr, ControlBarViewModel *controlBar = nullptr,
                              QObject *parent = nullptr, PanelTimerFactory timers = {});
    ~FxPanelViewModel() override;

    QString clipUuid() const { return clipUuid_; }
    QString selectedKey() const { return selectedKey_; }
    int durationMs() const { return durationMs_; }
    bool isOpen() const { return isOpen_; }
    QString assetPath() const { return assetPath_; }
    QString thumbPath() const { return thumbPath_; }
    bool isPhoto() const { return isPhoto_; }
    double savedBeginSeconds() const { return beginUs_ / 1e6; }
    double savedEndSeconds() const { return endUs_ / 1e6; }
    double savedStartSeconds() const { return startTimeUs_ / 1e6; }
    double sliceDurationSeconds() const { return sliceLengthUs() / 1e6; }
    double mediaSourceDurationSeconds() const { return mediaSourceDurationUs_ / 1e6; }
    double durationSeconds() const { return durationMs_ / 1000.0; }
    double minDurationSeconds() const;
    double maxDurationSeconds() const;
    int currentIndex() const { return currentIndex_; }
    int totalCount() const { return static_cast<int>(navUuids_.size()); }
    double startOffsetSeconds() const { return startOffsetMs_ / 1000.0; }
    FxAdjustableListModel *adjustables() const { return adjustables_; }
    double periodSeconds() const { return loopLengthMs_ / 1000.0; }
    double periodMaxSeconds() const;

    // Audition state, for tests.
    int64_t auditionStopMs() const { return auditionStopMs_; }
    bool panelMacroOpen() const { return panelMacroOpen_; }

    Q_INVOKABLE void openForUuid(const QString &uuid);
    Q_INVOKABLE void setSelectedKey(const QString &uniqueKey);
    Q_INVOKABLE void setDuration(int ms);
    Q_INVOKABLE void setStartOffset(int ms);
    Q_INVOKABLE void setAdjustable(const QString &key, double value);
    Q_INVOKABLE void resetAllAdjustables();
    Q_INVOKABLE void prev();
    Q_INVOKABLE void next();
    Q_INVOKABLE void applyToAll();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void replay();
    Q_INVOKABLE void pauseIfPlaying();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirm();
    // Whether an effect key can be applied and drawn: none, a built-in
    // effect, or a script the effect bundle holds.
    Q_INVOKABLE bool isEffectAvailable(const QString &uniqueKey) const;

public Q_SLOTS:
    void onClipChanged(const QString &pageId, int row, int roleHint, const QString &trackUuid);
    void onPlayingChanged();

Q_SIGNALS:
    void stateChanged();
    void closeRequested();

private:
    bool canWrite() const;
    int64_t sliceLengthUs() const { return displayDurationUs_ > 0 ? displayDurationUs_ : endUs_ - beginUs_; }
    int64_t sliceStartMs() const { return (startTimeUs_ + 999) / 1000; }
    int64_t sliceEndMs() const { return (startTimeUs_ + sliceLengthUs()) / 1000; }
    int selectedType() const;
    QString currentFxKey(const QString &uuid) const;
    std::map<std::string, double> currentParams(const QString &uuid) const;
    double currentParamValue(const QString &uuid, const std::string &key, double fallback) const;

    void fitStoredFx(const QString &uuid, const QString &key);
    void refreshFromSession();
    void rebuildAdjustables();
    void loadSliceInfo(const QString &uuid);
    void writeSnapshotBack();
    void writeWindow();
    void startAudition(bool forceRestart);
    void onClampTimeout();
    void close();
    void beginPanelMacro();
    void endPanelMacro();
    void flushPreviewCache();
    bool controlBarPlaying() const;
    void toggleControlBar();
    void setTrimAuditioning(bool on, int64_t endUs);
    void seek(int64_t ms);

    QPointer<EditorSession> session_;
    QPointer<ControlBarViewModel> controlBar_;
    FxAdjustableListModel *adjustables_ = nullptr;
    QString clipUuid_;
    bool isOpen_ = false;
    QString selectedKey_;
    int durationMs_ = 1000;
    QString savedKey_;
    int savedDurationMs_ = 1000;
    int startOffsetMs_ = 0;
    int savedStartOffsetMs_ = 0;
    int loopLengthMs_ = 0;
    int savedLoopLengthMs_ = 0;
    std::map<std::string, double> savedParams_;
    QString assetPath_;
    QString thumbPath_;
    bool isPhoto_ = false;
    int64_t mediaSourceDurationUs_ = 0;
    int64_t beginUs_ = 0;
    int64_t endUs_ = 0;
    int64_t displayDurationUs_ = 0;
    int64_t startTimeUs_ = 0;
    QStringList navUuids_;
    int currentIndex_ = 0;
    std::unique_ptr<PanelTimer> clampTimer_;
    int64_t auditionAnchorMs_ = -1;
    int64_t auditionStopMs_ = -1;
    // This sheet opened "Edit FX" for the current slice and it is still open;
    // a macro that another part had open is never taken for this one.
    bool panelMacroOpen_ = false;
    // cancel is rolling the macro back; clip changes are not mirrored.
    bool rollingBack_ = false;
};

} // namespace jx
