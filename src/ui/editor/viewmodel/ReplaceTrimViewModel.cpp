#include "ui/editor/viewmodel/ReplaceTrimViewModel.h"

#include "session/EntryGuard.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "project/AssetImport.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/PlaybackController.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "utils/Log.h"
#include "utils/WorkerThread.h"

namespace jx {
namespace {

// The name an imported copy of the file is stored under, without its
// extension: the key of the file's filmstrip atlas.
QString contentHashOf(const QString &path) {
    const std::string stored = contentHashFileName(std::filesystem::u8path(path.toStdString()));
    return QFileInfo(QString::fromStdString(stored)).completeBaseName();
}

} // namespace

ReplaceTrimViewModel::ReplaceTrimViewModel(EditorSession *session, ControlBarViewModel *controlBar, QObject *parent,
                                           PanelTimerFactory timers)
    : QObject(parent), session_(session), controlBar_(controlBar), hasher_(contentHashOf) {
    if (!session)
        SPDLOG_WARN("ReplaceTrimViewModel: constructed with null session");
    if (!timers)
        timers = makeQtPanelTimer;
    loopTimer_ = timers();
    scrollSettleTimer_ = timers();
    prepareWatchdog_ = timers();
    loopTimer_->setCallback([this] { onLoopTimer(); });
    scrollSettleTimer_->setCallback([this] { onScrollSettled(); });
    prepareWatchdog_->setCallback([this] { onPrepareTimeout(); });
    connect(&hashWatcher_, &QFutureWatcher<QString>::finished, this, &ReplaceTrimViewModel::onHashProbeFinished);
    if (controlBar)
        connect(controlBar, &ControlBarViewModel::playheadMsChanged, this,
                &ReplaceTrimViewModel::onPlayheadMsChanged);
}

// The hash job is neither cancelled nor waited for: it touches nothing of
// this object and its watcher goes with it.
ReplaceTrimViewModel::~ReplaceTrimViewModel() = default;

void ReplaceTrimViewModel::setContentHasher(ContentHasher hasher) {
    hasher_ = hasher ? std::move(hasher) : ContentHasher(contentHashOf);
}

// --- Deciding ------------------------------------------------------------------------

ReplaceTrimViewModel::ClipWindow ReplaceTrimViewModel::clipWindow(const QString &clipUuid) const {
    const QVariantMap info = session_->sliceTrimInfo(clipUuid);
    ClipWindow w;
    w.sourceUs = info.value(QStringLiteral("endUs")).toLongLong() - info.value(QStringLiteral("beginUs")).toLongLong();
    w.isPhoto = info.value(QStringLiteral("isPhoto")).toBool();
    return w;
}

ReplaceTrimViewModel::Probe ReplaceTrimViewModel::probe(const QString &assetPath) const {
    Probe p;
    if (ClipEditController *edit = session_->clipEdit()) {
        const ClipEditController::ReplacementProbe r = edit->probeReplacementAsset(assetPath);
        p.ok = r.ok;
        p.isPhoto = r.isPhoto;
        p.durationUs = r.durationUs;
    }
    return p;
}

bool ReplaceTrimViewModel::requestReplace(const QString &clipUuid, const QString &assetPath) try {
    if (!session_ || clipUuid.isEmpty() || assetPath.isEmpty()) {
        SPDLOG_WARN("replaceTrim: requestReplace ignored (uuid='{}' path='{}')", clipUuid.toStdString(),
                    assetPath.toStdString());
        return false;
    }
    JX_OPLOG("ReplaceTrimViewModel::requestReplace: uuid={} path='{}'", clipUuid.toStdString(),
             assetPath.toStdString());
    const ClipWindow clip = clipWindow(clipUuid);
    if (clip.sourceUs <= 0) {
        SPDLOG_WARN("replaceTrim: clip '{}' has no usable source window, committing inline", clipUuid.toStdString());
        commit(clipUuid, assetPath, 0, 0);
        return false;
    }
    const Probe p = probe(assetPath);
    if (!p.ok) {
        // The clip-edit controller reports the failure and refuses what it
        // cannot use.
        commit(clipUuid, assetPath, 0, 0);
        return false;
    }
    if (!clip.isPhoto && !p.isPhoto && p.durationUs < clip.sourceUs) {
        SPDLOG_INFO("replaceTrim: rejecting '{}' for uuid={:.8} -- candidate is {}us, shorter than the clip's {}us "
                    "source window",
                    assetPath.toStdString(), clipUuid.toStdString(), p.durationUs, clip.sourceUs);
        Q_EMIT replaceRejectedTooShort();
        return false;
    }
    if (p.isPhoto) {
        commit(clipUuid, assetPath, 0, 0);
        return false;
    }

    // A window still open for an earlier request is closed first: its
    // audition would otherwise keep playing behind the new preparation.
    if (isOpen_)
        closeWindow();
    resetState();
    preparing_ = true;
    clipUuid_ = clipUuid;
    assetPath_ = assetPath;
    assetDurationUs_ = p.durationUs;
    selectionDurationUs_ = std::min(p.durationUs, clip.sourceUs);
    SPDLOG_INFO("replaceTrim: preparing for uuid={:.8} assetDurUs={} targetSourceUs={}", clipUuid.toStdString(),
                assetDurationUs_, selectionDurationUs_);
    if (controlBar_ && controlBar_->playing())
        controlBar_->togglePlay();
    Q_EMIT preparingChanged();
    Q_EMIT stateChanged();
    Q_EMIT workingChanged();
    startAssetHashProbe(assetPath);
    prepareWatchdog_->start(kPrepareTimeoutMs);
    return true;
} catch (...) {
    reportEntryFailure("ReplaceTrimViewModel::requestReplace");
    return {};
}

bool ReplaceTrimViewModel::notifyReplaceRejectedIfTooShort(const QString &clipUuid, const QString &assetPath) try {
    if (!session_ || clipUuid.isEmpty() || assetPath.isEmpty())
        return false;
    const ClipWindow clip = clipWindow(clipUuid);
    if (clip.sourceUs < 1)
        return false;
    const Probe p = probe(assetPath);
    if (!p.ok || clip.isPhoto || p.isPhoto || p.durationUs >= clip.sourceUs)
        return false;
    Q_EMIT replaceRejectedTooShort();
    return true;
} catch (...) {
    reportEntryFailure("ReplaceTrimViewModel::notifyReplaceRejectedIfTooShort");
    return {};
}

// --- Preparing -----------------------------------------------------------------------

void ReplaceTrimViewModel::startAssetHashProbe(const QString &path) {
    // Re-pointing the watcher drops an earlier request's future: its result
    // is never delivered.
    hashWatcher_.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [hasher = hasher_, path] {
        // Exceptions stop at the job: an empty hash opens the window with a
        // blank filmstrip.
        const auto hash = [&] { return hasher(path); };
        return guardedCall("replaceTrim hashing", hash, QString());
    }));
}

