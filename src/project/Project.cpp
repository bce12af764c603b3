#include "project/Project.h"

#include <algorithm>
#include <exception>

#include "project/JsonFieldAccess.h"
#include "project/PageRepairs.h"
#include "project/TransitionCatalog.h"
#include "utils/JsonFile.h"
#include "utils/Log.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

constexpr int kPageStoresOutgoingTransitionsVersion = 138;

std::string folderText(const fs::path &path) {
    std::string text = path.generic_string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The last component of a folder path, also when it ends in a separator.
std::string lastComponent(const fs::path &folder) {
    fs::path p = folder;
    while (!p.empty() && p.filename().empty() && p != p.root_path())
        p = p.parent_path();
    return p.filename().string();
}

bool isNoneTransition(const TransitionModel &t) { return t.type == kTransitionTypeNone && t.intervalUs == 0; }

void repairEdgeTransition(TransitionModel &t, const char *which, bool &changed) {
    if (isNoneTransition(t))
        return;
    const auto [type, interval] = normalizeEdgeTransitionIntervalUs(t.type, t.intervalUs);
    if (type == t.type && interval == t.intervalUs)
        return;
    SPDLOG_WARN("Transition repair: {} had type={} interval={}us (illegal whitelist/cap); demoted to None", which,
                t.type, t.intervalUs);
    t.type = kTransitionTypeNone;
    t.intervalUs = 0;
    changed = true;
}

} // namespace

Project::Project(QObject *parent) : QObject(parent) {}

// --- Life cycle -------------------------------------------------------------

bool Project::closeForReplacement(const char *operation) {
    if (close())
        return true;
    SPDLOG_ERROR("Project::{}: the open project '{}' could not be saved; it stays open with its changes", operation,
                 folder_.root().string());
    return false;
}

bool Project::create(const fs::path &parentFolder, const std::string &name, int renderRatioWidth,
                     int renderRatioHeight) {
    if (!closeForReplacement("create"))
        return false;
    if (!folder_.createProject(parentFolder, name, renderRatioWidth, renderRatioHeight))
        return false;
    std::optional<PageState> loaded = folder_.loadLatestState();
    if (!loaded) {
        SPDLOG_ERROR("Failed to load initial state after project creation");
        return false;
    }
    page_ = std::move(*loaded);
    ensureTracks();
    clampMainVideoLanes(page_);
    open_ = true;
    modified_ = false;
    Q_EMIT opened();
    return true;
}

bool Project::open(const fs::path &folder) {
    if (!closeForReplacement("open"))
        return false;
    if (!folder_.openProject(folder))
        return false;
    std::optional<PageState> loaded = folder_.loadLatestState();
    if (!loaded) {
        SPDLOG_ERROR("Failed to load state from project '{}'", folder.string());
        return false;
    }
    page_ = std::move(*loaded);
    repairTimesAndRates(page_);
    ensureTracks();
    clampMainVideoLanes(page_);
    if (page_.version >= kPageStoresOutgoingTransitionsVersion)
        page_.moveTransitionsToIncomingSlices();
    repairTransitionsOnLoad(page_);
    recalculateDuration();
    open_ = true;
    modified_ = false;
    Q_EMIT opened();
    return true;
}

bool Project::close() {
    if (!open_)
        return true;
    if (modified_) {
        checkMainTrackContiguity(page_, "save");
        if (!folder_.saveStep(page_, false)) {
            SPDLOG_ERROR("Failed to save project step");
            SPDLOG_ERROR("Project::close: '{}' stays open: its changes are not on disk", folder_.root().string());
            return false;
        }
        modified_ = false;
        Q_EMIT saved();
    }
    closeDiscardingChanges();
    return true;
}

void Project::closeDiscardingChanges() {
    if (!open_)
        return;
    if (modified_)
        SPDLOG_WARN("Project::closeDiscardingChanges: closing '{}' without saving its changes",
                    folder_.root().string());
    page_ = PageState{};
    open_ = false;
    modified_ = false;
    Q_EMIT closed();
}

