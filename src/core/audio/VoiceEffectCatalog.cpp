#include "core/audio/VoiceEffectCatalog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace jx {
namespace {

using json = nlohmann::json;

// Numbers narrowed to 32 bits; floating values truncated toward zero (and
// limited, so a huge value cannot overflow the conversion); booleans as 1/0.
bool jsonToInt32(const json &v, int32_t &out) {
    if (v.is_boolean()) {
        out = v.get<bool>() ? 1 : 0;
        return true;
    }
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        out = int32_t(v.get<int64_t>());
        return true;
    }
    if (v.is_number_unsigned()) {
        out = int32_t(v.get<uint64_t>());
        return true;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isnan(d)) return false;
        out = int32_t(std::clamp(std::trunc(d), double(INT32_MIN), double(INT32_MAX)));
        return true;
    }
    return false;
}

bool jsonToFloat(const json &v, float &out) {
    if (v.is_boolean()) {
        out = v.get<bool>() ? 1.0f : 0.0f;
        return true;
    }
    if (v.is_number()) {
        out = float(v.get<double>());
        return true;
    }
    return false;
}

// A valueDict name as a base-10 int32: leading white space and a sign are
// accepted and anything after the digits is ignored.
bool parseKeyName(const std::string &name, int32_t &out) {
    const char *begin = name.c_str();
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

} // namespace

int32_t readJsonInt(const json &object, const char *key, int32_t defaultValue) {
    if (!object.is_object()) return defaultValue;
    const auto it = object.find(key);
    int32_t out = defaultValue;
    if (it == object.end() || !jsonToInt32(*it, out)) return defaultValue;
    return out;
}

float readJsonFloat(const json &object, const char *key, float defaultValue) {
    if (!object.is_object()) return defaultValue;
    const auto it = object.find(key);
    float out = defaultValue;
    if (it == object.end() || !jsonToFloat(*it, out)) return defaultValue;
    return out;
}

std::string readJsonString(const json &object, const char *key, const std::string &defaultValue) {
    if (!object.is_object()) return defaultValue;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return defaultValue;
    return it->get<std::string>();
}

VoiceEffectCatalog::Param VoiceEffectCatalog::parseParam(const json &value) {
    Param param;
    if (!value.is_object()) return param;
    param.type = readJsonInt(value, "type", 0);
    const auto dict = value.find("valueDict");
    if (dict == value.end() || !dict->is_object()) return param;
    // nlohmann keeps object members ordered by their names as byte strings.
    for (auto it = dict->begin(); it != dict->end(); ++it) {
        int32_t key = 0;
        float v = 0.0f;
        if (!parseKeyName(it.key(), key) || !jsonToFloat(it.value(), v)) continue;
        param.valueDict.emplace_back(key, v);
    }
    return param;
}

bool VoiceEffectCatalog::load(const std::string &folder) {
    entries_.clear();
    loaded_ = false;
    const std::string path = folder + "/voice_effects.json";
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(std::filesystem::path(path), ec))
        in.open(std::filesystem::path(path), std::ios::binary);
    if (!in.is_open()) {
        SPDLOG_WARN("VoiceEffectCatalog: file not found [{}]", path);
        return false;
    }
    json root;
    try {
        // The stream form stops after the first complete value: trailing text is ignored.
        in >> root;
    } catch (const json::exception &e) {
        SPDLOG_WARN("VoiceEffectCatalog: JSON parse error in [{}]: {}", path, e.what());
        return false;
    } catch (const std::exception &e) {
        SPDLOG_WARN("VoiceEffectCatalog: JSON parse error in [{}]: {}", path, e.what());
        return false;
    }
    if (!root.is_array()) {
        SPDLOG_WARN("VoiceEffectCatalog: expected top-level array in [{}]", path);
        return false;
    }
    for (const json &group : root) {
        if (!group.is_object()) continue;
        const auto items = group.find("items");
        if (items == group.end() || !items->is_array()) continue;
        for (const json &item : *items) {
            Entry entry;
            entry.itemId = readJsonInt(item, "itemID", 0);
            entry.name = readJsonString(item, "name", "");
            entry.icon = readJsonString(item, "icon", "");
            entry.volumeRatio = readJsonFloat(item, "volumeRatio", 1.0f);
            entry.nameEn = entry.name;
            if (item.is_object()) {
                const auto nameMap = item.find("nameMap");
                if (nameMap != item.end() && nameMap->is_object())
                    entry.nameEn = readJsonString(*nameMap, "en", entry.name);
                const auto params = item.find("params");
                if (params != item.end() && params->is_array())
                    for (const json &p : *params) entry.params.push_back(parseParam(p));
            }
            entries_.push_back(std::move(entry));
        }
    }
    loaded_ = !entries_.empty();
    SPDLOG_INFO("VoiceEffectCatalog: loaded {} items from [{}]", entries_.size(), path);
    return loaded_;
}

const VoiceEffectCatalog::Entry *VoiceEffectCatalog::findById(int32_t id) const {
    for (const Entry &e : entries_)
        if (e.itemId == id) return &e;
    return nullptr;
}

std::vector<float> buildVoiceEffectParams(const VoiceEffectCatalog::Entry &entry) {
    std::vector<float> v;
    if (entry.itemId <= 0 || entry.params.empty()) return v;
    v.push_back(float(entry.params.size()));
    for (const auto &p : entry.params) {
        v.push_back(float(p.type));
        v.push_back(float(p.valueDict.size()));
        for (const auto &[key, value] : p.valueDict) {
            v.push_back(float(key));
            v.push_back(value);
        }
    }
    return v;
}

std::string findVoiceEffectsFolderFrom(const std::string &programDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::path(programDir);
    const fs::path direct = base / "voice_effects";
    if (fs::exists(direct, ec)) return direct.string();
    fs::path dir = base;
    for (int level = 0; level <= 3; ++level) {
        const fs::path candidate = dir / "resources" / "voice_effects";
        if (fs::exists(candidate, ec)) return candidate.string();
        const fs::path parent = dir.parent_path();
        if (parent.empty() || parent == dir) break;  // the file-system root
        dir = parent;
    }
    return {};
}

std::string findVoiceEffectsFolder() {
    std::string programDir;
    if (QCoreApplication::instance()) {
        programDir = QCoreApplication::applicationDirPath().toStdString();
    } else {
        std::error_code ec;
        programDir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    }
    return programDir.empty() ? std::string() : findVoiceEffectsFolderFrom(programDir);
}

} // namespace jx
