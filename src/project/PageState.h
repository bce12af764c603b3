#pragma once
// A page's timeline state: canvas, cursor, head and tail transitions and the
// video, audio and subtitle tracks. One step file of a page holds one of
// these; so does the "state" member of an autosave snapshot.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "project/MusicItem.h"
#include "project/SliceRecords.h"
#include "project/SubtitleItem.h"
#include "project/VideoSlice.h"

namespace jx {

// Aspect presets of the canvas ("mFrameType"), shared with the other apps.
enum class FrameType : int {
    Original = 2000, // the canvas follows the first main-track clip
    R16x9 = 2001,
    R1x1 = 2002,
    R9x16 = 2004,
    R4x3 = 2005,
    R3x4 = 2006,
    R4x5 = 2011,
    R2x3 = 2012,
    R3x2 = 2013,
};

// The first video track is the main track; the others are overlay lanes.
struct VideoTrack {
    std::string uuid;
    int zOrder = 0;
    bool muted = false;
    bool locked = false;
    std::vector<VideoSlice> items;

    bool operator==(const VideoTrack &) const = default;
};

struct AudioTrack {
    std::string uuid;
    int zOrder = 0;
    bool muted = false;
    bool locked = false;
    std::vector<MusicItem> items;

    bool operator==(const AudioTrack &) const = default;
};

struct SubtitleTrack {
    std::string uuid;
    int zOrder = 0;
    bool muted = false;
    bool locked = false;
    std::vector<SubtitleItem> items;

    bool operator==(const SubtitleTrack &) const = default;
};

// Shorter side below which a stored canvas is scaled up on reading.
inline constexpr int kMinCanvasSide = 480;

struct PageState {
    int version = 1; // 138 or higher: junction transitions stored on the outgoing slice
    int createVersion = 1;
    int clientType = 5;
    int64_t mDurationMs = 0; // end of the main track
    // Cursor and action of the mobile apps' page form, carried unchanged.
    int64_t mCursorTimeMs = 0;
    double mCursorProgress = 0.0;
    int mCursorSection = 0;
    int mActionType = 0;
    int mActionTargetType = 0;
    int mFrameType = static_cast<int>(FrameType::Original);
    // A new page is square; a stored page without a canvas reads as 1920 x 1080.
    int renderRatioWidth = 1080;
    int renderRatioHeight = 1080;
    bool lockingRenderRatioSize = false;
    int playbackSizeW = 0; // 0: not set
    int playbackSizeH = 0;
    double dpr = 1.0;
    bool hideFullEditEntry = false;
    int fillCropMode = 0;
    bool fillKeepAudioOfUserVideo = false;
    bool fillDisableChangeFrame = false;
    bool mainVideoEmbeddedAudioMuted = false;
    double timelineZoomPxPerMs = 0.0; // 0: none stored
    TransitionModel headTransition;
    TransitionModel tailTransition;
    std::vector<VideoTrack> videoTracks;
    std::vector<AudioTrack> audioTracks;
    std::vector<SubtitleTrack> subtitleTracks;

    // Model operations of the page; defined with the project model's edits.
    void ensureDefaultTracks();
    void ensureTrackUuids();
    void moveTransitionsToIncomingSlices();
    void moveTransitionsToOutgoingSlices();
    bool resetLeadingTransition();
    bool normalizeNonMainTrackLanes();
    bool isMainTrackUuid(const std::string &uuid) const;
    int64_t mainTrackEndUs() const;
    void shiftSlicesFrom(const std::string &trackUuid, int64_t fromUs, int64_t deltaUs);

    bool operator==(const PageState &) const = default;
};

// Reads a page: repairs a canvas whose shorter side is below 480 pixels and
// merges the legacy "photoTracks" list into the video tracks.
void from_json(const nlohmann::json &j, PageState &page);
// Writes a page, then adds the keys of the mobile apps' page form that the
// page's own keys do not cover.
void to_json(nlohmann::json &j, const PageState &page);
void from_json(const nlohmann::json &j, VideoTrack &track);
void to_json(nlohmann::json &j, const VideoTrack &track);
void from_json(const nlohmann::json &j, AudioTrack &track);
void to_json(nlohmann::json &j, const AudioTrack &track);
void from_json(const nlohmann::json &j, SubtitleTrack &track);
void to_json(nlohmann::json &j, const SubtitleTrack &track);

// Builder of the mobile apps' form of a page (keys "mVideoSlices",
// "mStickerItems", "mMusicItems", "mSubtitleItems", "coverModel", ...),
// installed by the package interchange. Without one, the page writer adds
// only "playbackSize", "DPR" and "muteMainTracks". Returns the previous one.
using CanonicalPageFormBuilder = nlohmann::json (*)(const PageState &page);
CanonicalPageFormBuilder setCanonicalPageFormBuilder(CanonicalPageFormBuilder builder);

} // namespace jx
