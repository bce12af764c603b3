// Property setters of the project's items: each finds its item by uuid on the
// current page, writes the given values and marks the project modified. The
// setters know nothing of undo; the "compares first" ones leave an unchanged
// item alone so repeated slider values cause no rebuild.

#include <cmath>
#include <numeric>
#include <type_traits>

#include "project/PageRepairs.h"
#include "project/Project.h"
#include "project/SpeedCurve.h"
#include "project/SvgSize.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int64_t kAudibleFadeUs = 50000;

// Writes one located item with `write` and marks the project. An empty uuid
// is refused silently; a missing item is logged when warnName is given.
// `write` may return false to say nothing changed (then nothing is marked).
template <typename Item, typename Fn>
bool editItem(Project &project, const std::optional<ItemLocation<Item>> &loc, const char *warnName,
              const std::string &uuid, Fn &&write, bool notify = true) {
    if (!loc) {
        if (warnName && !uuid.empty()) SPDLOG_WARN("{}: uuid not found [{}]", warnName, uuid);
        return false;
    }
    bool changed = true;
    if constexpr (std::is_same_v<std::invoke_result_t<Fn, Item &>, bool>)
        changed = write(loc->item());
    else
        write(loc->item());
    if (changed && notify) project.markModified();
    return true;
}

template <typename Fn>
bool editSlice(Project &p, const std::string &uuid, const char *warnName, Fn &&write, bool notify = true) {
    if (uuid.empty()) return false;
    return editItem(p, p.locateVideoSlice(uuid), warnName, uuid, std::forward<Fn>(write), notify);
}

template <typename Fn> bool editMusic(Project &p, const std::string &uuid, Fn &&write, bool notify = true) {
    if (uuid.empty()) return false;
    return editItem(p, p.locateMusicItem(uuid), nullptr, uuid, std::forward<Fn>(write), notify);
}

template <typename Fn> bool editSubtitle(Project &p, const std::string &uuid, Fn &&write) {
    if (uuid.empty()) return false;
    return editItem(p, p.locateSubtitleItem(uuid), nullptr, uuid, std::forward<Fn>(write));
}

// Stores value into field; true when it differed.
template <typename T, typename U> bool assign(T &field, const U &value) {
    if (field == value) return false;
    field = value;
    return true;
}

int frameTypeForRatio(int width, int height) {
    const int g = std::gcd(width, height);
    const int w = width / g, h = height / g;
    struct Ratio {
        int w, h, type;
    };
    constexpr Ratio kRatios[] = {{16, 9, 2001}, {9, 16, 2004}, {1, 1, 2002}, {4, 3, 2005},
                                 {3, 4, 2006},  {4, 5, 2011},  {2, 3, 2012}, {3, 2, 2013}};
    for (const Ratio &r : kRatios)
        if (r.w == w && r.h == h) return r.type;
    return static_cast<int>(FrameType::Original);
}

bool lanePinnedAt(int &laneIndex, bool &lanePinned, int lane) {
    const int target = lane < 1 ? 0 : lane;
    if (laneIndex == target && lanePinned) return false;
    laneIndex = target;
    lanePinned = true;
    return true;
}

} // namespace

// --- Video slices -------------------------------------------------------------

bool Project::setSliceAnimation(const std::string &uuid, const AnimatorParameters &value) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) { s.animatorParameters = value; });
}

bool Project::setSliceAudio(const std::string &uuid, bool muted, double volume) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) {
        s.audioMuted = muted;
        s.volume = volume;
        if (!muted) s.extractedAudioUuid.clear();
    });
}

bool Project::setSliceBackground(const std::string &uuid, const BackgroundModel &value) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) { s.backgroundModel = value; });
}

bool Project::setSliceBlendMode(const std::string &uuid, int mode) {
    return editSlice(*this, uuid, "setSliceBlendMode", [&](VideoSlice &s) { s.blendMode = mode; });
}

