// Text-style snapshots of captions for their keyframes: what a caption's
// style gives a keyframe that is written for it.

#include "session/ClipEditController.h"

namespace jx {

SubtitleStyleData subtitleStyleDataFromItem(const SubtitleItem &item) {
    // Only the fields a text keyframe carries are taken; font, emphasis and
    // layout are not animated and keep their defaults.
    SubtitleStyleData style;
    style.fillColor = item.fillColor;
    style.strokeColor = item.strokeColor;
    style.strokeWidth = item.strokeWidth;
    style.borderEnabled = item.borderEnabled;
    style.shadowEnabled = item.shadowEnabled;
    style.shadowColor = item.shadowColor;
    style.shadowBlur = item.shadowBlur;
    style.shadowOffsetX = item.shadowOffsetX;
    style.shadowOffsetY = item.shadowOffsetY;
    style.backgroundEnabled = item.backgroundEnabled;
    style.backgroundColor = item.backgroundColor;
    style.backgroundRadius = item.backgroundRadius;
    style.backgroundPaddingX = item.backgroundPaddingX;
    style.backgroundPaddingY = item.backgroundPaddingY;
    style.backgroundOffsetX = item.backgroundOffsetX;
    style.backgroundOffsetY = item.backgroundOffsetY;
    style.letterSpacing = item.letterSpacing;
    style.lineHeight = item.lineHeight;
    style.fontPointSize = item.fontPointSize;
    return style;
}

void applySubtitleStyleToKeyframe(Keyframe &keyframe, const SubtitleStyleData &style) {
    // Keyframes store colours as signed ARGB words.
    const auto argb = [](uint32_t c) { return static_cast<int>(c); };
    keyframe.color = argb(style.fillColor);
    if (style.borderEnabled) {
        keyframe.strokeColor = argb(style.strokeColor);
        keyframe.strokeWidth = style.strokeWidth;
    }
    if (style.backgroundEnabled) {
        keyframe.backgroundColor = argb(style.backgroundColor);
        keyframe.backgroundRadius = style.backgroundRadius;
        keyframe.backgroundPaddingH = style.backgroundPaddingX;
        keyframe.backgroundPaddingV = style.backgroundPaddingY;
        keyframe.backgroundOffsetX = style.backgroundOffsetX;
        keyframe.backgroundOffsetY = style.backgroundOffsetY;
    }
    if (style.shadowEnabled) {
        keyframe.shadowColor = argb(style.shadowColor);
        keyframe.shadowRadius = style.shadowBlur;
        keyframe.shadowOffsetX = style.shadowOffsetX;
        keyframe.shadowOffsetY = style.shadowOffsetY;
    }
    keyframe.kern = style.letterSpacing;
    // The style's line height is a percent offset; the keyframe's a factor.
    keyframe.lineSpacingScale = style.lineHeight / 100.0;
    keyframe.fontPointSize = style.fontPointSize;
}

} // namespace jx
