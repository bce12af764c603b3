#pragma once
// The source media of a video slice (and of its reversed copy).

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace jx {

// Media kinds of MediaInfo::type.
inline constexpr int kMediaTypeVideo = 1000;
inline constexpr int kMediaTypePhoto = 1002;
inline constexpr int kMediaTypeBlank = 1008;
inline constexpr int kMediaTypeMagnifier = 4001;
inline constexpr int kMediaTypeMosaic = 4002;

struct MediaInfo {
    int type = kMediaTypePhoto;
    std::string imagePath;        // absolute in memory, project-relative in the file
    std::string imagePreviewPath; // likewise
    int imagePreviewFrameCount = 1;
    int imageWidth = 0;
    int imageHeight = 0;
    int64_t durationUs = 0;
    double fps = 0.0;
    bool hasAudio = false;
    int64_t gopUs = 0;
    std::string videoCodecName;
    std::string originalFileName;
    std::string localIdentifier;
    std::string mediaIdentifier;
    int64_t creationDateMs = 0;
    int builtinSubType = 0;
    int resourceLibraryType = 0;
    bool isAnimated = false;
    std::string name;
    std::string packId;
    std::string packItemId;
    double price = 0.0;
    // Values of the mobile apps' files kept as compact JSON text.
    std::string resizeProperty;
    std::string frozenFrameSource;
    std::string aiResultInfo;
    std::string svg;

    bool operator==(const MediaInfo &) const = default;
};

void from_json(const nlohmann::json &j, MediaInfo &m);
void to_json(nlohmann::json &j, const MediaInfo &m);

} // namespace jx
