#include "ui/editor/inspector/viewmodel/RecordPanelViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>

#include "project/MediaInfo.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/RecordVoiceController.h"
#include "session/TimelineDragController.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int kVoiceType = static_cast<int>(AudioType::Voice);

} // namespace

RecordPanelViewModel::RecordPanelViewModel(EditorSession *session, QObject *parent)
    : QObject(parent), session_(session) {
    if (!session) {
        SPDLOG_WARN("RecordPanelViewModel: constructed with null session");
        return;
    }
    connect(session, &EditorSession::recordStateChanged, this, &RecordPanelViewModel::stateChanged);
    connect(session, &EditorSession::playheadMsChanged, this, &RecordPanelViewModel::stateChanged);
    connect(session, &EditorSession::projectDurationMsChanged, this, &RecordPanelViewModel::stateChanged);
    connect(session, &EditorSession::musicInserted, this, &RecordPanelViewModel::onMusicTrackMutated);
    connect(session, &EditorSession::musicRemoved, this, &RecordPanelViewModel::onMusicTrackMutated);
    connect(session, &EditorSession::musicChanged, this, &RecordPanelViewModel::onMusicTrackMutated);
    // The lock shows on the takes.
    connect(session, &EditorSession::clipLockChanged, this, &RecordPanelViewModel::onMusicTrackMutated);
    connect(session, &EditorSession::clipInserted, this, &RecordPanelViewModel::bumpMainTrackRevision);
    connect(session, &EditorSession::clipRemoved, this, &RecordPanelViewModel::bumpMainTrackRevision);
    connect(session, &EditorSession::clipChanged, this, &RecordPanelViewModel::bumpMainTrackRevision);
    connect(session, &EditorSession::projectChanged, this, &RecordPanelViewModel::bumpMainTrackRevision);
    connect(session, &EditorSession::videoTracksChanged, this, &RecordPanelViewModel::bumpMainTrackRevision);
    connect(session, &EditorSession::pendingAssetHashChanged, this, &RecordPanelViewModel::bumpMainTrackRevision);
}

// --- Mirrored state --------------------------------------------------------------

bool RecordPanelViewModel::isOpen() const { return session_ && session_->recordPanelOpen(); }
int RecordPanelViewModel::state() const { return session_ ? session_->recordState() : 0; }
int RecordPanelViewModel::countdownSeconds() const { return session_ ? session_->recordCountdownSeconds() : 0; }
QString RecordPanelViewModel::editClipUuid() const { return session_ ? session_->recordEditClipId() : QString(); }
bool RecordPanelViewModel::canStartRecord() const { return session_ && session_->canStartRecord(); }

QString RecordPanelViewModel::formatTimecode(qint64 ms) {
    const qint64 rounded = (std::max<qint64>(ms, 0) + 5) / 10 * 10;
    const qint64 seconds = rounded / 1000;
    return QStringLiteral("%1:%2.%3")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg((rounded % 1000) / 10, 2, 10, QLatin1Char('0'));
}

QString RecordPanelViewModel::timecodeText() const {
    if (!session_)
        return {};
    return QStringLiteral("%1 / %2").arg(formatTimecode(session_->playheadMs()), formatTimecode(session_->durationMs()));
}

void RecordPanelViewModel::setViewportStartUs(qlonglong us) try {
    if (us == viewportStartUs_)
        return;
    viewportStartUs_ = us;
    Q_EMIT viewportChanged();
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::setViewportStartUs");
}

void RecordPanelViewModel::setViewportDurationUs(qlonglong us) try {
    if (us == viewportDurationUs_)
        return;
    viewportDurationUs_ = us;
    Q_EMIT viewportChanged();
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::setViewportDurationUs");
}

// --- Lists -----------------------------------------------------------------------