bool Project::setSliceBlur(const std::string &uuid, int type, double radius, double centerX, double centerY) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) {
        s.blurModel = BlurState{type, radius, centerX, centerY};
    });
}

bool Project::setSliceBorder(const std::string &uuid, int width, uint32_t colorArgb) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) {
        s.borderWidth = width;
        s.borderColor = colorArgb;
    });
}

bool Project::setSliceChroma(const std::string &uuid, const ChromaState &value) {
    return editSlice(*this, uuid, "setSliceChroma", [&](VideoSlice &s) { s.chroma = value; });
}

bool Project::setSliceCropRect(const std::string &uuid, const CropRectF &value) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) { s.mCropRectF = value; });
}

bool Project::setSliceCutout(const std::string &uuid, const CutoutState &value) {
    return editSlice(*this, uuid, "setSliceCutout", [&](VideoSlice &s) { s.videoCutoutInfo = value; });
}

bool Project::setSliceCutoutStroke(const std::string &uuid, const CutoutStrokeState &value) {
    return editSlice(*this, uuid, "setSliceCutoutStroke", [&](VideoSlice &s) { s.stroke = value; });
}

bool Project::setSliceDenoise(const std::string &uuid, bool enabled, int level) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) {
        s.denoiseEnabled = enabled;
        s.denoiseLevel = level;
    });
}

bool Project::setSliceFade(const std::string &uuid, int64_t fadeInUs, int64_t fadeOutUs, bool notify) {
    return editSlice(
        *this, uuid, nullptr,
        [&](VideoSlice &s) {
            s.fadeInIntervalUs = clampEditLengthUs(fadeInUs, "setSliceFade", uuid);
            s.fadeOutIntervalUs = clampEditLengthUs(fadeOutUs, "setSliceFade", uuid);
        },
        notify);
}

bool Project::setSliceFilter(const std::string &uuid, const FilterState &value) {
    return editSlice(*this, uuid, "setSliceFilter", [&](VideoSlice &s) { s.filter = value; });
}

bool Project::setSliceFlip(const std::string &uuid, bool flip) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) { s.isFlip = flip; });
}

bool Project::setSliceFrameSvgInfo(const std::string &uuid, const FrameSvgInfo &value) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) {
        s.frameSVGInfo = value;
        if (value.valid && value.ratioHeight >= 1) {
            s.representationType = 1;
            s.lockedRatio = static_cast<double>(value.ratioWidth) / static_cast<double>(value.ratioHeight);
        } else {
            s.representationType = 0;
            s.lockedRatio = 0.0;
        }
    });
}

bool Project::setSliceFx(const std::string &uuid, const FxParameters &value) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) {
        s.fxParametersArray.clear();
        if (!value.uniqueKey.empty()) s.fxParametersArray.push_back(value);
    });
}

bool Project::setSliceMagnifier(const std::string &uuid, const MagnifierModel &value) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) { s.magnifier = value; });
}

bool Project::setSliceMediaIdentifier(const std::string &uuid, const std::string &identifier) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) { s.mediaInfo.mediaIdentifier = identifier; });
}

bool Project::setSliceMirror(const std::string &uuid, bool mirror) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) { s.isMirror = mirror; });
}

bool Project::setSliceMockupOverlay(const std::string &uuid, const std::string &overlayPath,
                                    const std::string &underlayPath) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) {
        s.mockupOverlayPath = overlayPath;
        s.mockupUnderlayPath = underlayPath;
    });
}

