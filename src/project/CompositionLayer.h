#pragma once
// Flat composition records: one CompositionLayer per timeline item with every
// value its consumers (compositor, preview, mixer, export) need, the windows
// of main-track transitions, the transition in progress and one evaluated
// frame. Plain values; the evaluating members are defined next to the code
// they belong to (SpeedCurve, KeyframeEval, AnimationEval, CaptionAnimation).

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "project/EffectStates.h"
#include "project/Keyframe.h"
#include "project/SliceRecords.h"
#include "project/SubtitleTextStyle.h"

namespace jx {

enum class LayerKind : int { Video = 0, Photo = 1, Audio = 2, Text = 3 };

inline constexpr int kLayerKindVideo = static_cast<int>(LayerKind::Video);
inline constexpr int kLayerKindPhoto = static_cast<int>(LayerKind::Photo);
inline constexpr int kLayerKindAudio = static_cast<int>(LayerKind::Audio);
inline constexpr int kLayerKindText = static_cast<int>(LayerKind::Text);

// Reveal edge of a motion or caption animation, turned into a linear mask.
struct RevealState {
    bool enabled = false;
    double centerX = 0.5;
    double centerY = 0.5;
    double angleDeg = 0.0;
    double feather = 0.0;
    bool inverted = false;
    double offsetX = 0.0; // content offset travelling with a rise edge
    double offsetY = 0.0;

    bool operator==(const RevealState &) const = default;
};

// Motion result at one time; the identity leaves the layer as it is.
struct AnimationState {
    double opacity = 1.0;
    double scale = 1.0;
    double rotationDeg = 0.0;
    double translateX = 0.0; // positive to the right; 0.5 = half the reference size
    double translateY = 0.0; // positive upward
    double pivotX = 0.0;
    double pivotY = 0.0;
    double lineOffsetY = 0.0;
    RevealState reveal;

    bool operator==(const AnimationState &) const = default;
};

// State of one word, letter or line of a caption animation.
struct CaptionAnimUnit {
    int64_t byteStart = 0;
    int64_t byteEnd = 0;
    double opacity = 1.0;
    double scale = 1.0;
    double offsetY = 0.0;
    double revealFraction = 1.0;
    bool highlighted = false;
    uint32_t highlightColor = 0;
    bool focused = false;

    bool operator==(const CaptionAnimUnit &) const = default;
};

// Line sweep of a line-based caption animation.
struct CaptionAnimState {
    bool active = false;
    int type = 0;
    int64_t elapsedUs = 0;
    int64_t spanUs = 0;
    uint32_t highlightColor = 0;

    bool operator==(const CaptionAnimState &) const = default;
};

struct ReverseFrameMap {
    int fps = 0;
    int64_t frameDurationUs = 0;
    int64_t frameCount = 0;

    bool operator==(const ReverseFrameMap &) const = default;
};

struct LayerMosaic {
    int type = 1;
    double size = 20.0;
    std::string maskUuid;
    std::string maskSvgContent;
    int maskWidth = 0;
    int maskHeight = 0;

    bool operator==(const LayerMosaic &) const = default;
};

struct LayerBackground {
    int type = 0;
    uint32_t color = 0xFF000000u;
    int blurRadius = 30;
    std::string imagePath;
    std::string gradientId;

    bool operator==(const LayerBackground &) const = default;
};

struct LayerEffectSlot {
    int type = 1000; // 1000: none
    int64_t value0 = 0;
    int64_t value1 = 0;
    int64_t value2 = 0;
    float amount = 1.0f;

    bool operator==(const LayerEffectSlot &) const = default;
};

struct LayerAnimatorItem {
    int type = 0;
    double interval = 0.0; // seconds

    bool operator==(const LayerAnimatorItem &) const = default;
};

struct LayerAnimator {
    LayerAnimatorItem inItem;
    LayerAnimatorItem outItem;
    LayerAnimatorItem overallItem;

    // True when no item has a type and a positive interval.
    bool isEmpty() const;
    bool operator==(const LayerAnimator &) const = default;
};

struct LayerSubtitleAnimation {
    int type = 0;
    int typeRaw = 0;
    double interval = 0.0; // seconds
    std::string activeHexTextColor;

    bool operator==(const LayerSubtitleAnimation &) const = default;
};

// Text layers use the style fields of their base; other kinds leave them at
// their defaults.
struct CompositionLayer : SubtitleTextStyle {
    int kind = kLayerKindVideo;
    std::string sourcePath;
    std::map<std::string, std::string> svgColorMap;
    bool isAnimated = false;
    bool isBlank = false;
    std::string sliceUuid;
    KeyframeContext keyframeContext;
    int64_t sourceBeginUs = 0;
    int64_t sourceEndUs = 0;
    int64_t startUs = 0;
    int64_t endUs = 0; // exclusive
    int zOrder = 0;
    float volume = 1.0f;
    float opacity = 1.0f;
    bool muted = false;
    bool denoiseEnabled = false;
    int denoiseLevel = 1;
    int voiceEffect = 0;
    float gain = 1.0f;
    int64_t fadeInUs = 0;
    int64_t fadeOutUs = 0;