void ReplaceTrimViewModel::onHashProbeFinished() {
    if (!preparing_)
        return; // cancelled or replaced meanwhile
    assetHash_ = hashWatcher_.result();
    if (assetHash_.isEmpty()) {
        SPDLOG_WARN("replaceTrim: content hash came back empty, filmstrip stays blank");
        openDialog();
        return;
    }
    if (!session_) {
        openDialog();
        return;
    }
    session_->ensureAtlasBuilt(assetHash_, assetPath_, 0);
    connectAtlasWatch();
    auto *registry = qobject_cast<ThumbnailAtlasRegistry *>(session_->atlasRegistryObject());
    if (registry && registry->isReady(assetHash_))
        openDialog();
}

void ReplaceTrimViewModel::connectAtlasWatch() {
    disconnectAtlasWatch();
    auto *registry = session_ ? qobject_cast<ThumbnailAtlasRegistry *>(session_->atlasRegistryObject()) : nullptr;
    if (!registry)
        return;
    atlasReadyConnection_ = connect(registry, &ThumbnailAtlasRegistry::atlasReady, this, [this](QString hash) {
        if (preparing_ && hash == assetHash_)
            openDialog();
    });
    atlasBrokenConnection_ = connect(registry, &ThumbnailAtlasRegistry::atlasBroken, this, [this](QString hash) {
        if (!preparing_ || hash != assetHash_)
            return;
        SPDLOG_WARN("replaceTrim: filmstrip atlas build failed for hash='{}'; opening the dialog with a blank strip",
                    hash.toStdString());
        openDialog();
    });
}

