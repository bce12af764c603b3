// The pointer side of the timeline view model that is no drag: scrubbing
// coalesced into seeks, the click model of clip selection, clip time ranges
// and the junction queries behind the main-track edge handles.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>
#include <utility>

#include "TimelinePlaybackPort.h"
#include "TimelineViewModel.h"
#include "project/DateTexts.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {
namespace {

const VideoTrack *mainTrack(const QPointer<EditorSession> &session) {
    if (!session || !session->hasProject())
        return nullptr;
    const PageState &page = session->project().page();
    return page.videoTracks.empty() ? nullptr : &page.videoTracks.front();
}

// The first main-track slice (any media type) covering t, empty for none.
std::string mainTrackSliceUuidAt(const VideoTrack *main, int64_t tUs) {
    if (main)
        for (const VideoSlice &s : main->items)
            if (s.startTimeUs <= tUs && tUs < s.startTimeUs + s.displayDurationUs)
                return s.uuid;
    return {};
}

// Icon positions of the transition lookup.
constexpr int kJunction = 0;
constexpr int kHead = 1;
constexpr int kTail = 2;

} // namespace

// --- Transport ------------------------------------------------------------------------------

qlonglong TimelineViewModel::clampToDuration(qlonglong ms) const {
    const qlonglong duration = session_ ? session_->durationMs() : 0;
    if (duration > 0)
        ms = std::min(ms, duration - 1);
    return std::max<qlonglong>(ms, 0);
}

void TimelineViewModel::transportPause() {
    if (playback_) {
        playback_->pause();
        return;
    }
    if (session_ && session_->playing())
        session_->setPlaying(false);
}

void TimelineViewModel::transportSeek(qlonglong ms) {
    if (playback_) {
        playback_->seek(ms);
        return;
    }
    if (!session_)
        return;
    const qlonglong clamped = clampToDuration(ms);
    session_->setPlayheadUs(clamped * 1000);
    Q_EMIT session_->seekCompleted(clamped);
}

void TimelineViewModel::transportDisplay(qlonglong ms) {
    if (playback_) {
        playback_->setDisplayPositionMs(ms);
        return;
    }
    if (session_)
        session_->setPlayheadUs(clampToDuration(ms) * 1000);
}

void TimelineViewModel::transportInteractiveScrub(bool on) {
    if (playback_)
        playback_->setInteractiveScrub(on);
    else
        SPDLOG_TRACE("[VM] interactive scrub {} (no proxy controller)", on);
}

// --- Scrub ------------------------------------------------------------------------------------

void TimelineViewModel::beginScrub() try {
    if (!session_)
        return;
    scrubSettle_.stop();
    SPDLOG_TRACE("[VM.beginScrub] playheadMs={} pending={} lastIssued={}", session_->playheadMs(), pendingScrubMs_,
                 lastIssuedScrubMs_);
    if (scrubbing_)
        return;
    scrubbing_ = true;
    transportPause();
    transportInteractiveScrub(true);
} catch (...) {
    reportEntryFailure("TimelineViewModel::beginScrub");
}

void TimelineViewModel::scrubTo(qlonglong ms) try {
    if (!session_)
        return;
    const qlonglong duration = session_->durationMs();
    const qlonglong t = ms > duration ? duration : std::max<qlonglong>(ms, 0);
    SPDLOG_TRACE("[VM.scrubTo] ms={} pending={} lastIssued={} inFlight={}", t, pendingScrubMs_, lastIssuedScrubMs_,
                 scrubInFlight_);
    transportDisplay(t);
    pendingScrubMs_ = t;
    issuePendingScrubSeek();
} catch (...) {
    reportEntryFailure("TimelineViewModel::scrubTo");
}

