#include "project/LayerBuilder.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QDateTime>

#include "project/AnimationEval.h"
#include "project/DateTexts.h"
#include "project/HexColor.h"
#include "project/KeyframeEval.h"
#include "project/PageRepairs.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int kMaxLane = 1000;
constexpr int kTextZOrderBase = 99999;
constexpr int kMaxFreeLane = 64;

bool isPhotoLikeType(int type) {
    return type == kMediaTypePhoto || type == kMediaTypeMagnifier || type == kMediaTypeMosaic;
}

// Drops or cuts a layer at the page end; false when nothing is left.
bool clipToPageEnd(CompositionLayer &layer, int64_t pageEndUs) {
    if (pageEndUs <= 0) return true;
    if (layer.startUs >= pageEndUs) return false;
    layer.endUs = std::min(layer.endUs, pageEndUs);
    return layer.endUs > layer.startUs;
}

void setSourceWindow(CompositionLayer &layer, const VideoSlice &s) {
    const int64_t b = s.beginUs;
    const int64_t e = s.endUs;
    const int64_t d = s.mediaInfo.durationUs;
    const int64_t x = e > b ? e : d;
    int64_t wb = b, we = x;
    if (d > 0) {
        if (b > d) {
            const int64_t w = x - b;
            if (w > 0 && w <= d) {
                wb = d - w;
                we = d;
            } else {
                wb = std::max<int64_t>(d - 1, 0);
                we = d;
            }
        } else {
            we = std::min(x, d);
        }
        if (b > d || x > d)
            SPDLOG_WARN("buildAllLayers: slice {} source window past media end (beginUs={} endUs={} "
                        "mediaDurationUs={}); clamped to [{}, {})",
                        s.uuid, b, e, d, wb, we);
    }
    layer.sourceBeginUs = wb;
    layer.sourceEndUs = we;
}

bool filterIsEmpty(const FilterState &f) {
    if (f.type != kFilterTypeNone) return false;
    for (const auto &[name, value] : f.adjustments)
        if (!(value == 0.0)) return false;
    for (const HslBand &band : f.hsl)
        if (!(band.h == 0.0) || !(band.s == 0.0) || !(band.l == 0.0)) return false;
    return true;
}

void setFilter(CompositionLayer &layer, const FilterState &f) {
    if (filterIsEmpty(f)) return;
    layer.hasFilter = true;
    layer.filterId = f.filterId;
    layer.filterIntensity = static_cast<float>(f.intensity);
    layer.filterPath = f.path;
    for (const auto &[name, value] : f.adjustments) {
        for (std::size_t i = 0; i < kAdjustmentNames.size(); ++i)
            if (name == kAdjustmentNames[i]) layer.adjustments[i] = static_cast<float>(value);
    }
    for (std::size_t i = 0; i < f.hsl.size(); ++i) {
        layer.hslBands[i * 3] = static_cast<float>(f.hsl[i].h);
        layer.hslBands[i * 3 + 1] = static_cast<float>(f.hsl[i].s);
        layer.hslBands[i * 3 + 2] = static_cast<float>(f.hsl[i].l);
    }
}