bool Project::setSliceMosaic(const std::string &uuid, const MosaicModel &value) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) {
        const double sx = s.transform.scaleX;
        const double sy = s.transform.scaleY;
        const SvgPixelSize old = mosaicShapeSize(s.mosaic);
        const bool usable = std::isfinite(sx) && std::isfinite(sy) && sx > 0.0 && sy > 0.0;
        const bool oldAspectMatched =
            usable && std::abs(sx / sy - static_cast<double>(old.width) / static_cast<double>(old.height)) < 0.001;
        s.mosaic = value;
        const SvgPixelSize shape = mosaicShapeSize(s.mosaic);
        if (s.mediaInfo.type != kMediaTypeMosaic || !usable) return;
        if (shape.width != shape.height && !oldAspectMatched) return;
        const double m = std::min(sx, sy);
        const double a = static_cast<double>(shape.width) / static_cast<double>(shape.height);
        if (a >= 1.0) {
            s.transform.scaleX = a * m;
            s.transform.scaleY = m;
        } else {
            s.transform.scaleX = m;
            s.transform.scaleY = m / a;
        }
    });
}

bool Project::setSliceOpacity(const std::string &uuid, double opacity) {
    return editSlice(*this, uuid, "setSliceOpacity",
                     [&](VideoSlice &s) { s.opacity = std::clamp(opacity, 0.0, 1.0); });
}

bool Project::setSlicePhotoCutout(const std::string &uuid, const PhotoCutoutState &value) {
    return editSlice(*this, uuid, "setSlicePhotoCutout", [&](VideoSlice &s) { s.photoCutout = value; });
}

bool Project::setSlicePhotoCutoutStroke(const std::string &uuid, const CutoutStrokeState &value) {
    return editSlice(*this, uuid, "setSlicePhotoCutoutStroke", [&](VideoSlice &s) { s.photoCutoutStroke = value; });
}

bool Project::setSliceReverse(const std::string &uuid, bool reverse) {
    const auto loc = uuid.empty() ? std::nullopt : locateVideoSlice(uuid);
    SPDLOG_DEBUG("Project::setSliceReverse: uuid='{}' reverse={} ok={}", uuid, reverse, loc.has_value());
    if (!loc) return false;
    VideoSlice &s = loc->item();
    if (reverse != s.isReverse) {
        if (reverse) {
            s.savedAudioMutedBeforeReverse = s.audioMuted;
            s.savedVolumeBeforeReverse = s.volume;
            s.savedAudioBeforeReverseValid = true;
            s.audioMuted = true; // a reversed clip plays silent
        } else {
            // The saved audio lives in memory only: after a reopen it is not
            // known, and the volume the slice holds is the user's, so it stays.
            if (s.savedAudioBeforeReverseValid) {
                s.audioMuted = s.savedAudioMutedBeforeReverse;
                s.volume = s.savedVolumeBeforeReverse;
            } else {
                s.audioMuted = false;
            }
            s.savedAudioBeforeReverseValid = false;
            s.reverseInfo.reset();
        }
    }
    s.isReverse = reverse;
    markModified();
    return true;
}

bool Project::setSliceReverseInfo(const std::string &uuid, const std::optional<ReverseInfo> &info) {
    const auto loc = uuid.empty() ? std::nullopt : locateVideoSlice(uuid);
    SPDLOG_DEBUG("Project::setSliceReverseInfo: uuid='{}' valid={} ok={}", uuid, info.has_value(), loc.has_value());
    if (!loc) return false;
    loc->item().reverseInfo = info;
    markModified();
    return true;
}

bool Project::setSliceScaleMode(const std::string &uuid, int mode) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) { s.scaleMode = mode; });
}

bool Project::setSliceSvgColorMap(const std::string &uuid, const std::string &json) {
    return editSlice(*this, uuid, "setSliceSvgColorMap", [&](VideoSlice &s) { s.svgColorMap = json; });
}

bool Project::setSliceTransitionParameters(const std::string &uuid, int type, int64_t intervalUs,
                                           int64_t startOffsetUs, int64_t loopLengthUs, float intensity) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) {
        s.transition.type = type;
        s.transition.intervalUs = clampEditLengthUs(intervalUs, "setSliceTransition", uuid);
        s.transition.startOffsetUs = clampEditLengthUs(startOffsetUs, "setSliceTransition", uuid);
        s.transition.loopLengthUs = clampEditLengthUs(loopLengthUs, "setSliceTransition", uuid);
        s.transition.intensity = intensity;
    });
}

