#pragma once
// Pure helpers of the import controller: file classification, insertion
// snapping, source keys, and the bodies of the background import tasks (run
// on pool threads; they touch only their arguments and the files).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include <spdlog/spdlog.h>

namespace jx {

struct ImportResult;
struct AudioTrack;
struct VideoTrack;

// Suffix tables of the import, matched on the lower-cased path; video first,
// so ".gif" imports as a video.
bool isVideoFilePath(const QString &path);
bool isImageFilePath(const QString &path);

namespace session_detail {

// The file-name part of a path (after the last '/'; '\' is a legal file
// name character here).
QString fileNamePart(const QString &path);

// The nearest start or end of a video or photo slice of `track` to tUs: at
// any distance on the main track, only strictly under 1 ms on another track.
// The start wins a tie, and an earlier slice wins a tie with a later one.
int64_t snapInsertionToClipEdge(const VideoTrack &track, bool mainTrack, int64_t tUs);

// "path|size|time" of a source (time in 100 ns ticks since 1601), the key of
// a filmstrip built before the content hash is known. Never empty: an
// unreadable file gets sentinel size and time.
std::string provisionalSourceKey(const QString &path);
// The same key for sharing one filmstrip build between imports of a file;
// empty when the file's size or time cannot be read (no sharing then).
std::string provisionalDedupKey(const QString &path);

// The file's creation time in ms since the epoch (birth time, else the last
// modification); 0 when unknown.
int64_t fileCreationDateMs(const QString &path);

// The video import task. `onProbe` and `onKickoff` are called from the task's
// thread; the returned result is the final answer. Never throws.
struct VideoImportInputs {
    QString placeholderUuid;
    QString displayName;
    QString sourcePath;
    QString trackUuid;
    std::string projectAssetDir;
    int64_t timelineStartUs = 0;
    bool copyIntoProject = true;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
};
using ProbeSink = std::function<void(const ImportResult &probed)>;
using KickoffSink = std::function<void(const ImportResult &probed)>;
ImportResult runVideoImportTask(const VideoImportInputs &in, const ProbeSink &onProbe, const KickoffSink &onKickoff);

// A 256x256-bounded thumbnail of a still image (the first frame of a video
// is not read here): `fit` scales the whole picture into the box, cover
// fills the box and crops the middle. Null on failure. Any thread: QImage.
QImage extractImageThumbnail(const QString &path, bool fit, int size = 256);

// The lane for a new item above srcLane of the track named trackUuid among
// `tracks` (any kind with `uuid` and `items`; items with `uuid` and
// `laneIndex`, spans given by startOf/endOf, half-open): the first lane
// above srcLane up to the highest one in use where no item but excludeUuid
// overlaps [windowStartUs, windowEndUs), else one above the highest. A
// missing track gives srcLane + 1. srcLane -1 asks for the lowest free lane.
template <typename Track, typename StartOf, typename EndOf>
int findFreeLaneAbove(const std::vector<Track> &tracks, const std::string &trackUuid, const std::string &excludeUuid,
                      int srcLane, int64_t windowStartUs, int64_t windowEndUs, StartOf startOf, EndOf endOf) {
    const Track *track = nullptr;
    for (const Track &candidate : tracks)
        if (candidate.uuid == trackUuid) {
            track = &candidate;
            break;
        }
    const std::string shortTrack = trackUuid.substr(0, 8);
    if (!track) {
        SPDLOG_TRACE("[DUP-NONMAIN] search track={}... NOT FOUND, falling back to lane={}", shortTrack, srcLane + 1);
        return srcLane + 1;
    }
    int maxStoredLane = srcLane;
    for (const auto &item : track->items)
        if (item.uuid != excludeUuid)
            maxStoredLane = std::max(maxStoredLane, item.laneIndex);
    SPDLOG_TRACE("[DUP-NONMAIN] search track={}... srcLane={} maxStoredLane={} window=[{},{})", shortTrack, srcLane,
                 maxStoredLane, windowStartUs, windowEndUs);
    for (int lane = srcLane + 1; lane <= maxStoredLane; ++lane) {
        const std::string *blocker = nullptr;
        for (const auto &item : track->items)
            if (item.uuid != excludeUuid && item.laneIndex == lane && startOf(item) < windowEndUs &&
                windowStartUs < endOf(item)) {
                blocker = &item.uuid;
                break;
            }
        SPDLOG_TRACE("[DUP-NONMAIN] search   lane={} occupied={} blocker={}", lane, blocker != nullptr,
                     blocker ? *blocker : std::string("-"));
        if (!blocker) {
            SPDLOG_TRACE("[DUP-NONMAIN] search   -> picked existing freeLane={}", lane);
            return lane;
        }
    }
    SPDLOG_TRACE("[DUP-NONMAIN] search   -> no free lane above; creating new top lane={}", maxStoredLane + 1);
    return maxStoredLane + 1;
}

// The lowest lane of an audio track on which no item other than ignoredUuid
// overlaps [startUs, endUs), lanes as the track is shown (pinned items keep
// theirs); one above the highest lane in use when all are taken.
int freeAudioLane(const AudioTrack &track, int64_t startUs, int64_t endUs, const std::string &ignoredUuid);

// Writes the thumbnail of slice `sliceUuid` into thumbDir as "<uuid>.png";
// the written path, or empty on failure (logged).
QString saveSliceThumbnail(const QString &sliceUuid, const QString &sourcePath, const QString &thumbDir, bool fit);

} // namespace session_detail
} // namespace jx
