#pragma once
// Effect-state records of clips and texts: colour filter and its adjustments,
// shape mask, mosaic, magnifier with its lens border, canvas background, blur,
// photo cutout images and the library frame shape. Each record has one JSON
// reader (from_json) and one writer (to_json); the border has two JSON forms.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace jx {

// Hue, saturation and lightness shift of one hue band, each -1 to 1.
struct HslBand {
    double h = 0.0;
    double s = 0.0;
    double l = 0.0;

    bool isZero() const { return h == 0.0 && s == 0.0 && l == 0.0; }
    bool operator==(const HslBand &) const = default;
};

// The eight hue bands, in the order the file and the panels use.
inline constexpr int kHslBandCount = 8;
inline constexpr std::array<const char *, kHslBandCount> kHslBandNames = {
    "red", "orange", "yellow", "green", "cyan", "blue", "violet", "crimson"};
using HslBands = std::array<HslBand, kHslBandCount>;

// The twelve named colour adjustments, in record order. "Tempture" keeps the
// spelling the stored files use; "sharpness" is stored as "Sharpen".
inline constexpr int kAdjustmentCount = 12;
inline constexpr std::array<const char *, kAdjustmentCount> kAdjustmentNames = {
    "Exposure", "Contrast", "Brightness", "Saturation", "Vibrance", "Tempture",
    "Vignette", "sharpness", "Hue", "Highlight", "Shadow", "NoiseReduction"};

// Index of a known adjustment name (exact, case-sensitive), or -1.
int adjustmentIndex(const std::string &name);

// Filter type codes.
inline constexpr int kFilterTypeNone = 0;
inline constexpr int kFilterTypeCatalogue = 2000;
inline constexpr int kFilterTypeUserLut = 3000;

// Colour filter of a clip: a catalogue or lookup-table filter plus the named
// adjustments and the HSL bands edited in the filter panel.
struct FilterState {
    int type = kFilterTypeNone;
    int64_t filterId = 0;
    double intensity = 1.0;
    double price = 0.0;
    std::string name;
    std::string path; // absolute in memory, project-relative in the file
    std::vector<std::pair<std::string, double>> adjustments;
    int hslVersion = 1;
    HslBands hsl{};
    // Entries of "adjustArray" with names this program does not know, as the
    // compact JSON text of an array; written back after the known entries.
    std::string otherAdjustEntries;

    bool operator==(const FilterState &) const = default;
};

// Colour adjustments that a keyframe carries: twelve values and the HSL bands.
struct FilterAdjustments {
    double exposure = 0.0;
    double contrast = 0.0;
    double brightness = 0.0;
    double saturation = 0.0;
    double vibrance = 0.0;
    double tempture = 0.0;
    double vignette = 0.0;
    double sharpness = 0.0;
    double hue = 0.0;
    double highlight = 0.0;
    double shadow = 0.0;
    double noiseReduction = 0.0;
    HslBands hsl{};

    // The twelve named values by index (kAdjustmentNames order).
    double &named(int index);
    double named(int index) const;
    // True when all 36 numbers are 0.
    bool isZero() const;
    bool operator==(const FilterAdjustments &) const = default;
};

// Mask shapes; 1..24 are the built-in shapes, 5001 is the custom SVG shape.
inline constexpr int kMaskTypeNone = 0;
inline constexpr int kMaskTypeCustomSvg = 5001;

struct MaskModel {
    int type = kMaskTypeNone;
    double centerX = 0.5;
    double centerY = 0.5;
    double radius = 0.4;
    double cornerRadius = 0.0;
    double areaWidth = 0.5;
    double areaHight = 0.5; // spelled as the stored key
    double rotation = 0.0;  // radians
    double spread = 0.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    bool isForward = false; // inverts the mask; stored inside the type code
    std::string customSVGContent;
    bool flipHorizontal = false;
    bool flipVertical = false;
    // Never stored: tells the renderer that a text animation built the mask.
    bool fromAnimation = false;

    bool operator==(const MaskModel &) const = default;
};

// Wire code of a mask type with its inversion flag, and back.
int maskTypeToWireCode(int type, bool isForward);
void maskTypeFromWireCode(int code, int &type, bool &isForward);