QVariantList RecordPanelViewModel::voiceClips() const try {
    QVariantList out;
    if (!session_ || !session_->hasProject())
        return out;
    const auto &tracks = session_->project().page().audioTracks;
    if (tracks.empty())
        return out;
    // The first audio track is where the recording controller puts its takes.
    const ClipEditController *edit = session_->clipEdit();
    for (const MusicItem &m : tracks.front().items) {
        if (m.mType != kVoiceType)
            continue;
        const QString uuid = QString::fromStdString(m.uuid);
        out.push_back(QVariantMap{
            {QStringLiteral("uuid"), uuid},
            {QStringLiteral("startUs"), qlonglong{m.startTimeUs}},
            {QStringLiteral("durationUs"), qlonglong{m.sliceDurationUs}},
            {QStringLiteral("volume"), m.volume},
            {QStringLiteral("locked"), edit && edit->isClipLocked(uuid)},
            {QStringLiteral("path"), QString::fromStdString(m.path)},
            {QStringLiteral("mediaBeginUs"), qlonglong{m.beginUs}},
        });
    }
    return out;
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::voiceClips");
    return {};
}

QVariantList RecordPanelViewModel::mainTrackThumbClips() const try {
    QVariantList out;
    if (!session_ || !session_->hasProject())
        return out;
    const auto &tracks = session_->project().page().videoTracks;
    if (tracks.empty())
        return out;
    for (const VideoSlice &s : tracks.front().items) {
        const int type = s.mediaInfo.type;
        QVariantMap row{
            {QStringLiteral("startTimeUs"), qlonglong{s.startTimeUs}},
            {QStringLiteral("durationUs"), qlonglong{s.displayDurationUs}},
        };
        if (type == kMediaTypeBlank || type == kMediaTypeMosaic || type == kMediaTypeMagnifier) {
            row.insert(QStringLiteral("isPhoto"), false);
            row.insert(QStringLiteral("isBlank"), type == kMediaTypeBlank);
            row.insert(QStringLiteral("isMosaic"), type == kMediaTypeMosaic);
            row.insert(QStringLiteral("isMagnifier"), type == kMediaTypeMagnifier);
            row.insert(QStringLiteral("assetHash"), QString());
            row.insert(QStringLiteral("thumbPath"), QString());
            row.insert(QStringLiteral("mediaBeginUs"), qlonglong{0});
            row.insert(QStringLiteral("mediaEndUs"), qlonglong{0});
            out.push_back(row);
            continue;
        }
        const bool photo = type == kMediaTypePhoto;
        QString hash;
        if (!photo) {
            // An import still in flight names its asset by the pending hash.
            hash = session_->pendingAssetHash(QString::fromStdString(s.uuid));
            if (hash.isEmpty())
                hash = session_->assetHashFromImagePath(QString::fromStdString(s.mediaInfo.imagePath));
        }
        row.insert(QStringLiteral("isPhoto"), photo);
        row.insert(QStringLiteral("assetHash"), hash);
        row.insert(QStringLiteral("thumbPath"), photo ? QString::fromStdString(s.mediaInfo.imagePreviewPath) : QString());
        row.insert(QStringLiteral("mediaBeginUs"), qlonglong{s.beginUs});
        // An unset range (begin not below end) spans the whole media.
        row.insert(QStringLiteral("mediaEndUs"), qlonglong{s.beginUs < s.endUs ? s.endUs : s.mediaInfo.durationUs});
        out.push_back(row);
    }
    return out;
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::mainTrackThumbClips");
    return {};
}

qlonglong RecordPanelViewModel::mainTrackEndUs() const try { return session_ ? session_->mainTrackEndUs() : 0; } catch (...) {
    reportEntryFailure("RecordPanelViewModel::mainTrackEndUs");
    return {};
}

qlonglong RecordPanelViewModel::voiceTrackEndUs() const try {
    qlonglong end = 0;
    for (const QVariant &v : voiceClips()) {
        const QVariantMap m = v.toMap();
        end = std::max(end, m.value(QStringLiteral("startUs")).toLongLong() +
                                m.value(QStringLiteral("durationUs")).toLongLong());
    }
    return end;
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::voiceTrackEndUs");
    return {};
}