bool Project::save(bool preserveModifiedTime) {
    if (!open_)
        return false;
    if (!modified_)
        return true;
    checkMainTrackContiguity(page_, "save");
    if (!folder_.saveStep(page_, preserveModifiedTime)) {
        SPDLOG_ERROR("Failed to save project step");
        return false;
    }
    modified_ = false;
    Q_EMIT saved();
    return true;
}

bool Project::saveTo(const fs::path &newRoot) {
    if (!open_)
        return false;
    std::error_code ec;
    if (newRoot.empty() || fs::exists(newRoot, ec)) {
        SPDLOG_ERROR("Project::saveTo: '{}' exists already; nothing written", newRoot.string());
        return false;
    }
    const fs::path oldRoot = folder_.root();
    if (!folder_.relocate(newRoot))
        return false;
    const bool wasModified = modified_;
    modified_ = true;
    if (save(false))
        return true;
    SPDLOG_ERROR("Project::saveTo: writing '{}' failed; the project stays at '{}'", newRoot.string(),
                 oldRoot.string());
    fs::remove_all(newRoot, ec);
    folder_.relocate(oldRoot, false);
    modified_ = wasModified;
    return false;
}

bool Project::saveSnapshot(const fs::path &target, const std::string &originalPath, const std::string &projectName,
                           int64_t savedAtMs) {
    if (!open_)
        return false;
    nlohmann::json snapshot;
    try {
        snapshot["schemaVersion"] = 1;
        snapshot["projectUuid"] = lastComponent(folder_.root());
        snapshot["projectName"] = projectName;
        snapshot["originalPath"] = originalPath;
        snapshot["savedAt"] = savedAtMs;
        ScopedProjectDirectory scope(folderText(folder_.root()));
        nlohmann::json state;
        to_json(state, page_);
        snapshot["state"] = std::move(state);
    } catch (const std::exception &e) {
        SPDLOG_ERROR("Project::saveSnapshot: cannot build the snapshot: {}", e.what());
        SPDLOG_ERROR("Project::saveSnapshot: write failed for '{}'", target.string());
        return false;
    }
    if (!writeJsonToFile(target, snapshot)) {
        SPDLOG_ERROR("Project::saveSnapshot: write failed for '{}'", target.string());
        return false;
    }
    return true;
}

void Project::markModified() {
    modified_ = true;
    Q_EMIT stateChanged();
}

void Project::ensureTracks() {
    page_.ensureDefaultTracks();
    page_.ensureTrackUuids();
}

void Project::finishEdit() {
    recalculateDuration();
    markModified();
}

// --- Page rules ---------------------------------------------------------------

void Project::recalculateDuration() {
    const int64_t mainEndUs = page_.mainTrackEndUs();
    const int64_t contentEndUs = pageContentEndUs(page_);
    const int64_t newMs = contentEndUs / 1000;
    SPDLOG_TRACE("[{}] done mainEndUs={} durationUs={} mDurationMs={}->{}", "recalculateDuration", mainEndUs,
                 contentEndUs, page_.mDurationMs, newMs);
    page_.mDurationMs = newMs;
}

