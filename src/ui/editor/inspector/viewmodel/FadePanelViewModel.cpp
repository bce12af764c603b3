#include "ui/editor/inspector/viewmodel/FadePanelViewModel.h"

#include "session/EntryGuard.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "session/PlaybackController.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "utils/Log.h"

namespace jx {

FadePanelViewModel::FadePanelViewModel(EditorSession *session, ControlBarViewModel *controlBar, QObject *parent)
    : QObject(parent), session_(session), controlBar_(controlBar) {
    if (!session) {
        SPDLOG_WARN("FadePanelViewModel: constructed with null session");
        return;
    }
    connect(session, &EditorSession::clipChanged, this, [this] {
        if (kind_ == kKindVideo)
            reload();
    });
    connect(session, &EditorSession::musicChanged, this, [this] {
        if (kind_ == kKindMusic)
            reload();
    });
    connect(session, &EditorSession::playheadMsChanged, this, &FadePanelViewModel::onPlayheadMsChanged);
    connect(session, &EditorSession::projectChanged, this, &FadePanelViewModel::reset);
}

bool FadePanelViewModel::controlBarPlaying() const { return controlBar_ && controlBar_->playing(); }

void FadePanelViewModel::seek(qint64 ms) {
    if (session_ && session_->playback())
        session_->playback()->seek(ms);
}

void FadePanelViewModel::reload() {
    EffectsController *effects = session_ ? session_->effects() : nullptr;
    if (!effects || kind_ == kKindClosed) {
        fadeInSeconds_ = fadeOutSeconds_ = clipDurationSeconds_ = maxFadeSeconds_ = 0;
        assetPath_.clear();
        mediaBeginUs_ = mediaDurationUs_ = 0;
        Q_EMIT stateChanged();
        return;
    }
    const QVariantMap m = fadeOf(clipUuid_);
    fadeInSeconds_ = m.value(QStringLiteral("fadeInSec")).toDouble();
    fadeOutSeconds_ = m.value(QStringLiteral("fadeOutSec")).toDouble();
    clipDurationSeconds_ = m.value(QStringLiteral("durationSec")).toDouble();
    maxFadeSeconds_ = m.value(QStringLiteral("maxFadeSec")).toDouble();
    clipStartMs_ = m.value(QStringLiteral("startMs")).toLongLong();
    clipEndMs_ = m.value(QStringLiteral("endMs")).toLongLong();
    assetPath_ = m.value(QStringLiteral("assetPath")).toString();
    mediaBeginUs_ = m.value(QStringLiteral("mediaBeginUs")).toLongLong();
    mediaDurationUs_ = m.value(QStringLiteral("mediaDurationUs")).toLongLong();
    Q_EMIT stateChanged();
}

QVariantMap FadePanelViewModel::fadeOf(const QString &uuid) const {
    EffectsController *effects = session_->effects();
    return kind_ == kKindMusic ? effects->musicFade(uuid) : effects->sliceFade(uuid);
}

void FadePanelViewModel::writePreview(double inSeconds, double outSeconds) {
    EffectsController *effects = session_ ? session_->effects() : nullptr;
    if (!effects)
        return;
    if (kind_ == kKindMusic)
        effects->previewMusicFade(clipUuid_, inSeconds, outSeconds);
    else
        effects->previewSliceFade(clipUuid_, inSeconds, outSeconds);
}

void FadePanelViewModel::revertPreview() {
    if (!previewPending_)
        return;
    previewPending_ = false;
    writePreview(snapshotFadeInSeconds_, snapshotFadeOutSeconds_);
}

void FadePanelViewModel::reset() {
    if (kind_ == kKindClosed)
        return;
    if (controlBarPlaying())
        controlBar_->togglePlay();
    revertPreview();
    kind_ = kKindClosed;
    clipUuid_.clear();
    snapshotFadeInSeconds_ = snapshotFadeOutSeconds_ = 0;
    fadeInSeconds_ = fadeOutSeconds_ = clipDurationSeconds_ = maxFadeSeconds_ = 0;
    clipStartMs_ = clipEndMs_ = auditionStopMs_ = 0;
    assetPath_.clear();
    mediaBeginUs_ = mediaDurationUs_ = 0;
    Q_EMIT stateChanged();
}

void FadePanelViewModel::openForUuid(const QString &uuid) try {
    if (!session_ || !session_->effects())
        return;
    // Opening over an open clip first puts that clip's opening lengths back,
    // so no preview is left in a project without an undo entry.
    reset();
    if (uuid.isEmpty())
        return;
    int kind = kKindVideo;
    QVariantMap m = session_->effects()->sliceFade(uuid);
    if (m.value(QStringLiteral("durationSec")).toDouble() <= 0) {
        kind = kKindMusic;
        m = session_->effects()->musicFade(uuid);
    }
    if (m.value(QStringLiteral("durationSec")).toDouble() <= 0) {
        SPDLOG_WARN("FadePanelViewModel: openForUuid('{}') -- uuid not found", uuid.toStdString());
        return;
    }
    clipUuid_ = uuid;
    kind_ = kind;
    clipStartMs_ = m.value(QStringLiteral("startMs")).toLongLong();
    clipEndMs_ = m.value(QStringLiteral("endMs")).toLongLong();
    snapshotFadeInSeconds_ = m.value(QStringLiteral("fadeInSec")).toDouble();
    snapshotFadeOutSeconds_ = m.value(QStringLiteral("fadeOutSec")).toDouble();
    previewPending_ = false;
    if (controlBarPlaying())
        controlBar_->togglePlay();
    seek(clipStartMs_);
    reload();
    SPDLOG_INFO("FadePanelViewModel: opened uuid={} kind={} in={}s out={}s", uuid.toStdString(), kind_,
                fadeInSeconds_, fadeOutSeconds_);
} catch (...) {
    reportEntryFailure("FadePanelViewModel::openForUuid");
}

void FadePanelViewModel::preview(double inSeconds, double outSeconds) {
    writePreview(inSeconds, outSeconds);
    previewPending_ = true;
    reload();
}

void FadePanelViewModel::setFadeIn(double seconds) try {
    if (!session_ || !isOpen())
        return;
    // Slider moves: trace, so a drag does not flood the operation log.
    SPDLOG_LOGGER_TRACE(operationLogger(), "FadePanelViewModel::setFadeIn: uuid={} seconds={:.2f}",
                        clipUuid_.toStdString(), seconds);
    preview(seconds, fadeOutSeconds_);
} catch (...) {
    reportEntryFailure("FadePanelViewModel::setFadeIn");
}

void FadePanelViewModel::setFadeOut(double seconds) try {
    if (!session_ || !isOpen())
        return;
    SPDLOG_LOGGER_TRACE(operationLogger(), "FadePanelViewModel::setFadeOut: uuid={} seconds={:.2f}",
                        clipUuid_.toStdString(), seconds);
    preview(fadeInSeconds_, seconds);
} catch (...) {
    reportEntryFailure("FadePanelViewModel::setFadeOut");
}

void FadePanelViewModel::confirm() try {
    const double in = fadeInSeconds_;
    const double out = fadeOutSeconds_;
    SPDLOG_DEBUG("FadePanelViewModel: confirm uuid={} in={}s out={}s", clipUuid_.toStdString(), in, out);
    if (session_ && session_->effects() && isOpen()) {
        // Back to the opening lengths first, so the command spans open to final.
        revertPreview();
        if (kind_ == kKindMusic)
            session_->effects()->setMusicFade(clipUuid_, in, out);
        else
            session_->effects()->setSliceFade(clipUuid_, in, out);
    }
    reset();
    Q_EMIT closeRequested();
} catch (...) {
    reportEntryFailure("FadePanelViewModel::confirm");
}

void FadePanelViewModel::applyToAll() try {
    if (!session_ || !session_->effects() || !isOpen())
        return;
    const double in = fadeInSeconds_;
    const double out = fadeOutSeconds_;
    JX_OPLOG("FadePanelViewModel::applyToAll: fadeIn={:.2f} fadeOut={:.2f}", in, out);
    // Back to the opening lengths first, so the entry spans open to final.
    revertPreview();
    if (kind_ == kKindMusic)
        session_->effects()->applyFadeToAllMusicItems(in, out);
    else
        session_->effects()->applyFadeToAllVideoSlices(clipUuid_, in, out);
    reset();
    Q_EMIT closeRequested();
} catch (...) {
    reportEntryFailure("FadePanelViewModel::applyToAll");
}

void FadePanelViewModel::cancel() try {
    SPDLOG_DEBUG("FadePanelViewModel: cancel uuid={}", clipUuid_.toStdString());
    reset();
    Q_EMIT closeRequested();
} catch (...) {
    reportEntryFailure("FadePanelViewModel::cancel");
}

void FadePanelViewModel::auditionFadeIn() try {
    if (!session_ || !controlBar_ || !isOpen())
        return;
    const qint64 fadeInMs = std::llround(fadeInSeconds_ * 1000);
    auditionStopMs_ = std::min(clipEndMs_, clipStartMs_ + fadeInMs + kAuditionTailMs);
    seek(clipStartMs_);
    if (!controlBarPlaying())
        controlBar_->togglePlay();
    SPDLOG_DEBUG("FadePanelViewModel: auditionFadeIn uuid={} seek={}ms stop={}ms (fadeIn={}ms + tail={}ms)",
                 clipUuid_.toStdString(), clipStartMs_, auditionStopMs_, fadeInMs, kAuditionTailMs);
} catch (...) {
    reportEntryFailure("FadePanelViewModel::auditionFadeIn");
}

void FadePanelViewModel::auditionFadeOut() try {
    if (!session_ || !controlBar_ || !isOpen())
        return;
    const qint64 fadeOutMs = std::llround(fadeOutSeconds_ * 1000);
    const qint64 seekMs = std::max(clipStartMs_, clipEndMs_ - fadeOutMs);
    auditionStopMs_ = clipEndMs_;
    seek(seekMs);
    if (!controlBarPlaying())
        controlBar_->togglePlay();
    SPDLOG_DEBUG("FadePanelViewModel: auditionFadeOut uuid={} seek={}ms (clipEnd={}ms - fadeOut={}ms, clipStart={}ms)",
                 clipUuid_.toStdString(), seekMs, clipEndMs_, fadeOutMs, clipStartMs_);
} catch (...) {
    reportEntryFailure("FadePanelViewModel::auditionFadeOut");
}

void FadePanelViewModel::onPlayheadMsChanged() {
    if (!isOpen() || !session_ || !controlBarPlaying())
        return;
    const qint64 stop = auditionStopMs_ > 0 ? auditionStopMs_ : clipEndMs_;
    if (stop <= 0 || session_->playheadMs() < stop)
        return;
    controlBar_->togglePlay();
    seek(stop > clipStartMs_ ? stop - 1 : clipStartMs_);
}

void FadePanelViewModel::togglePlay() try {
    if (!session_ || !controlBar_ || !isOpen())
        return;
    if (!controlBarPlaying()) {
        if (session_->playheadMs() >= clipEndMs_ - 1)
            seek(clipStartMs_);
        auditionStopMs_ = clipEndMs_;
    }
    controlBar_->togglePlay();
} catch (...) {
    reportEntryFailure("FadePanelViewModel::togglePlay");
}

void FadePanelViewModel::resumeToClipEnd() try {
    if (!session_ || !controlBar_ || !isOpen() || controlBarPlaying())
        return;
    auditionStopMs_ = clipEndMs_;
    controlBar_->togglePlay();
} catch (...) {
    reportEntryFailure("FadePanelViewModel::resumeToClipEnd");
}

} // namespace jx
