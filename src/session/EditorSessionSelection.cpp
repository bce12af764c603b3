// Selection, edit mode and keyboard navigation of the editing session.

#include <algorithm>

#include "project/Project.h"
#include "project/TrimPlacement.h"
#include "session/EditorSession.h"
#include "session/PlaybackController.h"
#include "utils/Log.h"

namespace jx {

namespace {

// One entry of a track's navigation list.
struct NavEntry {
    std::string uuid;
    int64_t startUs = 0;
    int64_t endUs = 0;
};

enum class NavKind { Video, Audio, Subtitle };

struct NavTrack {
    NavKind kind;
    size_t index; // into the page's track list of that kind
};

std::vector<NavEntry> navItems(const PageState &page, const NavTrack &t) {
    std::vector<NavEntry> out;
    switch (t.kind) {
    case NavKind::Video:
        for (const VideoSlice &s : page.videoTracks[t.index].items)
            out.push_back({s.uuid, s.startTimeUs, s.startTimeUs + s.displayDurationUs});
        break;
    case NavKind::Audio:
        for (const MusicItem &m : page.audioTracks[t.index].items)
            out.push_back({m.uuid, m.startTimeUs, m.startTimeUs + m.sliceDurationUs});
        break;
    case NavKind::Subtitle:
        for (const SubtitleItem &s : page.subtitleTracks[t.index].items)
            out.push_back({s.uuid, s.startTimeUs, s.endTimeUs});
        break;
    }
    // Equal starts keep track order.
    std::stable_sort(out.begin(), out.end(), [](const NavEntry &a, const NavEntry &b) { return a.startUs < b.startUs; });
    return out;
}

const std::string &trackUuidOf(const PageState &page, const NavTrack &t) {
    switch (t.kind) {
    case NavKind::Video:
        return page.videoTracks[t.index].uuid;
    case NavKind::Audio:
        return page.audioTracks[t.index].uuid;
    case NavKind::Subtitle:
    default:
        return page.subtitleTracks[t.index].uuid;
    }
}

std::vector<NavTrack> navTrackOrder(const PageState &page, bool music, bool text, bool photo) {
    std::vector<NavTrack> order;
    if (music)
        for (size_t i = 0; i < page.audioTracks.size(); ++i)
            order.push_back({NavKind::Audio, i});
    if (text)
        for (size_t i = 0; i < page.subtitleTracks.size(); ++i)
            order.push_back({NavKind::Subtitle, i});
    if (photo)
        for (size_t i = page.videoTracks.size(); i-- > 1;)
            order.push_back({NavKind::Video, i});
    if (!page.videoTracks.empty())
        order.push_back({NavKind::Video, 0});
    return order;
}

NavKind navKindOf(EditorSession::ItemLocation::Kind kind) {
    switch (kind) {
    case EditorSession::ItemLocation::Kind::MusicItem:
        return NavKind::Audio;
    case EditorSession::ItemLocation::Kind::SubtitleItem:
        return NavKind::Subtitle;
    case EditorSession::ItemLocation::Kind::VideoSlice:
    default:
        return NavKind::Video;
    }
}

// Start times of the main track's slices in whole milliseconds (as µs).
std::vector<int64_t> editPointsUs(const PageState &page) {
    std::vector<int64_t> points;
    if (page.videoTracks.empty())
        return points;
    for (const VideoSlice &s : page.videoTracks.front().items)
        points.push_back(s.startTimeUs / 1000 * 1000);
    return points;
}

} // namespace

void EditorSession::seekPlayheadMs(int64_t ms) {
    // Through the transport, so the mixer clock and a mounted pipeline follow.
    if (playback_)
        playback_->seek(ms);
    else
        setPlayheadUs(ms * 1000);
}

void EditorSession::setSelectedClipId(const QString &id) try {
    setSelectedClipIdInternal(id);
} catch (...) {
    reportEntryFailure("setSelectedClipId");
}

void EditorSession::restoreSelection(const QString &selectedId, const QString &trimId, bool frameVisible) {
    setSelectedClipIdInternal(selectedId);
    setPreviewSelectionFrameVisibleInternal(frameVisible && !selectedId.isEmpty());
    setTrimClipIdInternal(trimId);
}

void EditorSession::applySelection(const QString &id, bool userGesture) {
    setSelectedClipIdInternal(id);
    if (!userGesture)
        return;
    setPreviewSelectionFrameVisibleInternal(!id.isEmpty());
    if (!trimClipId_.isEmpty() && trimClipId_ != id)
        setTrimClipIdInternal(QString());
}

void EditorSession::setSelectedClipIdFromUserClick(const QString &id) try {
    applySelection(id, true);
    Q_EMIT clipSelectedByUserClick();
} catch (...) {
    reportEntryFailure("setSelectedClipIdFromUserClick");
}

void EditorSession::setTrimClipId(const QString &id) try {
    if (!id.isEmpty())
        setSelectedClipIdInternal(id);
    setTrimClipIdInternal(id);
} catch (...) {
    reportEntryFailure("setTrimClipId");
}

QString EditorSession::mainTrackSliceUuidAtPlayhead() const {
    if (!project_->isOpen() || project_->page().videoTracks.empty())
        return {};
    const int64_t t = playheadUs();
    for (const VideoSlice &s : project_->page().videoTracks.front().items)
        if (s.startTimeUs <= t && t < s.startTimeUs + s.displayDurationUs)
            return QString::fromStdString(s.uuid);
    return {};
}

void EditorSession::onEmptyAreaClicked() try {
    if (trimClipId_.isEmpty())
        return;
    const std::string previous = trimClipId_.toStdString();
    setTrimClipIdInternal(QString());
    // A main-track clip that was in edit mode simply stays selected.
    if (project_->isOpen() && videoTrackIndexOfSlice(project_->page(), previous) == 0)
        return;
    const QString c = mainTrackSliceUuidAtPlayhead();
    setSelectedClipIdInternal(c);
    setPreviewSelectionFrameVisibleInternal(!c.isEmpty());
} catch (...) {
    reportEntryFailure("onEmptyAreaClicked");
}

void EditorSession::clearSelectionFromChrome() try {
    const QString c = mainTrackSliceUuidAtPlayhead();
    if (trimClipId_.isEmpty() && selectedClipId_ == c)
        return;
    SPDLOG_DEBUG("clearSelectionFromChrome: dropping trim '{}', snapping selection '{}' -> '{}'", trimClipId_,
                 selectedClipId_, c);
    setTrimClipIdInternal(QString());
    setSelectedClipIdInternal(c);
    setPreviewSelectionFrameVisibleInternal(!c.isEmpty());
} catch (...) {
    reportEntryFailure("clearSelectionFromChrome");
}

void EditorSession::remapSelectionUuid(const QString &oldUuid, const QString &newUuid) {
    if (oldUuid.isEmpty())
        return;
    if (selectedClipId_ == oldUuid) {
        if (newUuid.isEmpty()) {
            applySelection(QString(), true);
            Q_EMIT clipSelectedByUserClick();
        } else {
            setSelectedClipId(newUuid);
        }
    }
    if (trimClipId_ == oldUuid)
        setTrimClipIdInternal(newUuid);
}

void EditorSession::selectClipForTrim(const QString &uuid, int64_t startUs, int64_t durationUs) {
    setTrimClipId(uuid);
    applySelection(uuid, true);
    Q_EMIT clipSelectedByUserClick();
    const int64_t t = playheadUs();
    if (t < startUs || t >= startUs + durationUs)
        seekPlayheadMs(startUs / 1000);
}

void EditorSession::selectClipForTrimAtMs(const QString &uuid, int64_t seekMs) {
    applySelection(uuid, true);
    Q_EMIT clipSelectedByUserClick();
    setTrimClipId(uuid);
    seekPlayheadMs(seekMs);
}

void EditorSession::notifyPreviewClipSelected(const QString &uuid) { Q_EMIT previewClipSelected(uuid); }

bool EditorSession::selectAdjacentSlice(const QString &fromUuid, int rowDelta, int trackDelta, bool musicTrackVisible,
                                        bool textTrackVisible, bool photoTrackVisible) try {
    if (!project_->isOpen() || fromUuid.isEmpty())
        return false;
    const std::string from = fromUuid.toStdString();
    const auto loc = uuidLocation(from);
    if (!loc)
        return false;
    const PageState &page = project_->page();
    const std::vector<NavTrack> order = navTrackOrder(page, musicTrackVisible, textTrackVisible, photoTrackVisible);
    const NavKind kind = navKindOf(loc->kind);
    int pos = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i].kind == kind && trackUuidOf(page, order[i]) == loc->trackUuid) {
            pos = static_cast<int>(i);
            break;
        }
    }
    if (pos < 0)
        return false;
    const std::vector<NavEntry> items = navItems(page, order[static_cast<size_t>(pos)]);
    const auto self = std::find_if(items.begin(), items.end(), [&](const NavEntry &e) { return e.uuid == from; });
    if (self == items.end())
        return false;

    std::optional<NavEntry> target;
    if (rowDelta != 0) {
        const auto at = (self - items.begin()) + rowDelta;
        if (at >= 0 && at < static_cast<std::ptrdiff_t>(items.size()))
            target = items[static_cast<size_t>(at)];
    } else if (trackDelta == 0) {
        return false;
    } else {
        const int64_t t = playheadUs();
        for (int p = pos + trackDelta; p >= 0 && p < static_cast<int>(order.size()) && !target; p += trackDelta) {
            for (const NavEntry &e : navItems(page, order[static_cast<size_t>(p)])) {
                if (e.startUs <= t && t < e.endUs) {
                    target = e;
                    break;
                }
            }
        }
    }
    if (!target)
        return false;

    const QString targetUuid = QString::fromStdString(target->uuid);
    if (trimClipId_ == fromUuid) {
        setSelectedClipIdInternal(targetUuid);
        setTrimClipIdInternal(targetUuid);
    } else {
        setSelectedClipIdInternal(targetUuid);
    }
    if (rowDelta != 0)
        seekPlayheadMs(target->startUs / 1000);
    return true;
} catch (...) {
    reportEntryFailure("selectAdjacentSlice");
    return false;
}

