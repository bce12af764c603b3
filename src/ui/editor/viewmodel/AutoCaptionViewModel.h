#pragma once
// Automatic captions for one video clip: settings, a recognition worker on
// its own thread, progress, and the commit of the recognised segments as one
// undo step. State runs Idle → Settings → Processing → Done / Cancelled /
// Error → Idle; errorMessage keeps the last failure for the page to show.
//
// A worker is released (cancelled, disconnected, joined, deleted) before
// anything that could outlive it goes away, and results of a released worker
// that were already queued are dropped by their generation number.

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "core/captions/AutoCaptionWorker.h"
#include "core/captions/WhisperModelManager.h"

namespace jx {

class EditorSession;
class WhisperContextCache;

class AutoCaptionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Inject via CompositionRoot context property")
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(int model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int progressPct READ progressPct NOTIFY progressChanged)
    Q_PROPERTY(QString progressPhase READ progressPhase NOTIFY progressChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(QString clipUuid READ clipUuid NOTIFY clipUuidChanged)
    Q_PROPERTY(QObject *modelManager READ modelManagerObject CONSTANT)
    Q_PROPERTY(bool hasExistingCaptions READ hasExistingCaptions NOTIFY hasExistingCaptionsChanged)
    Q_PROPERTY(bool removeExistingCaptions READ removeExistingCaptions WRITE setRemoveExistingCaptions NOTIFY
                   removeExistingCaptionsChanged)
    Q_PROPERTY(bool recognitionAvailable READ recognitionAvailable CONSTANT)

public:
    enum State { Idle = 0, Settings = 1, Processing = 2, Done = 3, Cancelled = 4, Error = 5 };
    Q_ENUM(State)

    // How long a released worker may take to stop before we wait on (the
    // destructor joins in any case; this only bounds the quiet wait).
    static constexpr int kWorkerStopWaitMs = 1000;

    using WorkerFactory = std::function<AutoCaptionWorker *(WhisperContextCache *cache, QObject *parent)>;

    // Without a factory the worker is the engine-less base worker, and
    // convert() reports that recognition is unavailable.
    explicit AutoCaptionViewModel(EditorSession *session = nullptr, QObject *parent = nullptr,
                                  WorkerFactory factory = {});
    ~AutoCaptionViewModel() override;

    int state() const { return state_; }
    QString language() const { return language_; }
    int model() const { return model_; }
    int progressPct() const { return progressPct_; }
    QString progressPhase() const { return progressPhase_; }
    QString errorMessage() const { return errorMessage_; }
    QString clipUuid() const { return clipUuid_; }
    WhisperModelManager *modelManager() const { return manager_; }
    QObject *modelManagerObject() const { return manager_; }
    bool hasExistingCaptions() const;
    bool removeExistingCaptions() const { return removeExisting_; }
    bool recognitionAvailable() const { return static_cast<bool>(factory_) || AutoCaptionWorker::engineAvailable(); }
    bool workerActive() const { return worker_ != nullptr; }
    // The SRT copies go here (created on demand).
    static QString srtDumpDir();

    Q_INVOKABLE void openSettings(const QString &clipUuid);
    Q_INVOKABLE void setLanguage(const QString &code);
    Q_INVOKABLE void setModel(int model);
    Q_INVOKABLE void setRemoveExistingCaptions(bool v);
    Q_INVOKABLE void convert();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void closeAll();

public Q_SLOTS:
    void onWorkerProgress(int pct, const QString &phase);
    void onWorkerFinished(bool ok, const QList<jx::CaptionSegment> &segments, const QString &error);

Q_SIGNALS:
    void stateChanged();
    void languageChanged();
    void modelChanged();
    void progressChanged();
    void clipUuidChanged();
    void hasExistingCaptionsChanged();
    void removeExistingCaptionsChanged();

private:
    void setState(int s);
    void fail(const QString &message);
    void releaseWorker();

    QPointer<EditorSession> session_;
    WhisperModelManager *manager_;                // child
    std::unique_ptr<WhisperContextCache> cache_;  // outlives every worker
    WorkerFactory factory_;
    AutoCaptionWorker *worker_ = nullptr;         // child while a conversion runs
    quint64 workerGeneration_ = 0;
    int state_ = Idle;
    QString language_ = QStringLiteral("auto");
    int model_ = WhisperModelManager::Tiny;
    int progressPct_ = 0;
    QString progressPhase_;
    QString errorMessage_;
    QString clipUuid_;
    bool removeExisting_ = true;
};

} // namespace jx
