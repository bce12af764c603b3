#pragma once
// One item on an audio track: background music or an imported audio file,
// audio extracted from a clip, or a recorded voice-over.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "project/Keyframe.h"
#include "project/MainTrackPin.h"

namespace jx {

enum class AudioType : int {
    Normal = 0,      // background music and every imported audio file
    SoundEffect = 1, // audio extracted from a clip
    Voice = 2,       // recorded voice-over
};

struct MusicItem {
    std::string uuid;
    int mType = static_cast<int>(AudioType::Normal);
    int64_t startTimeUs = 0;
    int64_t beginUs = 0;         // in-point in the source
    int64_t sliceDurationUs = 0; // covers [startTimeUs, startTimeUs + sliceDurationUs)
    int64_t durationUs = 0;      // whole source duration
    int laneIndex = 0;
    bool lanePinned = false;
    double volume = 1.0;
    double speed = 1.0;
    bool hasFadeIn = false;
    bool hasFadeOut = false;
    int64_t fadeInDurationUs = 0; // kept while the fade is off
    int64_t fadeOutDurationUs = 0;
    bool denoiseEnabled = false;
    int denoiseLevel = 1; // 0 low, 1 medium, 2 high, 3 max
    int mZOrder = 0;
    std::string name;
    std::string path; // stored relative to the project folder when inside it
    std::string packId;
    std::string packItemId;
    std::string assetIdentifier;
    bool locked = false;
    KeyframeContext keyframeContext;
    bool isMuted = false;
    bool isAutoBeatsEnabled = false;
    int autoBeatsIntensity = 0;
    bool isVisibleComponent = false;
    int voiceEffect = 0; // voice-effect catalogue id, 0 none
    std::string subArray; // compact JSON text carried for the mobile apps

    // In memory only.
    MainTrackPin pin;

    bool operator==(const MusicItem &) const = default;
};

void from_json(const nlohmann::json &j, MusicItem &item);
void to_json(nlohmann::json &j, const MusicItem &item);

} // namespace jx
