// Structural edits of the project's page: lookups by uuid, adding, removing
// and restoring items, moving and reordering main-track slices, replacing a
// slice's media, splitting and merging, and the text grid cells.

#include <algorithm>
#include <cmath>

#include "project/PageRepairs.h"
#include "project/Project.h"
#include "utils/Log.h"

namespace jx {

namespace {

std::string shortUuid(const std::string &uuid) { return uuid.substr(0, 8) + "..."; }

template <typename Track>
Track *trackByUuid(std::vector<Track> &tracks, const std::string &uuid) {
    for (Track &t : tracks)
        if (t.uuid == uuid)
            return &t;
    return nullptr;
}

template <typename Track, typename Item = typename decltype(Track::items)::value_type>
std::optional<ItemLocation<Item>> locateIn(std::vector<Track> &tracks, const std::string &uuid) {
    if (uuid.empty())
        return std::nullopt;
    for (size_t t = 0; t < tracks.size(); ++t) {
        auto &items = tracks[t].items;
        for (size_t r = 0; r < items.size(); ++r)
            if (items[r].uuid == uuid)
                return ItemLocation<Item>{&items, static_cast<int>(t), static_cast<int>(r)};
    }
    return std::nullopt;
}

// Inserted after every slice that starts at or before it: equal starts keep
// their arrival order.
void insertInStartOrder(std::vector<VideoSlice> &items, const VideoSlice &slice) {
    const auto at = std::find_if(items.begin(), items.end(),
                                 [&](const VideoSlice &s) { return s.startTimeUs > slice.startTimeUs; });
    items.insert(at, slice);
}

SubtitleItem withNormalisedRange(SubtitleItem item) {
    if (item.startTimeUs < 0)
        item.startTimeUs = 0;
    if (item.endTimeUs <= item.startTimeUs)
        item.endTimeUs = item.startTimeUs + 1;
    return item;
}

// Lays the track out gapless in row order from its old first start.
void repack(std::vector<VideoSlice> &items, int64_t firstStartUs) {
    int64_t t = firstStartUs;
    for (VideoSlice &s : items) {
        s.startTimeUs = t;
        t += s.displayDurationUs;
    }
}

template <typename Item>
bool insertAtRow(std::vector<Item> &items, const Item &item, int row) {
    if (row < 0 || row > static_cast<int>(items.size()))
        return false;
    items.insert(items.begin() + row, item);
    return true;
}

template <typename Track, typename Item>
bool splitIn(std::vector<Track> &tracks, const std::string &uuid, const Item &first, const Item &second,
             const char *operation) {
    const auto loc = locateIn(tracks, uuid);
    if (!loc) {
        SPDLOG_WARN("{}: original uuid '{}' not found", operation, uuid);
        return false;
    }
    loc->item() = first;
    loc->items->insert(loc->items->begin() + loc->row + 1, second);
    return true;
}

template <typename Track, typename Item>
bool unsplitIn(std::vector<Track> &tracks, const std::string &leftUuid, const std::string &rightUuid,
               const Item &merged, const char *operation) {
    if (leftUuid.empty() || rightUuid.empty())
        return false;
    const auto loc = locateIn(tracks, leftUuid);
    if (!loc) {
        SPDLOG_WARN("{}: left uuid '{}' not found", operation, leftUuid);
        return false;
    }
    const size_t next = static_cast<size_t>(loc->row) + 1;
    if (next >= loc->items->size() || (*loc->items)[next].uuid != rightUuid) {
        SPDLOG_WARN("{}: pair ('{}', '{}') not found as adjacent rows", operation, leftUuid, rightUuid);
        return false;
    }
    loc->item() = merged;
    loc->items->erase(loc->items->begin() + static_cast<std::ptrdiff_t>(next));
    return true;
}

template <typename Track>
void eraseEverywhere(std::vector<Track> &tracks, const std::string &uuid) {
    for (Track &t : tracks)
        std::erase_if(t.items, [&](const auto &item) { return item.uuid == uuid; });
}

} // namespace

// --- Track resolution ---------------------------------------------------------

VideoTrack *Project::videoTrackFor(const std::string &trackUuid) {
    if (trackUuid.empty())
        return page_.videoTracks.empty() ? nullptr : &page_.videoTracks.front();
    return trackByUuid(page_.videoTracks, trackUuid);
}

AudioTrack *Project::audioTrackFor(const std::string &trackUuid) {
    if (trackUuid.empty())
        return page_.audioTracks.empty() ? nullptr : &page_.audioTracks.front();
    return trackByUuid(page_.audioTracks, trackUuid);
}

SubtitleTrack *Project::subtitleTrackFor(const std::string &trackUuid) {
    if (trackUuid.empty())
        return page_.subtitleTracks.empty() ? nullptr : &page_.subtitleTracks.front();
    return trackByUuid(page_.subtitleTracks, trackUuid);
}

// --- Lookups --------------------------------------------------------------------

std::optional<ItemLocation<VideoSlice>> Project::locateVideoSlice(const std::string &uuid) {
    return locateIn(page_.videoTracks, uuid);
}

std::optional<ItemLocation<MusicItem>> Project::locateMusicItem(const std::string &uuid) {
    return locateIn(page_.audioTracks, uuid);
}

std::optional<ItemLocation<SubtitleItem>> Project::locateSubtitleItem(const std::string &uuid) {
    return locateIn(page_.subtitleTracks, uuid);
}

const SubtitleItem *Project::findSubtitleItem(const std::string &uuid) const {
    if (uuid.empty())
        return nullptr;
    for (const SubtitleTrack &t : page_.subtitleTracks)
        for (const SubtitleItem &item : t.items)
            if (item.uuid == uuid)
                return &item;
    return nullptr;
}

double Project::subtitleOpacity(const std::string &uuid) const {
    const SubtitleItem *item = findSubtitleItem(uuid);
    return item ? item->opacity : 1.0;
}

// --- Adding items ---------------------------------------------------------------

void Project::addMusicItem(const MusicItem &item) {
    ensureTracks();
    page_.audioTracks.front().items.push_back(item);
    finishEdit();
}

void Project::addVideoSlice(const VideoSlice &slice) {
    ensureTracks();
    VideoSlice copy = slice;
    if (copy.laneIndex != 0) {
        SPDLOG_WARN("addVideoSlice: main video laneIndex {} -> 0 (uuid {})", copy.laneIndex, copy.uuid);
        copy.laneIndex = 0;
    }
    insertInStartOrder(page_.videoTracks.front().items, copy);
    finishEdit();
}

bool Project::addVideoSliceToTrack(const std::string &trackUuid, const VideoSlice &slice) {
    if (trackUuid.empty()) {
        addVideoSlice(slice);
        return true;
    }
    VideoTrack *track = trackByUuid(page_.videoTracks, trackUuid);
    if (!track) {
        SPDLOG_WARN("addVideoSliceToTrack: track uuid '{}' not found", trackUuid);
        return false;
    }
    insertInStartOrder(track->items, slice);
    finishEdit();
    return true;
}

bool Project::addPhotoSliceToTrack(const std::string &trackUuid, const VideoSlice &slice) {
    SPDLOG_INFO("[PIP-IMPORT] Project::addPhotoSliceToTrack entry slice={} reqTrack={}", shortUuid(slice.uuid),
                trackUuid.empty() ? std::string("empty-main") : shortUuid(trackUuid));
    ensureTracks();
    if (page_.videoTracks.empty()) {
        SPDLOG_ERROR("[PIP-IMPORT] Project::addPhotoSliceToTrack: videoTracks empty after ensureDefaultTracks");
        return false;
    }
    if (trackUuid.empty()) {
        insertInStartOrder(page_.videoTracks.front().items, slice);
        SPDLOG_INFO("[PIP-IMPORT] Project::addPhotoSliceToTrack ok main lane slice={}", shortUuid(slice.uuid));
        finishEdit();
        return true;
    }
    VideoTrack *track = trackByUuid(page_.videoTracks, trackUuid);
    if (!track) {
        SPDLOG_WARN("[PIP-IMPORT] Project::addPhotoSliceToTrack track not found slice={} reqTrack={}",
                    shortUuid(slice.uuid), shortUuid(trackUuid));
        return false;
    }
    insertInStartOrder(track->items, slice);
    SPDLOG_INFO("[PIP-IMPORT] Project::addPhotoSliceToTrack ok matched track={} slice={}", shortUuid(trackUuid),
                shortUuid(slice.uuid));
    finishEdit();
    return true;
}

bool Project::addMusicItemToTrack(const std::string &trackUuid, const MusicItem &item) {
    if (trackUuid.empty())
        ensureTracks();
    AudioTrack *track = audioTrackFor(trackUuid);
    if (!track) {
        SPDLOG_WARN("addMusicItemToTrack: track uuid '{}' not found", trackUuid);
        return false;
    }
    track->items.push_back(item);
    finishEdit();
    return true;
}

bool Project::addSubtitleItemToTrack(const std::string &trackUuid, const SubtitleItem &item) {
    if (trackUuid.empty())
        ensureTracks();
    SubtitleTrack *track = subtitleTrackFor(trackUuid);
    if (!track) {
        SPDLOG_WARN("addSubtitleItemToTrack: track uuid '{}' not found", trackUuid);
        return false;
    }
    SubtitleItem copy = withNormalisedRange(item);
    // The lowest lane on which nothing overlaps the new range.
    for (int lane = 0;; ++lane) {
        const bool taken = std::any_of(track->items.begin(), track->items.end(), [&](const SubtitleItem &o) {
            return o.laneIndex == lane && copy.startTimeUs < o.endTimeUs && o.startTimeUs < copy.endTimeUs;
        });
        if (!taken) {
            copy.laneIndex = lane;
            break;
        }
    }
    track->items.push_back(copy);
    finishEdit();
    return true;
}

bool Project::insertSubtitleItem(const std::string &trackUuid, const SubtitleItem &item) {
    if (trackUuid.empty())
        ensureTracks();
    SubtitleTrack *track = subtitleTrackFor(trackUuid);
    if (!track) {
        SPDLOG_WARN("insertSubtitleItem: track uuid '{}' not found", trackUuid);
        return false;
    }
    track->items.push_back(withNormalisedRange(item));
    markModified();
    return true;
}

// --- Removing and restoring -----------------------------------------------------

void Project::removeVideoSlice(const std::string &uuid) {
    const auto loc = locateVideoSlice(uuid);
    const int trackIdx = loc ? loc->trackIndex : -1;
    const size_t itemsBefore = loc ? loc->items->size() : 0;
    const bool isPhoto = loc && loc->item().mediaInfo.type == kMediaTypePhoto;
    const bool isPip = loc && loc->trackIndex != 0;
    SPDLOG_INFO("[PIP-DELETE] Project::removeVideoSlice before erase uuid={} trackIdx={} itemsBefore={} isPhoto={} "
                "isPip={}",
                shortUuid(uuid), trackIdx, itemsBefore, isPhoto, isPip);
    eraseEverywhere(page_.videoTracks, uuid);
    SPDLOG_INFO("[PIP-DELETE] Project::removeVideoSlice after erase uuid={}", shortUuid(uuid));
    page_.normalizeNonMainTrackLanes();
    finishEdit();
    SPDLOG_INFO("[PIP-DELETE] Project::removeVideoSlice done uuid={} durationMs={}", shortUuid(uuid),
                page_.mDurationMs);
}

void Project::removeMusicItem(const std::string &uuid) {
    eraseEverywhere(page_.audioTracks, uuid);
    page_.normalizeNonMainTrackLanes();
    finishEdit();
}

void Project::removeSubtitleItem(const std::string &uuid) {
    eraseEverywhere(page_.subtitleTracks, uuid);
    page_.normalizeNonMainTrackLanes();
    finishEdit();
}

void Project::eraseSubtitleItem(const std::string &uuid) {
    eraseEverywhere(page_.subtitleTracks, uuid);
    markModified();
}

bool Project::restoreVideoSliceAt(const std::string &trackUuid, const VideoSlice &slice, int row) {
    ensureTracks();
    VideoTrack *track = videoTrackFor(trackUuid);
    if (!track) {
        SPDLOG_WARN("restoreVideoSliceAt: track uuid '{}' not found", trackUuid);
        return false;
    }
    if (!insertAtRow(track->items, slice, row)) {
        SPDLOG_WARN("restoreVideoSliceAt: row {} out of range (size={}, trackUuid='{}')", row, track->items.size(),
                    trackUuid);
        return false;
    }
    finishEdit();
    return true;
}

bool Project::restoreMusicItemAt(const std::string &trackUuid, const MusicItem &item, int row) {
    ensureTracks();
    AudioTrack *track = audioTrackFor(trackUuid);
    if (!track) {
        SPDLOG_WARN("restoreMusicItemAt: track uuid '{}' not found", trackUuid);
        return false;
    }
    if (!insertAtRow(track->items, item, row)) {
        SPDLOG_WARN("restoreMusicItemAt: row {} out of range (size={})", row, track->items.size());
        return false;
    }
    finishEdit();
    return true;
}

bool Project::restoreSubtitleItemAt(const std::string &trackUuid, const SubtitleItem &item, int row) {
    ensureTracks();
    SubtitleTrack *track = subtitleTrackFor(trackUuid);
    if (!track) {
        SPDLOG_WARN("restoreSubtitleItemAt: track uuid '{}' not found", trackUuid);
        return false;
    }
    if (!insertAtRow(track->items, withNormalisedRange(item), row)) {
        SPDLOG_WARN("restoreSubtitleItemAt: row {} out of range (size={})", row, track->items.size());
        return false;
    }
    finishEdit();
    return true;
}

// --- Moving and reordering ------------------------------------------------------

bool Project::moveVideoSlice(const std::string &trackUuid, int fromRow, int toRow) {
    ensureTracks();
    VideoTrack *track = videoTrackFor(trackUuid);
    if (!track) {
        SPDLOG_WARN("moveVideoSlice: track uuid '{}' not found", trackUuid);
        return false;
    }
    auto &items = track->items;
    const int size = static_cast<int>(items.size());
    if (fromRow < 0 || fromRow >= size || toRow < 0 || toRow >= size) {
        SPDLOG_WARN("moveVideoSlice: row out of range (from={}, to={}, size={})", fromRow, toRow, size);
        return false;
    }
    if (fromRow == toRow)
        return true;
    const int64_t firstStart = items.front().startTimeUs;
    VideoSlice moved = std::move(items[static_cast<size_t>(fromRow)]);
    items.erase(items.begin() + fromRow);
    items.insert(items.begin() + toRow, std::move(moved));
    repack(items, firstStart);
    finishEdit();
    return true;
}

bool Project::reorderVideoTrackByRows(const std::string &trackUuid, const std::vector<int> &rows) {
    ensureTracks();
    VideoTrack *track = videoTrackFor(trackUuid);
    if (!track) {
        SPDLOG_WARN("reorderVideoTrackByRows: track uuid '{}' not found", trackUuid);
        return false;
    }
    auto &items = track->items;
    if (items.empty() && rows.empty())
        return true;
    if (rows.size() != items.size()) {
        SPDLOG_WARN("reorderVideoTrackByRows: order size mismatch (order={}, size={})", rows.size(), items.size());
        return false;
    }
    std::vector<bool> seen(items.size(), false);
    for (int r : rows) {
        if (r < 0 || r >= static_cast<int>(items.size()) || seen[static_cast<size_t>(r)]) {
            SPDLOG_WARN("reorderVideoTrackByRows: invalid row order");
            return false;
        }
        seen[static_cast<size_t>(r)] = true;
    }
    if (track != &page_.videoTracks.front())
        SPDLOG_WARN("reorderVideoTrackByRows: called on non-main track '{}'; this routine assumes ripple-sequential "
                    "layout (main lane only). Gaps on PiP / aux lanes will be collapsed.",
                    track->uuid);
    const int64_t firstStart = items.front().startTimeUs;
    std::vector<VideoSlice> reordered;
    reordered.reserve(items.size());
    for (int r : rows)
        reordered.push_back(std::move(items[static_cast<size_t>(r)]));
    items = std::move(reordered);
    repack(items, firstStart);
    finishEdit();
    return true;
}

bool Project::replaceSliceMedia(const std::string &uuid, const SliceMediaReplacement &replacement) {
    const auto loc = locateVideoSlice(uuid);
    if (!loc) {
        SPDLOG_WARN("replaceSliceMedia: uuid '{}' not found", uuid);
        return false;
    }
    VideoSlice &slice = loc->item();
    slice.mediaInfo = replacement.mediaInfo;
    slice.beginUs = replacement.beginUs;
    slice.endUs = replacement.endUs;
    slice.displayDurationUs = replacement.durationUs;
    slice.durationUsWithSpeed = replacement.durationUs;
    slice.rotation = replacement.rotation;
    finishEdit();
    return true;
}

// --- Splitting and merging ------------------------------------------------------

bool Project::splitSlice(const std::string &uuid, const VideoSlice &firstHalf, const VideoSlice &secondHalf) {
    if (!splitIn(page_.videoTracks, uuid, firstHalf, secondHalf, "splitSlice"))
        return false;
    recalculateDuration();
    clampOrZeroCross(page_);
    markModified();
    return true;
}

bool Project::splitMusicItem(const std::string &uuid, const MusicItem &firstHalf, const MusicItem &secondHalf) {
    if (!splitIn(page_.audioTracks, uuid, firstHalf, secondHalf, "splitMusicItem"))
        return false;
    finishEdit();
    return true;
}

bool Project::splitSubtitleItem(const std::string &uuid, const SubtitleItem &firstHalf,
                                const SubtitleItem &secondHalf) {
    if (!splitIn(page_.subtitleTracks, uuid, withNormalisedRange(firstHalf), withNormalisedRange(secondHalf),
                 "splitSubtitleItem"))
        return false;
    finishEdit();
    return true;
}

bool Project::unsplitSlice(const std::string &leftUuid, const std::string &rightUuid, const VideoSlice &merged) {
    if (!unsplitIn(page_.videoTracks, leftUuid, rightUuid, merged, "unsplitSlice"))
        return false;
    finishEdit();
    return true;
}

bool Project::unsplitMusicItem(const std::string &leftUuid, const std::string &rightUuid, const MusicItem &merged) {
    if (!unsplitIn(page_.audioTracks, leftUuid, rightUuid, merged, "unsplitMusicItem"))
        return false;
    finishEdit();
    return true;
}

bool Project::unsplitSubtitleItem(const std::string &leftUuid, const std::string &rightUuid,
                                  const SubtitleItem &merged) {
    if (!unsplitIn(page_.subtitleTracks, leftUuid, rightUuid, withNormalisedRange(merged), "unsplitSubtitleItem"))
        return false;
    finishEdit();
    return true;
}

// --- Text grid cells ------------------------------------------------------------

GridAnchor gridPositionAnchor(int cell) {
    GridAnchor a;
    if (cell < 0 || cell > 8)
        return a;
    static constexpr double kCoord[] = {0.0, 0.5, 1.0};
    a.posXNorm = a.anchorPointX01 = kCoord[cell % 3];
    a.posYNorm = a.anchorPointY01 = kCoord[cell / 3];
    return a;
}

int gridCellFromAnchor(double posX, double posY, double anchorX, double anchorY, double offsetX, double offsetY) {
    constexpr double kTolerance = 0.00001;
    if (std::abs(offsetX) > kTolerance || std::abs(offsetY) > kTolerance || std::abs(posX - anchorX) > kTolerance ||
        std::abs(posY - anchorY) > kTolerance)
        return -1;
    auto index = [](double v) {
        static constexpr double kCoord[] = {0.0, 0.5, 1.0};
        for (int i = 0; i < 3; ++i)
            if (std::abs(v - kCoord[i]) <= kTolerance)
                return i;
        return -1;
    };
    const int column = index(posX);
    const int row = index(posY);
    if (column < 0 || row < 0)
        return -1;
    return row * 3 + column;
}

} // namespace jx
