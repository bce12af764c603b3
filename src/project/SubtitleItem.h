#pragma once
// One item on a subtitle track: a caption, a styled text, a date/time or
// bubble text preset, or a title template. Its style members are the text
// style vocabulary that every other place storing a text style uses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "project/EffectStates.h"
#include "project/Keyframe.h"
#include "project/MainTrackPin.h"
#include "project/SliceRecords.h"
#include "project/SubtitleTextStyle.h"

namespace jx {

// Per-word or per-line reveal animation of a caption.
enum class SubtitleAnimationType : int {
    None = 0,
    Frame = 1,
    WordByWord = 2,
    PoppingWordByWord = 3,
    ActiveWord = 4,
    ActiveWordZoom = 5,
    FadeInFadeOut = 6,
    LetterByLetter = 7,
    PoppingWords = 8,
    PoppingLines = 9,
    LineByLine = 10,
    ExpandingLines = 11,
    FallingLines = 12,
    Shake = 13,
    Zoom = 14,
};

struct SubtitleAnimationModel {
    int type = static_cast<int>(SubtitleAnimationType::None);
    double interval = 0.0;          // seconds; used by types 1, 6, 10, 11, 13 and 14
    std::string activeHexTextColor; // RRGGBBAA, upper case, no '#'

    bool operator==(const SubtitleAnimationModel &) const = default;
};

// Active-word colour written for the active-word animations when none is set.
inline constexpr const char *kDefaultActiveWordHexColor = "FFCC01FF";

// Text kinds of SubtitleItem::titleType.
inline constexpr int kTitleTypePlainText = 7;
inline constexpr int kTitleTypeTitleTemplate = 99999;
inline constexpr int kTitleTypeAutoCaption = 80001;
inline constexpr int kTitleTypeSrtCue = 81001;

// Colours are packed 0xAARRGGBB.


struct SubtitleItem : SubtitleTextStyle {
    // Timing and placement on the timeline (µs).
    std::string uuid;
    int64_t startTimeUs = 0;
    int64_t endTimeUs = 0; // exclusive
    int laneIndex = 0;
    bool lanePinned = false;
    int zOrder = 0;
    bool locked = false;
    bool manualLocked = false;
    bool fillingHighlight = false;
    bool isTransition = false;
    int targetTrack = 0;

    // Content and font.
    std::string content; // '\n' separates lines
    std::string placeholder;
    double fontLineHeightScale = 0.0; // 0: not set
    double fontPrice = 0.0;

    // Colours and effects of the text.
    double opacity = 1.0;
    int blendMode = 0; // a BlendMode code

    // Layout of the text block.
    int textVerticalAnchor = 0;

    // Position of the text block on the canvas (normalised).
    double posXNorm = 0.5;
    double posYNorm = 0.85;
    std::optional<double> centerX01; // older name of posXNorm, kept once read
    std::optional<double> centerY01;
    double anchorPointX01 = 0.5;
    double anchorPointY01 = 0.5;
    double offsetXBase375 = 0.0;
    double offsetYBase375 = 0.0;
    int gridPosition = -1; // 0..8 row by row, -1 none
    double panningScaleCommitted = 1.0;
    std::string variantType;
    TransformModel transform;

    // Caption provenance.
    bool autoCaptionGenerated = false;
    int captionGenerateSource = 0;
    bool srtImported = false;
    std::string srtImportId;
    std::string sourceUUID;
    std::string sourceMediaIdentifier;
    std::string captionID;
    std::string taskID;
    std::string languageCode;
    int languageSource = 0;

    // Text presets and title templates.
    int titleType = kTitleTypePlainText;
    int64_t id = 0;
    int textType = 0;
    int lineDirection = 0;
    int64_t dateIntervalMs = 0;
    int maxLines = 0;
    double maxWidth = 0.0;
    double maxHeight = 0.0;
    double minWidth = 0.0;
    double minHeight = 0.0;
    std::string titleTemplateMd5;
    std::string titleTemplateUniqueId;
    double titleTemplatePrice = 0.0;
    std::string titleTemplatePreviewPath;
    std::vector<std::string> titleTemplateTexts;
    std::string listIconFilePath;
    std::vector<std::string> textArray;
    std::string titleTemplateJSON;  // compact JSON text
    std::string listComponentJSONs; // compact JSON text

    // Nested records.
    KeyframeContext keyframeContext;
    MaskModel mask;
    std::optional<AnimatorParameters> animatorParameters;
    SubtitleAnimationModel subtitleAnimation;

    // Fragments of the mobile apps' format, carried as compact JSON text.
    std::string opaqueIosFrameMask;
    std::string opaqueIosConstraints;
    std::string opaqueIosParentGroup;
    std::string opaqueIosStickerGroup;
    std::string opaqueIosAutoLayout;

    // In memory only.
    MainTrackPin pin;

    bool operator==(const SubtitleItem &) const = default;
};

// Repairs on reading: an end not after the start becomes start + 1 ms
// (warning), a fill colour of 0 reads as opaque black, the legacy padding
// 8.64 reads as 0.6, and "centerX01"/"centerY01" stand in for a missing
// "posXNorm"/"posYNorm".
void from_json(const nlohmann::json &j, SubtitleItem &item);
void to_json(nlohmann::json &j, const SubtitleItem &item);
void from_json(const nlohmann::json &j, SubtitleAnimationModel &animation);
void to_json(nlohmann::json &j, const SubtitleAnimationModel &animation);

} // namespace jx
