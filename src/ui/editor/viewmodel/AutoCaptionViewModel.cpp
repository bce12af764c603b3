#include "AutoCaptionViewModel.h"

#include "session/EntryGuard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "analytics/Analytics.h"
#include "core/captions/WhisperContextCache.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

namespace {

QString srtTime(qint64 t) {
    const qint64 h = t / 3600000000LL;
    const qint64 m = t / 60000000LL - h * 60;
    const qint64 s = t / 1000000LL - (t / 60000000LL) * 60;
    const qint64 ms = t / 1000 - (t / 1000000LL) * 1000;
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", h, m, s, ms);
}

QString fileStem(const QString &title) {
    QString stem = title;
    for (QChar &c : stem)
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            c = QLatin1Char('_');
    return stem.isEmpty() ? QStringLiteral("untitled") : stem;
}

// A diagnostic copy of the recognised segments; never read back.
void dumpSegmentsToSrt(const QList<CaptionSegment> &segments, const QString &projectTitle) {
    if (segments.isEmpty())
        return;
    const QString dir = AutoCaptionViewModel::srtDumpDir();
    if (!QDir().mkpath(dir)) {
        SPDLOG_WARN("auto_caption srt dump: mkpath failed dir='{}'", dir);
        return;
    }
    const QString path = QStringLiteral("%1/%2_%3.srt")
                             .arg(dir, fileStem(projectTitle),
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        SPDLOG_WARN("auto_caption srt dump: open failed path='{}' err='{}'", path, file.errorString());
        return;
    }
    QString text;
    int n = 0;
    for (const CaptionSegment &s : segments)
        text += QStringLiteral("%1\n%2 --> %3\n%4\n\n").arg(++n).arg(srtTime(s.startUs), srtTime(s.endUs), s.text);
    file.write(text.toUtf8());
    SPDLOG_INFO("auto_caption srt dump: {} segments -> '{}'", segments.size(), path);
}

} // namespace

AutoCaptionViewModel::AutoCaptionViewModel(EditorSession *session, QObject *parent, WorkerFactory factory)
    : QObject(parent), session_(session), manager_(new WhisperModelManager(this)),
      cache_(std::make_unique<WhisperContextCache>()), factory_(std::move(factory)) {
    qRegisterMetaType<jx::CaptionSegment>();
    qRegisterMetaType<QList<jx::CaptionSegment>>();
    connect(manager_, &WhisperModelManager::downloadFinished, this, [this](int model, bool ok, const QString &) {
        if (ok && model == model_ && state_ == Settings)
            SPDLOG_INFO("auto_caption: selected model {} ready", model);
    });
}

AutoCaptionViewModel::~AutoCaptionViewModel() {
    // The worker borrows the context cache: join it before the cache goes.
    releaseWorker();
    cache_->clear();
}

QString AutoCaptionViewModel::srtDumpDir() {
    QString root = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (root.isEmpty())
        root = QDir::tempPath() + QStringLiteral("/JX");
    return root + QStringLiteral("/Logs/auto_caption");
}

bool AutoCaptionViewModel::hasExistingCaptions() const {
    if (!session_ || clipUuid_.isEmpty() || !session_->hasProject())
        return false;
    const std::string id = clipUuid_.toStdString();
    for (const auto &track : session_->project().page().subtitleTracks)
        for (const auto &item : track.items)
            if (item.autoCaptionGenerated && item.sourceUUID == id)
                return true;
    return false;
}

void AutoCaptionViewModel::setState(int s) {
    if (s == state_)
        return;
    state_ = s;
    Q_EMIT stateChanged();
}

void AutoCaptionViewModel::fail(const QString &message) {
    errorMessage_ = message;
    setState(Error);
}

void AutoCaptionViewModel::openSettings(const QString &clipUuid) try {
    if (clipUuid.isEmpty()) {
        fail(tr("No clip selected"));
        return;
    }
    JX_OPLOG("AutoCaptionViewModel::openSettings: uuid={}", clipUuid);
    clipUuid_ = clipUuid;
    Q_EMIT clipUuidChanged();
    Q_EMIT hasExistingCaptionsChanged();
    errorMessage_.clear();
    progressPct_ = 0;
    progressPhase_.clear();
    Q_EMIT progressChanged();
    setState(Settings);
} catch (...) {
    reportEntryFailure("AutoCaptionViewModel::openSettings");
}

void AutoCaptionViewModel::setLanguage(const QString &code) try {
    if (code == language_)
        return;
    JX_OPLOG("AutoCaptionViewModel::setLanguage: code={}", code);
    language_ = code;
    Q_EMIT languageChanged();
} catch (...) {
    reportEntryFailure("AutoCaptionViewModel::setLanguage");
}

void AutoCaptionViewModel::setModel(int model) try {
    if (model == model_)
        return;
    JX_OPLOG("AutoCaptionViewModel::setModel: model={}", model);
    model_ = model;
    Q_EMIT modelChanged();
} catch (...) {
    reportEntryFailure("AutoCaptionViewModel::setModel");
}

void AutoCaptionViewModel::setRemoveExistingCaptions(bool v) try {
    if (v == removeExisting_)
        return;
    removeExisting_ = v;
    Q_EMIT removeExistingCaptionsChanged();
} catch (...) {
    reportEntryFailure("AutoCaptionViewModel::setRemoveExistingCaptions");
}

