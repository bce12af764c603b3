// Property setters of the project's items: each finds its item by uuid on the
// current page, writes the given values and marks the project modified. The
// setters know nothing of undo; the "compares first" ones leave an unchanged
// item alone so repeated slider values cause no rebuild.

#include <cmath>
#include <numeric>
#include <type_traits>

#include "project/ProjectItemEdits.h"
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

bool setSliceAnimation(Project &project, const std::string &uuid, const AnimatorParameters &value) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) { s.animatorParameters = value; });
}

bool setSliceAudio(Project &project, const std::string &uuid, bool muted, double volume) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) {
        s.audioMuted = muted;
        s.volume = volume;
        if (!muted) s.extractedAudioUuid.clear();
    });
}

bool setSliceBackground(Project &project, const std::string &uuid, const BackgroundModel &value) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) { s.backgroundModel = value; });
}

bool setSliceBlendMode(Project &project, const std::string &uuid, int mode) {
    return editSlice(project, uuid, "setSliceBlendMode", [&](VideoSlice &s) { s.blendMode = mode; });
}

bool setSliceBlur(Project &project, const std::string &uuid, int type, double radius, double centerX, double centerY) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) {
        s.blurModel = BlurState{type, radius, centerX, centerY};
    });
}

bool setSliceBorder(Project &project, const std::string &uuid, int width, uint32_t colorArgb) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) {
        s.borderWidth = width;
        s.borderColor = colorArgb;
    });
}

bool setSliceChroma(Project &project, const std::string &uuid, const ChromaState &value) {
    return editSlice(project, uuid, "setSliceChroma", [&](VideoSlice &s) { s.chroma = value; });
}

bool setSliceCropRect(Project &project, const std::string &uuid, const CropRectF &value) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) { s.mCropRectF = value; });
}

bool setSliceCutout(Project &project, const std::string &uuid, const CutoutState &value) {
    return editSlice(project, uuid, "setSliceCutout", [&](VideoSlice &s) { s.videoCutoutInfo = value; });
}

bool setSliceCutoutStroke(Project &project, const std::string &uuid, const CutoutStrokeState &value) {
    return editSlice(project, uuid, "setSliceCutoutStroke", [&](VideoSlice &s) { s.stroke = value; });
}

bool setSliceDenoise(Project &project, const std::string &uuid, bool enabled, int level) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) {
        s.denoiseEnabled = enabled;
        s.denoiseLevel = level;
    });
}

bool setSliceFade(Project &project, const std::string &uuid, int64_t fadeInUs, int64_t fadeOutUs, bool notify) {
    return editSlice(
        project, uuid, nullptr,
        [&](VideoSlice &s) {
            s.fadeInIntervalUs = std::max<int64_t>(fadeInUs, 0);
            s.fadeOutIntervalUs = std::max<int64_t>(fadeOutUs, 0);
        },
        notify);
}

bool setSliceFilter(Project &project, const std::string &uuid, const FilterState &value) {
    return editSlice(project, uuid, "setSliceFilter", [&](VideoSlice &s) { s.filter = value; });
}

bool setSliceFlip(Project &project, const std::string &uuid, bool flip) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) { s.isFlip = flip; });
}

bool setSliceFrameSvgInfo(Project &project, const std::string &uuid, const FrameSvgInfo &value) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) {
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

bool setSliceFx(Project &project, const std::string &uuid, const FxParameters &value) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) {
        s.fxParametersArray.clear();
        if (!value.uniqueKey.empty()) s.fxParametersArray.push_back(value);
    });
}

bool setSliceMagnifier(Project &project, const std::string &uuid, const MagnifierModel &value) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) { s.magnifier = value; });
}

bool setSliceMediaIdentifier(Project &project, const std::string &uuid, const std::string &identifier) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) { s.mediaInfo.mediaIdentifier = identifier; });
}

bool setSliceMirror(Project &project, const std::string &uuid, bool mirror) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) { s.isMirror = mirror; });
}