qlonglong RecordPanelViewModel::allTracksEndUs() const try { return session_ ? session_->allTracksEndUs() : 0; } catch (...) {
    reportEntryFailure("RecordPanelViewModel::allTracksEndUs");
    return {};
}

qlonglong RecordPanelViewModel::recordStartUs() const try { return voice() ? voice()->pendingStartUs() : 0; } catch (...) {
    reportEntryFailure("RecordPanelViewModel::recordStartUs");
    return {};
}

float RecordPanelViewModel::currentRecordLevel() const try {
    return voice() ? static_cast<float>(voice()->inputLevel()) : 0.0f;
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::currentRecordLevel");
    return {};
}

// --- Commands --------------------------------------------------------------------

RecordVoiceController *RecordPanelViewModel::voice() const {
    return session_ ? session_->recordVoice() : nullptr;
}

void RecordPanelViewModel::togglePanel() try {
    if (RecordVoiceController *v = voice())
        v->togglePanel();
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::togglePanel");
}
void RecordPanelViewModel::requestStart() try {
    if (RecordVoiceController *v = voice())
        v->requestStart();
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::requestStart");
}
void RecordPanelViewModel::requestStop() try {
    if (RecordVoiceController *v = voice())
        v->requestStop();
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::requestStop");
}
void RecordPanelViewModel::requestCancel() try {
    if (RecordVoiceController *v = voice())
        v->requestCancel();
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::requestCancel");
}
void RecordPanelViewModel::requestApply() try {
    if (RecordVoiceController *v = voice())
        v->requestApply();
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::requestApply");
}
void RecordPanelViewModel::requestCancelOrClosePanel() try {
    if (RecordVoiceController *v = voice())
        v->requestCancelOrClosePanel();
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::requestCancelOrClosePanel");
}
void RecordPanelViewModel::deleteEditClip(const QString &clipUuid) try {
    if (RecordVoiceController *v = voice())
        v->deleteEditClip(clipUuid);
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::deleteEditClip");
}

void RecordPanelViewModel::beginTrim(const QString &clipUuid) try {
    if (session_ && session_->drag())
        session_->drag()->beginTrim(clipUuid);
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::beginTrim");
}

void RecordPanelViewModel::trimSliceLeft(qlonglong dxMs, double pxPerMs) try {
    if (session_ && session_->drag())
        session_->drag()->trimSliceLeft(dxMs, pxPerMs);
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::trimSliceLeft");
}

void RecordPanelViewModel::trimSliceRight(qlonglong dxMs, double pxPerMs) try {
    if (session_ && session_->drag())
        session_->drag()->trimSliceRight(dxMs, pxPerMs);
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::trimSliceRight");
}

void RecordPanelViewModel::endTrim(bool snapPlayheadIntoClip, bool wasLeftHandle) try {
    if (session_ && session_->drag())
        session_->drag()->endTrim(snapPlayheadIntoClip, wasLeftHandle);
} catch (...) {
    reportEntryFailure("RecordPanelViewModel::endTrim");
}

// --- Revisions -------------------------------------------------------------------

void RecordPanelViewModel::onMusicTrackMutated() {
    ++voiceClipsRevision_;
    SPDLOG_DEBUG("RecordPanelViewModel::onMusicTrackMutated: this={} newRevision={} voiceClipsCountAfter={}",
                static_cast<const void *>(this), voiceClipsRevision_, voiceClips().size());
    Q_EMIT voiceClipsRevisionChanged();
    Q_EMIT stateChanged();
}

void RecordPanelViewModel::bumpMainTrackRevision() {
    ++mainTrackRevision_;
    Q_EMIT mainTrackRevisionChanged();
}

} // namespace jx
