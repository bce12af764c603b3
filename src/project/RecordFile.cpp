#include "project/RecordFile.h"

#include "utils/JsonFile.h"
#include "utils/Log.h"

namespace jx {

std::optional<nlohmann::json> readJsonObjectFile(const std::filesystem::path &path) {
    std::optional<nlohmann::json> value = readJsonFromFile(path);
    if (!value)
        return std::nullopt;
    if (!value->is_object()) {
        SPDLOG_ERROR("readRecordFile: '{}' holds a JSON {}, not an object", path.string(), value->type_name());
        return std::nullopt;
    }
    return value;
}

void logRecordReadFailure(const std::filesystem::path &path, std::string_view what) {
    SPDLOG_ERROR("readRecordFile: cannot read '{}': {}", path.string(), what);
}

bool writeJsonObjectFile(const std::filesystem::path &path, const nlohmann::json &object) {
    return writeJsonToFile(path, object);
}

} // namespace jx