bool setSliceMockupOverlay(Project &project, const std::string &uuid, const std::string &overlayPath,
                           const std::string &underlayPath) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) {
        s.mockupOverlayPath = overlayPath;
        s.mockupUnderlayPath = underlayPath;
    });
}

bool setSliceMosaic(Project &project, const std::string &uuid, const MosaicModel &value) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) {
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

bool setSliceOpacity(Project &project, const std::string &uuid, double opacity) {
    return editSlice(project, uuid, "setSliceOpacity",
                     [&](VideoSlice &s) { s.opacity = std::clamp(opacity, 0.0, 1.0); });
}

bool setSlicePhotoCutout(Project &project, const std::string &uuid, const PhotoCutoutState &value) {
    return editSlice(project, uuid, "setSlicePhotoCutout", [&](VideoSlice &s) { s.photoCutout = value; });
}

bool setSlicePhotoCutoutStroke(Project &project, const std::string &uuid, const CutoutStrokeState &value) {
    return editSlice(project, uuid, "setSlicePhotoCutoutStroke", [&](VideoSlice &s) { s.photoCutoutStroke = value; });
}

bool setSliceReverse(Project &project, const std::string &uuid, bool reverse) {
    const auto loc = uuid.empty() ? std::nullopt : project.locateVideoSlice(uuid);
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
    project.markModified();
    return true;
}

bool setSliceReverseInfo(Project &project, const std::string &uuid, const std::optional<ReverseInfo> &info) {
    const auto loc = uuid.empty() ? std::nullopt : project.locateVideoSlice(uuid);
    SPDLOG_DEBUG("Project::setSliceReverseInfo: uuid='{}' valid={} ok={}", uuid, info.has_value(), loc.has_value());
    if (!loc) return false;
    loc->item().reverseInfo = info;
    project.markModified();
    return true;
}

bool setSliceScaleMode(Project &project, const std::string &uuid, int mode) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) { s.scaleMode = mode; });
}

bool setSliceSvgColorMap(Project &project, const std::string &uuid, const std::string &json) {
    return editSlice(project, uuid, "setSliceSvgColorMap", [&](VideoSlice &s) { s.svgColorMap = json; });
}

bool setSliceTransitionParameters(Project &project, const std::string &uuid, int type, int64_t intervalUs,
                                  int64_t startOffsetUs, int64_t loopLengthUs, float intensity) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) {
        s.transition.type = type;
        s.transition.intervalUs = std::max<int64_t>(intervalUs, 0);
        s.transition.startOffsetUs = std::max<int64_t>(startOffsetUs, 0);
        s.transition.loopLengthUs = std::max<int64_t>(loopLengthUs, 0);
        s.transition.intensity = intensity;
    });
}

bool setSliceTransitionKeepParams(Project &project, const std::string &uuid, int type, int64_t intervalUs,
                                  int64_t startOffsetUs) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) {
        s.transition.type = type;
        s.transition.intervalUs = std::max<int64_t>(intervalUs, 0);
        s.transition.startOffsetUs = std::max<int64_t>(startOffsetUs, 0);
        s.transition.loopLengthUs = std::max<int64_t>(s.transition.loopLengthUs, 0);
    });
}

bool setSliceTransition(Project &project, const std::string &uuid, int type, int64_t intervalUs) {
    return setSliceTransitionKeepParams(project, uuid, type, intervalUs, 0);
}

bool setSliceVoiceEffect(Project &project, const std::string &uuid, int effect) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) { s.voiceEffect = effect; });
}

bool setSliceZoom(Project &project, const std::string &uuid, int zoomType, float intensity) {
    return editSlice(project, uuid, "setSliceZoom", [&](VideoSlice &s) {
        s.mZoomType = zoomType;
        s.zoomIntensity = intensity;
    });
}

bool setVideoSliceLanePinned(Project &project, const std::string &uuid, bool pinned) {
    return editSlice(project, uuid, nullptr, [&](VideoSlice &s) { return assign(s.lanePinned, pinned); });
}

// --- Several item kinds ---------------------------------------------------------