void ReplaceTrimViewModel::disconnectAtlasWatch() {
    if (atlasReadyConnection_)
        disconnect(atlasReadyConnection_);
    if (atlasBrokenConnection_)
        disconnect(atlasBrokenConnection_);
    atlasReadyConnection_ = {};
    atlasBrokenConnection_ = {};
}

void ReplaceTrimViewModel::onPrepareTimeout() {
    if (!preparing_)
        return;
    SPDLOG_WARN("replaceTrim: filmstrip atlas still not ready after {}ms (hash='{}'); opening the dialog anyway",
                kPrepareTimeoutMs, assetHash_.toStdString());
    openDialog();
}

void ReplaceTrimViewModel::cancelPreparing() try {
    if (!preparing_)
        return;
    SPDLOG_INFO("replaceTrim: preparing cancelled for uuid={:.8}", clipUuid_.toStdString());
    // The hash job keeps running; its result is dropped on arrival.
    resetState();
    Q_EMIT preparingChanged();
    Q_EMIT stateChanged();
    Q_EMIT workingChanged();
} catch (...) {
    reportEntryFailure("ReplaceTrimViewModel::cancelPreparing");
}

// --- The open window -------------------------------------------------------------------

void ReplaceTrimViewModel::openDialog() {
    if (!preparing_)
        return; // the window opens once, whichever event comes first
    prepareWatchdog_->stop();
    disconnectAtlasWatch();
    isOpen_ = true;
    preparing_ = false;
    SPDLOG_INFO("replaceTrim: opening for uuid={:.8} hash='{}'", clipUuid_.toStdString(), assetHash_.toStdString());
    Q_EMIT preparingChanged();
    Q_EMIT stateChanged();
    Q_EMIT workingChanged();
    // Without the candidate in the preview the window stays open but does
    // not play: the transport would otherwise play and seek the timeline.
    playing_ = startForeignPreview();
    if (playing_)
        playFromInPoint();
    Q_EMIT playbackChanged();
    nudgePreview();
}

bool ReplaceTrimViewModel::startForeignPreview() {
    if (!session_ || !session_->playback())
        return false;
    if (!session_->playback()->startForeignPreview(assetPath_, kForeignVideoAssetType, assetDurationUs_ / 1000)) {
        SPDLOG_WARN("replaceTrim: startForeignPreview failed for '{}'", assetPath_.toStdString());
        return false;
    }
    return true;
}

// The control bar drives the candidate only while the foreign preview runs;
// otherwise it is the timeline's transport.
bool ReplaceTrimViewModel::auditionAvailable() const {
    return controlBar_ && session_ && session_->foreignPreviewActive();
}

void ReplaceTrimViewModel::playFromInPoint() {
    if (!auditionAvailable())
        return;
    controlBar_->seekToDisplayedMs(inPointUs_ / 1000);
    if (!controlBar_->playing())
        controlBar_->togglePlay();
    // A fallback: the playhead signal normally restarts the loop first.
    loopTimer_->start(static_cast<int>(selectionDurationUs_ * 2 / 1000));
}

void ReplaceTrimViewModel::nudgePreview() {
    if (session_ && session_->playback() && !assetPath_.isEmpty())
        session_->playback()->nudgePreviewOnNextFrame(assetPath_);
}

void ReplaceTrimViewModel::onPlayheadMsChanged() {
    if (!isOpen_ || !auditionAvailable())
        return;
    const int64_t p =
        std::clamp<int64_t>(controlBar_->playheadMs() * 1000 - inPointUs_, 0, std::max<int64_t>(0, selectionDurationUs_));
    if (p == playheadInSelectionUs_)
        return;
    playheadInSelectionUs_ = p;
    Q_EMIT playbackChanged();
    if (playing_ && p >= selectionDurationUs_)
        playFromInPoint();
}

void ReplaceTrimViewModel::onLoopTimer() {
    if (isOpen_ && playing_)
        playFromInPoint();
}

