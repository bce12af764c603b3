// Which video-track clips lie under the playhead, and the selection that
// follows the playhead along the main track. Playhead moves take a cheap path
// while the playhead stays inside its one clip; structural changes are
// coalesced into one queued refresh per event-loop turn.

#include <algorithm>
#include <cmath>
#include <limits>

#include "TimelineViewModel.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/TimelineDragController.h"
#include "utils/Log.h"

namespace jx {
namespace {

bool isVideoFamily(int type) {
    return type == kMediaTypeVideo || type == kMediaTypeBlank || type == kMediaTypeMagnifier ||
           type == kMediaTypeMosaic;
}

} // namespace

void TimelineViewModel::requestPlayheadOccupancyRefresh() {
    if (session_ && singleOccupant_ && occupyingIds_.size() == 1) {
        const QString &only = occupyingIds_.front();
        if (const VideoSlice *s = session_->findVideoSlice(only.toStdString())) {
            const auto startMs = static_cast<qlonglong>(std::floor(s->startTimeUs / 1000.0));
            const auto endMs =
                static_cast<qlonglong>(std::ceil(s->startTimeUs / 1000.0 + s->displayDurationUs / 1000.0));
            const QString sel = session_->selectedClipId();
            const bool selectionStays = sel == only || (!sel.isEmpty() && !isMainTrackMediaSlice(sel));
            const qlonglong ph = std::max<qlonglong>(session_->playheadMs(), 0);
            // Other clips may begin or end inside the occupant's span: the
            // answer is kept only while the playhead stays between them.
            const bool stable = stableFromMs_ <= static_cast<double>(ph) && static_cast<double>(ph) < stableUntilMs_;
            if (startMs == singleOccupantStartMs_ && endMs == singleOccupantEndMs_ && selectionStays && stable &&
                singleOccupantStartMs_ <= ph && ph < singleOccupantEndMs_)
                return;
        }
    }
    runPlayheadOccupancyRefresh();
}

void TimelineViewModel::requestPlayheadOccupancyRefreshForced() {
    if (occupancyRefreshQueued_)
        return;
    occupancyRefreshQueued_ = true;
    QMetaObject::invokeMethod(this, &TimelineViewModel::runPlayheadOccupancyRefresh, Qt::QueuedConnection);
}

QString TimelineViewModel::mainLaneClipAtPlayhead() const {
    if (occupyingIds_.isEmpty() || !session_ || !session_->hasProject())
        return {};
    const PageState &page = session_->project().page();
    if (page.videoTracks.empty())
        return {};
    const auto &items = page.videoTracks.front().items;
    for (const VideoSlice &s : items)
        if (isVideoFamily(s.mediaInfo.type) && occupyingSet_.contains(QString::fromStdString(s.uuid)))
            return QString::fromStdString(s.uuid);
    for (const VideoSlice &s : items)
        if (s.mediaInfo.type == kMediaTypePhoto && occupyingSet_.contains(QString::fromStdString(s.uuid)))
            return QString::fromStdString(s.uuid);
    return {};
}

void TimelineViewModel::runPlayheadOccupancyRefresh() {
    occupancyRefreshQueued_ = false;
    if (occupancyRefreshRunning_) {
        requestPlayheadOccupancyRefreshForced();
        return;
    }
    occupancyRefreshRunning_ = true;
    struct Guard {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{occupancyRefreshRunning_};

    if (!session_) {
        if (!occupyingIds_.isEmpty()) {
            occupyingIds_.clear();
            occupyingSet_.clear();
            singleOccupant_ = false;
            playheadOnMainLaneClip_ = false;
            Q_EMIT playheadOccupancyChanged();
        }
        return;
    }
    const double ph = static_cast<double>(std::max<qlonglong>(session_->playheadMs(), 0));
    const std::vector<VideoTrack> empty;
    const std::vector<VideoTrack> &tracks = session_->hasProject() ? session_->project().page().videoTracks : empty;
    const std::string mainUuid = tracks.empty() ? std::string() : tracks.front().uuid;

    double mainEnd = -1;
    if (!mainUuid.empty())
        for (const VideoSlice &s : tracks.front().items)
            if (isVideoFamily(s.mediaInfo.type) || s.mediaInfo.type == kMediaTypePhoto)
                mainEnd = std::max(mainEnd, (s.startTimeUs + s.displayDurationUs) / 1000.0);
    // The main track's end counts as inside its last clip.
    const bool atMainEnd = mainEnd >= 0 && ph >= mainEnd;

    QStringList found;
    double stableFrom = -std::numeric_limits<double>::infinity();
    double stableUntil = std::numeric_limits<double>::infinity();
    bool haveFirst = false;
    qlonglong firstStart = 0, firstEnd = -1;
    for (const VideoTrack &track : tracks) {
        const bool isMain = !mainUuid.empty() && track.uuid == mainUuid;
        const auto scan = [&](bool photos) {
            for (const VideoSlice &s : track.items) {
                if (photos ? s.mediaInfo.type != kMediaTypePhoto : !isVideoFamily(s.mediaInfo.type))
                    continue;
                const double start = s.startTimeUs / 1000.0;
                const double end = start + s.displayDurationUs / 1000.0;
                const bool inside = (start <= ph && ph < end) || (isMain && atMainEnd && start <= ph && ph <= end);
                if (!inside) {
                    if (end <= ph)
                        stableFrom = std::max(stableFrom, end);
                    else if (start > ph)
                        stableUntil = std::min(stableUntil, start);
                    continue;
                }
                found.append(QString::fromStdString(s.uuid));
                if (!haveFirst) {
                    haveFirst = true;
                    firstStart = static_cast<qlonglong>(std::floor(start));
                    firstEnd = static_cast<qlonglong>(std::ceil(end));
                }
            }
        };
        scan(false);
        if (isMain)
            scan(true);
    }
    std::sort(found.begin(), found.end());
    const bool changed = found != occupyingIds_;
    singleOccupant_ = found.size() == 1;
    singleOccupantStartMs_ = firstStart;
    singleOccupantEndMs_ = firstEnd;
    stableFromMs_ = stableFrom;
    stableUntilMs_ = stableUntil;
    if (changed) {
        occupyingIds_ = found;
        occupyingSet_ = QSet<QString>(found.begin(), found.end());
        SPDLOG_DEBUG("playheadOccupancy refresh: phMs={}, occupied={}, ids=[{}]", static_cast<qlonglong>(ph),
                     found.size(), found.join(QLatin1Char(',')).toStdString());
    }
    const QString mainClip = mainLaneClipAtPlayhead();
    const bool wasOnMain = playheadOnMainLaneClip_;
    playheadOnMainLaneClip_ = !mainClip.isEmpty();

    // The selection follows the playhead along the main track, unless a trim
    // is going on or something other than a main-track clip is selected.
    const QString sel = session_->selectedClipId();
    const bool eligible = sel.isEmpty() || isMainTrackMediaSlice(sel);
    bool holds = false;
    if (const VideoSlice *s = sel.isEmpty() ? nullptr : session_->findVideoSlice(sel.toStdString())) {
        const qlonglong phMs = static_cast<qlonglong>(ph);
        const qlonglong startMs = s->startTimeUs / 1000;
        const qlonglong endMs = (s->startTimeUs + s->displayDurationUs) / 1000;
        holds = (sel == mainClip && startMs <= phMs && phMs <= endMs) || phMs == endMs;
    }
    auto *drag = session_->drag();
    const bool act = eligible && session_->trimClipId().isEmpty() && !(drag && drag->isTrimming()) && !holds;
    if (act) {
        if (occupyingIds_.isEmpty() || mainClip.isEmpty())
            session_->setSelectedClipIdFromUserClick(QString());
        else if (mainClip != sel)
            session_->setSelectedClipId(mainClip);
    }
    if (changed || wasOnMain != playheadOnMainLaneClip_)
        Q_EMIT playheadOccupancyChanged();
}

} // namespace jx