std::optional<CompositionLayer> sliceLayer(const VideoSlice &s, const VideoTrack &track, bool mainTrack,
                                           const PageState &page, int64_t pageEndUs) {
    const int type = s.mediaInfo.type;
    const bool placeholder =
        track.zOrder == 0 && type == kMediaTypePhoto && s.mediaInfo.originalFileName == "clear.png";
    const bool photoLike = isPhotoLikeType(type) && !placeholder;
    const std::string &mediaPath = s.mediaInfo.imagePath;
    if (mediaPath.empty()) {
        SPDLOG_WARN("buildAllLayers: skipping slice {} -- empty source path", s.uuid);
        return std::nullopt;
    }
    if (s.displayDurationUs <= 0) {
        SPDLOG_WARN("buildAllLayers: skipping slice {} -- non-positive displayDurationUs", s.uuid);
        return std::nullopt;
    }
    CompositionLayer layer;
    layer.kind = photoLike ? kLayerKindPhoto : kLayerKindVideo;
    layer.sourcePath =
        photoLike && s.photoCutout && !s.photoCutout->imagePath.empty() ? s.photoCutout->imagePath : mediaPath;
    if (photoLike) {
        if (!s.svgColorMap.empty()) layer.svgColorMap = parseSvgColorMap(s.svgColorMap);
        layer.isAnimated = s.mediaInfo.isAnimated;
    }
    layer.sliceUuid = s.uuid;
    layer.keyframeContext = s.keyframeContext;
    layer.isBlank = type == kMediaTypeBlank || placeholder;
    layer.startUs = s.startTimeUs;
    layer.endUs = s.startTimeUs + s.displayDurationUs;
    layer.zOrder = track.zOrder + (track.zOrder != 0 ? std::clamp(s.laneIndex, 0, kMaxLane) : 0);
    if (photoLike) {
        layer.isMainTrackPhoto = track.zOrder == 0;
    } else {
        setSourceWindow(layer, s);
        layer.volume = static_cast<float>(s.volume);
        layer.muted = s.audioMuted || (track.zOrder == 0 && page.mainVideoEmbeddedAudioMuted);
        layer.denoiseEnabled = s.denoiseEnabled;
        layer.denoiseLevel = s.denoiseLevel;
        layer.voiceEffect = s.voiceEffect;
        layer.fadeInUs = s.fadeInIntervalUs;
        layer.fadeOutUs = s.fadeOutIntervalUs;
        layer.speed = s.mSpeed;
        layer.isReverse = s.isReverse;
        layer.speedPoints = s.speedPoints;
    }
    layer.transform = s.transform;
    layer.cropRect = s.mCropRectF;
    layer.opacity = static_cast<float>(s.opacity);
    layer.isMirror = s.isMirror;
    layer.isFlip = s.isFlip;
    layer.scaleMode = s.scaleMode;
    layer.blendMode = s.blendMode;
    layer.borderWidth = s.borderWidth;
    layer.borderColor = s.borderColor;
    layer.blur = s.blurModel;
    layer.mask = s.mask;
    layer.mockupOverlayPath = s.mockupOverlayPath;
    layer.mockupUnderlayPath = s.mockupUnderlayPath;
    layer.isMosaic = type == kMediaTypeMosaic;
    layer.mosaic = {s.mosaic.type,       s.mosaic.size,       s.mosaic.mask.uuid, s.mosaic.mask.svgContent,
                    s.mosaic.mask.width, s.mosaic.mask.height};
    layer.isMagnifier = type == kMediaTypeMagnifier;
    layer.magnifier = s.magnifier;
    layer.background = {s.backgroundModel.type, s.backgroundModel.color, s.backgroundModel.blurRadius,
                        s.backgroundModel.imagePath, s.backgroundModel.gradientId};
    layer.sourceWidth = s.mediaInfo.imageWidth;
    layer.sourceHeight = s.mediaInfo.imageHeight;
    layer.sourceGopUs = s.mediaInfo.gopUs;
    layer.rotation = s.rotation;
    layer.fxParameters = s.fxParametersArray;
    if (s.filter) setFilter(layer, *s.filter);
    if (s.chroma && s.chroma->intensity > 0.0) {
        const auto c = static_cast<uint32_t>(s.chroma->intColor);
        layer.chromaEnabled = true;
        layer.chromaColor = {static_cast<float>(c >> 24) / 255.0f, static_cast<float>((c >> 16) & 255u) / 255.0f,
                             static_cast<float>((c >> 8) & 255u) / 255.0f};
        layer.chromaIntensity = static_cast<float>(s.chroma->intensity);
        layer.chromaSpill = static_cast<float>(s.chroma->spill);
    }
    if (s.videoCutoutInfo) {
        layer.cutoutEnabled = true;
        layer.cutoutFeather = static_cast<float>(s.videoCutoutInfo->feather / 100.0);
        layer.cutoutExpand = static_cast<float>(s.videoCutoutInfo->expand / 20.0);
        if (s.stroke && s.stroke->type != 0) {
            layer.cutoutStrokeType = s.stroke->type;
            layer.cutoutStrokeSize = static_cast<float>(s.stroke->size * 100.0);
            layer.cutoutStrokeDistance = static_cast<float>(s.stroke->distance);
            layer.cutoutStrokeColor = parseHexRgba(s.stroke->hexColor);
        }
    }
    if (mainTrack) {
        layer.animator = LayerAnimator{};
        layer.zoomType = s.mZoomType;
        layer.zoomIntensity = s.zoomIntensity;
    } else {
        if (s.animatorParameters) layer.animator = layerAnimatorFrom(*s.animatorParameters);
        if (!clipToPageEnd(layer, pageEndUs)) return std::nullopt;
    }
    return layer;
}