bool EditorSession::selectTrackEdgeSlice(const QString &fromUuid, bool toEnd) try {
    if (!project_->isOpen() || fromUuid.isEmpty())
        return false;
    const std::string from = fromUuid.toStdString();
    const auto loc = uuidLocation(from);
    if (!loc)
        return false;
    const PageState &page = project_->page();
    const NavKind kind = navKindOf(loc->kind);
    const size_t count = kind == NavKind::Video ? page.videoTracks.size()
                         : kind == NavKind::Audio ? page.audioTracks.size()
                                                  : page.subtitleTracks.size();
    std::optional<NavTrack> track;
    for (size_t i = 0; i < count && !track; ++i)
        if (trackUuidOf(page, {kind, i}) == loc->trackUuid)
            track = NavTrack{kind, i};
    if (!track)
        return false;
    const std::vector<NavEntry> items = navItems(page, *track);
    if (items.empty())
        return false;
    const NavEntry &target = toEnd ? items.back() : items.front();
    if (target.uuid == from)
        return false;
    const QString targetUuid = QString::fromStdString(target.uuid);
    if (trimClipId_ == fromUuid)
        setTrimClipId(targetUuid);
    else
        setSelectedClipIdInternal(targetUuid);
    return true;
} catch (...) {
    reportEntryFailure("selectTrackEdgeSlice");
    return false;
}

bool EditorSession::canJumpToNextEdit() const {
    if (!project_->isOpen())
        return false;
    const auto points = editPointsUs(project_->page());
    const int64_t t = playheadUs() / 1000 * 1000;
    return !points.empty() && t < points.back();
}

bool EditorSession::canJumpToPrevEdit() const {
    if (!project_->isOpen())
        return false;
    const auto points = editPointsUs(project_->page());
    const int64_t t = playheadUs() / 1000 * 1000;
    return points.size() >= 2 && t >= points[1];
}

qlonglong EditorSession::selectedMainTrackSliceEndMs() const try {
    if (!project_->isOpen() || selectedClipId_.isEmpty() || project_->page().videoTracks.empty())
        return -1;
    const std::string uuid = selectedClipId_.toStdString();
    for (const VideoSlice &s : project_->page().videoTracks.front().items)
        if (s.uuid == uuid)
            return (s.startTimeUs + s.displayDurationUs) / 1000;
    return -1;
} catch (...) {
    reportEntryFailure("selectedMainTrackSliceEndMs");
    return -1;
}

} // namespace jx