    std::string text;
    double posXNorm = 0.5;
    double posYNorm = 0.85;
    double anchorPointX01 = 0.5;
    double anchorPointY01 = 0.5;
    double offsetXBase375 = 0.0;
    double offsetYBase375 = 0.0;
    int titleType = 7;
    std::vector<CaptionAnimUnit> captionAnimUnits;
    CaptionAnimState captionAnimState;
    std::string titleTemplateMd5;
    std::vector<std::string> titleTemplateTexts;
    std::string titleTemplateJSON;

    TransformModel transform;
    CropRectF cropRect;
    bool isMirror = false;
    bool isFlip = false;
    int scaleMode = 1001;
    int blendMode = 0;
    bool isMainTrackPhoto = false;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int64_t sourceGopUs = 0;
    int rotation = 0; // quarter turns
    double speed = 1.0;
    bool isReverse = false;
    ReverseFrameMap reverseFrameMap;
    std::vector<SpeedPoint> speedPoints;
    int borderWidth = 0;
    uint32_t borderColor = 0xFFFFFFFFu;
    BlurState blur{0, 0.0, 0.5, 0.5};
    MaskModel mask;
    MaskModel revealMask;
    std::string mockupOverlayPath;
    std::string mockupUnderlayPath;
    bool isMosaic = false;
    LayerMosaic mosaic;
    bool isMagnifier = false;
    MagnifierModel magnifier;
    bool hasFilter = false;
    int64_t filterId = 0;
    float filterIntensity = 1.0f;
    std::string filterPath;
    std::array<float, 12> adjustments{};
    std::array<float, 24> hslBands{};
    bool chromaEnabled = false;
    std::array<float, 3> chromaColor{};
    float chromaIntensity = 0.0f;
    float chromaSpill = 0.0f;
    bool cutoutEnabled = false;
    float cutoutFeather = 0.0f;
    float cutoutExpand = 0.0f;
    int cutoutStrokeType = 0;
    float cutoutStrokeSize = 0.0f;
    float cutoutStrokeDistance = 0.0f;
    std::array<float, 4> cutoutStrokeColor{1.0f, 1.0f, 1.0f, 1.0f};
    LayerBackground background;
    LayerEffectSlot effectSlot;
    std::vector<FxParameters> fxParameters;
    LayerAnimator animator;
    AnimationState animationState;
    LayerSubtitleAnimation subtitleAnimation;
    int zoomType = 1000;
    float zoomIntensity = 1.0f;

    // --- Source time (SpeedCurve.cpp) ---------------------------------------
    int64_t sourceUsAt(int64_t timelineUs) const;
    double playbackRateAt(int64_t timelineUs) const;
    double peakPlaybackRate(int64_t sourceDurationUs) const;
    // Source span over timeline span of the whole layer (1.0 when not positive).
    double averagePlaybackRate(int64_t sourceDurationUs) const;

    // --- Keyframes and zoom (KeyframeEval.cpp) --------------------------------
    void applyKeyframesAt(int64_t timelineUs);
    void applyZoomAt(int64_t timelineUs);

    // --- Motion (AnimationEval.cpp) -----------------------------------------
    void applyAnimatorsAt(int64_t timelineUs);
    void applyRevealMask(const RevealState &reveal);

    // --- Caption animation (CaptionAnimation.cpp) ----------------------------
    void applySubtitleAnimationAt(int64_t timelineUs);

    bool operator==(const CompositionLayer &) const = default;
};

// Layer order: lower zOrder first; for equal zOrder a main-track photo first.
bool layerOrderLess(const CompositionLayer &a, const CompositionLayer &b);

enum class TransitionWindowKind : int { Cross = 0, Head = 1, Tail = 2 };

struct TransitionWindow {
    int64_t startUs = 0;
    int64_t endUs = 0;
    int type = kTransitionTypeNone;
    int kind = static_cast<int>(TransitionWindowKind::Cross);
    std::string fromSliceUuid; // empty for a head window
    std::string toSliceUuid;   // empty for a tail window

    bool operator==(const TransitionWindow &) const = default;
};

struct TransitionState {
    int type = kTransitionTypeNone;
    int kind = static_cast<int>(TransitionWindowKind::Cross);
    double progress = 0.0;
    int64_t startUs = 0;
    int64_t endUs = 0;
    bool active = false;
    std::string fromSliceUuid;
    std::string toSliceUuid;
    CompositionLayer fromLayer; // not assigned while its sourcePath is empty
    CompositionLayer toLayer;
};

struct CompositionFrame {
    int64_t timeUs = 0;
    std::vector<CompositionLayer> layers; // active at timeUs, in layer order
    TransitionState transition;
    TransitionState upcomingTransition;

    // Layers of kind Video, Photo or Text, in frame order.
    std::vector<const CompositionLayer *> visibleLayers() const;
    // Layers of kind Video or Audio, in frame order.
    std::vector<const CompositionLayer *> audioLayers() const;
};

} // namespace jx