std::optional<CompositionLayer> musicLayer(const MusicItem &m, int64_t pageEndUs) {
    if (m.path.empty()) {
        SPDLOG_WARN("buildAllLayers: skipping music {} -- empty path", m.uuid);
        return std::nullopt;
    }
    if (m.sliceDurationUs <= 0) {
        SPDLOG_WARN("buildAllLayers: skipping music {} -- non-positive sliceDurationUs", m.uuid);
        return std::nullopt;
    }
    CompositionLayer layer;
    layer.kind = kLayerKindAudio;
    layer.sourcePath = m.path;
    layer.sliceUuid = m.uuid;
    layer.keyframeContext = m.keyframeContext;
    layer.sourceBeginUs = m.beginUs;
    layer.sourceEndUs = m.beginUs + m.sliceDurationUs;
    layer.startUs = m.startTimeUs;
    layer.endUs = m.startTimeUs + m.sliceDurationUs;
    layer.zOrder = m.mZOrder;
    layer.volume = static_cast<float>(m.volume);
    layer.muted = m.isMuted;
    layer.denoiseEnabled = m.denoiseEnabled;
    layer.denoiseLevel = m.denoiseLevel;
    layer.voiceEffect = m.voiceEffect;
    layer.fadeInUs = m.hasFadeIn ? m.fadeInDurationUs : 0;
    layer.fadeOutUs = m.hasFadeOut ? m.fadeOutDurationUs : 0;
    if (!clipToPageEnd(layer, pageEndUs)) return std::nullopt;
    return layer;
}

class DateTextLocale {
public:
    const QLocale &get() {
        if (!locale_) locale_ = dateTextLocale();
        return *locale_;
    }

private:
    std::optional<QLocale> locale_;
};

std::optional<CompositionLayer> textLayer(const SubtitleItem &t, const SubtitleTrack &track, int64_t pageEndUs,
                                          DateTextLocale &locale) {
    if (t.startTimeUs >= t.endTimeUs) {
        SPDLOG_WARN("buildAllLayers: skipping subtitle {} -- bad range [{}us, {}us)", t.uuid, t.startTimeUs,
                    t.endTimeUs);
        return std::nullopt;
    }
    CompositionLayer layer;
    layer.kind = kLayerKindText;
    layer.sliceUuid = t.uuid;
    layer.keyframeContext = t.keyframeContext;
    layer.startUs = t.startTimeUs;
    layer.endUs = t.endTimeUs;
    if (t.titleType >= 1 && t.titleType <= 4 && t.dateIntervalMs >= 1)
        layer.text = formatDateText(t.titleType, QDateTime::fromMSecsSinceEpoch(t.dateIntervalMs), locale.get());
    else
        layer.text = t.content.empty() ? t.placeholder : t.content;
    static_cast<SubtitleTextStyle &>(layer) = t;
    layer.posXNorm = t.posXNorm;
    layer.posYNorm = t.posYNorm;
    layer.anchorPointX01 = t.anchorPointX01;
    layer.anchorPointY01 = t.anchorPointY01;
    layer.titleType = t.titleType;
    layer.titleTemplateMd5 = t.titleTemplateMd5;
    layer.titleTemplateTexts = t.titleTemplateTexts;
    layer.titleTemplateJSON = t.titleTemplateJSON;
    layer.transform = t.transform;
    layer.mask = t.mask;
    layer.opacity = static_cast<float>(t.opacity);
    layer.blendMode = t.blendMode >= 0 && t.blendMode <= 15 ? t.blendMode : 0;
    if (t.animatorParameters) layer.animator = layerAnimatorFrom(*t.animatorParameters);
    layer.subtitleAnimation = {t.subtitleAnimation.type, t.subtitleAnimation.type, t.subtitleAnimation.interval,
                               t.subtitleAnimation.activeHexTextColor};
    if (layer.widthBehavior == 0 && layer.widthNorm == 0.0 && t.maxWidth > 0.0) {
        layer.widthBehavior = 1;
        layer.widthNorm = t.maxWidth / 375.0;
    }
    layer.zOrder = kTextZOrderBase + std::clamp(t.laneIndex, 0, kMaxLane) + t.zOrder + track.zOrder;
    if (!clipToPageEnd(layer, pageEndUs)) return std::nullopt;
    return layer;
}

const VideoSlice *sliceWithLargestEnd(const VideoTrack &track) {
    const VideoSlice *best = nullptr;
    for (const VideoSlice &s : track.items)
        if (!best || s.startTimeUs + s.displayDurationUs > best->startTimeUs + best->displayDurationUs) best = &s;
    return best;
}