// Shape of a mosaic's area.
struct MosaicMask {
    std::string uuid;
    std::string svgContent;
    int width = 0;
    int height = 0;

    bool operator==(const MosaicMask &) const = default;
};

struct MosaicModel {
    int type = 1; // 1 mosaic, 2 triangle, 3 hexagon, 4 blur
    double size = 20.0;
    MosaicMask mask;

    bool operator==(const MosaicModel &) const = default;
};

// An outline: of a magnifier lens (with drawType) or of a keyframed clip.
struct BorderModel {
    std::string hexColor = "FFFFFFFF";
    double width = 40.0;
    int drawType = 1;

    bool operator==(const BorderModel &) const = default;
};

// The keyframe form: "hexColor" and "width" only, width 0 when missing.
void keyframeBorderFromJson(const nlohmann::json &j, BorderModel &b);
nlohmann::json keyframeBorderToJson(const BorderModel &b);
// The magnifier form: "hexColor", "width" (40 when missing) and "drawType".
void magnifierBorderFromJson(const nlohmann::json &j, BorderModel &b);
nlohmann::json magnifierBorderToJson(const BorderModel &b);

struct MagnifierModel {
    std::string uuid;
    std::string maskSVGContent;
    std::string coverSVGContent;
    double zoomScale = 2.0;
    std::optional<BorderModel> border = BorderModel{};

    bool operator==(const MagnifierModel &) const = default;
};

enum class BackgroundType : int { SolidColor = 0, Gradient = 1, Blur = 2, Image = 3, LiveFrame = 4 };

struct BackgroundModel {
    int type = static_cast<int>(BackgroundType::SolidColor);
    uint32_t color = 0xFF000000u; // 0xAARRGGBB
    int blurRadius = 30;
    std::string imagePath; // absolute in memory, project-relative in the file
    std::string gradientId;

    bool operator==(const BackgroundModel &) const = default;
};

inline constexpr int kBlurTypeRadial = 4;

struct BlurState {
    int type = 0; // 0 none, 1 gaussian, 2/3 shaking, 4 radial
    double radius = 30.0;
    double centerX = 0.5;
    double centerY = 0.5;

    bool operator==(const BlurState &) const = default;
};

struct PhotoCutoutState {
    std::string maskPath;  // project-relative in the file
    std::string imagePath; // project-relative in the file

    bool operator==(const PhotoCutoutState &) const = default;
};

// Frame shape taken from the resource library for a framed sticker.
struct FrameSvgInfo {
    bool valid = false; // computed on reading
    int64_t createTimeMs = 0;
    std::string identifier;
    std::string imagePath; // stored as is
    int ratioWidth = 0;
    int ratioHeight = 0;
    int resourceLibraryType = 3001;

    bool operator==(const FrameSvgInfo &) const = default;
};

void from_json(const nlohmann::json &j, FilterState &f);
void to_json(nlohmann::json &j, const FilterState &f);
void from_json(const nlohmann::json &j, FilterAdjustments &a);
// Null when all 36 numbers are 0.
void to_json(nlohmann::json &j, const FilterAdjustments &a);
void from_json(const nlohmann::json &j, MaskModel &m);
void to_json(nlohmann::json &j, const MaskModel &m);
void from_json(const nlohmann::json &j, MosaicModel &m);
void to_json(nlohmann::json &j, const MosaicModel &m);
void from_json(const nlohmann::json &j, MagnifierModel &m);
void to_json(nlohmann::json &j, const MagnifierModel &m);
void from_json(const nlohmann::json &j, BackgroundModel &b);
void to_json(nlohmann::json &j, const BackgroundModel &b);
void from_json(const nlohmann::json &j, BlurState &b);
void to_json(nlohmann::json &j, const BlurState &b);
void from_json(const nlohmann::json &j, PhotoCutoutState &p);
void to_json(nlohmann::json &j, const PhotoCutoutState &p);
void from_json(const nlohmann::json &j, FrameSvgInfo &f);
void to_json(nlohmann::json &j, const FrameSvgInfo &f);

} // namespace jx