void TimelineViewModel::issuePendingScrubSeek() {
    if (!session_ || scrubInFlight_ || pendingScrubMs_ < 0 || pendingScrubMs_ == lastIssuedScrubMs_)
        return;
    const qlonglong step = pendingScrubMs_ - lastIssuedScrubMs_;
    if (step >= 1 && step <= 999) {
        const VideoTrack *main = mainTrack(session_);
        if (mainTrackSliceUuidAt(main, lastIssuedScrubMs_ * 1000) ==
            mainTrackSliceUuidAt(main, pendingScrubMs_ * 1000))
            return;
    }
    lastIssuedScrubMs_ = pendingScrubMs_;
    scrubInFlight_ = true;
    transportSeek(lastIssuedScrubMs_);
}

void TimelineViewModel::onSessionSeekCompleted(qlonglong ms) {
    SPDLOG_TRACE("[VM] seekCompleted actualMs={} lastIssued={} pending={}", ms, lastIssuedScrubMs_, pendingScrubMs_);
    scrubInFlight_ = false;
    issuePendingScrubSeek();
}

void TimelineViewModel::endScrub() try {
    if (!session_)
        return;
    SPDLOG_TRACE("[VM.endScrub] pending={} lastIssued={} inFlight={}", pendingScrubMs_, lastIssuedScrubMs_,
                 scrubInFlight_);
    if (scrubbing_)
        scrubSettle_.start(kScrubSettleMs);
} catch (...) {
    reportEntryFailure("TimelineViewModel::endScrub");
}

void TimelineViewModel::settleScrub() {
    if (!session_)
        return;
    scrubbing_ = false;
    transportInteractiveScrub(false);
    SPDLOG_INFO("[VM.endScrub.settle] pending={} lastIssued={} inFlight={} playing={}", pendingScrubMs_,
                lastIssuedScrubMs_, scrubInFlight_, session_->playing());
    if (pendingScrubMs_ < 0)
        return;
    // The position is this gesture's: a later gesture that scrubs nowhere
    // must not seek back to it (the playhead may have moved on since).
    const qlonglong target = std::exchange(pendingScrubMs_, -1);
    if (session_->playing()) {
        SPDLOG_TRACE("[VM.endScrub.settle] skipping seek -- already playing pending={} lastIssued={}", target,
                     lastIssuedScrubMs_);
        lastIssuedScrubMs_ = target;
        return;
    }
    // The final seek lands even behind a seek still in flight, so the
    // pipelines end on the position the user let go at.
    lastIssuedScrubMs_ = target;
    scrubInFlight_ = true;
    transportSeek(lastIssuedScrubMs_);
}

// --- Selection ----------------------------------------------------------------------------------

bool TimelineViewModel::isMainTrackMediaSlice(const QString &id) const {
    if (!session_)
        return false;
    const int kind = session_->kindOfClip(id);
    return (kind == 1 || kind == 2) && !session_->sliceOnPipTrack(id);
}

void TimelineViewModel::selectClipAt(const QString &id, double clickMs) try {
    SPDLOG_TRACE("selectClipAt id={} clickMs={}", id.toStdString(), clickMs);
    if (!session_)
        return;
    if (id.isEmpty()) {
        session_->onEmptyAreaClicked();
        setExpandedTrack(QString());
        return;
    }
    const bool playing = session_->playing();
    const bool underPlayheadWhilePlaying = playing && occupyingSet_.contains(id);
    if (playing)
        transportPause();
    setExpandedTrack(foldableTrackUuidForClip(id));
    const QString trim = session_->trimClipId();
    const QString selected = session_->selectedClipId();
    const bool secondClick = id == selected && trim != id;
    const bool clicked = std::isfinite(clickMs) && clickMs >= 0;
    bool seek = false;
    if (id == trim) {
        seek = clicked && !underPlayheadWhilePlaying;
    } else if (session_->kindOfClip(id) == 0 || isMainTrackMediaSlice(id)) {
        session_->setSelectedClipIdFromUserClick(id);
        if (secondClick || occupyingSet_.contains(id))
            session_->setTrimClipId(id);
        seek = clicked && !underPlayheadWhilePlaying && !secondClick;
    } else {
        session_->setSelectedClipIdFromUserClick(id);
        session_->setTrimClipId(id);
        seek = clicked && !underPlayheadWhilePlaying;
    }
    if (!seek)
        return;
    qlonglong target = static_cast<qlonglong>(std::trunc(clickMs));
    const qlonglong duration = session_->durationMs();
    if (duration > 0 && duration < target)
        target = duration;
    target = std::max<qlonglong>(target, 0);
    if (target != session_->playheadMs())
        Q_EMIT clickSeekArmed();
    transportSeek(target);
} catch (...) {
    reportEntryFailure("TimelineViewModel::selectClipAt");
}

