#pragma once
// Whole-file reads and writes of one project record (brief, page meta, pages
// index, configuration, step file). On the project open path a file that
// cannot be used fails the read with one clear error, instead of yielding a
// record of defaults that a later save would write over the damaged file.

#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace jx {

// The file's JSON object; empty, with a logged error, when the file cannot be
// opened, does not parse or holds something other than an object.
std::optional<nlohmann::json> readJsonObjectFile(const std::filesystem::path &path);

// Logs the failure of a record reader that threw (out of memory, a bug).
void logRecordReadFailure(const std::filesystem::path &path, std::string_view what);

// Reads `record` from the file with its from_json. False (and `record`
// untouched) when the file is unusable; members of the wrong type are
// repaired by the reader and do not fail the read.
template <typename T>
bool readRecordFile(const std::filesystem::path &path, T &record) {
    try {
        const std::optional<nlohmann::json> object = readJsonObjectFile(path);
        if (!object)
            return false;
        T read{};
        from_json(*object, read);
        record = std::move(read);
        return true;
    } catch (const std::exception &e) {
        logRecordReadFailure(path, e.what());
        return false;
    }
}

bool writeJsonObjectFile(const std::filesystem::path &path, const nlohmann::json &object);

// Writes `record` with its to_json through the atomic JSON file write.
template <typename T>
bool writeRecordFile(const std::filesystem::path &path, const T &record) {
    nlohmann::json object;
    to_json(object, record);
    return writeJsonObjectFile(path, object);
}

} // namespace jx
