#pragma once
// Repairs and back-fills of a project just loaded from disk: records that
// point into a vanished staging folder or outside the project, and facts the
// editor relies on that older files lack (display rotation, keyframe
// interval, frame rate, audio presence, GIF length). Each pass saves what it
// changed with the project's last-modified time kept, and is idempotent: a
// pass whose save failed simply runs again at the next open.
//
// GUI thread. File copies and rotation probes run as tasks on the global
// thread pool; their results are applied here after every task of the pass
// has finished. Background services the passes feed (thumbnail atlases,
// proxies, photo thumbnails and cutouts) are optional hooks.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "project/VideoSlice.h"

namespace jx {

class Project;

// What a media probe tells about one file.
struct MediaProbeResult {
    bool opened = false;
    bool hasVideo = false;
    bool hasAudio = false;
    int rotationDeg = 0; // display rotation, clockwise
    double fps = 0.0;
    int64_t durationUs = 0;
    int64_t keyframeIntervalUs = 0;
};

using MediaProbe = std::function<MediaProbeResult(const std::string &pathUtf8)>;

// Opens a media file with FFmpeg and reads the facts above; thread-safe.
MediaProbeResult probeMediaFile(const std::string &pathUtf8);

// Saves a picture of the slice's still image (orientation applied, fitted
// into width x height) as "<uuid>.png" in the project's "Thumb" folder and
// points the slice's preview at it; false (logged, slice unchanged) when the
// image cannot be read or the file cannot be written.
bool bakeSliceThumbnail(VideoSlice &slice, const std::filesystem::path &projectDir, int width, int height);

struct OpenRepairHooks {
    MediaProbe probe = probeMediaFile;
    // Atlas of one asset: returns true when its sidecar was loaded, otherwise
    // the hook queues a sparse build. Absent: the atlas walk only logs.
    std::function<bool(const std::string &hash, const std::string &source, int64_t knownDurationUs,
                       int64_t earliestStartUs, int rotation)>
        atlas;
    // Queues a proxy for a source; true when queued. Absent: no proxy pass.
    std::function<bool(const VideoSlice &firstSlice)> proxy;
    // Bakes the 256 x 256 thumbnail of a photo slice (and its recoloured
    // sticker when regenerateFit); the hook writes imagePreviewPath.
    std::function<void(VideoSlice &slice, bool regenerateFit)> photoThumbnail;
    // Bakes the photo cutout of a slice from its mask; true on success.
    std::function<bool(VideoSlice &slice, const std::string &maskPath)> photoCutout;
};

class OpenTimeRepairs {
public:
    explicit OpenTimeRepairs(Project &project, OpenRepairHooks hooks = {});

    // Pass 1: filter paths into a vanished ".import_staging_" folder are
    // pointed at the project's own "Filters" folder. Runs before the
    // main-track leading gap is normalised.
    bool healStagingFilterPaths();
    // Passes 2 to 11, in order.
    void runMediaPasses();

    // The single passes, for tests.
    void repairPlaceholdersAndRotation(); // passes 2 and 3 (one save)
    void walkAtlases();                   // pass 4
    void backfillGop();                   // pass 5
    void backfillProxies();               // pass 6
    void bakePhotoThumbnails();           // pass 7
    void bakePhotoCutouts();              // pass 8
    void backfillAudio();                 // pass 9
    void backfillFps();                   // pass 10
    void clampGifDurations();             // pass 11

    // Rotation in quarter turns from degrees, truncating toward zero.
    static int quarterTurnsFromDegrees(int degrees) { return degrees / 90; }

private:
    bool saveAfter(int changed, const char *failureMessage);

    Project &project_;
    OpenRepairHooks hooks_;
};

} // namespace jx