void TimelineViewModel::clearSelection() try {
    if (!session_)
        return;
    session_->onEmptyAreaClicked();
    setExpandedTrack(QString());
} catch (...) {
    reportEntryFailure("TimelineViewModel::clearSelection");
}

QVariantMap TimelineViewModel::clipTimeRangeMs(const QString &clipId) const try {
    if (!session_ || clipId.isEmpty() || !session_->hasProject())
        return {};
    const std::string uuid = clipId.toStdString();
    int64_t start = 0, length = 0;
    if (const VideoSlice *s = session_->findVideoSlice(uuid)) {
        start = s->startTimeUs;
        length = s->displayDurationUs;
    } else if (const SubtitleItem *t = session_->findSubtitleItem(uuid)) {
        start = t->startTimeUs;
        length = t->endTimeUs - t->startTimeUs;
    } else if (const MusicItem *m = session_->findMusicItem(uuid)) {
        start = m->startTimeUs;
        length = m->sliceDurationUs;
    } else {
        return {};
    }
    return {{QStringLiteral("startMs"), start / 1000.0},
            {QStringLiteral("durationMs"), std::max<int64_t>(length, 0) / 1000.0}};
} catch (...) {
    reportEntryFailure("TimelineViewModel::clipTimeRangeMs");
    return {};
}

// --- Main-track junctions --------------------------------------------------------------------------

int TimelineViewModel::mainTrackSliceIndex(const QString &uuid) const {
    const VideoTrack *main = mainTrack(session_);
    if (!main || uuid.isEmpty())
        return -1;
    const std::string u = uuid.toStdString();
    for (size_t i = 0; i < main->items.size(); ++i)
        if (main->items[i].uuid == u)
            return static_cast<int>(i);
    return -1;
}

bool TimelineViewModel::hasLeftNeighborMain(const QString &uuid) const try { return mainTrackSliceIndex(uuid) > 0; } catch (...) {
    reportEntryFailure("TimelineViewModel::hasLeftNeighborMain");
    return {};
}

bool TimelineViewModel::hasRightNeighborMain(const QString &uuid) const try {
    const int i = mainTrackSliceIndex(uuid);
    return i >= 0 && static_cast<size_t>(i) + 1 < mainTrack(session_)->items.size();
} catch (...) {
    reportEntryFailure("TimelineViewModel::hasRightNeighborMain");
    return {};
}

bool TimelineViewModel::isFirstMainTrackSlice(const QString &clipId) const try {
    const VideoTrack *main = mainTrack(session_);
    return main && !clipId.isEmpty() && !main->items.empty() && main->items.front().uuid == clipId.toStdString();
} catch (...) {
    reportEntryFailure("TimelineViewModel::isFirstMainTrackSlice");
    return {};
}

bool TimelineViewModel::isLastMainTrackSlice(const QString &clipId) const try {
    const VideoTrack *main = mainTrack(session_);
    return main && !clipId.isEmpty() && !main->items.empty() && main->items.back().uuid == clipId.toStdString();
} catch (...) {
    reportEntryFailure("TimelineViewModel::isLastMainTrackSlice");
    return {};
}

