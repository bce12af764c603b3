#include "project/SubtitleItem.h"

#include "project/JsonFieldAccess.h"
#include "project/TimeMath.h"
#include <limits>

#include "utils/Log.h"

namespace jx {

namespace {

// Older files stored a padding of 8.64 where 0.6 is meant.
double repairLegacyPadding(double padding) { return (padding > 8.639999 && padding < 8.640001) ? 0.6 : padding; }

std::optional<double> optionalDouble(const json &j, std::string_view key) {
    if (!hasMember(j, key))
        return std::nullopt;
    constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
    const double value = valueOr(j, key, kUnset);
    const json &member = *findMember(j, key);
    if (!member.is_number())
        return std::nullopt; // already logged as a repair
    return value;
}

// A string list read only when the member is an array; any other kind is
// ignored, as older files stored a single text there.
void readStringListIfArray(const json &j, std::string_view key, std::vector<std::string> &out) {
    const json *member = findMember(j, key);
    if (member && member->is_array())
        readStringArray(j, key, out);
}

} // namespace

void from_json(const json &j, SubtitleAnimationModel &a) {
    const SubtitleAnimationModel d;
    a.type = valueOr(j, "type", d.type);
    a.interval = valueOr(j, "interval", d.interval);
    a.activeHexTextColor = valueOr(j, "activeHexTextColor", d.activeHexTextColor);
}

void to_json(json &j, const SubtitleAnimationModel &a) {
    j = json::object();
    j["type"] = a.type;
    j["interval"] = a.interval;
    if (!a.activeHexTextColor.empty())
        j["activeHexTextColor"] = a.activeHexTextColor;
    else if (a.type == static_cast<int>(SubtitleAnimationType::ActiveWord) ||
             a.type == static_cast<int>(SubtitleAnimationType::ActiveWordZoom))
        j["activeHexTextColor"] = kDefaultActiveWordHexColor;
}

void from_json(const json &j, SubtitleItem &s) {
    const SubtitleItem d;

    s.uuid = valueOr(j, "uuid", d.uuid);
    s.startTimeUs = valueOr(j, "startTimeUs", d.startTimeUs);
    s.endTimeUs = valueOr(j, "endTimeUs", d.endTimeUs);
    if (s.endTimeUs <= s.startTimeUs) {
        const int64_t repairedEnd = saturatingAdd(s.startTimeUs, 1000);
        SPDLOG_WARN("SubtitleItem::from_json: repairing inverted range [{}us, {}us) -> [{}us, {}us) for subtitle {}",
                    s.startTimeUs, s.endTimeUs, s.startTimeUs, repairedEnd, s.uuid);
        s.endTimeUs = repairedEnd;
    }
    s.laneIndex = valueOr(j, "laneIndex", d.laneIndex);
    s.lanePinned = valueOr(j, "lanePinned", d.lanePinned);
    s.zOrder = valueOr(j, "zOrder", d.zOrder);
    s.locked = valueOr(j, "locked", d.locked);
    s.manualLocked = valueOr(j, "manualLocked", d.manualLocked);
    s.fillingHighlight = valueOr(j, "fillingHighlight", d.fillingHighlight);
    s.isTransition = valueOr(j, "isTransition", d.isTransition);
    s.targetTrack = valueOr(j, "targetTrack", d.targetTrack);

    s.content = valueOr(j, "content", d.content);
    s.placeholder = valueOr(j, "placeholder", d.placeholder);
    s.fontFamily = valueOr(j, "fontFamily", d.fontFamily);
    s.fontStyle = valueOr(j, "fontStyle", d.fontStyle);
    s.fontPointSize = valueOr(j, "fontPointSize", d.fontPointSize);
    s.bold = valueOr(j, "bold", d.bold);
    s.italic = valueOr(j, "italic", d.italic);
    s.underline = valueOr(j, "underline", d.underline);
    s.fontLineHeightScale = valueOr(j, "fontLineHeightScale", d.fontLineHeightScale);
    s.fontPrice = valueOr(j, "fontPrice", d.fontPrice);

    // A missing fill colour, and a fully transparent one, read as opaque
    // black, not as the white a new item gets.
    s.fillColor = valueOr(j, "fillColor", kOpaqueBlack);
    if (s.fillColor == 0)
        s.fillColor = kOpaqueBlack;
    s.opacity = valueOr(j, "opacity", d.opacity);
    s.strokeColor = valueOr(j, "strokeColor", d.strokeColor);
    s.strokeWidth = valueOr(j, "strokeWidth", d.strokeWidth);
    s.borderEnabled = valueOr(j, "borderEnabled", d.borderEnabled);
    s.shadowEnabled = valueOr(j, "shadowEnabled", d.shadowEnabled);
    s.shadowColor = valueOr(j, "shadowColor", d.shadowColor);
    s.shadowBlur = valueOr(j, "shadowBlur", d.shadowBlur);
    s.shadowOffsetX = valueOr(j, "shadowOffsetX", d.shadowOffsetX);
    s.shadowOffsetY = valueOr(j, "shadowOffsetY", d.shadowOffsetY);
    s.backgroundEnabled = valueOr(j, "backgroundEnabled", d.backgroundEnabled);
    s.backgroundColor = valueOr(j, "backgroundColor", d.backgroundColor);
    s.backgroundRadius = valueOr(j, "backgroundRadius", d.backgroundRadius);
    s.backgroundPaddingX = repairLegacyPadding(valueOr(j, "backgroundPaddingX", d.backgroundPaddingX));
    s.backgroundPaddingY = repairLegacyPadding(valueOr(j, "backgroundPaddingY", d.backgroundPaddingY));
    s.backgroundOffsetX = valueOr(j, "backgroundOffsetX", d.backgroundOffsetX);
    s.backgroundOffsetY = valueOr(j, "backgroundOffsetY", d.backgroundOffsetY);
    s.blendMode = valueOr(j, "blendMode", d.blendMode);

    s.alignment = valueOr(j, "alignment", d.alignment);
    s.listStyle = valueOr(j, "listStyle", d.listStyle);
    s.textCase = valueOr(j, "textCase", d.textCase);
    s.anchorBox = valueOr(j, "anchorBox", d.anchorBox);
    s.widthBehavior = valueOr(j, "widthBehavior", d.widthBehavior);
    s.widthNorm = valueOr(j, "widthNorm", d.widthNorm);
    s.letterSpacing = valueOr(j, "letterSpacing", d.letterSpacing);
    s.lineHeight = valueOr(j, "lineHeight", d.lineHeight);
    s.textVerticalAnchor = valueOr(j, "textVerticalAnchor", d.textVerticalAnchor);

    if (auto x = optionalDouble(j, "centerX01"))
        s.centerX01 = x;
    if (auto y = optionalDouble(j, "centerY01"))
        s.centerY01 = y;
    s.posXNorm = valueOr(j, "posXNorm", s.centerX01.value_or(d.posXNorm));
    s.posYNorm = valueOr(j, "posYNorm", s.centerY01.value_or(d.posYNorm));
    s.anchorPointX01 = valueOr(j, "anchorPointX01", d.anchorPointX01);
    s.anchorPointY01 = valueOr(j, "anchorPointY01", d.anchorPointY01);
    s.offsetXBase375 = valueOr(j, "offsetXBase375", d.offsetXBase375);
    s.offsetYBase375 = valueOr(j, "offsetYBase375", d.offsetYBase375);
    s.gridPosition = valueOr(j, "gridPosition", d.gridPosition);
    s.panningScaleCommitted = valueOr(j, "panningScaleCommitted", d.panningScaleCommitted);
    s.variantType = valueOr(j, "variantType", d.variantType);
    if (const json *transform = findMember(j, "transform"))
        from_json(*transform, s.transform);

    s.autoCaptionGenerated = valueOr(j, "autoCaptionGenerated", d.autoCaptionGenerated);
    s.captionGenerateSource = valueOr(j, "captionGenerateSource", d.captionGenerateSource);
    s.srtImported = valueOr(j, "srtImported", d.srtImported);
    s.srtImportId = valueOr(j, "srtImportId", d.srtImportId);
    s.sourceUUID = valueOr(j, "sourceUUID", d.sourceUUID);
    s.sourceMediaIdentifier = valueOr(j, "sourceMediaIdentifier", d.sourceMediaIdentifier);
    s.captionID = valueOr(j, "captionID", d.captionID);
    s.taskID = valueOr(j, "taskID", d.taskID);
    s.languageCode = valueOr(j, "languageCode", d.languageCode);
    s.languageSource = valueOr(j, "languageSource", d.languageSource);

    s.titleType = valueOr(j, "titleType", d.titleType);
    s.id = valueOr(j, "id", d.id);
    s.textType = valueOr(j, "textType", d.textType);
    s.lineDirection = valueOr(j, "lineDirection", d.lineDirection);
    s.dateIntervalMs = valueOr(j, "dateIntervalMs", d.dateIntervalMs);
    s.maxLines = valueOr(j, "maxLines", d.maxLines);
    s.maxWidth = valueOr(j, "maxWidth", d.maxWidth);
    s.maxHeight = valueOr(j, "maxHeight", d.maxHeight);
    s.minWidth = valueOr(j, "minWidth", d.minWidth);
    s.minHeight = valueOr(j, "minHeight", d.minHeight);
    s.titleTemplateMd5 = valueOr(j, "titleTemplateMd5", d.titleTemplateMd5);
    s.titleTemplateUniqueId = valueOr(j, "titleTemplateUniqueId", d.titleTemplateUniqueId);
    s.titleTemplatePrice = valueOr(j, "titleTemplatePrice", d.titleTemplatePrice);
    s.titleTemplatePreviewPath = valueOr(j, "titleTemplatePreviewPath", d.titleTemplatePreviewPath);
    readStringListIfArray(j, "titleTemplateTexts", s.titleTemplateTexts);
    s.listIconFilePath = valueOr(j, "listIconFilePath", d.listIconFilePath);
    readStringListIfArray(j, "textArray", s.textArray);
    readOpaqueBlob(s.titleTemplateJSON, j, "titleTemplateJSON");
    readOpaqueBlob(s.listComponentJSONs, j, "listComponentJSONs");

    if (const json *context = findMember(j, "keyframeContext"))
        from_json(*context, s.keyframeContext);
    if (const json *mask = findMember(j, "mask"))
        from_json(*mask, s.mask);
    if (const json *animator = findMember(j, "animatorParameters"); animator && animator->is_object()) {
        AnimatorParameters parameters;
        from_json(*animator, parameters);
        s.animatorParameters = std::move(parameters);
    }
    if (const json *animation = findMember(j, "subtitleAnimation"); animation && animation->is_object())
        from_json(*animation, s.subtitleAnimation);

    readOpaqueBlob(s.opaqueIosFrameMask, j, "opaqueIosFrameMask");
    readOpaqueBlob(s.opaqueIosConstraints, j, "opaqueIosConstraints");
    readOpaqueBlob(s.opaqueIosParentGroup, j, "opaqueIosParentGroup");
    readOpaqueBlob(s.opaqueIosStickerGroup, j, "opaqueIosStickerGroup");
    readOpaqueBlob(s.opaqueIosAutoLayout, j, "opaqueIosAutoLayout");
}

void to_json(json &j, const SubtitleItem &s) {
    j = json::object();
    // Written always.
    j["uuid"] = s.uuid;
    j["startTimeUs"] = s.startTimeUs;
    j["endTimeUs"] = s.endTimeUs;
    j["laneIndex"] = s.laneIndex;
    j["lanePinned"] = s.lanePinned;
    j["content"] = s.content;
    j["placeholder"] = s.placeholder;
    j["fontFamily"] = s.fontFamily;
    j["fontStyle"] = s.fontStyle;
    j["fontPointSize"] = s.fontPointSize;
    j["bold"] = s.bold;
    j["italic"] = s.italic;
    j["underline"] = s.underline;
    j["fillColor"] = s.fillColor;
    j["strokeColor"] = s.strokeColor;
    j["strokeWidth"] = s.strokeWidth;
    j["borderEnabled"] = s.borderEnabled;
    j["shadowEnabled"] = s.shadowEnabled;
    j["shadowColor"] = s.shadowColor;
    j["shadowBlur"] = s.shadowBlur;
    j["shadowOffsetX"] = s.shadowOffsetX;
    j["shadowOffsetY"] = s.shadowOffsetY;
    j["backgroundEnabled"] = s.backgroundEnabled;
    j["backgroundColor"] = s.backgroundColor;
    j["backgroundRadius"] = s.backgroundRadius;
    j["backgroundPaddingX"] = s.backgroundPaddingX;
    j["backgroundPaddingY"] = s.backgroundPaddingY;
    j["backgroundOffsetX"] = s.backgroundOffsetX;
    j["backgroundOffsetY"] = s.backgroundOffsetY;
    j["alignment"] = s.alignment;
    j["listStyle"] = s.listStyle;
    j["textCase"] = s.textCase;
    j["anchorBox"] = s.anchorBox;
    j["widthBehavior"] = s.widthBehavior;
    j["widthNorm"] = s.widthNorm;
    j["letterSpacing"] = s.letterSpacing;
    j["lineHeight"] = s.lineHeight;
    j["posXNorm"] = s.posXNorm;
    j["posYNorm"] = s.posYNorm;
    j["zOrder"] = s.zOrder;
    j["transform"] = s.transform;
    j["locked"] = s.locked;
    j["autoCaptionGenerated"] = s.autoCaptionGenerated;

    // Written under a condition. Comparisons on doubles are exact, so a NaN
    // counts as different and is written (as null).
    if (s.manualLocked)
        j["manualLocked"] = true;
    if (s.fillingHighlight)
        j["fillingHighlight"] = true;
    if (s.srtImported)
        j["srtImported"] = true;
    if (!s.srtImportId.empty())
        j["srtImportId"] = s.srtImportId;
    if (s.captionGenerateSource != 0)
        j["captionGenerateSource"] = s.captionGenerateSource;
    if (s.fontLineHeightScale != 0.0)
        j["fontLineHeightScale"] = s.fontLineHeightScale;
    if (s.opacity != 1.0)
        j["opacity"] = s.opacity;
    if (s.anchorPointX01 != 0.5)
        j["anchorPointX01"] = s.anchorPointX01;
    if (s.anchorPointY01 != 0.5)
        j["anchorPointY01"] = s.anchorPointY01;
    if (s.offsetXBase375 != 0.0)
        j["offsetXBase375"] = s.offsetXBase375;
    if (s.offsetYBase375 != 0.0)
        j["offsetYBase375"] = s.offsetYBase375;
    if (s.centerX01)
        j["centerX01"] = *s.centerX01;
    if (s.centerY01)
        j["centerY01"] = *s.centerY01;
    if (s.gridPosition != -1)
        j["gridPosition"] = s.gridPosition;
    if (s.panningScaleCommitted != 1.0)
        j["panningScaleCommitted"] = s.panningScaleCommitted;
    if (!s.variantType.empty())
        j["variantType"] = s.variantType;
    if (!s.keyframeContext.isDefault())
        j["keyframeContext"] = s.keyframeContext;
    if (s.mask.type != kMaskTypeNone)
        j["mask"] = s.mask;
    writeOpaqueBlob(j, "opaqueIosFrameMask", s.opaqueIosFrameMask);
    writeOpaqueBlob(j, "opaqueIosConstraints", s.opaqueIosConstraints);
    writeOpaqueBlob(j, "opaqueIosParentGroup", s.opaqueIosParentGroup);
    writeOpaqueBlob(j, "opaqueIosStickerGroup", s.opaqueIosStickerGroup);
    writeOpaqueBlob(j, "opaqueIosAutoLayout", s.opaqueIosAutoLayout);
    if (s.fontPrice != 0.0)
        j["fontPrice"] = s.fontPrice;
    if (s.blendMode != 0)
        j["blendMode"] = s.blendMode;
    if (s.textVerticalAnchor != 0)
        j["textVerticalAnchor"] = s.textVerticalAnchor;
    if (!s.sourceUUID.empty())
        j["sourceUUID"] = s.sourceUUID;
    if (!s.sourceMediaIdentifier.empty())
        j["sourceMediaIdentifier"] = s.sourceMediaIdentifier;
    if (!s.captionID.empty())
        j["captionID"] = s.captionID;
    if (!s.taskID.empty())
        j["taskID"] = s.taskID;
    if (!s.languageCode.empty())
        j["languageCode"] = s.languageCode;
    if (s.languageSource != 0)
        j["languageSource"] = s.languageSource;
    if (s.isTransition)
        j["isTransition"] = true;
    if (s.targetTrack != 0)
        j["targetTrack"] = s.targetTrack;
    if (s.titleType != kTitleTypePlainText)
        j["titleType"] = s.titleType;
    if (s.id != 0)
        j["id"] = s.id;
    if (s.textType != 0)
        j["textType"] = s.textType;
    if (s.lineDirection != 0)
        j["lineDirection"] = s.lineDirection;
    if (s.dateIntervalMs != 0)
        j["dateIntervalMs"] = s.dateIntervalMs;
    if (s.maxLines != 0)
        j["maxLines"] = s.maxLines;
    if (s.maxWidth != 0.0)
        j["maxWidth"] = s.maxWidth;
    if (s.maxHeight != 0.0)
        j["maxHeight"] = s.maxHeight;
    if (s.minWidth != 0.0)
        j["minWidth"] = s.minWidth;
    if (s.minHeight != 0.0)
        j["minHeight"] = s.minHeight;
    if (!s.titleTemplateMd5.empty())
        j["titleTemplateMd5"] = s.titleTemplateMd5;
    if (!s.titleTemplateUniqueId.empty())
        j["titleTemplateUniqueId"] = s.titleTemplateUniqueId;
    if (s.titleTemplatePrice != 0.0)
        j["titleTemplatePrice"] = s.titleTemplatePrice;
    if (!s.titleTemplatePreviewPath.empty())
        j["titleTemplatePreviewPath"] = s.titleTemplatePreviewPath;
    if (!s.titleTemplateTexts.empty())
        j["titleTemplateTexts"] = s.titleTemplateTexts;
    if (!s.listIconFilePath.empty())
        j["listIconFilePath"] = s.listIconFilePath;
    if (!s.textArray.empty())
        j["textArray"] = s.textArray;
    if (s.animatorParameters)
        j["animatorParameters"] = *s.animatorParameters;
    if (s.subtitleAnimation.type != static_cast<int>(SubtitleAnimationType::None))
        j["subtitleAnimation"] = s.subtitleAnimation;
    writeOpaqueBlob(j, "titleTemplateJSON", s.titleTemplateJSON);
    writeOpaqueBlob(j, "listComponentJSONs", s.listComponentJSONs);
}

} // namespace jx