bool Project::repairTransitionsOnLoad(PageState &page) {
    bool changed = false;
    if (!page.videoTracks.empty() && !page.videoTracks.front().items.empty()) {
        std::vector<VideoSlice> &slices = page.videoTracks.front().items;
        TransitionModel &first = slices.front().transition;
        if (!isNoneTransition(first)) {
            SPDLOG_WARN("Transition repair: slice[0] {} had transition.type={} interval={}us; demoted to None",
                        slices.front().uuid, first.type, first.intervalUs);
            first.type = kTransitionTypeNone;
            first.intervalUs = 0;
            changed = true;
        }
        for (size_t i = 1; i < slices.size(); ++i) {
            TransitionModel &t = slices[i].transition;
            if (t.type != kTransitionTypeNone) {
                if (transitionFamilyOf(t.type) == 0) {
                    SPDLOG_WARN("Transition repair: slice {} had unknown transition.type={} interval={}us; demoted "
                                "to None",
                                slices[i].uuid, t.type, t.intervalUs);
                    t.type = kTransitionTypeNone;
                    t.intervalUs = 0;
                    changed = true;
                } else if (t.intervalUs > 0) {
                    const int64_t hi = transitionIntervalCapUs(t.type, slices[i - 1].displayDurationUs,
                                                               slices[i].displayDurationUs);
                    if (t.intervalUs > hi) {
                        SPDLOG_WARN("Transition repair: slice {} had transition.type={} interval={}us > hi={}us; "
                                    "demoted to None",
                                    slices[i].uuid, t.type, t.intervalUs, hi);
                        t.type = kTransitionTypeNone;
                        t.intervalUs = 0;
                        changed = true;
                    }
                }
            } else if (t.intervalUs != 0) {
                SPDLOG_WARN("Transition repair: slice {} had None transition interval={}us; demoted to None",
                            slices[i].uuid, t.intervalUs);
                t.intervalUs = 0;
                changed = true;
            }
        }
    }
    repairEdgeTransition(page.headTransition, "headTransition", changed);
    repairEdgeTransition(page.tailTransition, "tailTransition", changed);
    return changed;
}

bool Project::normalizeMainTrackLeadingGap() {
    if (page_.videoTracks.empty() || page_.videoTracks.front().items.empty())
        return false;
    int64_t a = INT64_MAX;
    for (const VideoSlice &s : page_.videoTracks.front().items)
        a = std::min(a, s.startTimeUs);
    if (a == 0)
        return false;

    // An item that started before the new origin is put at 0 with its length
    // kept, so nothing collapses to nothing (and vanishes) on the next open.
    auto shiftedStart = [a](int64_t start) {
        const int64_t s = start - a;
        return s < 1 ? int64_t{0} : s;
    };
    auto logClamped = [a](const char *kind, const std::string &uuid, int64_t start, int64_t length) {
        if (start - a < 0)
            SPDLOG_WARN("Project::normalizeMainTrackLeadingGap: {} {} started {} us before the new origin; moved to "
                        "0 with its length {} us kept",
                        kind, uuid, a - start, length);
    };
    for (VideoTrack &track : page_.videoTracks)
        for (VideoSlice &s : track.items) {
            logClamped("slice", s.uuid, s.startTimeUs, s.displayDurationUs);
            s.startTimeUs = shiftedStart(s.startTimeUs);
        }
    for (AudioTrack &track : page_.audioTracks)
        for (MusicItem &m : track.items) {
            logClamped("music item", m.uuid, m.startTimeUs, m.sliceDurationUs);
            m.startTimeUs = shiftedStart(m.startTimeUs);
        }
    for (SubtitleTrack &track : page_.subtitleTracks)
        for (SubtitleItem &t : track.items) {
            const int64_t length = std::max<int64_t>(0, t.endTimeUs - t.startTimeUs);
            const int64_t newStart = shiftedStart(t.startTimeUs);
            if (t.startTimeUs - a < 0) {
                logClamped("text item", t.uuid, t.startTimeUs, length);
                t.endTimeUs = newStart + length;
            } else {
                t.endTimeUs = std::max(newStart, t.endTimeUs - a);
            }
            t.startTimeUs = newStart;
        }
    const int64_t cursor = page_.mCursorTimeMs - a / 1000;
    page_.mCursorTimeMs = cursor < 1 ? 0 : cursor;
    // Moving by a far negative origin can push late items past the time
    // range; they are held at its end, so the next open changes nothing.
    repairTimesAndRates(page_);

    recalculateDuration();
    modified_ = true;
    SPDLOG_INFO("Project::normalizeMainTrackLeadingGap: re-anchored main track origin by {} us; new mDurationMs={}", a,
                page_.mDurationMs);
    return true;
}