bool Project::setSliceTransitionKeepParams(const std::string &uuid, int type, int64_t intervalUs,
                                           int64_t startOffsetUs) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) {
        s.transition.type = type;
        s.transition.intervalUs = clampEditLengthUs(intervalUs, "setSliceTransition", uuid);
        s.transition.startOffsetUs = clampEditLengthUs(startOffsetUs, "setSliceTransition", uuid);
        s.transition.loopLengthUs = std::max<int64_t>(s.transition.loopLengthUs, 0);
    });
}

bool Project::setSliceTransition(const std::string &uuid, int type, int64_t intervalUs) {
    return setSliceTransitionKeepParams(uuid, type, intervalUs, 0);
}

bool Project::setSliceVoiceEffect(const std::string &uuid, int effect) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) { s.voiceEffect = effect; });
}

bool Project::setSliceZoom(const std::string &uuid, int zoomType, float intensity) {
    return editSlice(*this, uuid, "setSliceZoom", [&](VideoSlice &s) {
        s.mZoomType = zoomType;
        s.zoomIntensity = intensity;
    });
}

bool Project::setVideoSliceLanePinned(const std::string &uuid, bool pinned) {
    return editSlice(*this, uuid, nullptr, [&](VideoSlice &s) { return assign(s.lanePinned, pinned); });
}

// --- Several item kinds ---------------------------------------------------------

bool Project::setSliceKeyframeContext(const std::string &uuid, const KeyframeContext &value) {
    if (uuid.empty()) return false;
    if (auto loc = locateVideoSlice(uuid))
        return editItem(*this, loc, nullptr, uuid, [&](VideoSlice &s) { s.keyframeContext = value; });
    if (auto loc = locateMusicItem(uuid))
        return editItem(*this, loc, nullptr, uuid, [&](MusicItem &m) { m.keyframeContext = value; });
    return editItem(*this, locateSubtitleItem(uuid), "setSliceKeyframeContext", uuid,
                    [&](SubtitleItem &t) { t.keyframeContext = value; });
}

bool Project::setSliceMask(const std::string &uuid, const MaskModel &value) {
    if (uuid.empty()) return false;
    if (auto loc = locateVideoSlice(uuid))
        return editItem(*this, loc, nullptr, uuid, [&](VideoSlice &s) { s.mask = value; });
    return editItem(*this, locateSubtitleItem(uuid), nullptr, uuid, [&](SubtitleItem &t) { t.mask = value; });
}

bool Project::setSliceTransform(const std::string &uuid, const TransformModel &value) {
    if (uuid.empty()) return false;
    if (auto loc = locateVideoSlice(uuid))
        return editItem(*this, loc, nullptr, uuid, [&](VideoSlice &s) { s.transform = value; });
    return editItem(*this, locateSubtitleItem(uuid), nullptr, uuid,
                    [&](SubtitleItem &t) { t.transform = value; });
}

// --- Music items -------------------------------------------------------------------

bool Project::setMusicDenoise(const std::string &uuid, bool enabled, int level) {
    return editMusic(*this, uuid, [&](MusicItem &m) {
        m.denoiseEnabled = enabled;
        m.denoiseLevel = level;
    });
}

bool Project::setMusicFade(const std::string &uuid, int64_t fadeInUs, int64_t fadeOutUs, bool notify) {
    return editMusic(
        *this, uuid,
        [&](MusicItem &m) {
            m.fadeInDurationUs = clampEditLengthUs(fadeInUs, "setMusicFade", uuid);
            m.fadeOutDurationUs = clampEditLengthUs(fadeOutUs, "setMusicFade", uuid);
            m.hasFadeIn = m.fadeInDurationUs > kAudibleFadeUs;
            m.hasFadeOut = m.fadeOutDurationUs > kAudibleFadeUs;
        },
        notify);
}