bool hasTransition(const TransitionModel &t) { return t.type != kTransitionTypeNone && t.intervalUs > 0; }

std::optional<TransitionState> crossTransitionAt(const VideoTrack &main, int64_t t) {
    for (std::size_t i = 1; i < main.items.size(); ++i) {
        const VideoSlice &s = main.items[i];
        if (!hasTransition(s.transition)) continue;
        const int64_t h = s.transition.intervalUs / 2;
        const int64_t g = s.startTimeUs - h;
        const int64_t f = s.startTimeUs + h;
        if (g <= t && t < f) {
            TransitionState st;
            st.type = s.transition.type;
            st.kind = static_cast<int>(TransitionWindowKind::Cross);
            st.startUs = g;
            st.endUs = f;
            st.progress = h > 0 ? static_cast<double>(t - g) / static_cast<double>(2 * h) : 0.0;
            st.active = true;
            st.fromSliceUuid = main.items[i - 1].uuid;
            st.toSliceUuid = s.uuid;
            return st;
        }
    }
    return std::nullopt;
}

void assignTransitionLayers(TransitionState &st, const std::vector<CompositionLayer> &all) {
    bool fromDone = st.fromSliceUuid.empty();
    bool toDone = st.toSliceUuid.empty();
    for (const CompositionLayer &layer : all) {
        if (fromDone && toDone) break;
        if (layer.kind != kLayerKindVideo && layer.kind != kLayerKindPhoto) continue;
        if (!fromDone && layer.sliceUuid == st.fromSliceUuid) {
            st.fromLayer = layer;
            fromDone = true;
        }
        if (!toDone && layer.sliceUuid == st.toSliceUuid) {
            st.toLayer = layer;
            toDone = true;
        }
    }
}

bool assigned(const CompositionLayer &layer) { return !layer.sourcePath.empty(); }

} // namespace

std::vector<CompositionLayer> buildAllLayers(const PageState &page) {
    std::size_t count = 0;
    for (const VideoTrack &t : page.videoTracks) count += t.items.size();
    for (const AudioTrack &t : page.audioTracks) count += t.items.size();
    for (const SubtitleTrack &t : page.subtitleTracks) count += t.items.size();
    std::vector<CompositionLayer> layers;
    layers.reserve(count);
    // The content end in µs, not the stored millisecond duration: that one may
    // lag behind an edit that did not recalculate it, and it drops up to 999 µs.
    const int64_t pageEndUs = pageContentEndUs(page);

    for (std::size_t c = 0; c < page.videoTracks.size(); ++c) {
        const VideoTrack &track = page.videoTracks[c];
        if (track.muted) continue;
        for (const VideoSlice &s : track.items)
            if (auto layer = sliceLayer(s, track, c == 0, page, pageEndUs)) layers.push_back(std::move(*layer));
    }
    for (const AudioTrack &track : page.audioTracks) {
        if (track.muted) continue;
        for (const MusicItem &m : track.items)
            if (auto layer = musicLayer(m, pageEndUs)) layers.push_back(std::move(*layer));
    }
    DateTextLocale locale;
    for (const SubtitleTrack &track : page.subtitleTracks) {
        if (track.muted) continue;
        for (const SubtitleItem &t : track.items)
            if (auto layer = textLayer(t, track, pageEndUs, locale)) layers.push_back(std::move(*layer));
    }
    // Stable: text layers often share a zOrder, and their stacking must not
    // change from one rebuild to the next.
    std::stable_sort(layers.begin(), layers.end(), layerOrderLess);
    return layers;
}

const VideoSlice *firstSliceByStart(const VideoTrack &track) {
    const VideoSlice *first = nullptr;
    for (const VideoSlice &s : track.items)
        if (!first || s.startTimeUs < first->startTimeUs) first = &s;
    return first;
}

std::vector<TransitionWindow> buildTransitionWindows(const PageState &page) {
    std::vector<TransitionWindow> windows;
    if (page.videoTracks.empty() || page.videoTracks.front().items.empty()) return windows;
    const VideoTrack &main = page.videoTracks.front();
    windows.reserve(main.items.size() + 2);
    if (hasTransition(page.headTransition)) {
        const VideoSlice *f = firstSliceByStart(main);
        windows.push_back({f->startTimeUs, f->startTimeUs + page.headTransition.intervalUs, page.headTransition.type,
                           static_cast<int>(TransitionWindowKind::Head), std::string(), f->uuid});
    }
    for (std::size_t i = 1; i < main.items.size(); ++i) {
        const VideoSlice &s = main.items[i];
        if (!hasTransition(s.transition)) continue;
        const int64_t h = s.transition.intervalUs / 2;
        windows.push_back({s.startTimeUs - h, s.startTimeUs + h, s.transition.type,
                           static_cast<int>(TransitionWindowKind::Cross), main.items[i - 1].uuid, s.uuid});
    }
    if (hasTransition(page.tailTransition)) {
        const VideoSlice *last = sliceWithLargestEnd(main);
        const int64_t e = last->startTimeUs + last->displayDurationUs;
        windows.push_back({e - page.tailTransition.intervalUs, e, page.tailTransition.type,
                           static_cast<int>(TransitionWindowKind::Tail), last->uuid, std::string()});
    }
    return windows;
}