void AutoCaptionViewModel::convert() try {
    if (state_ != Settings)
        return;
    // Said plainly before anything else: no model download can help here.
    if (!recognitionAvailable()) {
        SPDLOG_WARN("AutoCaptionViewModel::convert: no speech recognition engine in this build");
        fail(tr("Speech recognition is not available in this version"));
        return;
    }
    if (!manager_->isModelAvailable(model_)) {
        fail(tr("Model not downloaded yet"));
        return;
    }
    if (!session_) {
        fail(tr("No project"));
        return;
    }
    if (clipUuid_.isEmpty()) {
        fail(tr("No clip selected"));
        return;
    }
    const VideoSlice *slice = session_->hasProject() ? session_->findVideoSlice(clipUuid_.toStdString()) : nullptr;
    if (!slice) {
        fail(tr("Clip not found"));
        return;
    }
    if (!slice->mediaInfo.hasAudio) {
        fail(tr("Clip has no audio"));
        return;
    }
    const QString mediaPath = QString::fromStdString(slice->mediaInfo.imagePath);
    if (mediaPath.isEmpty() || !QFileInfo::exists(mediaPath)) {
        fail(tr("Media file is missing"));
        return;
    }
    const qint64 beginUs = slice->beginUs;
    const qint64 durationUs = slice->displayDurationUs;
    const qint64 startUs = slice->startTimeUs;

    releaseWorker();
    worker_ = factory_ ? factory_(cache_.get(), this) : new AutoCaptionWorker(cache_.get(), this);
    const quint64 generation = ++workerGeneration_;
    connect(
        worker_, &AutoCaptionWorker::progress, this,
        [this, generation](int pct, const QString &phase) {
            if (generation == workerGeneration_ && worker_)
                onWorkerProgress(pct, phase);
        },
        Qt::QueuedConnection);
    connect(
        worker_, &AutoCaptionWorker::finished, this,
        [this, generation](bool ok, const QList<jx::CaptionSegment> &segments, const QString &error) {
            if (generation == workerGeneration_ && worker_)
                onWorkerFinished(ok, segments, error);
        },
        Qt::QueuedConnection);

    progressPct_ = 0;
    progressPhase_ = QStringLiteral("decoding");
    Q_EMIT progressChanged();
    setState(Processing);
    analytics::logEvent("auto_caption_start", {{"language", language_.toStdString()},
                                               {"engine_type", WhisperModelManager::modelName(model_).toStdString()},
                                               {"to_language", "none"},
                                               {"bilingual", "false"}});
    const QString modelPath = manager_->availableModelPath(model_);
    worker_->start(mediaPath, language_, modelPath, beginUs, durationUs, startUs);
    SPDLOG_INFO("auto_caption.convert: media='{}' model='{}' lang='{}'", mediaPath, modelPath, language_);
} catch (...) {
    reportEntryFailure("AutoCaptionViewModel::convert");
}

void AutoCaptionViewModel::cancel() try {
    JX_OPLOG("AutoCaptionViewModel::cancel");
    if (worker_)
        worker_->cancel();
    else
        closeAll();
} catch (...) {
    reportEntryFailure("AutoCaptionViewModel::cancel");
}

void AutoCaptionViewModel::closeAll() try {
    JX_OPLOG("AutoCaptionViewModel::closeAll");
    releaseWorker();
    clipUuid_.clear();
    Q_EMIT clipUuidChanged();
    setState(Idle);
} catch (...) {
    reportEntryFailure("AutoCaptionViewModel::closeAll");
}

void AutoCaptionViewModel::releaseWorker() {
    if (!worker_)
        return;
    AutoCaptionWorker *w = worker_;
    worker_ = nullptr;
    ++workerGeneration_; // whatever it already queued is dropped
    w->disconnect(this);
    w->cancel();
    if (!w->wait(kWorkerStopWaitMs))
        SPDLOG_WARN("AutoCaptionViewModel: worker still running {} ms after cancel; waiting for it to stop",
                    kWorkerStopWaitMs);
    delete w; // joins
}

void AutoCaptionViewModel::onWorkerProgress(int pct, const QString &phase) {
    progressPct_ = pct;
    progressPhase_ = phase;
    Q_EMIT progressChanged();
}

void AutoCaptionViewModel::onWorkerFinished(bool ok, const QList<jx::CaptionSegment> &segments,
                                            const QString &error) {
    SPDLOG_INFO("auto_caption.onWorkerFinished: ok={} segs={} err='{}'", ok, segments.size(), error);
    if (ok && session_) {
        dumpSegmentsToSrt(segments, session_->projectTitle());
        std::string mediaIdentifier;
        if (!clipUuid_.isEmpty())
            if (const VideoSlice *s = session_->findVideoSlice(clipUuid_.toStdString()))
                mediaIdentifier = s->mediaInfo.mediaIdentifier;
        if (!session_->commitAutoCaptionSegments(segments, clipUuid_.toStdString(), mediaIdentifier,
                                                 removeExisting_)) {
            // Nothing recognised is not a write failure: say which it was.
            fail(segments.isEmpty() ? tr("No speech detected") : tr("Failed to write captions"));
            releaseWorker();
            setState(Idle);
            return;
        }
        analytics::logEvent("caption_add", {{"source", "auto"}});
    }
    if (ok) {
        setState(Done);
        releaseWorker();
    } else {
        errorMessage_ = error;
        setState(error == QLatin1String("cancelled") ? Cancelled : Error);
        releaseWorker();
    }
    setState(Idle);
}

} // namespace jx
