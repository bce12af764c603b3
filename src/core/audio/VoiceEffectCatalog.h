#pragma once
// The catalogue of voice effects ("voice_effects.json" in the voice-effect
// folder) and the flat parameter vector a voice-effect processor is built from.
// Loaded once by its owner; read-only (and safe to share across threads) after.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace jx {

class VoiceEffectCatalog {
public:
    struct Param {
        int32_t type = 0;                                // node kind of the effect engine
        std::vector<std::pair<int32_t, float>> valueDict;  // in ascending byte order of the key names
    };
    struct Entry {
        int32_t itemId = 0;
        std::string name;
        std::string nameEn;
        std::string icon;
        float volumeRatio = 1.0f;
        std::vector<Param> params;
    };

    // Drops what was loaded and reads folder + "/voice_effects.json"; true
    // when at least one entry was read (the loaded flag says the same).
    bool load(const std::string &folder);

    // The first entry with the id, in file order; null when there is none.
    const Entry *findById(int32_t id) const;

    const std::vector<Entry> &items() const { return entries_; }
    bool isLoaded() const { return loaded_; }

    // One param element; a value that is not an object gives type 0 without pairs.
    static Param parseParam(const nlohmann::json &value);

private:
    bool loaded_ = false;
    std::vector<Entry> entries_;
};

// Flattens an entry: P, then per param its type, its pair count n and n
// (key, value) pairs. Empty (no effect) for an id of 0 or less or no params.
std::vector<float> buildVoiceEffectParams(const VoiceEffectCatalog::Entry &entry);

// Lenient readers: the default when the value is not an object, the key is
// absent or its value is of the wrong kind.
int32_t readJsonInt(const nlohmann::json &object, const char *key, int32_t defaultValue);
float readJsonFloat(const nlohmann::json &object, const char *key, float defaultValue);
std::string readJsonString(const nlohmann::json &object, const char *key, const std::string &defaultValue);

// The voice-effect folder as a UTF-8 path, or "" when there is none: "voice_effects"
// beside the program, else "resources/voice_effects" in the program's folder
// and up to three of its ancestors, nearest first.
std::string findVoiceEffectsFolder();
std::string findVoiceEffectsFolderFrom(const std::string &programDir);

} // namespace jx
