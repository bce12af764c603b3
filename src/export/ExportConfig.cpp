#include "export/ExportConfig.h"

namespace jx {

const char *exportSegmentKindName(ExportSegmentKind kind)
{
    switch (kind) {
    case ExportSegmentKind::Video: return "Video";
    case ExportSegmentKind::Photo: return "Photo";
    case ExportSegmentKind::Audio: return "Audio";
    case ExportSegmentKind::Text: return "Text";
    }
    return "?";
}

bool ExportSegment::hasAnimation() const
{
    return !keyframes.empty() || !animations.isEmpty() || textAnimation.type != 0 || zoomType != 1000;
}

// The field lists of both directions are kept side by side so that a field
// added to one record is easy to carry in both.
CompositionLayer segmentToLayer(const ExportSegment &s)
{
    CompositionLayer l;
    static_cast<SubtitleTextStyle &>(l) = static_cast<const SubtitleTextStyle &>(s);
    l.kind = static_cast<int>(s.kind);
    l.sourcePath = s.sourcePath;
    l.svgColorMap = s.svgColorMap;
    l.isAnimated = s.isAnimated;
    l.isBlank = s.isPlaceholder;
    l.sliceUuid = s.sliceId;
    l.keyframeContext.original = s.keyframeBase;
    l.keyframeContext.keyframeArray = s.keyframes;
    l.keyframeContext.maskSVGInfo = s.maskSVGInfo;
    l.sourceBeginUs = s.sourceStartUs;
    l.sourceEndUs = s.sourceEndUs;
    l.startUs = s.timelineStartUs;
    l.endUs = s.timelineEndUs;
    l.zOrder = s.z;
    l.volume = s.volume;
    l.opacity = s.opacity;
    l.denoiseEnabled = s.denoiseEnabled;
    l.denoiseLevel = s.denoiseLevel;
    l.voiceEffect = s.voiceEffectId;
    l.fadeInUs = s.fadeInUs;
    l.fadeOutUs = s.fadeOutUs;
    l.text = s.textContent;
    l.posXNorm = s.posX;
    l.posYNorm = s.posY;
    l.anchorPointX01 = s.transform.anchorPointX01;
    l.anchorPointY01 = s.transform.anchorPointY01;
    l.offsetXBase375 = s.transform.offsetXBase375;
    l.offsetYBase375 = s.transform.offsetYBase375;
    l.titleType = s.titleType;
    l.captionAnimUnits = s.textRuns;
    l.captionAnimState = s.textAnimationRecord;
    l.titleTemplateMd5 = s.titleTemplate;
    l.titleTemplateTexts = s.titleTexts;
    l.titleTemplateJSON = s.titleExtra;
    l.transform = s.transform;
    l.cropRect = s.crop;
    l.isMirror = s.mirror;
    l.isFlip = s.flip;
    l.scaleMode = s.scaleMode;
    l.blendMode = s.blendMode;
    l.isMainTrackPhoto = s.isMainTrack;
    l.rotation = s.rotation90Step;
    l.speed = s.speed;
    l.isReverse = s.reversed;
    l.reverseFrameMap = s.reversedAsset;
    l.speedPoints = s.speedPoints;
    l.borderWidth = s.borderWidth;
    l.borderColor = static_cast<uint32_t>(s.borderColor);
    l.blur = s.blur;
    l.mask = s.mask;
    l.revealMask = s.mask2;
    l.mockupOverlayPath = s.mockupOverlayPath;
    l.mockupUnderlayPath = s.mockupUnderlayPath;
    l.isMosaic = s.isMosaic;
    l.mosaic = s.mosaic;
    l.isMagnifier = s.isMagnifier;
    l.magnifier = s.magnifier;
    l.hasFilter = s.filterEnabled;
    l.filterId = static_cast<int64_t>(s.filterId);
    l.filterIntensity = s.intensity;
    l.filterPath = s.lutPath;
    l.adjustments = s.adjustments;
    l.hslBands = s.hsl;
    l.chromaEnabled = s.chromaEnabled;
    l.chromaColor = s.chromaColor;
    l.chromaIntensity = s.chromaIntensity;
    l.chromaSpill = s.chromaSpill;
    l.cutoutEnabled = s.cutoutEnabled;
    l.cutoutFeather = s.cutoutFeather;
    l.cutoutExpand = s.cutoutExpand;
    l.cutoutStrokeType = s.cutoutStrokeType;
    l.cutoutStrokeSize = s.cutoutStrokeSize;
    l.cutoutStrokeDistance = s.cutoutStrokeDistance;
    l.cutoutStrokeColor = s.cutoutStrokeColor;
    l.background = s.background;
    l.effectSlot = s.clipTransition;
    l.fxParameters = s.fx;
    l.animator = s.animations;
    l.animationState = s.motion;
    l.subtitleAnimation = s.textAnimation;
    l.zoomType = s.zoomType;
    l.zoomIntensity = s.zoomIntensity;
    return l;
}

ExportSegment layerToSegment(const CompositionLayer &l)
{
    ExportSegment s;
    static_cast<SubtitleTextStyle &>(s) = static_cast<const SubtitleTextStyle &>(l);
    s.kind = static_cast<ExportSegmentKind>(l.kind);
    s.sourcePath = l.sourcePath;
    s.svgColorMap = l.svgColorMap;
    s.isAnimated = l.isAnimated;
    s.isPlaceholder = l.isBlank;
    s.sliceId = l.sliceUuid;
    s.keyframeBase = l.keyframeContext.original;
    s.keyframes = l.keyframeContext.keyframeArray;
    s.maskSVGInfo = l.keyframeContext.maskSVGInfo;
    s.sourceStartUs = l.sourceBeginUs;
    s.sourceEndUs = l.sourceEndUs;
    s.timelineStartUs = l.startUs;
    s.timelineEndUs = l.endUs;
    s.z = l.zOrder;
    s.volume = l.volume;
    s.opacity = l.opacity;
    s.denoiseEnabled = l.denoiseEnabled;
    s.denoiseLevel = l.denoiseLevel;
    s.voiceEffectId = l.voiceEffect;
    s.fadeInUs = l.fadeInUs;
    s.fadeOutUs = l.fadeOutUs;
    s.textContent = l.text;
    s.posX = l.posXNorm;
    s.posY = l.posYNorm;
    s.titleType = l.titleType;
    s.textRuns = l.captionAnimUnits;
    s.textAnimationRecord = l.captionAnimState;
    s.titleTemplate = l.titleTemplateMd5;
    s.titleTexts = l.titleTemplateTexts;
    s.titleExtra = l.titleTemplateJSON;
    s.transform = l.transform;
    s.crop = l.cropRect;
    s.mirror = l.isMirror;
    s.flip = l.isFlip;
    s.scaleMode = l.scaleMode;
    s.blendMode = l.blendMode;
    s.isMainTrack = l.isMainTrackPhoto;
    s.rotation90Step = l.rotation;
    s.speed = l.speed;
    s.reversed = l.isReverse;
    s.reversedAsset = l.reverseFrameMap;
    s.speedPoints = l.speedPoints;
    s.borderWidth = l.borderWidth;
    s.borderColor = static_cast<int32_t>(l.borderColor);
    s.blur = l.blur;
    s.mask = l.mask;
    s.mask2 = l.revealMask;
    s.mockupOverlayPath = l.mockupOverlayPath;
    s.mockupUnderlayPath = l.mockupUnderlayPath;
    s.isMosaic = l.isMosaic;
    s.mosaic = l.mosaic;
    s.isMagnifier = l.isMagnifier;
    s.magnifier = l.magnifier;
    s.filterEnabled = l.hasFilter;
    s.filterId = static_cast<uint64_t>(l.filterId);
    s.intensity = l.filterIntensity;
    s.adjustments = l.adjustments;
    s.hsl = l.hslBands;
    s.chromaEnabled = l.chromaEnabled;
    s.chromaColor = l.chromaColor;
    s.chromaIntensity = l.chromaIntensity;
    s.chromaSpill = l.chromaSpill;
    s.cutoutEnabled = l.cutoutEnabled;
    s.cutoutFeather = l.cutoutFeather;
    s.cutoutExpand = l.cutoutExpand;
    s.cutoutStrokeType = l.cutoutStrokeType;
    s.cutoutStrokeSize = l.cutoutStrokeSize;
    s.cutoutStrokeDistance = l.cutoutStrokeDistance;
    s.cutoutStrokeColor = l.cutoutStrokeColor;
    s.background = l.background;
    s.fx = l.fxParameters;
    s.animations = l.animator;
    s.motion = l.animationState;
    s.textAnimation = l.subtitleAnimation;
    s.zoomType = l.zoomType;
    s.zoomIntensity = l.zoomIntensity;
    return s;
}

} // namespace jx