bool setSliceKeyframeContext(Project &project, const std::string &uuid, const KeyframeContext &value) {
    if (uuid.empty()) return false;
    if (auto loc = project.locateVideoSlice(uuid))
        return editItem(project, loc, nullptr, uuid, [&](VideoSlice &s) { s.keyframeContext = value; });
    if (auto loc = project.locateMusicItem(uuid))
        return editItem(project, loc, nullptr, uuid, [&](MusicItem &m) { m.keyframeContext = value; });
    return editItem(project, project.locateSubtitleItem(uuid), "setSliceKeyframeContext", uuid,
                    [&](SubtitleItem &t) { t.keyframeContext = value; });
}

bool setSliceMask(Project &project, const std::string &uuid, const MaskModel &value) {
    if (uuid.empty()) return false;
    if (auto loc = project.locateVideoSlice(uuid))
        return editItem(project, loc, nullptr, uuid, [&](VideoSlice &s) { s.mask = value; });
    return editItem(project, project.locateSubtitleItem(uuid), nullptr, uuid, [&](SubtitleItem &t) { t.mask = value; });
}

bool setSliceTransform(Project &project, const std::string &uuid, const TransformModel &value) {
    if (uuid.empty()) return false;
    if (auto loc = project.locateVideoSlice(uuid))
        return editItem(project, loc, nullptr, uuid, [&](VideoSlice &s) { s.transform = value; });
    return editItem(project, project.locateSubtitleItem(uuid), nullptr, uuid,
                    [&](SubtitleItem &t) { t.transform = value; });
}

// --- Music items -------------------------------------------------------------------

bool setMusicDenoise(Project &project, const std::string &uuid, bool enabled, int level) {
    return editMusic(project, uuid, [&](MusicItem &m) {
        m.denoiseEnabled = enabled;
        m.denoiseLevel = level;
    });
}

bool setMusicFade(Project &project, const std::string &uuid, int64_t fadeInUs, int64_t fadeOutUs, bool notify) {
    return editMusic(
        project, uuid,
        [&](MusicItem &m) {
            m.fadeInDurationUs = std::max<int64_t>(fadeInUs, 0);
            m.fadeOutDurationUs = std::max<int64_t>(fadeOutUs, 0);
            m.hasFadeIn = m.fadeInDurationUs > kAudibleFadeUs;
            m.hasFadeOut = m.fadeOutDurationUs > kAudibleFadeUs;
        },
        notify);
}

bool setMusicLane(Project &project, const std::string &uuid, int lane) {
    return editMusic(project, uuid, [&](MusicItem &m) { return lanePinnedAt(m.laneIndex, m.lanePinned, lane); });
}

bool setMusicLanePinned(Project &project, const std::string &uuid, bool pinned) {
    return editMusic(project, uuid, [&](MusicItem &m) { return assign(m.lanePinned, pinned); });
}

bool setMusicMuted(Project &project, const std::string &uuid, bool muted) {
    return editMusic(project, uuid, [&](MusicItem &m) { m.isMuted = muted; });
}

bool setMusicVoiceEffect(Project &project, const std::string &uuid, int effect) {
    return editMusic(project, uuid, [&](MusicItem &m) { m.voiceEffect = effect; });
}

bool setMusicVolume(Project &project, const std::string &uuid, double volume) {
    return editMusic(project, uuid, [&](MusicItem &m) { m.volume = volume; });
}

// --- Subtitle items --------------------------------------------------------------

bool setSubtitleAnimation(Project &project, const std::string &uuid, const AnimatorParameters &value) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) { t.animatorParameters = value; });
}

bool setSubtitleBlendMode(Project &project, const std::string &uuid, int mode) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) { return assign(t.blendMode, mode); });
}

bool setSubtitleContent(Project &project, const std::string &uuid, const std::string &content) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) {
        if (!assign(t.content, content)) return false;
        t.textArray.clear();
        return true;
    });
}

