#pragma once
// One clip on a video track: a video, photo, sticker, magnifier or mosaic
// layer on the main track or an overlay lane, with every per-clip setting.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "project/EffectStates.h"
#include "project/Keyframe.h"
#include "project/MainTrackPin.h"
#include "project/MediaInfo.h"
#include "project/SliceRecords.h"

namespace jx {

// Blend-mode codes of VideoSlice::blendMode.
enum class BlendMode : int {
    Normal = 0, Darken = 1, Multiply = 2, ColorBurn = 3, Lighten = 4, Screen = 5,
    ColorDodge = 6, Overlay = 7, SoftLight = 8, HardLight = 9, Difference = 10,
    Exclusion = 11, Hue = 12, Saturation = 13, Color = 14, Luminosity = 15,
};

// Zoom-motion codes of VideoSlice::mZoomType.
enum class ZoomType : int {
    None = 1000, ZoomOut = 1001, ZoomIn = 1002, TranslateToLeft = 1003,
    TranslateToRight = 1004, TranslateToTop = 1005, TranslateToBottom = 1006,
};

struct VideoSlice {
    std::string uuid;
    int64_t beginUs = 0;
    int64_t endUs = 0; // not above beginUs: up to the end of the media
    int64_t displayDurationUs = 0;
    int64_t durationUsWithSpeed = 0;
    int64_t startTimeUs = 0;
    int laneIndex = 0;
    bool lanePinned = false;
    double mSpeed = 1.0;
    double volume = 1.0;
    double opacity = 1.0;
    bool audioMuted = false;
    int64_t fadeInIntervalUs = 0;
    int64_t fadeOutIntervalUs = 0;
    bool denoiseEnabled = false;
    int denoiseLevel = 1;
    bool isFlip = false;
    bool isMirror = false;
    bool isReverse = false;
    std::optional<ReverseInfo> reverseInfo;
    bool lockedInEditor = false;
    bool manualLocked = false;
    int scaleMode = kScaleModeFill;
    int blendMode = static_cast<int>(BlendMode::Normal);
    int representationType = 0; // 1: framed sticker locked to lockedRatio
    int fillCropMode = 0;
    bool fillingHighlight = false;
    bool fillDisableChangeFrame = false;
    MediaInfo mediaInfo;
    TransitionModel transition;
    KeyframeContext keyframeContext;
    BackgroundModel backgroundModel;
    CanvasModel canvasModel;
    TransformModel transform;
    int mZoomType = static_cast<int>(ZoomType::None);
    int64_t transitionSliceId = 0;
    int borderWidth = 0;
    uint32_t borderColor = 0xFFFFFFFFu; // ARGB
    BlurState blurModel;
    CropRectF mCropRectF;
    MaskModel mask;
    MosaicModel mosaic;
    MagnifierModel magnifier;
    // Values of the iOS app's project files, kept as compact JSON text.
    std::string opaqueIosFrameMask;
    std::string opaqueIosConstraints;
    std::string opaqueIosParentGroup;
    std::string opaqueIosStickerGroup;
    std::string opaqueIosAutoLayout;
    bool isAspectWithIdentityScaleMode = false;
    std::string aspectScaleToMode;
    std::string extractedAudioUuid;
    std::optional<FilterState> filter;
    std::vector<FxParameters> fxParametersArray;
    std::optional<AnimatorParameters> animatorParameters;
    std::optional<ChromaState> chroma;
    std::optional<CutoutState> videoCutoutInfo;
    std::optional<CutoutStrokeState> stroke;
    std::optional<PhotoCutoutState> photoCutout;
    std::optional<CutoutStrokeState> photoCutoutStroke;
    std::vector<SpeedPoint> speedPoints;
    int voiceEffect = 0;
    int curveSpeedPresetType = 0;
    std::string audioTimePitch;
    double bgmVolume = 1.0;
    bool dontKeepRatio = false;
    double lockedRatio = 0.0; // width / height of a framed sticker
    std::string componentJSON;
    int64_t freezeTimeUs = 0;
    std::string imageRemoveBgMaskPath;
    std::string draftDirPath;
    float zoomIntensity = 1.0f;
    int rotation = 0; // quarter turns of the source's display rotation
    std::string svgColorMap;
    std::string videoSRParams;
    std::string videoFIParams;
    // "magnifier" and "mosaic" as read, written back on slices of other media
    // types so that values this slice does not use still survive.
    std::string magnifierOpaque;
    std::string mosaicOpaque;
    std::string svgEditorInfo;
    std::string frameSVGInfoOpaque;
    FrameSvgInfo frameSVGInfo;
    double price = 0.0;
    bool isVisibleComponent = false;
    std::string frameStrokeInfo;

    // In memory only; never stored in project files.
    bool savedAudioMutedBeforeReverse = false;
    double savedVolumeBeforeReverse = 1.0;
    bool savedAudioBeforeReverseValid = false; // the two saved fields hold a real value
    std::string mockupOverlayPath;
    std::string mockupUnderlayPath;
    MainTrackPin pin; // overlay anchor to a main-track section

    bool operator==(const VideoSlice &) const = default;
};

void from_json(const nlohmann::json &j, VideoSlice &s);
void to_json(nlohmann::json &j, const VideoSlice &s);

} // namespace jx
