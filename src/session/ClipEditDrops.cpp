// The preview's drop panel: which clip a drop relates to, which of the six
// destinations it allows, and the drop of a file over a clip as an overlay.

#include <algorithm>

#include "session/EntryGuard.h"
#include <limits>

#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/ImportController.h"
#include "session/detail/DropDestinations.h"
#include "session/detail/ImportHelpers.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {

namespace detail {

DropFlags computeDropDestinations(bool onMain, int64_t playheadUs, int64_t startUs, int64_t endUs,
                                  const DropNeighbours &neighbours, int pathCount) {
    const bool inside = startUs <= playheadUs && playheadUs < endUs;
    const bool margins = playheadUs - startUs >= kDropMarginUs && endUs - playheadUs >= kDropMarginUs;
    const bool single = pathCount <= 1;
    DropFlags flags{};
    flags[kDropOver] = true;
    flags[kDropReplaceFromCursor] = single && inside && margins;
    if (onMain) {
        flags[kDropBefore] = flags[kDropAfter] = true;
        flags[kDropAtCursor] = !inside || margins;
        flags[kDropReplace] = single && inside;
        return flags;
    }
    // Saturating differences: a missing neighbour leaves an unbounded gap.
    const bool hasPrev = neighbours.prevEnd != std::numeric_limits<int64_t>::min();
    const bool hasNext = neighbours.nextStart != std::numeric_limits<int64_t>::max();
    const int64_t gapBefore = hasPrev ? startUs - neighbours.prevEnd : startUs;
    const bool gapAfterOk = !hasNext || neighbours.nextStart - endUs >= kDropMarginUs;
    flags[kDropBefore] = gapBefore >= kDropMarginUs;
    flags[kDropAfter] = gapAfterOk;
    flags[kDropAtCursor] = inside && margins && gapAfterOk;
    flags[kDropReplace] = single && endUs - startUs >= kDropMarginUs;
    return flags;
}

} // namespace detail

namespace {

// The neighbours of a slice on its own lane of its track.
detail::DropNeighbours laneNeighbours(const VideoTrack &track, const VideoSlice &slice) {
    detail::DropNeighbours n;
    const int64_t start = slice.startTimeUs;
    for (const VideoSlice &o : track.items) {
        if (o.uuid == slice.uuid || o.laneIndex != slice.laneIndex)
            continue;
        const int64_t oEnd = o.startTimeUs + o.displayDurationUs;
        if (oEnd <= start)
            n.prevEnd = std::max(n.prevEnd, oEnd);
        else if (o.startTimeUs >= start && oEnd > start)
            n.nextStart = std::min(n.nextStart, o.startTimeUs);
    }
    return n;
}

} // namespace

QString ClipEditController::resolveDropTargetClipUuid() const try {
    if (!session_->hasProject())
        return {};
    const QString selected = session_->selectedClipId();
    if (!selected.isEmpty() && session_->findVideoSlice(selected.toStdString()))
        return selected;
    const QString trim = session_->trimClipId();
    if (!trim.isEmpty())
        return trim;
    const PageState &page = session_->project().page();
    if (page.videoTracks.empty())
        return {};
    const int64_t t = session_->playheadUs();
    const auto &main = page.videoTracks.front().items;
    for (const VideoSlice &s : main)
        if (s.startTimeUs <= t && t < s.startTimeUs + s.displayDurationUs)
            return QString::fromStdString(s.uuid);
    const VideoSlice *last = nullptr;
    for (const VideoSlice &s : main)
        if (!last || s.startTimeUs + s.displayDurationUs > last->startTimeUs + last->displayDurationUs)
            last = &s;
    return last ? QString::fromStdString(last->uuid) : QString();
} catch (...) {
    reportEntryFailure("ClipEditController::resolveDropTargetClipUuid");
    return {};
}

QList<bool> ClipEditController::dropDestinationAvailability(const QString &clipUuid,
                                                            const QStringList &mediaPaths) const try {
    QList<bool> result(6, false);
    if (!session_->hasProject())
        return result;
    const std::string uuid = clipUuid.toStdString();
    const VideoSlice *slice = session_->findVideoSlice(uuid);
    if (!slice)
        return result;
    const PageState &page = session_->project().page();
    const int64_t start = slice->startTimeUs, end = start + slice->displayDurationUs;
    const VideoTrack *track = detail::trackHolding(page.videoTracks, uuid);
    const bool onMain = !page.videoTracks.empty() && (!track || track == &page.videoTracks.front());
    const detail::DropNeighbours neighbours = track && !onMain ? laneNeighbours(*track, *slice) : detail::DropNeighbours{};
    const detail::DropFlags flags = detail::computeDropDestinations(onMain, session_->playheadUs(), start, end,
                                                                    neighbours, static_cast<int>(mediaPaths.size()));
    std::copy(flags.begin(), flags.end(), result.begin());
    if (result[detail::kDropReplace] && mediaPaths.size() == 1) {
        const ReplacementProbe probe = probeReplacementAsset(mediaPaths.front());
        const int64_t needed = slice->endUs > slice->beginUs
                                   ? slice->endUs - slice->beginUs
                                   : std::max<int64_t>(0, slice->mediaInfo.durationUs - slice->beginUs);
        if (probe.ok && slice->mediaInfo.type != kMediaTypePhoto && !probe.isPhoto && probe.durationUs < needed)
            result[detail::kDropReplace] = false;
    }
    return result;
} catch (...) {
    reportEntryFailure("ClipEditController::dropDestinationAvailability");
    return {};
}

QString ClipEditController::dropOverAsPip(const QString &clipUuid, const QString &assetPath) try {
    if (!session_->hasProject())
        return {};
    const std::string uuid = clipUuid.toStdString();
    if (!session_->findVideoSlice(uuid)) {
        SPDLOG_WARN("dropOverAsPip: uuid '{}' not found", uuid);
        return {};
    }
    const PageState &page = session_->project().page();
    const VideoTrack *track = detail::trackHolding(page.videoTracks, uuid);
    const bool onMain = !page.videoTracks.empty() && (!track || track == &page.videoTracks.front());
    QString target;
    if (onMain) {
        target = page.videoTracks.size() < 2 ? addVideoTrack()
                                             : QString::fromStdString(session_->project().page().videoTracks[1].uuid);
        if (target.isEmpty()) {
            SPDLOG_WARN("dropOverAsPip: addVideoTrack failed");
            return {};
        }
    } else {
        target = QString::fromStdString(track->uuid);
    }
    ImportController *importer = session_->importer();
    const qlonglong atMs = session_->playheadMs();
    return isImageFilePath(assetPath) ? importer->addPhotoSliceToTrack(assetPath, target, atMs, -1, false, false, false)
                                      : importer->addVideoSliceToTrack(assetPath, target, atMs, -1);
} catch (...) {
    reportEntryFailure("ClipEditController::dropOverAsPip");
    return {};
}

} // namespace jx