bool Project::setMusicLane(const std::string &uuid, int lane) {
    return editMusic(*this, uuid, [&](MusicItem &m) { return lanePinnedAt(m.laneIndex, m.lanePinned, lane); });
}

bool Project::setMusicLanePinned(const std::string &uuid, bool pinned) {
    return editMusic(*this, uuid, [&](MusicItem &m) { return assign(m.lanePinned, pinned); });
}

bool Project::setMusicMuted(const std::string &uuid, bool muted) {
    return editMusic(*this, uuid, [&](MusicItem &m) { m.isMuted = muted; });
}

bool Project::setMusicVoiceEffect(const std::string &uuid, int effect) {
    return editMusic(*this, uuid, [&](MusicItem &m) { m.voiceEffect = effect; });
}

bool Project::setMusicVolume(const std::string &uuid, double volume) {
    return editMusic(*this, uuid, [&](MusicItem &m) { m.volume = volume; });
}

// --- Subtitle items --------------------------------------------------------------

bool Project::setSubtitleAnimation(const std::string &uuid, const AnimatorParameters &value) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) { t.animatorParameters = value; });
}

bool Project::setSubtitleBlendMode(const std::string &uuid, int mode) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) { return assign(t.blendMode, mode); });
}

bool Project::setSubtitleContent(const std::string &uuid, const std::string &content) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) {
        if (!assign(t.content, content)) return false;
        t.textArray.clear();
        return true;
    });
}

bool Project::setSubtitleGridState(const std::string &uuid, double anchorX, double anchorY, double offsetX,
                                   double offsetY, int gridCell) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) {
        bool changed = assign(t.anchorPointX01, anchorX);
        changed |= assign(t.anchorPointY01, anchorY);
        changed |= assign(t.offsetXBase375, offsetX);
        changed |= assign(t.offsetYBase375, offsetY);
        changed |= assign(t.gridPosition, gridCell);
        return changed;
    });
}

bool Project::setSubtitleLane(const std::string &uuid, int lane) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) { return lanePinnedAt(t.laneIndex, t.lanePinned, lane); });
}

bool Project::setSubtitleLanePinned(const std::string &uuid, bool pinned) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) { return assign(t.lanePinned, pinned); });
}

bool Project::setSubtitleOpacity(const std::string &uuid, double opacity) {
    return editSubtitle(*this, uuid,
                        [&](SubtitleItem &t) { return assign(t.opacity, std::clamp(opacity, 0.0, 1.0)); });
}

bool Project::setSubtitlePosition(const std::string &uuid, double x, double y) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) {
        const bool changed = assign(t.posXNorm, x);
        return assign(t.posYNorm, y) || changed;
    });
}

bool Project::setSubtitleStyle(const std::string &uuid, const SubtitleStyleData &v) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) {
        SubtitleTextStyle &style = t;
        bool c = assign(style, v);
        if (v.widthBehavior == 1 && v.widthNorm > 0.0) {
            c |= assign(t.maxWidth, v.widthNorm * 375.0);
            c |= assign(t.minWidth, v.widthNorm * 375.0);
        }
        return c;
    });
}

bool Project::setSubtitleTitleTemplateJson(const std::string &uuid, const std::string &json) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) { return assign(t.titleTemplateJSON, json); });
}

bool Project::setSubtitleTitleTemplateTexts(const std::string &uuid, const std::vector<std::string> &texts) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) { return assign(t.titleTemplateTexts, texts); });
}

bool Project::setSubtitleWordAnimation(const std::string &uuid, const SubtitleAnimationModel &value) {
    return editSubtitle(*this, uuid, [&](SubtitleItem &t) { t.subtitleAnimation = value; });
}

// --- Page -------------------------------------------------------------------------

bool Project::setCanvasSize(int width, int height, std::optional<int> frameType) {
    if (!isOpen() || width < 1 || height < 1) return false;
    const int type = frameType.value_or(frameTypeForRatio(width, height));
    if (page_.renderRatioWidth == width && page_.renderRatioHeight == height && page_.mFrameType == type)
        return true;
    page_.renderRatioWidth = width;
    page_.renderRatioHeight = height;
    page_.mFrameType = type;
    markModified();
    return true;
}