QString TimelineViewModel::junctionRightSliceUuid(const QString &clipId, bool clickedLeftHandle) const try {
    const int i = mainTrackSliceIndex(clipId);
    if (i < 0)
        return {};
    if (clickedLeftHandle)
        return i > 0 ? clipId : QString();
    const VideoTrack *main = mainTrack(session_);
    if (static_cast<size_t>(i) + 1 < main->items.size())
        return QString::fromStdString(main->items[static_cast<size_t>(i) + 1].uuid);
    return {};
} catch (...) {
    reportEntryFailure("TimelineViewModel::junctionRightSliceUuid");
    return {};
}

QString TimelineViewModel::mainTrackHandleIconBasename(const QString &clipId, bool isLeft) const try {
    if (!session_ || clipId.isEmpty())
        return {};
    const QString right = junctionRightSliceUuid(clipId, isLeft);
    int type = kTransitionTypeNone;
    int position = kJunction;
    if (!right.isEmpty()) {
        if (const VideoSlice *s = session_->findVideoSlice(right.toStdString()))
            type = s->transition.type;
    } else if (isLeft && isFirstMainTrackSlice(clipId)) {
        type = session_->headTransitionType();
        position = kHead;
    } else if (!isLeft && isLastMainTrackSlice(clipId)) {
        type = session_->tailTransitionType();
        position = kTail;
    }
    return QString::fromStdString(transitionTrackIconBasename(type, position));
} catch (...) {
    reportEntryFailure("TimelineViewModel::mainTrackHandleIconBasename");
    return {};
}

void TimelineViewModel::requestTransitionAt(const QString &rightSliceUuid) try {
    const int idx = mainTrackSliceIndex(rightSliceUuid);
    if (idx <= 0) {
        SPDLOG_TRACE("requestTransitionAt: ignoring non-junction tap (uuid={}, idx={})", rightSliceUuid.toStdString(),
                     idx);
        return;
    }
    transportPause();
    Q_EMIT transitionRequested(rightSliceUuid);
} catch (...) {
    reportEntryFailure("TimelineViewModel::requestTransitionAt");
}

void TimelineViewModel::requestAddSliceAt(qlonglong insertionMs) try {
    Q_EMIT addSliceRequested(insertionMs, QString());
} catch (...) {
    reportEntryFailure("TimelineViewModel::requestAddSliceAt");
}

void TimelineViewModel::requestAddSliceOnTrack(qlonglong insertionMs, const QString &trackUuid) try {
    Q_EMIT addSliceRequested(insertionMs, trackUuid);
} catch (...) {
    reportEntryFailure("TimelineViewModel::requestAddSliceOnTrack");
}

void TimelineViewModel::requestHeadTransition() try {
    if (!session_)
        return;
    const VideoTrack *main = mainTrack(session_);
    if (!main || main->items.empty()) {
        SPDLOG_TRACE("requestHeadTransition: ignoring -- main track empty");
        return;
    }
    transportPause();
    Q_EMIT headTransitionRequested();
} catch (...) {
    reportEntryFailure("TimelineViewModel::requestHeadTransition");
}

void TimelineViewModel::requestTailTransition() try {
    if (!session_)
        return;
    const VideoTrack *main = mainTrack(session_);
    if (!main || main->items.empty()) {
        SPDLOG_TRACE("requestTailTransition: ignoring -- main track empty");
        return;
    }
    transportPause();
    Q_EMIT tailTransitionRequested();
} catch (...) {
    reportEntryFailure("TimelineViewModel::requestTailTransition");
}

int TimelineViewModel::mainLaneClipCount() const try {
    const VideoTrack *main = mainTrack(session_);
    if (!main)
        return 0;
    return static_cast<int>(std::count_if(main->items.begin(), main->items.end(), [](const VideoSlice &s) {
        return s.mediaInfo.type == kMediaTypeVideo || s.mediaInfo.type == kMediaTypePhoto;
    }));
} catch (...) {
    reportEntryFailure("TimelineViewModel::mainLaneClipCount");
    return {};
}

} // namespace jx