bool setSubtitleGridState(Project &project, const std::string &uuid, double anchorX, double anchorY, double offsetX,
                          double offsetY, int gridCell) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) {
        bool changed = assign(t.anchorPointX01, anchorX);
        changed |= assign(t.anchorPointY01, anchorY);
        changed |= assign(t.offsetXBase375, offsetX);
        changed |= assign(t.offsetYBase375, offsetY);
        changed |= assign(t.gridPosition, gridCell);
        return changed;
    });
}

bool setSubtitleLane(Project &project, const std::string &uuid, int lane) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) { return lanePinnedAt(t.laneIndex, t.lanePinned, lane); });
}

bool setSubtitleLanePinned(Project &project, const std::string &uuid, bool pinned) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) { return assign(t.lanePinned, pinned); });
}

bool setSubtitleOpacity(Project &project, const std::string &uuid, double opacity) {
    return editSubtitle(project, uuid,
                        [&](SubtitleItem &t) { return assign(t.opacity, std::clamp(opacity, 0.0, 1.0)); });
}

bool setSubtitlePosition(Project &project, const std::string &uuid, double x, double y) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) {
        const bool changed = assign(t.posXNorm, x);
        return assign(t.posYNorm, y) || changed;
    });
}

bool setSubtitleStyle(Project &project, const std::string &uuid, const SubtitleStyleData &v) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) {
        bool c = false;
        c |= assign(t.fontFamily, v.fontFamily);
        c |= assign(t.fontStyle, v.fontStyle);
        c |= assign(t.fontPointSize, v.fontPointSize);
        c |= assign(t.bold, v.bold);
        c |= assign(t.italic, v.italic);
        c |= assign(t.underline, v.underline);
        c |= assign(t.fillColor, v.fillColor);
        c |= assign(t.strokeColor, v.strokeColor);
        c |= assign(t.strokeWidth, v.strokeWidth);
        c |= assign(t.borderEnabled, v.borderEnabled);
        c |= assign(t.shadowEnabled, v.shadowEnabled);
        c |= assign(t.shadowColor, v.shadowColor);
        c |= assign(t.shadowBlur, v.shadowBlur);
        c |= assign(t.shadowOffsetX, v.shadowOffsetX);
        c |= assign(t.shadowOffsetY, v.shadowOffsetY);
        c |= assign(t.backgroundEnabled, v.backgroundEnabled);
        c |= assign(t.backgroundColor, v.backgroundColor);
        c |= assign(t.backgroundRadius, v.backgroundRadius);
        c |= assign(t.backgroundPaddingX, v.backgroundPaddingX);
        c |= assign(t.backgroundPaddingY, v.backgroundPaddingY);
        c |= assign(t.backgroundOffsetX, v.backgroundOffsetX);
        c |= assign(t.backgroundOffsetY, v.backgroundOffsetY);
        c |= assign(t.alignment, v.alignment);
        c |= assign(t.listStyle, v.listStyle);
        c |= assign(t.textCase, v.textCase);
        c |= assign(t.anchorBox, v.anchorBox);
        c |= assign(t.widthBehavior, v.widthBehavior);
        c |= assign(t.widthNorm, v.widthNorm);
        c |= assign(t.letterSpacing, v.letterSpacing);
        c |= assign(t.lineHeight, v.lineHeight);
        if (v.widthBehavior == 1 && v.widthNorm > 0.0) {
            c |= assign(t.maxWidth, v.widthNorm * 375.0);
            c |= assign(t.minWidth, v.widthNorm * 375.0);
        }
        return c;
    });
}

bool setSubtitleTitleTemplateJson(Project &project, const std::string &uuid, const std::string &json) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) { return assign(t.titleTemplateJSON, json); });
}

bool setSubtitleTitleTemplateTexts(Project &project, const std::string &uuid, const std::vector<std::string> &texts) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) { return assign(t.titleTemplateTexts, texts); });
}

bool setSubtitleWordAnimation(Project &project, const std::string &uuid, const SubtitleAnimationModel &value) {
    return editSubtitle(project, uuid, [&](SubtitleItem &t) { t.subtitleAnimation = value; });
}

// --- Page -------------------------------------------------------------------------