bool Project::setMainVideoEmbeddedAudioMuted(bool muted) {
    if (!isOpen()) return false;
    if (assign(page_.mainVideoEmbeddedAudioMuted, muted)) markModified();
    return true;
}

bool Project::setTailTransition(const TransitionModel &transition) {
    if (!isOpen()) return false;
    if (page_.tailTransition.type == transition.type && page_.tailTransition.intervalUs == transition.intervalUs)
        return false;
    page_.tailTransition = transition;
    markModified();
    return true;
}

void Project::setTimelineZoomPxPerMs(double pxPerMs) {
    if (!isOpen() || page_.timelineZoomPxPerMs == pxPerMs) return;
    page_.timelineZoomPxPerMs = pxPerMs;
    markModified();
}

// --- Clearing optional effects -------------------------------------------------------

bool Project::clearSliceChroma(const std::string &uuid) {
    return editSlice(*this, uuid, "clearSliceChroma", [](VideoSlice &s) { s.chroma.reset(); });
}

bool Project::clearSliceCutout(const std::string &uuid) {
    return editSlice(*this, uuid, "clearSliceCutout", [](VideoSlice &s) { s.videoCutoutInfo.reset(); });
}

bool Project::clearSliceCutoutStroke(const std::string &uuid) {
    return editSlice(*this, uuid, "clearSliceCutoutStroke", [](VideoSlice &s) { s.stroke.reset(); });
}

bool Project::clearSlicePhotoCutout(const std::string &uuid) {
    return editSlice(*this, uuid, "clearSlicePhotoCutout", [](VideoSlice &s) { s.photoCutout.reset(); });
}

bool Project::clearSlicePhotoCutoutStroke(const std::string &uuid) {
    return editSlice(*this, uuid, "clearSlicePhotoCutoutStroke", [](VideoSlice &s) { s.photoCutoutStroke.reset(); });
}

bool Project::clearSliceCurveSpeed(const std::string &uuid) {
    if (uuid.empty()) return false;
    const auto loc = locateVideoSlice(uuid);
    if (!loc) return false;
    loc->item().speedPoints.clear();
    loc->item().curveSpeedPresetType = kSpeedPresetNone;
    return setSliceSpeed(uuid, 1.0);
}

// --- Read accessors -------------------------------------------------------------

namespace {

template <typename Track>
const typename decltype(Track::items)::value_type *findIn(const std::vector<Track> &tracks, const std::string &uuid) {
    if (uuid.empty()) return nullptr;
    for (const Track &track : tracks)
        for (const auto &item : track.items)
            if (item.uuid == uuid) return &item;
    return nullptr;
}

} // namespace

std::optional<KeyframeContext> Project::keyframeContextFor(const std::string &uuid) const {
    if (const VideoSlice *s = findIn(page_.videoTracks, uuid)) return s->keyframeContext;
    if (const MusicItem *m = findIn(page_.audioTracks, uuid)) return m->keyframeContext;
    if (const SubtitleItem *t = findIn(page_.subtitleTracks, uuid)) return t->keyframeContext;
    return std::nullopt;
}

std::optional<FilterState> Project::sliceFilterState(const std::string &uuid) const {
    const VideoSlice *s = findIn(page_.videoTracks, uuid);
    return s ? s->filter : std::nullopt;
}

std::optional<PhotoCutoutState> Project::slicePhotoCutout(const std::string &uuid) const {
    const VideoSlice *s = findIn(page_.videoTracks, uuid);
    return s ? s->photoCutout : std::nullopt;
}

std::optional<CutoutStrokeState> Project::slicePhotoCutoutStroke(const std::string &uuid) const {
    const VideoSlice *s = findIn(page_.videoTracks, uuid);
    return s ? s->photoCutoutStroke : std::nullopt;
}

} // namespace jx