TransitionState edgeTransitionStateAt(const PageState &page, int64_t t) {
    TransitionState st;
    if (page.videoTracks.empty() || page.videoTracks.front().items.empty()) return st;
    const VideoTrack &main = page.videoTracks.front();
    if (hasTransition(page.headTransition)) {
        const VideoSlice *first = firstSliceByStart(main);
        const int64_t s = first->startTimeUs;
        const int64_t d = page.headTransition.intervalUs;
        if (s <= t && t < s + d) {
            st.type = page.headTransition.type;
            st.kind = static_cast<int>(TransitionWindowKind::Head);
            st.startUs = s;
            st.endUs = s + d;
            st.progress = static_cast<double>(t - s) / static_cast<double>(d);
            st.active = true;
            st.toSliceUuid = first->uuid;
            return st;
        }
    }
    if (hasTransition(page.tailTransition)) {
        const int64_t d = page.tailTransition.intervalUs;
        const int64_t e = page.mainTrackEndUs();
        if (e - d <= t && t < e) {
            st.type = page.tailTransition.type;
            st.kind = static_cast<int>(TransitionWindowKind::Tail);
            st.startUs = e - d;
            st.endUs = e;
            st.progress = static_cast<double>(t + d - e) / static_cast<double>(d);
            st.active = true;
            if (const VideoSlice *last = sliceWithLargestEnd(main)) st.fromSliceUuid = last->uuid;
            return st;
        }
    }
    return st;
}

CompositionFrame compositionFrameAt(const PageState &page, int64_t timeUs) {
    return compositionFrameAt(page, buildAllLayers(page), timeUs);
}

CompositionFrame compositionFrameAt(const PageState &page, const std::vector<CompositionLayer> &all, int64_t t) {
    CompositionFrame frame;
    frame.timeUs = t;
    for (const CompositionLayer &layer : all)
        if (layer.startUs <= t && t < layer.endUs) frame.layers.push_back(layer);
    std::stable_sort(frame.layers.begin(), frame.layers.end(), layerOrderLess);

    frame.transition = edgeTransitionStateAt(page, t);
    if (!frame.transition.active && !page.videoTracks.empty())
        if (auto cross = crossTransitionAt(page.videoTracks.front(), t)) frame.transition = std::move(*cross);
    TransitionState &tr = frame.transition;
    if (tr.active) assignTransitionLayers(tr, all);

    for (CompositionLayer &layer : frame.layers) layer.applyKeyframesAt(t);
    for (CompositionLayer &layer : frame.layers) layer.applyAnimatorsAt(t);
    for (CompositionLayer &layer : frame.layers) layer.applySubtitleAnimationAt(t);
    for (CompositionLayer &layer : frame.layers) layer.applyZoomAt(t);
    if (tr.active) {
        for (CompositionLayer *layer : {&tr.fromLayer, &tr.toLayer}) {
            if (!assigned(*layer)) continue;
            layer->applyKeyframesAt(t);
            layer->applyAnimatorsAt(t);
            layer->applyZoomAt(t);
        }
    }
    return frame;
}

int firstFreeLaneOnTrack(const VideoTrack &track, int64_t s, int64_t e, const std::string &ignoredUuid) {
    if (s >= e) return 0;
    int lane = 0;
    bool restart = true;
    while (restart) {
        restart = false;
        for (const VideoSlice &slice : track.items) {
            if (slice.laneIndex != lane) continue;
            if (!ignoredUuid.empty() && slice.uuid == ignoredUuid) continue;
            if (slice.startTimeUs < e && s < slice.startTimeUs + slice.displayDurationUs) {
                ++lane;
                if (lane > kMaxFreeLane) return kMaxFreeLane;
                restart = true;
                break;
            }
        }
    }
    return lane;
}

} // namespace jx