bool setCanvasSize(Project &project, int width, int height, std::optional<int> frameType) {
    if (!project.isOpen() || width < 1 || height < 1) return false;
    const int type = frameType.value_or(frameTypeForRatio(width, height));
    if (project.page().renderRatioWidth == width && project.page().renderRatioHeight == height &&
        project.page().mFrameType == type)
        return true;
    project.page().renderRatioWidth = width;
    project.page().renderRatioHeight = height;
    project.page().mFrameType = type;
    project.markModified();
    return true;
}

bool setMainVideoEmbeddedAudioMuted(Project &project, bool muted) {
    if (!project.isOpen()) return false;
    if (assign(project.page().mainVideoEmbeddedAudioMuted, muted)) project.markModified();
    return true;
}

bool setTailTransition(Project &project, const TransitionModel &transition) {
    if (!project.isOpen()) return false;
    if (project.page().tailTransition.type == transition.type &&
        project.page().tailTransition.intervalUs == transition.intervalUs)
        return false;
    project.page().tailTransition = transition;
    project.markModified();
    return true;
}

void setTimelineZoomPxPerMs(Project &project, double pxPerMs) {
    if (!project.isOpen() || project.page().timelineZoomPxPerMs == pxPerMs) return;
    project.page().timelineZoomPxPerMs = pxPerMs;
    project.markModified();
}

// --- Clearing optional effects -------------------------------------------------------

bool clearSliceChroma(Project &project, const std::string &uuid) {
    return editSlice(project, uuid, "clearSliceChroma", [](VideoSlice &s) { s.chroma.reset(); });
}

bool clearSliceCutout(Project &project, const std::string &uuid) {
    return editSlice(project, uuid, "clearSliceCutout", [](VideoSlice &s) { s.videoCutoutInfo.reset(); });
}

bool clearSliceCutoutStroke(Project &project, const std::string &uuid) {
    return editSlice(project, uuid, "clearSliceCutoutStroke", [](VideoSlice &s) { s.stroke.reset(); });
}

bool clearSlicePhotoCutout(Project &project, const std::string &uuid) {
    return editSlice(project, uuid, "clearSlicePhotoCutout", [](VideoSlice &s) { s.photoCutout.reset(); });
}

bool clearSlicePhotoCutoutStroke(Project &project, const std::string &uuid) {
    return editSlice(project, uuid, "clearSlicePhotoCutoutStroke", [](VideoSlice &s) { s.photoCutoutStroke.reset(); });
}

bool clearSliceCurveSpeed(Project &project, const std::string &uuid) {
    if (uuid.empty()) return false;
    const auto loc = project.locateVideoSlice(uuid);
    if (!loc) return false;
    loc->item().speedPoints.clear();
    loc->item().curveSpeedPresetType = kSpeedPresetNone;
    return setSliceSpeed(project, uuid, 1.0);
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

std::optional<KeyframeContext> keyframeContextFor(const Project &project, const std::string &uuid) {
    if (const VideoSlice *s = findIn(project.page().videoTracks, uuid)) return s->keyframeContext;
    if (const MusicItem *m = findIn(project.page().audioTracks, uuid)) return m->keyframeContext;
    if (const SubtitleItem *t = findIn(project.page().subtitleTracks, uuid)) return t->keyframeContext;
    return std::nullopt;
}

std::optional<FilterState> sliceFilterState(const Project &project, const std::string &uuid) {
    const VideoSlice *s = findIn(project.page().videoTracks, uuid);
    return s ? s->filter : std::nullopt;
}

std::optional<PhotoCutoutState> slicePhotoCutout(const Project &project, const std::string &uuid) {
    const VideoSlice *s = findIn(project.page().videoTracks, uuid);
    return s ? s->photoCutout : std::nullopt;
}

std::optional<CutoutStrokeState> slicePhotoCutoutStroke(const Project &project, const std::string &uuid) {
    const VideoSlice *s = findIn(project.page().videoTracks, uuid);
    return s ? s->photoCutoutStroke : std::nullopt;
}

} // namespace jx
