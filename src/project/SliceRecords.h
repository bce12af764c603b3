#pragma once
// Small records a video slice is made of: transition, placement, canvas,
// crop, chroma key, reversed media, video cutout, cutout outline, speed point.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "project/MediaInfo.h"

namespace jx {

inline constexpr int kTransitionTypeNone = 1000;

// Transition into a slice; also the page's head and tail transition.
struct TransitionModel {
    int type = kTransitionTypeNone;
    int64_t intervalUs = 0;
    std::string scriptUUID;
    int64_t startOffsetUs = 0;
    int64_t loopLengthUs = 0; // stored as seconds under "loopLength"
    float intensity = 1.0f;

    bool operator==(const TransitionModel &) const = default;
};

// Normalised placement of a slice or a subtitle item.
struct TransformModel {
    double posXNorm = 0.5;
    double posYNorm = 0.5;
    double scale = 1.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double rotationDeg = 0.0;
    double anchorPointX01 = 0.5;
    double anchorPointY01 = 0.5;
    double offsetXBase375 = 0.0;
    double offsetYBase375 = 0.0;
    int gridPosition = -1;
    double panningScaleCommitted = 1.0;
    int pipBaseRectVersion = 1;

    bool operator==(const TransformModel &) const = default;
};

inline constexpr int kScaleModeFit = 1000;
inline constexpr int kScaleModeFill = 1001;
inline constexpr int kScaleModeOverlayDefault = 1002;

struct CanvasModel {
    double scale = 1.0;
    int identityScaleMode = kScaleModeFill;
    double offsetX = 0.0;
    double offsetY = 0.0;

    bool operator==(const CanvasModel &) const = default;
};

// Kept part of the source picture, edges as fractions of its size.
struct CropRectF {
    double left = 0.0;
    double top = 0.0;
    double right = 1.0;
    double bottom = 1.0;
    double angle = 0.0; // degrees

    bool operator==(const CropRectF &) const = default;
};

struct ChromaState {
    double positionX = 0.5;
    double positionY = 0.5;
    int intColor = 0;
    double intensity = 0.0;
    double spill = 0.0;

    bool operator==(const ChromaState &) const = default;
};

// Reversed copy of a slice's media and the window of it the slice shows.
struct ReverseInfo {
    MediaInfo mediaInfo;
    int64_t startUs = 0;
    int64_t durationUs = 0;

    bool operator==(const ReverseInfo &) const = default;
};

// Background removal of a video slice.
struct CutoutState {
    std::string masksDirectory;
    std::string fallbackMasksDirectory;
    double feather = 0.0;
    double expand = 0.0;
    std::string rawJson; // the whole object as read

    bool operator==(const CutoutState &) const = default;
};

enum class CutoutStrokeType : int {
    None = 0,
    SingleLayer = 1,
    Dashed = 2, // no longer drawn; read as None
    Solid = 3,
    Polyline = 4, // no longer drawn; read as None
    Offset = 5,
    SolidGlowing = 6,
    SingleLayerGlowing = 7,
    Glowing = 8,
    Shadow = 9,
};

// Outline around a cut-out subject.
struct CutoutStrokeState {
    int type = static_cast<int>(CutoutStrokeType::None);
    double size = 0.0;
    double distance = 0.0;
    std::string hexColor = "FFFFFFFF";
    std::string rawJson; // the whole "stroke" object as read (video outline only)

    bool operator==(const CutoutStrokeState &) const = default;
};

// Outline type as drawn: retired and unknown codes become None.
int sanitizeCutoutStrokeType(int code);

struct SpeedPoint {
    double x = 0.0; // 0 (slice start) .. 1 (slice end)
    double y = 0.0; // 0 normal speed, positive faster, negative slower

    bool operator==(const SpeedPoint &) const = default;
};

void from_json(const nlohmann::json &j, TransitionModel &t);
void to_json(nlohmann::json &j, const TransitionModel &t);
void from_json(const nlohmann::json &j, TransformModel &t);
void to_json(nlohmann::json &j, const TransformModel &t);
void from_json(const nlohmann::json &j, CanvasModel &c);
void to_json(nlohmann::json &j, const CanvasModel &c);
void from_json(const nlohmann::json &j, CropRectF &c);
void to_json(nlohmann::json &j, const CropRectF &c);
void from_json(const nlohmann::json &j, ChromaState &c);
void to_json(nlohmann::json &j, const ChromaState &c);
void from_json(const nlohmann::json &j, ReverseInfo &r);
void to_json(nlohmann::json &j, const ReverseInfo &r);
// Reads the known keys and keeps the whole object's text.
void from_json(const nlohmann::json &j, CutoutState &c);
// Starts from the kept text so unknown keys survive, then sets the known keys.
void to_json(nlohmann::json &j, const CutoutState &c);
// Reads an outline; keepRaw keeps the object's text (the video outline does).
void readCutoutStroke(const nlohmann::json &j, CutoutStrokeState &s, bool keepRaw);
// Writes the four keys over the kept text (empty text: exactly the four keys).
nlohmann::json writeCutoutStroke(const CutoutStrokeState &s);
void from_json(const nlohmann::json &j, SpeedPoint &p);
void to_json(nlohmann::json &j, const SpeedPoint &p);

} // namespace jx
