#include "project/VideoSlice.h"

#include "project/JsonFieldAccess.h"
#include "project/RecordReadHelpers.h"

namespace jx {

namespace {

template <typename T>
void readSubRecord(const json &j, std::string_view key, T &record) {
    if (const json *member = subRecordMember(j, key))
        from_json(*member, record);
}

template <typename T>
void readOptionalRecord(const json &j, std::string_view key, std::optional<T> &record) {
    if (const json *member = objectMember(j, key)) {
        T value{};
        from_json(*member, value);
        record = std::move(value);
    }
}

// Older files keep a filter's colour adjustments only on the filter itself;
// the editor animates them on the base keyframe, so they are copied there
// when that keyframe has none of its own.
void backfillFilterAdjustments(VideoSlice &s) {
    Keyframe &original = s.keyframeContext.original;
    if (!s.filter || original.filterAdjust)
        return;
    FilterAdjustments adjust;
    for (const auto &[name, value] : s.filter->adjustments) {
        const int index = adjustmentIndex(name);
        if (index >= 0)
            adjust.named(index) = value;
    }
    adjust.hsl = s.filter->hsl;
    if (adjust.isZero())
        return;
    original.filterAdjust = adjust;
    original.filterIntensity = s.filter->intensity;
}

} // namespace

void from_json(const json &j, VideoSlice &s) {
    const VideoSlice d;
    s.uuid = valueOr(j, "uuid", d.uuid);
    s.beginUs = valueOr(j, "beginUs", d.beginUs);
    s.endUs = valueOr(j, "endUs", d.endUs);
    s.displayDurationUs = valueOr(j, "displayDurationUs", d.displayDurationUs);
    s.durationUsWithSpeed = valueOr(j, "durationUsWithSpeed", d.durationUsWithSpeed);
    s.startTimeUs = valueOr(j, "startTimeUs", d.startTimeUs);
    s.laneIndex = valueOr(j, "laneIndex", d.laneIndex);
    s.lanePinned = valueOr(j, "lanePinned", d.lanePinned);
    s.mSpeed = valueOr(j, "mSpeed", d.mSpeed);
    s.volume = valueOr(j, "volume", d.volume);
    s.opacity = valueOr(j, "opacity", d.opacity);
    s.audioMuted = valueOr(j, "audioMuted", d.audioMuted);
    s.fadeInIntervalUs = valueOr(j, "fadeInIntervalUs", d.fadeInIntervalUs);
    s.fadeOutIntervalUs = valueOr(j, "fadeOutIntervalUs", d.fadeOutIntervalUs);
    s.denoiseEnabled = valueOr(j, "denoiseEnabled", d.denoiseEnabled);
    s.denoiseLevel = valueOr(j, "denoiseLevel", d.denoiseLevel);
    s.isFlip = valueOr(j, "isFlip", d.isFlip);
    s.isMirror = valueOr(j, "isMirror", d.isMirror);
    s.isReverse = valueOr(j, "isReverse", d.isReverse);
    s.lockedInEditor = valueOr(j, "lockedInEditor", d.lockedInEditor);
    s.manualLocked = valueOr(j, "manualLocked", d.manualLocked);
    s.scaleMode = valueOr(j, "scaleMode", d.scaleMode);
    s.blendMode = valueOr(j, "blendMode", d.blendMode);
    s.representationType = valueOr(j, "representationType", d.representationType);
    s.fillCropMode = valueOr(j, "fillCropMode", d.fillCropMode);
    s.fillingHighlight = valueOr(j, "fillingHighlight", d.fillingHighlight);
    s.fillDisableChangeFrame = valueOr(j, "fillDisableChangeFrame", d.fillDisableChangeFrame);

    readSubRecord(j, "mediaInfo", s.mediaInfo);
    readSubRecord(j, "transition", s.transition);
    readSubRecord(j, "keyframeContext", s.keyframeContext);
    readSubRecord(j, "backgroundModel", s.backgroundModel);
    readSubRecord(j, "canvasModel", s.canvasModel);
    readSubRecord(j, "transform", s.transform);
    s.mZoomType = valueOr(j, "mZoomType", d.mZoomType);
    s.transitionSliceId = valueOr(j, "transitionSliceId", d.transitionSliceId);
    s.borderWidth = valueOr(j, "borderWidth", d.borderWidth);
    s.borderColor = valueOr(j, "borderColor", d.borderColor);
    readSubRecord(j, "blurModel", s.blurModel);
    readSubRecord(j, "mCropRectF", s.mCropRectF);
    readSubRecord(j, "mask", s.mask);
    readSubRecord(j, "mosaic", s.mosaic);
    readSubRecord(j, "magnifier", s.magnifier);

    readOpaqueBlob(s.opaqueIosFrameMask, j, "opaqueIosFrameMask");
    readOpaqueBlob(s.opaqueIosConstraints, j, "opaqueIosConstraints");
    readOpaqueBlob(s.opaqueIosParentGroup, j, "opaqueIosParentGroup");
    readOpaqueBlob(s.opaqueIosStickerGroup, j, "opaqueIosStickerGroup");
    readOpaqueBlob(s.opaqueIosAutoLayout, j, "opaqueIosAutoLayout");
    s.isAspectWithIdentityScaleMode = valueOr(j, "isAspectWithIdentityScaleMode", d.isAspectWithIdentityScaleMode);
    s.aspectScaleToMode = valueOr(j, "aspectScaleToMode", d.aspectScaleToMode);

    readOptionalRecord(j, "reverseInfo", s.reverseInfo);
    s.extractedAudioUuid = valueOr(j, "extractedAudioUuid", d.extractedAudioUuid);
    readOptionalRecord(j, "filter", s.filter);
    backfillFilterAdjustments(s); // needs the keyframe context read above

    readRecordArray(j, "fxParametersArray", s.fxParametersArray);
    readOptionalRecord(j, "animatorParameters", s.animatorParameters);
    readOptionalRecord(j, "chroma", s.chroma);
    readOptionalRecord(j, "videoCutoutInfo", s.videoCutoutInfo);
    if (const json *stroke = objectMember(j, "stroke")) {
        CutoutStrokeState value;
        readCutoutStroke(*stroke, value, /*keepRaw=*/true);
        s.stroke = std::move(value);
    }
    readOptionalRecord(j, "photoCutout", s.photoCutout);
    if (const json *stroke = objectMember(j, "photoCutoutStroke")) {
        CutoutStrokeState value;
        readCutoutStroke(*stroke, value, /*keepRaw=*/false);
        s.photoCutoutStroke = std::move(value);
    }
    readRecordArray(j, "speedPoints", s.speedPoints);

    s.voiceEffect = valueOr(j, "voiceEffect", d.voiceEffect);
    s.curveSpeedPresetType = valueOr(j, "curveSpeedPresetType", d.curveSpeedPresetType);
    s.audioTimePitch = valueOr(j, "audioTimePitch", d.audioTimePitch);
    s.bgmVolume = valueOr(j, "bgmVolume", d.bgmVolume);
    s.dontKeepRatio = valueOr(j, "dontKeepRatio", d.dontKeepRatio);
    s.lockedRatio = valueOr(j, "lockedRatio", d.lockedRatio);
    s.componentJSON = valueOr(j, "componentJSON", d.componentJSON);
    s.freezeTimeUs = valueOr(j, "freezeTimeUs", d.freezeTimeUs);
    s.imageRemoveBgMaskPath = valueOr(j, "imageRemoveBgMaskPath", d.imageRemoveBgMaskPath);
    s.draftDirPath = valueOr(j, "draftDirPath", d.draftDirPath);
    s.zoomIntensity = valueOr(j, "zoomIntensity", d.zoomIntensity);
    s.rotation = valueOr(j, "rotation", d.rotation);

    readOpaqueBlob(s.svgColorMap, j, "svgColorMap");
    readOpaqueBlob(s.videoSRParams, j, "videoSRParams");
    readOpaqueBlob(s.videoFIParams, j, "videoFIParams");
    readOpaqueBlob(s.magnifierOpaque, j, "magnifier");
    readOpaqueBlob(s.mosaicOpaque, j, "mosaic");
    readOpaqueBlob(s.svgEditorInfo, j, "svgEditorInfo");
    readOpaqueBlob(s.frameSVGInfoOpaque, j, "frameSVGInfo");
    if (const json *frame = findMember(j, "frameSVGInfo"); frame && frame->is_object())
        from_json(*frame, s.frameSVGInfo);

    s.price = valueOr(j, "price", d.price);
    s.isVisibleComponent = valueOr(j, "isVisibleComponent", d.isVisibleComponent);
    readOpaqueBlob(s.frameStrokeInfo, j, "frameStrokeInfo");
}

void to_json(json &j, const VideoSlice &s) {
    j = json::object();
    j["uuid"] = s.uuid;
    j["beginUs"] = s.beginUs;
    j["endUs"] = s.endUs;
    j["displayDurationUs"] = s.displayDurationUs;
    j["durationUsWithSpeed"] = s.durationUsWithSpeed;
    j["startTimeUs"] = s.startTimeUs;
    j["laneIndex"] = s.laneIndex;
    j["lanePinned"] = s.lanePinned;
    j["mSpeed"] = s.mSpeed;
    j["volume"] = s.volume;
    j["opacity"] = s.opacity;
    j["audioMuted"] = s.audioMuted;
    j["fadeInIntervalUs"] = s.fadeInIntervalUs;
    j["fadeOutIntervalUs"] = s.fadeOutIntervalUs;
    j["denoiseEnabled"] = s.denoiseEnabled;
    j["denoiseLevel"] = s.denoiseLevel;
    j["isFlip"] = s.isFlip;
    j["isMirror"] = s.isMirror;
    j["isReverse"] = s.isReverse;
    j["lockedInEditor"] = s.lockedInEditor;
    j["manualLocked"] = s.manualLocked;
    j["scaleMode"] = s.scaleMode;
    j["blendMode"] = s.blendMode;
    j["representationType"] = s.representationType;
    j["fillCropMode"] = s.fillCropMode;
    j["fillingHighlight"] = s.fillingHighlight;
    j["fillDisableChangeFrame"] = s.fillDisableChangeFrame;
    to_json(j["mediaInfo"], s.mediaInfo);
    to_json(j["transition"], s.transition);
    to_json(j["keyframeContext"], s.keyframeContext);
    to_json(j["backgroundModel"], s.backgroundModel);
    to_json(j["canvasModel"], s.canvasModel);
    to_json(j["transform"], s.transform);
    j["mZoomType"] = s.mZoomType;
    j["transitionSliceId"] = s.transitionSliceId;
    j["borderWidth"] = s.borderWidth;
    j["borderColor"] = s.borderColor;
    to_json(j["blurModel"], s.blurModel);
    to_json(j["mCropRectF"], s.mCropRectF);

    writeOpaqueBlob(j, "opaqueIosFrameMask", s.opaqueIosFrameMask);
    writeOpaqueBlob(j, "opaqueIosConstraints", s.opaqueIosConstraints);
    writeOpaqueBlob(j, "opaqueIosParentGroup", s.opaqueIosParentGroup);
    writeOpaqueBlob(j, "opaqueIosStickerGroup", s.opaqueIosStickerGroup);
    writeOpaqueBlob(j, "opaqueIosAutoLayout", s.opaqueIosAutoLayout);
    if (s.isAspectWithIdentityScaleMode)
        j["isAspectWithIdentityScaleMode"] = true;
    if (!s.aspectScaleToMode.empty())
        j["aspectScaleToMode"] = s.aspectScaleToMode;
    if (s.reverseInfo)
        to_json(j["reverseInfo"], *s.reverseInfo);
    if (!s.extractedAudioUuid.empty())
        j["extractedAudioUuid"] = s.extractedAudioUuid;
    if (s.mask.type != kMaskTypeNone)
        to_json(j["mask"], s.mask);

    // A mosaic or magnifier layer stores its record; any other slice gives
    // back the value it was read with.
    const bool isMosaic = s.mediaInfo.type == kMediaTypeMosaic;
    const bool isMagnifier = s.mediaInfo.type == kMediaTypeMagnifier;
    if (isMosaic)
        to_json(j["mosaic"], s.mosaic);
    if (isMagnifier)
        to_json(j["magnifier"], s.magnifier);

    if (s.filter)
        to_json(j["filter"], *s.filter);
    if (!s.fxParametersArray.empty())
        j["fxParametersArray"] = writeRecordArray(s.fxParametersArray);
    if (s.animatorParameters)
        to_json(j["animatorParameters"], *s.animatorParameters);
    if (s.chroma)
        to_json(j["chroma"], *s.chroma);
    if (s.videoCutoutInfo)
        to_json(j["videoCutoutInfo"], *s.videoCutoutInfo);
    if (s.stroke && s.stroke->type != static_cast<int>(CutoutStrokeType::None))
        j["stroke"] = writeCutoutStroke(*s.stroke);
    if (s.photoCutout)
        to_json(j["photoCutout"], *s.photoCutout);
    if (s.photoCutoutStroke) {
        CutoutStrokeState plain = *s.photoCutoutStroke;
        plain.rawJson.clear(); // the photo outline is stored with exactly its four keys
        j["photoCutoutStroke"] = writeCutoutStroke(plain);
    }
    if (!s.speedPoints.empty())
        j["speedPoints"] = writeRecordArray(s.speedPoints);

    if (s.voiceEffect != 0)
        j["voiceEffect"] = s.voiceEffect;
    if (s.curveSpeedPresetType != 0)
        j["curveSpeedPresetType"] = s.curveSpeedPresetType;
    if (!s.audioTimePitch.empty())
        j["audioTimePitch"] = s.audioTimePitch;
    if (s.bgmVolume != 1.0)
        j["bgmVolume"] = s.bgmVolume;
    if (s.dontKeepRatio)
        j["dontKeepRatio"] = true;
    if (s.lockedRatio != 0.0)
        j["lockedRatio"] = s.lockedRatio;
    if (!s.componentJSON.empty())
        j["componentJSON"] = s.componentJSON;
    if (s.freezeTimeUs != 0)
        j["freezeTimeUs"] = s.freezeTimeUs;
    if (!s.imageRemoveBgMaskPath.empty())
        j["imageRemoveBgMaskPath"] = s.imageRemoveBgMaskPath;
    if (!s.draftDirPath.empty())
        j["draftDirPath"] = s.draftDirPath;
    if (s.zoomIntensity != 1.0f)
        j["zoomIntensity"] = s.zoomIntensity;
    if (s.rotation != 0)
        j["rotation"] = s.rotation;
    if (s.price != 0.0)
        j["price"] = s.price;
    if (s.isVisibleComponent)
        j["isVisibleComponent"] = true;

    writeOpaqueBlob(j, "svgColorMap", s.svgColorMap);
    writeOpaqueBlob(j, "videoSRParams", s.videoSRParams);
    writeOpaqueBlob(j, "videoFIParams", s.videoFIParams);
    if (!isMosaic)
        writeOpaqueBlob(j, "mosaic", s.mosaicOpaque);
    if (!isMagnifier)
        writeOpaqueBlob(j, "magnifier", s.magnifierOpaque);
    writeOpaqueBlob(j, "svgEditorInfo", s.svgEditorInfo);
    if (s.frameSVGInfo.valid)
        to_json(j["frameSVGInfo"], s.frameSVGInfo);
    else
        writeOpaqueBlob(j, "frameSVGInfo", s.frameSVGInfoOpaque);
    writeOpaqueBlob(j, "frameStrokeInfo", s.frameStrokeInfo);
}

} // namespace jx