void ReplaceTrimViewModel::scrollToIn(double seconds) try {
    if (!isOpen_)
        return;
    const auto t = static_cast<int64_t>(seconds * 1'000'000.0 + 0.5);
    int64_t e = 0;
    int64_t d = 0;
    if (assetDurationUs_ >= 1 && selectionDurationUs_ > 0) {
        e = std::min(assetDurationUs_, selectionDurationUs_);
        d = std::clamp<int64_t>(t, 0, assetDurationUs_ - e);
    }
    if (e <= 0 || d == inPointUs_)
        return;
    inPointUs_ = d;
    SPDLOG_TRACE("replaceTrim: in point -> {}us", inPointUs_);
    Q_EMIT workingChanged();
    // The audition is re-seeked once scrolling pauses.
    scrollSettleTimer_->start(kScrollSettleMs);
} catch (...) {
    reportEntryFailure("ReplaceTrimViewModel::scrollToIn");
}

void ReplaceTrimViewModel::onScrollSettled() {
    if (!isOpen_ || !auditionAvailable())
        return;
    if (playing_) {
        playFromInPoint();
        return;
    }
    controlBar_->seekToDisplayedMs(inPointUs_ / 1000);
    nudgePreview();
}

void ReplaceTrimViewModel::togglePlay() try {
    if (!isOpen_ || !auditionAvailable())
        return;
    if (playing_) {
        controlBar_->togglePlay();
        loopTimer_->stop();
        playing_ = false;
    } else {
        // Playing always resumes at the in point, not where it paused.
        playing_ = true;
        playFromInPoint();
    }
    Q_EMIT playbackChanged();
} catch (...) {
    reportEntryFailure("ReplaceTrimViewModel::togglePlay");
}

void ReplaceTrimViewModel::stopAuditionPlayback() {
    loopTimer_->stop();
    scrollSettleTimer_->stop();
    if (playing_ && auditionAvailable())
        controlBar_->togglePlay();
    playing_ = false;
    if (session_ && session_->playback())
        session_->playback()->stopForeignPreview();
    Q_EMIT playbackChanged();
}

void ReplaceTrimViewModel::confirm() try {
    if (!isOpen_)
        return;
    const QString uuid = clipUuid_;
    const QString path = assetPath_;
    const int64_t in = inPointUs_;
    const int64_t length = selectionDurationUs_;
    JX_OPLOG("ReplaceTrimViewModel::confirm: uuid={} path='{}' inUs={} lenUs={}", uuid.toStdString(),
             path.toStdString(), in, length);
    // commit closes the window (and stops the audition) before replacing.
    commit(uuid, path, in, length);
} catch (...) {
    reportEntryFailure("ReplaceTrimViewModel::confirm");
}

void ReplaceTrimViewModel::cancel() try {
    if (!isOpen_)
        return;
    SPDLOG_INFO("replaceTrim: cancelled for uuid={:.8}", clipUuid_.toStdString());
    closeWindow();
} catch (...) {
    reportEntryFailure("ReplaceTrimViewModel::cancel");
}

// --- Ending ----------------------------------------------------------------------------

bool ReplaceTrimViewModel::commit(const QString &clipUuid, const QString &assetPath, qint64 sourceInUs,
                                  qint64 sourceLenUs) {
    if (isOpen_)
        closeWindow();
    if (!session_ || !session_->clipEdit())
        return false;
    // One undo entry; a length below 1 keeps the clip's own length from the in point.
    const bool ok = session_->clipEdit()->replaceClip(clipUuid, assetPath, sourceInUs, sourceLenUs);
    if (ok)
        SPDLOG_INFO("replaceTrim: replaced uuid={:.8} inUs={} lenUs={}", clipUuid.toStdString(), sourceInUs,
                    sourceLenUs);
    else
        SPDLOG_ERROR("replaceTrim: replaceClip failed for uuid={:.8} path='{}' inUs={} lenUs={}",
                     clipUuid.toStdString(), assetPath.toStdString(), sourceInUs, sourceLenUs);
    return ok;
}

void ReplaceTrimViewModel::closeWindow() {
    stopAuditionPlayback();
    resetState();
    Q_EMIT stateChanged();
    Q_EMIT workingChanged();
    Q_EMIT closeRequested();
}

void ReplaceTrimViewModel::resetState() {
    prepareWatchdog_->stop();
    disconnectAtlasWatch();
    isOpen_ = false;
    preparing_ = false;
    clipUuid_.clear();
    assetPath_.clear();
    assetHash_.clear();
    assetDurationUs_ = 0;
    selectionDurationUs_ = 0;
    inPointUs_ = 0;
    playheadInSelectionUs_ = 0;
}

} // namespace jx
