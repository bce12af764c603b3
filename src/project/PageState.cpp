#include "project/PageState.h"

#include <atomic>
#include <limits>

#include "project/JsonFieldAccess.h"
#include "utils/Log.h"

namespace jx {

namespace {

std::atomic<CanonicalPageFormBuilder> g_canonicalBuilder{nullptr};

template <typename Track>
void readTrack(const json &j, Track &track) {
    Track t;
    t.uuid = valueOr(j, "uuid", t.uuid);
    t.zOrder = valueOr(j, "zOrder", t.zOrder);
    t.muted = valueOr(j, "muted", t.muted);
    t.locked = valueOr(j, "locked", t.locked);
    readRecordArray(j, "items", t.items);
    track = std::move(t);
}

template <typename Track>
void writeTrack(json &j, const Track &track) {
    j = json::object();
    j["uuid"] = track.uuid;
    j["zOrder"] = track.zOrder;
    j["muted"] = track.muted;
    j["locked"] = track.locked;
    j["items"] = writeRecordArray(track.items);
}

int roundUpToEven(int64_t value) { return static_cast<int>((value + 1) & ~int64_t{1}); }

// Very small canvases from older files are scaled so that the shorter side
// is 480 pixels, keeping the aspect ratio.
void repairSmallCanvas(PageState &page) {
    const int64_t w = page.renderRatioWidth;
    const int64_t h = page.renderRatioHeight;
    if (w <= 0 || h <= 0 || std::min(w, h) >= kMinCanvasSide)
        return;
    int64_t newW = 0;
    int64_t newH = 0;
    if (w > h) {
        newH = kMinCanvasSide;
        newW = (w * kMinCanvasSide + h / 2) / h;
    } else {
        newW = kMinCanvasSide;
        newH = (h * kMinCanvasSide + w / 2) / w;
    }
    // A ratio so extreme that the scaled side would not fit is left alone.
    if (newW >= std::numeric_limits<int>::max() || newH >= std::numeric_limits<int>::max())
        return;
    page.renderRatioWidth = roundUpToEven(newW);
    page.renderRatioHeight = roundUpToEven(newH);
    SPDLOG_INFO("Serialization: canvas {}x{} below min {}px; scaled to {}x{}", w, h, kMinCanvasSide,
                page.renderRatioWidth, page.renderRatioHeight);
}

void appendItems(std::vector<VideoSlice> &to, std::vector<VideoSlice> &from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Older pages kept photos in a separate "photoTracks" list; they become
// overlay lanes of the video tracks.
void mergePhotoTracksIntoVideoTracks(PageState &page, const json &j) {
    const json *photoTracks = arrayMember(j, "photoTracks");
    if (!photoTracks || photoTracks->empty())
        return;
    std::size_t appended = 0;
    for (std::size_t index = 0; index < photoTracks->size(); ++index) {
        VideoTrack photo;
        from_json((*photoTracks)[index], photo);
        if (photo.items.empty())
            continue;
        const std::size_t count = photo.items.size();
        if (index == 0) {
            // A page without any video track still needs its main track
            // first, so that the photos land on an overlay lane.
            if (page.videoTracks.empty())
                page.videoTracks.push_back(VideoTrack{});
            if (page.videoTracks.size() == 1)
                page.videoTracks.push_back(VideoTrack{photo.uuid, photo.zOrder, false, false, {}});
            appendItems(page.videoTracks[1].items, photo.items);
        } else {
            VideoTrack *same = nullptr;
            if (!photo.uuid.empty())
                for (VideoTrack &track : page.videoTracks)
                    if (track.uuid == photo.uuid) {
                        same = &track;
                        break;
                    }
            if (same)
                appendItems(same->items, photo.items);
            else
                page.videoTracks.push_back(std::move(photo));
        }
        appended += count;
    }
    SPDLOG_INFO("Serialization: merged {} legacy photoTracks item(s) into videoTracks (now {} video lane(s))",
                appended, page.videoTracks.size());
}

// The keys of the mobile apps' page form that need nothing but the page's
// own values.
json basicCanonicalKeys(const PageState &p) {
    json j = json::object();
    if (p.playbackSizeW > 0 && p.playbackSizeH > 0)
        j["playbackSize"] = json::object({{"w", p.playbackSizeW}, {"h", p.playbackSizeH}});
    if (p.dpr != 1.0)
        j["DPR"] = p.dpr;
    j["muteMainTracks"] = p.mainVideoEmbeddedAudioMuted;
    return j;
}

void addMissingKeys(json &target, const json &source) {
    if (!source.is_object())
        return;
    for (const auto &[key, value] : source.items())
        if (!target.contains(key))
            target[key] = value;
}

} // namespace

CanonicalPageFormBuilder setCanonicalPageFormBuilder(CanonicalPageFormBuilder builder) {
    return g_canonicalBuilder.exchange(builder);
}

void from_json(const json &j, VideoTrack &track) { readTrack(j, track); }
void to_json(json &j, const VideoTrack &track) { writeTrack(j, track); }
void from_json(const json &j, AudioTrack &track) { readTrack(j, track); }
void to_json(json &j, const AudioTrack &track) { writeTrack(j, track); }
void from_json(const json &j, SubtitleTrack &track) { readTrack(j, track); }
void to_json(json &j, const SubtitleTrack &track) { writeTrack(j, track); }

void from_json(const json &j, PageState &page) {
    PageState p;
    p.version = valueOr(j, "version", 1);
    p.createVersion = valueOr(j, "createVersion", 1);
    p.clientType = valueOr(j, "clientType", 5);
    p.mDurationMs = valueOr(j, "mDurationMs", int64_t{0});
    p.mCursorTimeMs = valueOr(j, "mCursorTimeMs", int64_t{0});
    p.mCursorProgress = valueOr(j, "mCursorProgress", 0.0);
    p.mCursorSection = valueOr(j, "mCursorSection", 0);
    p.mActionType = valueOr(j, "mActionType", 0);
    p.mActionTargetType = valueOr(j, "mActionTargetType", 0);
    p.mFrameType = valueOr(j, "mFrameType", static_cast<int>(FrameType::Original));
    p.renderRatioWidth = valueOr(j, "renderRatioWidth", 1920);
    p.renderRatioHeight = valueOr(j, "renderRatioHeight", 1080);
    p.lockingRenderRatioSize = valueOr(j, "lockingRenderRatioSize", false);
    p.playbackSizeW = valueOr(j, "playbackSizeW", 0);
    p.playbackSizeH = valueOr(j, "playbackSizeH", 0);
    p.dpr = valueOr(j, "dpr", 1.0);
    p.hideFullEditEntry = valueOr(j, "hideFullEditEntry", false);
    p.fillCropMode = valueOr(j, "fillCropMode", 0);
    p.fillKeepAudioOfUserVideo = valueOr(j, "fillKeepAudioOfUserVideo", false);
    p.fillDisableChangeFrame = valueOr(j, "fillDisableChangeFrame", false);
    p.mainVideoEmbeddedAudioMuted = valueOr(j, "mainVideoEmbeddedAudioMuted", false);
    p.timelineZoomPxPerMs = valueOr(j, "timelineZoomPxPerMs", 0.0);
    repairSmallCanvas(p);
    if (const json *head = findMember(j, "headTransition"))
        from_json(*head, p.headTransition);
    if (const json *tail = findMember(j, "tailTransition"))
        from_json(*tail, p.tailTransition);
    readRecordArray(j, "videoTracks", p.videoTracks);
    readRecordArray(j, "audioTracks", p.audioTracks);
    readRecordArray(j, "subtitleTracks", p.subtitleTracks);
    mergePhotoTracksIntoVideoTracks(p, j);
    page = std::move(p);
}

void to_json(json &j, const PageState &p) {
    j = json::object();
    j["version"] = p.version;
    j["createVersion"] = p.createVersion;
    j["clientType"] = p.clientType;
    j["mDurationMs"] = p.mDurationMs;
    j["mCursorTimeMs"] = p.mCursorTimeMs;
    j["mCursorProgress"] = p.mCursorProgress;
    j["mCursorSection"] = p.mCursorSection;
    j["mActionType"] = p.mActionType;
    j["mActionTargetType"] = p.mActionTargetType;
    j["mFrameType"] = p.mFrameType;
    j["renderRatioWidth"] = p.renderRatioWidth;
    j["renderRatioHeight"] = p.renderRatioHeight;
    j["lockingRenderRatioSize"] = p.lockingRenderRatioSize;
    j["hideFullEditEntry"] = p.hideFullEditEntry;
    j["fillCropMode"] = p.fillCropMode;
    j["fillKeepAudioOfUserVideo"] = p.fillKeepAudioOfUserVideo;
    j["fillDisableChangeFrame"] = p.fillDisableChangeFrame;
    j["mainVideoEmbeddedAudioMuted"] = p.mainVideoEmbeddedAudioMuted;
    j["timelineZoomPxPerMs"] = p.timelineZoomPxPerMs;
    j["headTransition"] = p.headTransition;
    j["tailTransition"] = p.tailTransition;
    j["videoTracks"] = writeRecordArray(p.videoTracks);
    j["audioTracks"] = writeRecordArray(p.audioTracks);
    j["subtitleTracks"] = writeRecordArray(p.subtitleTracks);
    if (p.playbackSizeW > 0 && p.playbackSizeH > 0) {
        j["playbackSizeW"] = p.playbackSizeW;
        j["playbackSizeH"] = p.playbackSizeH;
    }
    if (p.dpr != 1.0)
        j["dpr"] = p.dpr;

    addMissingKeys(j, basicCanonicalKeys(p));
    if (const CanonicalPageFormBuilder builder = g_canonicalBuilder.load())
        addMissingKeys(j, builder(p));
}

} // namespace jx