bool Project::setHeadTransition(const TransitionModel &transition) {
    if (!open_)
        return false;
    if (transition.type == page_.headTransition.type && transition.intervalUs == page_.headTransition.intervalUs)
        return false;
    page_.headTransition = transition;
    markModified();
    return true;
}

// --- Tracks -------------------------------------------------------------------

void Project::renumberVideoTracks() {
    for (size_t i = 0; i < page_.videoTracks.size(); ++i)
        page_.videoTracks[i].zOrder = static_cast<int>(i);
}

namespace {

// Appends an empty track one above the highest zOrder of its kind (at least 1).
template <typename Track>
std::string appendTrackOnTop(std::vector<Track> &tracks) {
    int highest = 0;
    for (const Track &t : tracks)
        highest = std::max(highest, t.zOrder);
    Track track;
    track.uuid = newTrackUuid();
    track.zOrder = highest + 1;
    tracks.push_back(track);
    return track.uuid;
}

} // namespace

std::string Project::addAudioTrack() {
    ensureTracks();
    std::string uuid = appendTrackOnTop(page_.audioTracks);
    markModified();
    return uuid;
}

std::string Project::addVideoTrack() {
    ensureTracks();
    VideoTrack track;
    track.uuid = newTrackUuid();
    page_.videoTracks.push_back(track);
    renumberVideoTracks();
    markModified();
    return track.uuid;
}

std::string Project::addSubtitleTrack() {
    ensureTracks();
    std::string uuid = appendTrackOnTop(page_.subtitleTracks);
    markModified();
    return uuid;
}

std::string Project::insertVideoTrackAdjacent(const std::string &refTrackUuid, bool insertAbove) {
    ensureTracks();
    if (refTrackUuid.empty())
        return addVideoTrack();
    auto &tracks = page_.videoTracks;
    const auto ref = std::find_if(tracks.begin(), tracks.end(),
                                  [&](const VideoTrack &t) { return t.uuid == refTrackUuid; });
    if (ref == tracks.end()) {
        SPDLOG_WARN("insertVideoTrackAdjacent: unknown ref '{}', falling back to append", refTrackUuid);
        return addVideoTrack();
    }
    const size_t i = static_cast<size_t>(ref - tracks.begin());
    // Nothing goes below the main track.
    size_t at = i == 0 ? 1 : (insertAbove ? i + 1 : i);
    at = std::min(at, tracks.size());
    VideoTrack track;
    track.uuid = newTrackUuid();
    tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(at), track);
    renumberVideoTracks();
    markModified();
    return track.uuid;
}

namespace {

template <typename Track>
bool removeNonMainTrack(std::vector<Track> &tracks, const std::string &uuid, const char *operation) {
    if (tracks.empty() || uuid.empty())
        return false;
    if (tracks.front().uuid == uuid) {
        SPDLOG_WARN("{}: refusing to remove main track '{}'", operation, uuid);
        return false;
    }
    const auto it = std::find_if(tracks.begin() + 1, tracks.end(), [&](const Track &t) { return t.uuid == uuid; });
    if (it == tracks.end())
        return false;
    tracks.erase(it);
    return true;
}

} // namespace

bool Project::removeVideoTrack(const std::string &trackUuid) {
    if (!removeNonMainTrack(page_.videoTracks, trackUuid, "removeVideoTrack"))
        return false;
    renumberVideoTracks();
    finishEdit();
    return true;
}

bool Project::removeAudioTrack(const std::string &trackUuid) {
    if (!removeNonMainTrack(page_.audioTracks, trackUuid, "removeAudioTrack"))
        return false;
    finishEdit();
    return true;
}

bool Project::removeSubtitleTrack(const std::string &trackUuid) {
    if (!removeNonMainTrack(page_.subtitleTracks, trackUuid, "removeSubtitleTrack"))
        return false;
    finishEdit();
    return true;
}

} // namespace jx
